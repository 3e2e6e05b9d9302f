#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbEntity.h"
#include "entities/QvOleItemHandler.h"
#include "geometry/QvGePoint3d.h"

#include <cstdint>
#include <vector>

class QvDbOle2FrameImpl : public QvDbEntityImpl
{
public:
  std::int32_t oleVersion = 2;
  // The object's type name as the file gives it, used when the handler cannot tell.
  QvString storedUserType;
  std::int32_t dwgMode = 0;
  std::uint8_t headerByte1 = 0x80;
  std::uint8_t headerByte2 = 0x55;
  // 1 link, 2 embedded, 3 static, as the file gives it; used when the handler says 0.
  std::uint8_t storedType = 0;
  std::uint8_t extraFlag = 1;
  // Around the frame, c0 and c2 opposite: c0 the upper left, c2 the lower right.
  QvGePoint3d corners[4];
  std::uint16_t extraWord1 = 0;
  std::uint16_t extraWord2 = 0;
  QvSmartPtr<QvOleItemHandler> itemHandler;

  // R12 and older files have no OLE frames: the frame is erased.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // The handler, made through its class when the frame has none.
  QvOleItemHandler& handler();
  // The OLE block: header bytes, corners, kept words, the model-space flag, the item.
  void readOleBlock(QvOleBlockReader& in);
  std::vector<std::uint8_t> oleBlock() const;
  bool isInModelSpace() const;
};

// An OLE object embedded in or linked into the drawing ("OLE2FRAME"), shown in a
// rectangular frame: the item's bytes are kept unchanged, and the item handler draws the
// object into the screen-aligned rectangle around the frame, with the frame's outline.
class QvDbOle2Frame : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbOle2Frame);
  QV_DECLARE_DB_FACTORY(QvDbOle2Frame);

  // The handler's kind, or the file's when the handler says 0.
  int itemKind() const;
  // The handler's type name, or the file's when the handler gives none.
  QvString userType() const;
  // c0, c1, c3, c2.
  void getFramePoints(QvGePoint3d points[4]) const;
  void setFramePoints(const QvGePoint3d points[4]);
  const QvOleItemHandler* itemHandler() const;

  // The extents of the corners; the rest of the drawing is per viewport.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  // A new frame takes the drawing's next item number.
  void closeHook() override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // A damaged OLE block erases the frame with a warning and answers eExtendedError,
  // unless the load audits: then the error goes to the caller.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbOle2FrameImpl* frameImpl() const { return static_cast<QvDbOle2FrameImpl*>(objectImpl()); }

  // The drawing's OLE item counter, kept in the database object's "ACAD" extended data:
  // the next number, stored; and a counter raised to a number read from a file.
  static std::uint32_t nextOleItemNumber(QvDbDatabase* database);
  static void raiseOleCounter(QvDbDatabase* database, std::uint32_t number);

protected:
  explicit QvDbOle2Frame(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  // Reads the block and, from a file, raises the counter to its item number; a damaged
  // block erases the frame with a warning.
  int takeOleBlock(const std::uint8_t* bytes, std::size_t size, int pastEndCode, int filerKind);
};
