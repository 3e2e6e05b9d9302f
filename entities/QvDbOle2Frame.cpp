#include "entities/QvDbOle2Frame.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLoadChecks.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiViewport.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbOle2Frame, QvDbEntity, 74)
QV_DEFINE_DB_FACTORY(QvDbOle2Frame, QvDbOle2FrameImpl)

namespace {

// The bytes of the block before the item.
constexpr std::size_t kCornerBytes = 24;
constexpr int kDxfChunk = 32;
constexpr const char16_t* kCounterName = u"OLE COUNTER";

// Zero, subnormal, infinite and not-a-number coordinates read as 0.
double normalOrZero(double value)
{
  return std::isnormal(value) ? value : 0.0;
}

QvGeExtents3d cornerBox(const QvGePoint3d* corners)
{
  QvGeExtents3d box;
  for (int i = 0; i < 4; ++i)
    box.addPoint(corners[i]);
  return box;
}

// The item after the "OLE COUNTER" text of the database object's "ACAD" data, with the
// chain that holds it; made (at 0) when missing.
QvResBuf* findOleCounter(QvDbDatabase* database, QvSmartPtr<QvResBuf>& chain)
{
  chain = database->objectImpl()->getXData(u"ACAD", false);
  if (!chain) {
    chain = QvResBuf::newResBuf(1001);
    chain->setString(u"ACAD");
  }
  for (QvResBuf* item = chain.get(); item; item = item->nextInChain())
    if (item->restype() == 1000 && item->getString() == kCounterName && item->nextInChain() &&
        item->nextInChain()->restype() == 1071)
      return item->nextInChain();
  QvSmartPtr<QvResBuf> name = QvResBuf::newResBuf(1000);
  name->setString(kCounterName);
  QvSmartPtr<QvResBuf> counter = QvResBuf::newResBuf(1071);
  counter->setInt32(0);
  name->setNext(counter.get());
  QvResBuf::last(chain.get())->setNext(name.get());
  return counter.get();
}

}

// ---- Record ----

QvOleItemHandler& QvDbOle2FrameImpl::handler()
{
  if (!itemHandler)
    itemHandler = QvOleItemHandler::makeHandler();
  return *itemHandler;
}

void QvDbOle2FrameImpl::readOleBlock(QvOleBlockReader& in)
{
  headerByte1 = in.byte();
  headerByte2 = in.byte();
  for (QvGePoint3d& corner : corners) {
    const double x = normalOrZero(in.real());
    const double y = normalOrZero(in.real());
    corner.set(x, y, normalOrZero(in.real()));
  }
  extraWord1 = in.word();
  extraWord2 = in.word();
  in.dword(); // the model-space flag, written for others
  handler().readItem(in);
}

std::vector<std::uint8_t> QvDbOle2FrameImpl::oleBlock() const
{
  std::vector<std::uint8_t> bytes;
  QvOleBlockWriter out(bytes);
  out.byte(headerByte1);
  out.byte(headerByte2);
  for (const QvGePoint3d& corner : corners) {
    out.real(corner.x);
    out.real(corner.y);
    out.real(corner.z);
  }
  out.word(extraWord1);
  out.word(extraWord2);
  out.dword(isInModelSpace() ? 1 : 0);
  const_cast<QvDbOle2FrameImpl*>(this)->handler().writeItem(out);
  return bytes;
}

void QvDbOle2FrameImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version <= kDwgR12)
    object->setErased(true);
  else
    QvDbEntityImpl::writeRoundTripData(object, mode, version);
}

bool QvDbOle2FrameImpl::isInModelSpace() const
{
  QvDbDatabase* drawing = database();
  return drawing && ownerId() == modelSpaceRecordId(drawing);
}

// ---- Item numbers ----

std::uint32_t QvDbOle2Frame::nextOleItemNumber(QvDbDatabase* database)
{
  QvSmartPtr<QvResBuf> chain;
  QvResBuf* counter = findOleCounter(database, chain);
  const std::uint32_t next = std::uint32_t(counter->getInt32()) + 1;
  counter->setInt32(std::int32_t(next));
  database->objectImpl()->setXData(chain.get(), false);
  return next;
}

void QvDbOle2Frame::raiseOleCounter(QvDbDatabase* database, std::uint32_t number)
{
  QvSmartPtr<QvResBuf> chain;
  QvResBuf* counter = findOleCounter(database, chain);
  if (std::uint32_t(counter->getInt32()) >= number)
    return;
  counter->setInt32(std::int32_t(number));
  database->objectImpl()->setXData(chain.get(), false);
}

// ---- Accessors ----

int QvDbOle2Frame::itemKind() const
{
  requireReadAccess();
  const QvDbOle2FrameImpl* d = frameImpl();
  const int kind = d->itemHandler ? d->itemHandler->itemKind() : 0;
  return kind ? kind : d->storedType;
}

QvString QvDbOle2Frame::userType() const
{
  requireReadAccess();
  const QvDbOle2FrameImpl* d = frameImpl();
  const QvString text = d->itemHandler ? d->itemHandler->userTypeText() : QvString();
  return text.isEmpty() ? d->storedUserType : text;
}

void QvDbOle2Frame::getFramePoints(QvGePoint3d points[4]) const
{
  requireReadAccess();
  const QvGePoint3d* c = frameImpl()->corners;
  points[0] = c[0];
  points[1] = c[1];
  points[2] = c[3];
  points[3] = c[2];
}

void QvDbOle2Frame::setFramePoints(const QvGePoint3d points[4])
{
  requireWriteAccess();
  QvGePoint3d* c = frameImpl()->corners;
  c[0] = points[0];
  c[1] = points[1];
  c[3] = points[2];
  c[2] = points[3];
}

const QvOleItemHandler* QvDbOle2Frame::itemHandler() const
{
  requireReadAccess();
  return &frameImpl()->handler();
}

// ---- Drawing ----

bool QvDbOle2Frame::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvGeExtents3d box = cornerBox(frameImpl()->corners);
  worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
  return worldDraw->regenKind() == kGiForExtents;
}

void QvDbOle2Frame::drawInViewport(QvGiViewportDraw* viewportDraw) const
{
  requireReadAccess();
  QvDbOle2FrameImpl* d = frameImpl();
  const QvGePoint3d* c = d->corners;
  QvGiViewportGeometry& geometry = viewportDraw->viewportGeometry();
  if (!viewportDraw->draggingActive()) {
    // The object draws into the screen-aligned rectangle around the frame.
    const QvGiViewport& viewport = viewportDraw->viewport();
    QvGeExtents3d box = cornerBox(c);
    box.transformByMatrix(viewport.modelToEyeTransform());
    const QvGeMatrix4x4 toModel = viewport.eyeToModelTransform();
    QvGePoint3d origin = box.minPoint();
    QvGeVector3d u(box.maxPoint().x - box.minPoint().x, 0, 0);
    QvGeVector3d v(0, box.maxPoint().y - box.minPoint().y, 0);
    geometry.viewOwnerDraw(origin.applyMatrix(toModel), u.applyMatrix(toModel), v.applyMatrix(toModel), d->handler(),
                           true, false);
  }
  const QvGePoint3d outline[5] = {c[3], c[0], c[1], c[2], c[3]};
  geometry.drawPolyline(5, outline, nullptr, 1);
}

void QvDbOle2Frame::closeHook()
{
  QvDbEntity::closeHook();
  QvDbOle2FrameImpl* d = frameImpl();
  QvDbDatabase* database = d->database();
  if (!isNewObject() || !database || database->isSaving())
    return;
  if (auto* base = dynamic_cast<QvOleItemHandlerBase*>(&d->handler()))
    base->setItemNumber(nextOleItemNumber(database));
}

int QvDbOle2Frame::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  for (QvGePoint3d& corner : frameImpl()->corners)
    corner.applyMatrix(matrix);
  transformXData(matrix);
  return eOk;
}

// ---- Filing ----

int QvDbOle2Frame::takeOleBlock(const std::uint8_t* bytes, std::size_t size, int pastEndCode, int filerKind)
{
  QvDbOle2FrameImpl* d = frameImpl();
  try {
    QvOleBlockReader in(bytes, size, pastEndCode);
    d->readOleBlock(in);
  }
  catch (const QvError& error) {
    if (loadAuditOf(d))
      throw;
    if (QvDbDatabase* database = d->database())
      if (const QvDbHostAppServices* host = database->hostServices())
        host->warningText(error.messageText());
    // A frame read outside a drawing has no id to erase through.
    if (setErased(true) != eOk)
      d->setErasedFlag(true);
    return eExtendedError;
  }
  // Numbers given later stay above every number in the file.
  QvDbDatabase* database = d->database();
  const auto* base = dynamic_cast<const QvOleItemHandlerBase*>(d->itemHandler.get());
  if (filerKind == kFileFiler && database && base)
    raiseOleCounter(database, base->itemNumber());
  return eOk;
}

int QvDbOle2Frame::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbOle2FrameImpl* d = frameImpl();
  const bool extended = filer->dwgVersion() >= kDwgAC1500;
  d->oleVersion = filer->readInt32();
  d->dwgMode = extended ? filer->readInt32() : 0;
  QvBinaryData block;
  filer->readBinary(block, filer->readInt32());
  d->extraFlag = extended ? filer->readUInt8() : 1;
  return takeOleBlock(block.dataOrNull(), block.length(), eDwgObjectImproperlyRead, filer->filerKind());
}

void QvDbOle2Frame::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  const QvDbOle2FrameImpl* d = frameImpl();
  const bool extended = filer->dwgVersion() >= kDwgAC1500;
  filer->writeInt32(d->oleVersion);
  if (extended)
    filer->writeInt32(d->dwgMode);
  const std::vector<std::uint8_t> block = d->oleBlock();
  filer->writeInt32(std::int32_t(block.size()));
  if (!block.empty())
    filer->writeBytes(block.data(), std::uint32_t(block.size()));
  if (extended)
    filer->writeUInt8(d->extraFlag);
}

int QvDbOle2Frame::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbOle2FrameImpl* d = frameImpl();
  if (!filer->atSubclass(u"AcDbOle2Frame"))
    return eOk;
  d->extraFlag = 1;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 3:
      d->storedUserType = filer->readString();
      break;
    case 70:
      d->oleVersion = filer->readInt16();
      break;
    case 71:
      d->storedType = std::uint8_t(filer->readInt16());
      break;
    case 73:
      d->extraFlag = std::uint8_t(filer->readInt16());
      break;
    case 90: {
      const std::uint32_t declared = std::uint32_t(filer->readInt32());
      // The chunks that follow, up to the declared size; chunks that end early end the
      // read, with nothing waited for.
      QvBinaryData block;
      bool complete = true;
      while (block.length() < declared) {
        if (filer->atFieldsEnd() || filer->nextCode() != 310) {
          if (!filer->atFieldsEnd())
            filer->pushBackItem();
          complete = false;
          break;
        }
        QvBinaryData chunk;
        filer->readBinaryChunk(chunk);
        for (std::uint8_t byte : chunk)
          block.append(byte);
      }
      const std::size_t size = complete ? declared : 0;
      if (const int result = takeOleBlock(block.dataOrNull(), size, eEndOfFile, filer->filerKind()))
        return result;
      break;
    }
    default:
      break;
    }
  }
  return eOk;
}

void QvDbOle2Frame::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  const QvDbOle2FrameImpl* d = frameImpl();
  filer->writeSubclassMarker(u"AcDbOle2Frame");
  filer->writeInt16(70, std::int16_t(d->oleVersion));
  int kind = 0;
  QvString type;
  try {
    kind = itemKind();
    type = userType();
  }
  catch (const QvError&) {
  }
  if (!type.isEmpty())
    filer->writeString(3, type);
  filer->writePoint3d(10, d->corners[0]);
  filer->writePoint3d(11, d->corners[2]);
  if (kind)
    filer->writeInt16(71, std::int16_t(kind));
  filer->writeInt16(72, d->isInModelSpace() ? 0 : 1);
  if (filer->dwgVersion() >= kDwgAC1500)
    filer->writeInt16(73, d->extraFlag);
  const std::vector<std::uint8_t> block = d->oleBlock();
  filer->writeInt32(90, std::int32_t(block.size()));
  for (std::size_t at = 0; at < block.size(); at += kDxfChunk)
    filer->writeBinaryChunk(310, block.data() + at, std::uint32_t(std::min<std::size_t>(kDxfChunk, block.size() - at)));
  filer->writeString(1, u"OLE");
}
