#include "entities/text/QvDbRText.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/text/QvTextIterator.h"
#include "entities/QvDb2dEntityImpl.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbPlanarFields.h"
#include "entities/text/QvDbText.h"
#include "entities/text/QvTextFields.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiGeometry.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvAnsiString.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <cmath>
#include <string>

QV_DEFINE_MEMBERS_WITH(QvDbRText, QvDbEntity, u"RText", &QvDbRText::createInstance,
                       (QvClassFilingData{23, 0, 0, u"RTEXT", qvpending::kRTextApplication}))
QV_DEFINE_DB_FACTORY(QvDbRText, QvDbRTextImpl)

namespace {

constexpr double kNormalTolerance = 1e-10;
constexpr char16_t kFileOpenError[] = u"RTEXT: file open error";

QvDbObjectId standardStyleOf(const QvDbDatabase* database)
{
  return database ? symbolTableRecordId(database->textStyleTableId(), kStandardName) : QvDbObjectId();
}

struct RTextFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& fields) const
  {
    auto& d = const_cast<QvDbRTextImpl&>(static_cast<const QvDbRTextImpl&>(fields));
    io.point3d(fields.position, QvDxfGroup(10).currentOnly());
    checkedNormalField(io, d, d.normal, true);
    io.real(fields.rotation, QvDxfGroup(50).currentOnly());
    io.real(fields.height, QvDxfGroup(40).currentOnly());
    io.dxf(
        QvDxfGroup(7).currentOnly(), [&](QvDbDxfFiler* filer) { readDxfTextStyleName(filer, d, d.textStyleId); },
        [&](QvDbDxfFiler* filer) { filer->writeString(7, symbolTableRecordName(styleOf(d))); });
    io.int16(fields.flags, QvDxfGroup(70).currentOnly());
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          d.contents = filer->readString();
          d.shownText = nullptr;
        },
        [&](QvDbDwgFiler* filer) { filer->writeString(d.contents); });
    // Groups 3 and 1 come in the order of the text and add to it.
    const auto append = [&](QvDbDxfFiler* filer) {
      d.contents = d.contents + filer->readString();
      d.shownText = nullptr;
    };
    io.dxf(QvDxfGroup(3).currentOnly(), append, [&](QvDbDxfFiler* filer) {
      if (d.contents.length() < kDxfTextChunk) {
        filer->writeString(1, d.contents);
        return;
      }
      QvTextIterator iterator(d.contents.text(), -1, true, 0, 0, nullptr);
      QvString chunk;
      for (int code; (code = iterator.copyUpTo(kDxfTextChunk, chunk)) != kTextChunkNone;)
        filer->writeString(code, chunk);
    });
    io.dxf(QvDxfGroup(1).currentOnly(), append, [](QvDbDxfFiler*) {});
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          d.textStyleId = filer->readSoftPointerId();
          if (!d.database() && !d.textStyleId.isNullId())
            d.setDatabase(d.textStyleId.databaseOf());
        },
        [&](QvDbDwgFiler* filer) { filer->writeSoftPointerId(styleOf(d)); });
  }

  // The style, a null one replaced by the database's "Standard" (kept).
  static QvDbObjectId styleOf(QvDbRTextImpl& d)
  {
    if (d.textStyleId.isNullId())
      d.textStyleId = standardStyleOf(d.database());
    return d.textStyleId;
  }
};

} // namespace

QV_ENTITY_FIELDS_FILING(QvDbRText, QvDbEntity, impl, RTextFields)

QvSmartPtr<QvDbRText> QvDbRText::instantiate()
{
  return instantiateEntity<QvDbRText>();
}

void QvDbRText::changed()
{
  requireWriteAccess();
  impl()->shownText = nullptr;
}

QvGePoint3d QvDbRText::position() const
{
  requireReadAccess();
  return impl()->position;
}

void QvDbRText::setPosition(const QvGePoint3d& point)
{
  changed();
  impl()->position = point;
}

QvGeVector3d QvDbRText::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbRText::setNormal(const QvGeVector3d& normal)
{
  if (!(normal.norm() > kNormalTolerance))
    throw QvError(eInvalidInput);
  changed();
  impl()->normal = normal / normal.norm();
}

double QvDbRText::rotation() const
{
  requireReadAccess();
  return impl()->rotation;
}

void QvDbRText::setRotation(double angle)
{
  changed();
  impl()->rotation = angle;
}

double QvDbRText::height() const
{
  requireReadAccess();
  return impl()->height;
}

void QvDbRText::setHeight(double height)
{
  changed();
  impl()->height = height;
}

std::int16_t QvDbRText::flags() const
{
  requireReadAccess();
  return impl()->flags;
}

void QvDbRText::setFlags(std::int16_t flags)
{
  changed();
  impl()->flags = flags;
}

QvString QvDbRText::contents() const
{
  requireReadAccess();
  return impl()->contents;
}

void QvDbRText::setContents(const QvString& contents)
{
  changed();
  impl()->contents = contents;
}

QvDbObjectId QvDbRText::textStyle() const
{
  requireReadAccess();
  return RTextFields::styleOf(*impl());
}

void QvDbRText::setTextStyle(const QvDbObjectId& style)
{
  changed();
  impl()->textStyleId = style;
}

QvString QvDbRText::displayText() const
{
  requireReadAccess();
  const QvDbRTextImpl* d = impl();
  if (d->flags & kRTextNotFileName)
    return QvString();
  // Only a regular readable file of a bounded size is read: a folder, a pipe or a
  // device would fail or never end.
  const QvDbSystemServices* services = databaseSystemServices();
  if (!services || d->contents.isEmpty() || !services->canAccessFile(d->contents, GENERIC_READ))
    return kFileOpenError;
  const std::int64_t size = services->fileSize(d->contents);
  if (size < 0 || size > kRTextLargestFile)
    return kFileOpenError;
  try {
    const QvSmartPtr<QvStreamBuf> stream =
        services->openFileStream(d->contents, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
    const std::uint32_t length = std::min<std::uint32_t>(stream->size(), std::uint32_t(kRTextLargestFile));
    std::string bytes(length, '\0');
    if (length > 0)
      stream->readBlock(bytes.data(), length);
    return QvString(QvAnsiString(bytes.data(), int(length), services->systemCodePage()));
  }
  catch (const QvError&) {
    return kFileOpenError;
  }
}

QvDbMText* QvDbRText::shownText(QvDbDatabase* drawing) const
{
  QvDbRTextImpl* d = impl();
  if (d->shownText)
    return d->shownText.get();
  const double length = d->normal.norm();
  if (!(length > kNormalTolerance))
    throw QvError(eInvalidInput);
  QvDbDatabase* database = d->database() ? d->database() : drawing;
  if (d->textStyleId.isNullId())
    d->textStyleId = standardStyleOf(database);
  double height = d->height;
  if (!(std::fabs(height) > kNormalTolerance)) {
    const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, d->textStyleId.fetchObject(kForRead).get());
    height = style ? style->textSize() : 0.0;
  }
  QvSmartPtr<QvDbMText> text = instantiateEntity<QvDbMText>();
  if (!d->textStyleId.isNullId())
    text->putTextStyle(d->textStyleId);
  text->putNormal(d->normal / length);
  text->putLocation(d->position);
  text->putRotation(d->rotation);
  if (std::fabs(height) > kNormalTolerance)
    text->putTextHeight(height);
  text->putContents(displayText());
  text->mtextImpl()->wordsOnly = (d->flags & kRTextFormatCodes) == 0;
  d->shownText = text;
  return d->shownText.get();
}

bool QvDbRText::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  if (impl()->flags & kRTextNotFileName)
    return QvDbEntity::drawInWorld(worldDraw);
  const QvGiContext* context = worldDraw->drawContext();
  QvDbMText* text = shownText(context ? context->database() : nullptr);
  if (worldDraw->regenKind() != kGiForExtents) {
    text->drawInWorld(worldDraw);
    return true;
  }
  // The extents are the laid-out box: from the top left corner along the text and down.
  text->computeActualSize();
  const QvGeVector3d across = text->xDirectionVector() * text->actualWidth();
  const QvGeVector3d down = text->xDirectionVector().cross(text->normalVector()) * text->actualHeight();
  const QvGePoint3d& corner = impl()->position;
  QvGeExtents3d box;
  for (const QvGePoint3d& point : {corner, corner + across, corner + down, corner + across + down})
    box.addPoint(point);
  worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
  return true;
}

int QvDbRText::transformInPlace(const QvGeMatrix4x4& matrix)
{
  changed();
  QvDbRTextImpl* d = impl();
  const QvGeVector3d normal = multiplyMatrixVector(matrix, d->normal);
  if (!(normal.norm() > kNormalTolerance))
    throw QvError(eInvalidInput);
  // The text's direction turns with it.
  const QvGeVector3d oldNormal = d->normal;
  d->normal = normal / normal.norm();
  d->rotation = movedPlaneAngle(matrix, oldNormal, d->normal, d->rotation);
  d->position = multiplyMatrixPoint(matrix, d->position);
  d->height *= matrix.axisScale();
  transformXData(matrix);
  return eOk;
}

void QvDbRText::closeHook()
{
  QvDbEntity::closeHook();
  if (!canWrite() || !isModified())
    return;
  QvDbRTextImpl* d = impl();
  d->shownText = nullptr;
  const QvDbDatabase* drawing = d->database();
  if (!isUndoing() && !(drawing && drawing->isSaving()))
    d->savedGraphics.clear();
}

void QvDbRTextImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR14)
    return;
  replaceByExplosion(object, version);
}
