#include "objects/images/QvDbRasterImageDef.h"

#include "database/core/QvDbAuditMessages.h"
#include "objects/images/ImageObjectFiling.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvFileSearch.h"
#include "graphics/gi/QvRxRasterServices.h"
#include "runtime/QvError.h"

#include <cmath>

QV_DEFINE_MEMBERS_WITH(QvDbRasterImageDef, QvDbObject, u"AcDbRasterImageDef", &QvDbRasterImageDef::createInstance,
                       (QvClassFilingData{21, 0, 0x8000, u"IMAGEDEF", u"ISM"}))
QV_DEFINE_DB_FACTORY(QvDbRasterImageDef, QvDbRasterImageDefImpl)

namespace {

// DWG keeps the sizes around the file name, flag and unit; DXF writes the name and both
// sizes first, and reads the groups in any order.
struct ImageDefFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<std::remove_const_t<Impl>&>(d);
    io.int32(d.classVersion, 90);
    io.vector2d(d.pixelDimensions);
    io.dwg([&](QvDbDwgFiler* filer) { data.readSourceFileName(filer->readString(), filer); },
           [&](QvDbDwgFiler* filer) { filer->writeString(d.fileDependency.fileName()); });
    io.dxf(
        QvDxfGroup(1), [&](QvDbDxfFiler* filer) { data.readSourceFileName(filer->readString(), filer); },
        [&](QvDbDxfFiler* filer) { filer->writeString(1, d.fileDependency.fileName()); });
    io.vector2d(d.pixelDimensions, QvDxfGroup(10).dxfOnly());
    io.vector2d(d.pixelSize, QvDxfGroup(11).dxfOnly());
    io.boolean(d.loaded, 280);
    io.uint8(d.resolutionUnit, 281);
    io.vector2d(d.pixelSize);
  }
};

constexpr double kZeroWidth = 1e-10;
// Class versions from here on are not known.
constexpr std::int32_t kFirstUnknownVersion = 128;
// Audit message numbers.
constexpr int kMessageClassVersion = 229;
constexpr int kMessageSetToNumber = 194;

}

QV_OBJECT_FIELDS_FILING(QvDbRasterImageDef, QvDbObject, imageDefImpl, ImageDefFields)

QvDbObjectId QvDbRasterImageDef::ensureImageDictionary(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite));
  const QvDbObjectId found = named->getAt(kDictionaryName);
  if (!found.isNullId())
    return found;
  const QvSmartPtr<QvDbDictionary> made = QvDbDictionary::makeObject();
  return named->putEntry(kDictionaryName, made.get());
}

QvDbObjectId QvDbRasterImageDef::findImageDictionary(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  return named->getAt(kDictionaryName);
}

// ---- Record ----

void QvDbRasterImageDefImpl::holdImage(QvGiRasterImage* newImage)
{
  image = QvSmartPtr<QvGiRasterImage>(newImage);
  if (!image)
    return;
  loaded = true;
  const double width = image->pixelWidth();
  pixelDimensions = QvGeVector2d(width, image->pixelHeight());
  double xResolution = 0.0;
  double yResolution = 0.0;
  const int unit = image->resolutionInfo(&xResolution, &yResolution);
  resolutionUnit = std::uint8_t(unit);
  if (unit != 0 && xResolution > 0.0 && yResolution > 0.0) {
    const double factor = QvDbRasterImageDef::millimetresPerUnit(unit);
    pixelSize = QvGeVector2d(factor / xResolution, factor / yResolution);
  }
  else if (std::fabs(width) > kZeroWidth)
    pixelSize = QvGeVector2d(1.0 / width, 1.0 / width);
  else
    pixelSize = QvGeVector2d(0.0, 0.0);
}

bool QvDbRasterImageDefImpl::loadImageFile()
{
  if (image)
    return true;
  loaded = true;
  QvDbDatabase* drawing = database();
  const QvDbHostAppServices* host = drawing ? drawing->hostServices() : nullptr;
  const QvString path =
      host ? host->locateFile(QvString(fileDependency.fileName()), drawing, kFindImageFile) : QvString();
  try {
    // Whatever a host's search answers, only a regular file is opened: a pipe or a
    // device would block the read or never end it.
    if (isReadableFile(path))
      holdImage(obtainRasterServices()->loadRasterImage(path).get());
  }
  catch (const QvError&) {
  }
  loadFailed = !image;
  return !loadFailed;
}

void QvDbRasterImageDefImpl::readSourceFileName(const QvString& name, const QvDbFiler* filer)
{
  fileDependency.changeFileName(name, database(), filer->filerKind() == kFileFiler);
}

void QvDbRasterImageDefImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  if (classVersion < kFirstUnknownVersion)
    return;
  const QvDbDatabase* owner = database();
  info->addErrorsFound(1);
  info->printError(objectId().fetchObject(kForRead, true).get(), auditMessage(owner, kMessageClassVersion, classVersion),
                   auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageSetToNumber, 0));
  if (info->repairsErrors()) {
    classVersion = 0;
    info->addErrorsFixed(1);
  }
}

// ---- Definition ----

double QvDbRasterImageDef::millimetresPerUnit(int unit)
{
  switch (unit) {
  case 0:
    throw QvError(eInvalidInput);
  case 2:
    return 10.0;
  case 3:
    return 1000.0;
  case 4:
    return 1000000.0;
  case 5:
    return 25.4;
  case 6:
    return 25.4 * 12.0;
  case 9:
    return 25.4 * 1e-6;
  case 12:
    return 1e-6;
  case 14:
    return 100.0;
  case 15:
    return 10000.0;
  case 16:
    return 100000.0;
  default:
    return 1.0;
  }
}

QvString QvDbRasterImageDef::sourceFileName() const
{
  requireReadAccess();
  return imageDefImpl()->fileDependency.fileName();
}

void QvDbRasterImageDef::setSourceFileName(const QvString& name)
{
  requireWriteAccess();
  QvDbRasterImageDefImpl* d = imageDefImpl();
  if (d->fileDependency.fileName() == name)
    return;
  d->fileDependency.changeFileName(name, d->database(), true);
  d->loadFailed = false;
}

void QvDbRasterImageDef::closeHook()
{
  // An erased definition closes as it leaves the drawing: its use is given back.
  if (isErased())
    return;
  QvDbRasterImageDefImpl* d = imageDefImpl();
  d->fileDependency.registerOnce(d->database());
}

int QvDbRasterImageDef::erasePermission(bool erasing) const
{
  QvDbRasterImageDefImpl* d = imageDefImpl();
  d->fileDependency.followEraseState(erasing, d->database());
  return eOk;
}

void QvDbRasterImageDef::handOverHook(QvDbObject* newObject)
{
  QvDbObject::handOverHook(newObject);
  QvDbRasterImageDefImpl* d = imageDefImpl();
  d->fileDependency.followEraseState(true, d->database());
}

QvGeVector2d QvDbRasterImageDef::pixelDimensions() const
{
  requireReadAccess();
  return imageDefImpl()->pixelDimensions;
}

QvGeVector2d QvDbRasterImageDef::pixelSize() const
{
  requireReadAccess();
  return imageDefImpl()->pixelSize;
}

std::uint8_t QvDbRasterImageDef::resolutionUnit() const
{
  requireReadAccess();
  return imageDefImpl()->resolutionUnit;
}

bool QvDbRasterImageDef::isLoaded() const
{
  requireReadAccess();
  return imageDefImpl()->loaded;
}

QvSmartPtr<QvGiRasterImage> QvDbRasterImageDef::acquireImage() const
{
  requireReadAccess();
  QvDbRasterImageDefImpl* d = imageDefImpl();
  if (d->loaded && !d->loadFailed && !d->image)
    d->loadImageFile();
  return d->image;
}

void QvDbRasterImageDef::replaceImage(QvGiRasterImage* image, bool recordChange)
{
  requireWriteAccess(true, recordChange);
  imageDefImpl()->holdImage(image);
}
