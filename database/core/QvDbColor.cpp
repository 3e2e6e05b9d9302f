#include "database/core/QvDbColor.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvResBuf.h"

QV_DEFINE_MEMBERS_WITH(QvDbColor, QvDbObject, u"AcDbColor", &QvDbColor::createInstance,
                       (QvClassFilingData{23, 14, 0, u"DBCOLOR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbColor, QvDbColorImpl)

namespace {

constexpr const char16_t* kColorMarker = u"AcDbColor";
constexpr const char16_t* kAcadApplication = u"ACAD";
constexpr const char16_t* kColorRecord = u"DBColXD";
constexpr int kTextCode = 1000;
constexpr int kInt16Code = 1070;
constexpr int kInt32Code = 1071;
// DXF files of 2000 and older carry the colour in the extended data only.
constexpr int kFirstColorGroupsVersion = 24;

}

void QvDbColorImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplication, false);
  QvResBuf* before = chain.get();
  QvResBuf* marker = before ? before->nextInChain() : nullptr;
  for (; marker; before = marker, marker = marker->nextInChain())
    if (marker->restype() == kTextCode && marker->getString() == kColorRecord)
      break;
  if (!marker)
    return;
  const QvResBuf* index = marker->nextInChain();
  const QvResBuf* word = index ? index->nextInChain() : nullptr;
  const QvResBuf* names = word ? word->nextInChain() : nullptr;
  if (!names || index->restype() != kInt16Code || word->restype() != kInt32Code || names->restype() != kTextCode) {
    warnHostForCode(database(), eInvalidResBuf, objectId());
    return;
  }
  color.setColorWord(std::uint32_t(word->getInt32()));
  color.setNamesFromText(names->getString());
  before->setNext(names->nextInChain());
  setXData(chain.get(), false);
}

QvCmColor QvDbColor::color() const
{
  requireReadAccess();
  return colorImpl()->color;
}

void QvDbColor::setColor(const QvCmColor& color)
{
  requireWriteAccess();
  colorImpl()->color = color;
}

int QvDbColor::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvCmColor& color = colorImpl()->color;
  color.readDwgColor(filer);
  QvString colorName = filer->readString();
  QvString bookName = filer->readString();
  color.setNames(colorName, bookName);
  return eOk;
}

void QvDbColor::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvCmColor& color = colorImpl()->color;
  color.writeDwgColor(filer);
  filer->writeString(color.colorName());
  filer->writeString(color.bookName());
}

int QvDbColor::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kColorMarker))
    return eOk;
  QvCmColor& color = colorImpl()->color;
  color = QvCmColor();
  if (!filer->atFieldsEnd())
    color.readDxfColor(filer);
  return eOk;
}

void QvDbColor::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kColorMarker);
  if (filer->dwgVersion() >= kFirstColorGroupsVersion)
    colorImpl()->color.writeDxfColor(filer);
}
