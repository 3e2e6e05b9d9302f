#include "database/core/QvDbDate.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvIdFiler.h"
#include "database/filers/QvDbUndoFiler.h"
#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <variant>

namespace {

using Value = std::variant<bool, std::int32_t, double, QvGeVector3d>;

// A DWG filer of a chosen version that keeps the values written to it and reads
// back values put in front of it.
class ScriptFiler : public QvIdFiler
{
public:
  explicit ScriptFiler(int version)
      : m_version(version)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int dwgVersion(int* maintenanceVersion) const override { return m_version; }

  bool readBool() override { return take<bool>(); }
  std::int32_t readInt32() override { return take<std::int32_t>(); }
  double readDouble() override { return take<double>(); }
  QvGeVector3d readVector3d() override { return take<QvGeVector3d>(); }
  void writeBool(bool value) override { values.push_back(value); }
  void writeInt32(std::int32_t value) override { values.push_back(value); }
  void writeDouble(double value) override { values.push_back(value); }
  void writeVector3d(const QvGeVector3d& value) override { values.push_back(value); }
  void writeSoftOwnerId(const QvDbObjectId&) override {}
  void writeHardOwnerId(const QvDbObjectId&) override {}
  void writeSoftPointerId(const QvDbObjectId&) override {}
  void writeHardPointerId(const QvDbObjectId&) override {}

  std::deque<Value> values;

private:
  template <class T>
  T take()
  {
    T value = std::get<T>(values.front());
    values.pop_front();
    return value;
  }

  int m_version;
};

bool sameVector(const QvGeVector3d& a, const QvGeVector3d& b)
{
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(QvDbDwgFilerTest, ThicknessIsOneBitWhenZeroFromAC1500On)
{
  const struct
  {
    int version;
    double thickness;
    std::size_t written;
    double readBack;
  } cases[] = {
      {22, 1e-10, 1, 0.0}, {22, -1e-10, 1, 0.0}, {22, 1.5e-10, 2, 1.5e-10}, {27, 0.0, 1, 0.0},
      {21, 0.0, 1, 0.0},   {21, 2.5, 1, 2.5},
  };
  for (const auto& c : cases) {
    ScriptFiler filer(c.version);
    filer.writeThickness(c.thickness);
    EXPECT_EQ(filer.values.size(), c.written) << c.version << " " << c.thickness;
    if (c.version >= 22) {
      EXPECT_EQ(std::get<bool>(filer.values.front()), c.written == 1);
    }
    EXPECT_EQ(filer.readThickness(), c.readBack);
    EXPECT_TRUE(filer.values.empty());
  }
}

TEST(QvDbDwgFilerTest, ExtrusionsOnTheZAxisAreSnappedAndTheDefaultIsOneBit)
{
  const struct
  {
    int version;
    QvGeVector3d normal;
    std::size_t written;
    QvGeVector3d readBack;
  } cases[] = {
      {22, {0, 0, 1}, 1, {0, 0, 1}},         {27, {0, 0, -1}, 2, {0, 0, -1}},
      {22, {0, 0, 0.5}, 2, {0, 0, 1}},       {21, {0, 0, 1}, 1, {0, 0, 1}},
      {21, {0, 0, -3}, 1, {0, 0, -1}},       {22, {1e-300, 0, 5}, 2, {1e-300, 0, 5}},
  };
  for (const auto& c : cases) {
    ScriptFiler filer(c.version);
    filer.writeExtrusionByVersion(c.normal);
    EXPECT_EQ(filer.values.size(), c.written) << c.version;
    EXPECT_TRUE(sameVector(filer.readExtrusionByVersion(), c.readBack)) << c.version;
  }
  // A stored (0, 0, 0) reads as the negative axis.
  ScriptFiler filer(21);
  filer.values.push_back(QvGeVector3d(0, 0, 0));
  EXPECT_TRUE(sameVector(filer.readExtrusion(), QvGeVector3d(0, 0, -1)));
}

TEST(QvDbDwgFilerTest, DatesTravelAsTwoIntegersWithTheMillisecondsClamped)
{
  ScriptFiler filer(27);
  // 1 January 2000 at noon: julian day 2451545, half a day of milliseconds.
  QvDbDate date;
  date.fromCalendarDate(1, 1, 2000);
  date.setTimeOfDay(12, 0, 0, 0);
  writeJulianPair(&filer, date);
  EXPECT_EQ(std::get<std::int32_t>(filer.values[0]), 2451545);
  EXPECT_EQ(std::get<std::int32_t>(filer.values[1]), 43200000);
  EXPECT_EQ(readJulianPair(&filer).asJulianDate(), 2451545.5);

  const struct
  {
    std::int32_t stored;
    std::uint32_t read;
  } cases[] = {{1234, 1234}, {86399999, 86399999}, {86400000, 86399999}, {-1, 86399999}};
  for (const auto& c : cases) {
    filer.values = {std::int32_t(2454000), c.stored};
    const JulianTimeStamp read = readJulianPair(&filer);
    EXPECT_EQ(read.julianDay(), 2454000u);
    EXPECT_EQ(read.milliseconds(), c.read) << c.stored;
  }
}

TEST(QvDbDwgFilerTest, TheIdFilerGivesNeutralValuesAndNoDatabase)
{
  ScriptFiler scripted(27);
  QvIdFiler& filer = scripted;
  EXPECT_EQ(filer.filerKind(), kIdFiler);
  int maintenance = 0;
  EXPECT_EQ(filer.QvIdFiler::dwgVersion(&maintenance), 27);
  EXPECT_EQ(maintenance, 1);
  EXPECT_EQ(filer.database(), nullptr);
  EXPECT_EQ(filer.statusCode(), eOk);
  EXPECT_EQ(filer.readInt16(), 0);
  EXPECT_TRUE(filer.readString().isEmpty());
  EXPECT_EQ(filer.readPointerSized(), 0u);
  EXPECT_TRUE(filer.readHardOwnerId().isNullId());
  EXPECT_EQ(filer.readScale3d().sz, 1.0);
}

using FilerTest = DatabaseTest;

TEST_F(FilerTest, OwnershipReferencesAreQueuedWithTheController)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId owned = addMarker(database.get(), "owned")->selfId();
  const QvDbObjectId lost = database->idFromHandle(0x99, true);
  lost.stub()->flags |= kStubLost;
  ScriptFiler filer(27);
  filer.addReference(owned, kHardOwnershipRef);

  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setDatabase(database.get());
  filer.setController(controller.get());
  EXPECT_EQ(filer.database(), database.get());
  filer.addReference(owned, kHardPointerRef);
  filer.addReference(lost, kSoftOwnershipRef);
  filer.addReference(QvDbObjectId(), kHardOwnershipRef);
  filer.addReference(owned, kSoftOwnershipRef);
  ASSERT_EQ(controller->pendingReferences().length(), 1u);
  EXPECT_EQ(controller->pendingReferences()[0].id, owned);
  EXPECT_EQ(controller->pendingReferences()[0].referenceType, kSoftOwnershipRef);
}

TEST_F(FilerTest, TheUndoFilerCarriesEveryValueKind)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId id = database->idFromHandle(0x77, true);
  QvSmartPtr<QvDbUndoFiler> filer = QvRxObjectImpl<QvDbUndoFiler>::createObject(database.get());
  EXPECT_EQ(filer->filerKind(), kUndoFiler);
  EXPECT_EQ(filer->database(), database.get());
  const QvString text(u"Größe \u6587\U0001F600");
  const std::uint8_t bytes[3] = {1, 0xFF, 7};

  filer->writeBool(true);
  filer->writeString(text);
  filer->writeString(QvString());
  filer->writeBytes(bytes, 3);
  filer->writeInt8(-5);
  filer->writeUInt8(250);
  filer->writeInt16(-30000);
  filer->writeInt32(-2000000000);
  filer->writePointerSized(std::uintptr_t(0x123456789ABCull));
  filer->writeDouble(-0.125);
  filer->writeHandle(0xFEDCBA9876543210ull);
  filer->writeSoftOwnerId(id);
  filer->writeHardPointerId(QvDbObjectId());
  filer->writePoint2d(QvGePoint2d(1, 2));
  filer->writePoint3d(QvGePoint3d(3, 4, 5));
  filer->writeVector2d(QvGeVector2d(6, 7));
  filer->writeVector3d(QvGeVector3d(8, 9, 10));
  filer->writeScale3d(QvGeScaleFactors(2, 3, 4));
  filer->writeThickness(0.0);

  filer->seekBits(0, kSeekFromStart);
  EXPECT_TRUE(filer->readBool());
  EXPECT_TRUE(filer->readString() == text);
  EXPECT_TRUE(filer->readString().isEmpty());
  std::uint8_t readBytes[3] = {};
  filer->readBytes(readBytes, 3);
  EXPECT_EQ(readBytes[1], 0xFF);
  EXPECT_EQ(filer->readInt8(), -5);
  EXPECT_EQ(filer->readUInt8(), 250);
  EXPECT_EQ(filer->readInt16(), -30000);
  EXPECT_EQ(filer->readInt32(), -2000000000);
  EXPECT_EQ(filer->readPointerSized(), std::uintptr_t(0x123456789ABCull));
  EXPECT_EQ(filer->readDouble(), -0.125);
  EXPECT_EQ(filer->readHandle().value(), 0xFEDCBA9876543210ull);
  EXPECT_EQ(filer->readSoftOwnerId(), id);
  EXPECT_TRUE(filer->readHardPointerId().isNullId());
  EXPECT_EQ(filer->readPoint2d().y, 2.0);
  EXPECT_EQ(filer->readPoint3d().z, 5.0);
  EXPECT_EQ(filer->readVector2d().x, 6.0);
  EXPECT_EQ(filer->readVector3d().y, 9.0);
  EXPECT_EQ(filer->readScale3d().sz, 4.0);
  EXPECT_EQ(filer->readThickness(), 0.0);
  EXPECT_EQ(errorCodeOf([&] { filer->readInt32(); }), eEndOfFile);
}

TEST_F(FilerTest, AStringLongerThanWhatRemainsIsRefused)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvSmartPtr<QvDbUndoFiler> filer = QvRxObjectImpl<QvDbUndoFiler>::createObject(database.get());
  for (std::int32_t length : {-1, 3, 0x7FFFFFFF}) {
    filer->seekBits(0, kSeekFromStart);
    filer->writeInt32(length);
    filer->writeInt16(0x41);
    filer->seekBits(0, kSeekFromStart);
    EXPECT_EQ(errorCodeOf([&] { filer->readString(); }), eEndOfFile) << length;
  }
}

// A DXF filer that logs the group codes written to it.
class CodeLogDxfFiler : public QvDbDxfFiler
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int filerKind() const override { return kFileFiler; }

  QvString readString() override { return {}; }
  bool readBool() override { return false; }
  std::int8_t readInt8() override { return 0; }
  std::int16_t readInt16() override { return 0; }
  std::int32_t readInt32() override { return 0; }
  std::uint8_t readUInt8() override { return 0; }
  std::uint16_t readUInt16() override { return 0; }
  std::uint32_t readUInt32() override { return 0; }
  QvDbHandleValue readHandle() override { return {}; }
  QvDbObjectId readObjectId() override { return {}; }
  double readAngle() override { return 0; }
  double readDouble() override { return 0; }
  QvGePoint2d readPoint2d() override { return {}; }
  QvGePoint3d readPoint3d() override { return {}; }
  QvGeVector2d readVector2d() override { return {}; }
  QvGeVector3d readVector3d() override { return {}; }
  QvGeScaleFactors readScale3d() override { return {}; }
  void readBinaryChunk(QvBinaryData&) override {}

  void writeString(int code, const QvString&) override { codes.push_back(code); }
  void writeName(int code, const QvString&) override { codes.push_back(code); }
  void writeBool(int code, bool) override { codes.push_back(code); }
  void writeInt8(int code, std::int8_t) override { codes.push_back(code); }
  void writeUInt8(int code, std::uint8_t) override { codes.push_back(code); }
  void writeInt16(int code, std::int16_t) override { codes.push_back(code); }
  void writeUInt16(int code, std::uint16_t) override { codes.push_back(code); }
  void writeInt32(int code, std::int32_t) override { codes.push_back(code); }
  void writeUInt32(int code, std::uint32_t) override { codes.push_back(code); }
  void writeHandle(int code, const QvDbHandleValue&) override { codes.push_back(code); }
  void writeObjectId(int code, const QvDbObjectId&) override { codes.push_back(code); }
  void writeAngle(int code, double, int) override { codes.push_back(code); }
  void writeDouble(int code, double, int) override { codes.push_back(code); }
  void writePoint2d(int code, const QvGePoint2d&, int) override { codes.push_back(code); }
  void writePoint3d(int code, const QvGePoint3d&, int) override { codes.push_back(code); }
  void writeVector2d(int code, const QvGeVector2d&, int) override { codes.push_back(code); }
  void writeVector3d(int code, const QvGeVector3d&, int) override { codes.push_back(code); }
  void writeScale3d(int code, const QvGeScaleFactors&, int) override { codes.push_back(code); }
  void writeBinaryChunk(int code, const std::uint8_t*, std::uint32_t length) override
  {
    codes.push_back(code);
    codes.push_back(int(length));
  }

  std::vector<int> codes;
};

TEST(QvDbDxfFilerTest, DefaultValuesEmptyTextsAndNullIdsAreSkipped)
{
  CodeLogDxfFiler filer;
  filer.writeInt16IfNotDefault(70, 0, 0);
  filer.writeInt16IfNotDefault(71, 1, 0);
  filer.writeStringIfSet(1, QvString());
  filer.writeStringIfSet(2, QvString(u"x"));
  filer.writeSubclassMarker(QvString(u"AcDbEntity"));
  filer.writeIdIfSet(330, QvDbObjectId());
  filer.writeDoubleIfNotDefault(40, 1.0, 1.0);
  filer.writeDoubleIfNotDefault(41, 1.0 + 1e-15, 1.0);
  // Points within the global tolerance count as the default; vectors likewise.
  filer.writePoint3dIfNotDefault(10, QvGePoint3d(1e-11, 0, 0), QvGePoint3d::originPoint);
  filer.writePoint3dIfNotDefault(11, QvGePoint3d(1e-9, 0, 0), QvGePoint3d::originPoint);
  filer.writeVector3dIfNotDefault(210, QvGeVector3d(0, 0, 1 + 1e-12), QvGeVector3d::zAxisVector);
  filer.writeBinaryData(310, QvBinaryData{1, 2, 3});
  EXPECT_EQ(filer.codes, (std::vector<int>{71, 2, 100, 41, 11, 310, 3}));
  EXPECT_EQ(errorCodeOf([&] { filer.nextCode(); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { filer.statusCode(); }), eNotApplicable);
}

}
