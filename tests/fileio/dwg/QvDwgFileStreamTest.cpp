#include "fileio/dwg/QvDwgFileStream.h"

#include "database/core/QvCmColor.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dxf/DxfTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class QvDwgFileStreamTest : public DxfFilerTest
{
protected:
  // A filer over a controller of the version, with the database when given.
  struct FilerOfVersion
  {
    FilerOfVersion(int version, QvDbDatabase* database)
        : controller(controllerFor(nullptr, version, database))
        , filer(QvRxObjectImpl<QvDwgFileStream>::createObject())
    {
      filer->setController(controller.get());
    }
    // Reads back what was written, from the start.
    void rewind()
    {
      const QvDwgStream& written = filer->bits();
      std::vector<std::uint8_t> bytes = written.buffer();
      const std::uint64_t bits = written.bitLength();
      filer->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), controller.get());
      filer->bits().setBitLength(bits);
    }

    QvSmartPtr<QvDbFilerController> controller;
    QvSmartPtr<QvDwgFileStream> filer;
  };
};

// A field written through the filer at a version: the bits it takes in the file and its
// value read back. The bit counts follow from the format's rules.
struct FieldCase
{
  const char* name;
  int version;
  std::uint64_t bits;
  std::function<void(QvDbDwgFiler*)> write;
  std::function<void(QvDbDwgFiler*)> readAndCheck;
};

bool sameVector(const QvGeVector3d& a, const QvGeVector3d& b)
{
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool sameScale(const QvGeScaleFactors& a, const QvGeScaleFactors& b)
{
  return a.sx == b.sx && a.sy == b.sy && a.sz == b.sz;
}

QvCmColor namedRed()
{
  QvCmColor color;
  color.setRGB(255, 0, 0);
  color.setNames(u"Red", QvString());
  return color;
}

TEST_F(QvDwgFileStreamTest, FieldsTakeTheirFileFormByVersion)
{
  using F = QvDbDwgFiler;
  const QvGeVector3d up(0, 0, 1);
  const QvGeVector3d down(0, 0, -1);
  const FieldCase cases[] = {
      {"B", 23, 1, [](F* f) { f->writeBool(true); }, [](F* f) { EXPECT_TRUE(f->readBool()); }},
      {"RC signed", 23, 8, [](F* f) { f->writeInt8(-2); }, [](F* f) { EXPECT_EQ(f->readInt8(), -2); }},
      {"BS", 23, 2, [](F* f) { f->writeInt16(256); }, [](F* f) { EXPECT_EQ(f->readInt16(), 256); }},
      {"BL", 23, 10, [](F* f) { f->writeInt32(7); }, [](F* f) { EXPECT_EQ(f->readInt32(), 7); }},
      {"BD", 23, 2, [](F* f) { f->writeDouble(1.0); }, [](F* f) { EXPECT_EQ(f->readDouble(), 1.0); }},
      {"2RD", 23, 128, [](F* f) { f->writePoint2d(QvGePoint2d(1, 2)); },
       [](F* f) {
         const QvGePoint2d point = f->readPoint2d();
         EXPECT_EQ(point.x, 1.0);
         EXPECT_EQ(point.y, 2.0);
       }},
      {"3BD", 23, 6, [](F* f) { f->writeVector3d(QvGeVector3d(0, 0, 1)); },
       [](F* f) { EXPECT_TRUE(sameVector(f->readVector3d(), QvGeVector3d(0, 0, 1))); }},
      {"H of a bare handle", 23, 16, [](F* f) { f->writeHandle(0x1F); },
       [](F* f) { EXPECT_EQ(f->readHandle().value(), 0x1Fu); }},
      {"T R2000", 23, 18, [](F* f) { f->writeString(u"\u00e9"); },
       [](F* f) { EXPECT_EQ(f->readString(), QvString(u"\u00e9")); }},
      {"T R2007", 27, 26, [](F* f) { f->writeString(u"\u00e9"); },
       [](F* f) { EXPECT_EQ(f->readString(), QvString(u"\u00e9")); }},
      {"BT zero R2000", 23, 1, [](F* f) { f->writeThickness(0.0); },
       [](F* f) { EXPECT_EQ(f->readThickness(), 0.0); }},
      {"BT R2000", 23, 67, [](F* f) { f->writeThickness(2.5); }, [](F* f) { EXPECT_EQ(f->readThickness(), 2.5); }},
      {"BT R14", 21, 2, [](F* f) { f->writeThickness(0.0); }, [](F* f) { EXPECT_EQ(f->readThickness(), 0.0); }},
      {"BE default R2000", 23, 1, [&](F* f) { f->writeExtrusionByVersion(up); },
       [&](F* f) { EXPECT_TRUE(sameVector(f->readExtrusionByVersion(), up)); }},
      {"BE R2000", 23, 71, [&](F* f) { f->writeExtrusionByVersion(down); },
       [&](F* f) { EXPECT_TRUE(sameVector(f->readExtrusionByVersion(), down)); }},
      {"BE R14", 21, 6, [&](F* f) { f->writeExtrusionByVersion(up); },
       [&](F* f) { EXPECT_TRUE(sameVector(f->readExtrusionByVersion(), up)); }},
      {"CMC R2000", 23, 10,
       [](F* f) {
         QvCmColor color;
         color.setColorIndex(5);
         color.writeDwgColor(f);
       },
       [](F* f) {
         QvCmColor color;
         color.readDwgColor(f);
         EXPECT_EQ(color.colorIndex(), 5);
       }},
      {"CMC R2004", 25, 78, [](F* f) { namedRed().writeDwgColor(f); },
       [](F* f) {
         QvCmColor color;
         color.readDwgColor(f);
         EXPECT_EQ(color, namedRed());
       }},
      {"scale 11", 23, 2, [](F* f) { f->writeScale3d(QvGeScaleFactors(1, 1, 1)); },
       [](F* f) { EXPECT_TRUE(sameScale(f->readScale3d(), QvGeScaleFactors(1, 1, 1))); }},
      {"scale 01", 23, 70, [](F* f) { f->writeScale3d(QvGeScaleFactors(1, 2, 1)); },
       [](F* f) { EXPECT_TRUE(sameScale(f->readScale3d(), QvGeScaleFactors(1, 2, 1))); }},
      {"scale 10", 23, 66, [](F* f) { f->writeScale3d(QvGeScaleFactors(2, 2, 2)); },
       [](F* f) { EXPECT_TRUE(sameScale(f->readScale3d(), QvGeScaleFactors(2, 2, 2))); }},
      {"scale 00", 23, 134, [](F* f) { f->writeScale3d(QvGeScaleFactors(2, 3, 2)); },
       [](F* f) { EXPECT_TRUE(sameScale(f->readScale3d(), QvGeScaleFactors(2, 3, 2))); }},
      {"scale R14", 21, 6, [](F* f) { f->writeScale3d(QvGeScaleFactors(1, 1, 1)); },
       [](F* f) { EXPECT_TRUE(sameScale(f->readScale3d(), QvGeScaleFactors(1, 1, 1))); }},
  };
  for (const FieldCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    FilerOfVersion stream(entry.version, nullptr);
    EXPECT_EQ(stream.filer->filerKind(), kFileFiler);
    entry.write(stream.filer.get());
    EXPECT_EQ(stream.filer->bits().bitLength(), entry.bits);
    stream.rewind();
    entry.readAndCheck(stream.filer.get());
    EXPECT_TRUE(stream.filer->bits().isExhausted());
  }
}

TEST_F(QvDwgFileStreamTest, ReferencesCarryTheirKindAndBecomeIdsOfTheDatabase)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId owned = database->idFromHandle(0x2A, true);
  const QvDbObjectId pointed = database->idFromHandle(0x2B, true);
  FilerOfVersion stream(23, database.get());
  stream.filer->writeHardOwnerId(owned);
  stream.filer->writeSoftOwnerId(owned);
  stream.filer->writeHardPointerId(pointed);
  stream.filer->writeSoftPointerId(pointed);
  stream.filer->writeHardPointerId(QvDbObjectId());
  stream.filer->bits().writeHandleRef(kDwgRefNextHandle, 0);
  stream.filer->bits().writeHandleRef(kDwgRefMinusOffset, 3);
  stream.filer->bits().writeHandleRef(kDwgRefHardPointer, 0x77);
  EXPECT_EQ(stream.filer->bits().buffer()[0], 0x31);
  EXPECT_EQ(stream.filer->bits().buffer()[1], 0x2A);

  // The object being read owns what it names as owner, and owned objects wait to be loaded.
  const QvDbObjectId reading = database->idFromHandle(0x10, true);
  stream.controller->setCurrentObjectId(reading);
  stream.rewind();
  const std::uint32_t stubsBefore = database->approximateObjectCount();
  EXPECT_EQ(stream.filer->readHardOwnerId(), owned);
  EXPECT_EQ(stream.filer->readSoftOwnerId(), owned);
  EXPECT_EQ(owned.stub()->ownerId, reading);
  EXPECT_EQ(stream.filer->readHardPointerId(), pointed);
  EXPECT_EQ(stream.filer->readSoftPointerId(), pointed);
  EXPECT_TRUE(pointed.stub()->ownerId.isNullId());
  EXPECT_TRUE(stream.filer->readHardPointerId().isNullId());
  EXPECT_EQ(stream.filer->readHardPointerId().handleOf().value(), 0x11u);
  EXPECT_EQ(stream.filer->readHardPointerId().handleOf().value(), 0x0Du);
  EXPECT_EQ(stream.filer->readHardPointerId().handleOf().value(), 0x77u);
  EXPECT_EQ(database->approximateObjectCount(), stubsBefore + 3);

  const QvArray<QvDbTypedId>& pending = stream.controller->pendingReferences();
  ASSERT_EQ(pending.length(), 2u);
  EXPECT_EQ(pending[0].id, owned);
  EXPECT_EQ(pending[0].referenceType, kHardOwnershipRef);
  EXPECT_EQ(pending[1].referenceType, kSoftOwnershipRef);
}

TEST_F(QvDwgFileStreamTest, IdsNeedADatabase)
{
  FilerOfVersion stream(23, nullptr);
  stream.filer->bits().writeHandleRef(kDwgRefHardPointer, 5);
  stream.filer->bits().writeHandleRef(kDwgRefHardPointer, 0);
  stream.rewind();
  EXPECT_EQ(errorCodeOf([&] { stream.filer->readHardPointerId(); }), eNoDatabase);
  EXPECT_TRUE(stream.filer->readHardPointerId().isNullId());
}

TEST_F(QvDwgFileStreamTest, PositionsAndShortDataFailCleanly)
{
  FilerOfVersion stream(23, nullptr);
  stream.filer->writeInt32(0x12345);
  stream.filer->writeBool(true);
  stream.rewind();
  QvDbDwgFiler* filer = stream.filer.get();
  filer->seekBits(-1, kSeekFromEnd);
  EXPECT_TRUE(filer->readBool());
  filer->seekBits(2, kSeekFromStart);
  filer->seekBits(8, kSeekFromPosition);
  EXPECT_EQ(filer->tellBits(), 10);
  EXPECT_EQ(errorCodeOf([&] { filer->seekBits(-11, kSeekFromPosition); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { filer->seekBits(1, kSeekFromEnd); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { filer->seekBits(0, 3); }), eInvalidInput);

  filer->seekBits(0, kSeekFromStart);
  char bytes[8];
  EXPECT_EQ(errorCodeOf([&] { filer->readBytes(bytes, 8); }), eEndOfFile);
  // A count from the data larger than the data fails at its end, not at the allocation.
  QvBinaryData data;
  EXPECT_EQ(errorCodeOf([&] { filer->readBinary(data, 0x7FFFFFFF); }), eEndOfFile);
}

// The position arithmetic of seekBits in 64 bits, at and past 2^31 and 2^32 bits (256 and
// 512 MiB, too large to hold in a test): nothing wraps, and no sum overflows.
TEST_F(QvDwgFileStreamTest, BitPositionsCountPastThirtyTwoBits)
{
  constexpr std::uint64_t k2To32 = std::uint64_t(1) << 32;
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  struct Case
  {
    std::int64_t offset;
    int origin;
    std::uint64_t position;
    std::uint64_t end;
    std::uint64_t target;  // kError: the seek fails with eEndOfFile
  };
  constexpr std::uint64_t kError = ~std::uint64_t(0);
  const Case cases[] = {
      {std::int64_t(k2To32) + 5, kSeekFromStart, 0, 2 * k2To32, k2To32 + 5},
      {1, kSeekFromPosition, k2To32 - 1, 2 * k2To32, k2To32},
      {std::int64_t(k2To32), kSeekFromPosition, k2To32 / 2, 2 * k2To32, k2To32 + k2To32 / 2},
      {-1, kSeekFromEnd, 0, 5 * k2To32, 5 * k2To32 - 1},
      {-std::int64_t(k2To32) - 7, kSeekFromPosition, k2To32 + 7, 2 * k2To32, 0},
      {-std::int64_t(k2To32) - 8, kSeekFromPosition, k2To32 + 7, 2 * k2To32, kError},
      {1, kSeekFromEnd, 2 * k2To32, 2 * k2To32, kError},
      {kMost, kSeekFromPosition, 8, 2 * k2To32, kError},
      {kMost, kSeekFromEnd, ~std::uint64_t(0) - 1, ~std::uint64_t(0) - 1, kError},
      {kLeast, kSeekFromPosition, k2To32, 2 * k2To32, kError},
      {kLeast, kSeekFromEnd, ~std::uint64_t(0), ~std::uint64_t(0), ~std::uint64_t(0) + kLeast},
      // A position past an end moved back: back within the end is fine, forward is not.
      {-2, kSeekFromPosition, k2To32 + 4, k2To32, kError},
      {-8, kSeekFromPosition, k2To32 + 4, k2To32, k2To32 - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin << " at " << c.position);
    if (c.target == kError) {
      EXPECT_EQ(errorCodeOf([&] { seekTarget64(c.offset, c.origin, c.position, c.end); }), eEndOfFile);
    }
    else {
      EXPECT_EQ(seekTarget64(c.offset, c.origin, c.position, c.end), c.target);
    }
  }
  EXPECT_EQ(errorCodeOf([&] { seekTarget64(0, 3, 0, k2To32); }), eInvalidInput);

  // The filer moves in 64-bit steps over what it holds.
  FilerOfVersion stream(23, nullptr);
  stream.filer->writeInt32(7);
  stream.rewind();
  QvDbDwgFiler* filer = stream.filer.get();
  EXPECT_EQ(errorCodeOf([&] { filer->seekBits(std::int64_t(k2To32), kSeekFromStart); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { filer->seekBits(kLeast, kSeekFromEnd); }), eEndOfFile);
  filer->seekBits(-std::int64_t(stream.filer->bits().bitLength()), kSeekFromEnd);
  EXPECT_EQ(filer->tellBits(), 0);
  EXPECT_EQ(filer->readInt32(), 7);
}

TEST_F(QvDwgFileStreamTest, OnlyFileFilersHaveABitStream)
{
  FilerOfVersion stream(23, nullptr);
  EXPECT_EQ(dwgStreamOf(stream.filer.get()), &stream.filer->bits());
  QvDbDwgCopyFiler copyFiler;
  EXPECT_EQ(dwgStreamOf(&copyFiler), nullptr);
}

}
