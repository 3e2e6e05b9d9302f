#include "database/core/QvDbXrecord.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dxf/QvDbXrecDxfFiler.h"
#include "FilingTestSupport.h"

#include <utility>

namespace {

class XrecordTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    m_database = makeFilingDatabase();
    m_xrecord = QvDbXrecord::makeObject();
    m_database->addObject(m_xrecord.get());
  }
  void TearDown() override
  {
    m_xrecord.release();
    m_database.release();
    FilingTest::TearDown();
  }

  std::vector<std::uint8_t> data() const
  {
    const QvBinaryData& bytes = static_cast<QvDbXrecordImpl*>(m_xrecord->objectImpl())->data;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }

  QvSmartPtr<QvDbDatabase> m_database;
  QvSmartPtr<QvDbXrecord> m_xrecord;
};

TEST_F(XrecordTest, PacksItemsWithSixteenBitCodes)
{
  EXPECT_EQ(m_xrecord->cloningMergeStyle(), 1);
  EXPECT_TRUE(m_xrecord->translatesReferences());
  EXPECT_TRUE(m_xrecord->dataChain().isNull());

  QvSmartPtr<QvResBuf> reference = QvResBuf::newResBuf(330);
  reference->setHandle(QvDbHandleValue(0x2F));
  m_xrecord->appendData(buildResBufChain({newResBufString(1, u"abc"), QvResBuf::makeThroughClass(),
                                          newResBufInt16(70, 5), reference})
                            .get());
  EXPECT_EQ(data(), (std::vector<std::uint8_t>{0x01, 0x00, 0x03, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00,
                                              0x46, 0x00, 0x05, 0x00,
                                              0x4A, 0x01, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(describe(m_xrecord->dataChain().get()), (std::vector<std::string>{"1:abc", "70:5", "330:2F"}));

  // Buffers without packed form stop the append where they stand.
  for (int code : {1006, 5011})
    EXPECT_EQ(errorCodeOf([&] { m_xrecord->appendData(QvResBuf::newResBuf(code).get()); }), eInvalidIndex);
  EXPECT_EQ(describe(m_xrecord->dataChain().get()).size(), 3u);
}

TEST_F(XrecordTest, DataOfCodesWithoutValueFailsAsAResult)
{
  // Bytes a DWG file may bring: code 1006, which has no value type.
  QvDbDwgCopyFiler filer(m_database.get());
  m_xrecord->QvDbObject::writeDwgData(&filer);
  filer.writeInt32(2);
  filer.writeBytes("\xee\x03", 2);
  filer.writeInt16(1);
  filer.rewind();
  QvSmartPtr<QvDbXrecord> damaged = QvDbXrecord::makeObject();
  m_database->addObject(damaged.get());
  damaged->readDwgData(&filer);
  int result = eOk;
  EXPECT_TRUE(damaged->dataChain(nullptr, &result).isNull());
  EXPECT_EQ(result, eInvalidGroupCode);
  EXPECT_EQ(errorCodeOf([&] { damaged->dataChain(); }), eInvalidGroupCode);
}

TEST_F(XrecordTest, DwgCopiesConvertTheLayoutButTheXrecordKeepsItsOwn)
{
  m_xrecord->setDataChain(buildResBufChain({newResBufString(1, u"abc"), newResBufDouble(40, 2.5)}).get());
  m_xrecord->setCloningMergeStyle(3);
  const std::vector<std::string> expected = describe(m_xrecord->dataChain().get());
  for (int version : {kDwgR2004, kDwgR2007, kDwgR14}) {
    QvDbDwgCopyFiler filer(m_database.get());
    filer.setDwgVersion(version, 0);
    m_xrecord->writeDwg(&filer);
    EXPECT_FALSE(m_xrecord->isClassicLayout());
    filer.rewind();
    QvSmartPtr<QvDbXrecord> copy = QvDbXrecord::makeObject();
    m_database->addObject(copy.get());
    copy->readDwg(&filer);
    EXPECT_EQ(copy->isClassicLayout(), version < kDwgAC701a);
    EXPECT_EQ(describe(copy->dataChain().get()), expected);
    EXPECT_EQ(copy->cloningMergeStyle(), version < kDwgAC1500 ? 1 : 3);
  }
}

TEST_F(XrecordTest, MergeStylesBeyondTheFlagsAreKeptInvalid)
{
  EXPECT_EQ(errorCodeOf([&] { m_xrecord->setCloningMergeStyle(0x101); }), eInvalidInput);
  QvDbDwgCopyFiler filer(m_database.get());
  m_xrecord->QvDbObject::writeDwgData(&filer);
  filer.writeInt32(0);
  filer.writeInt16(0x102);
  filer.rewind();
  m_xrecord->readDwgData(&filer);
  EXPECT_EQ(m_xrecord->cloningMergeStyle(), 15);
  EXPECT_TRUE(m_xrecord->translatesReferences());
}

TEST_F(XrecordTest, HostileByteCountsFailAtTheEndOfTheData)
{
  // A negative count is refused as such; a count past the data at the data's end.
  const std::pair<std::int32_t, int> cases[] = {{-1, eInvalidInput}, {0x7FFFFFFF, eEndOfFile}};
  for (const auto& [count, error] : cases) {
    QvDbDwgCopyFiler filer(m_database.get());
    m_xrecord->QvDbObject::writeDwgData(&filer);
    filer.writeInt32(count);
    filer.writeInt16(1);
    filer.rewind();
    EXPECT_EQ(errorCodeOf([&] { m_xrecord->readDwgData(&filer); }), error) << count;
  }
}

TEST_F(XrecordTest, TheXrecordFilerDeliversAndAppendsItems)
{
  {
    QvDbXrecDxfFiler writer(m_xrecord.get(), m_database.get());
    writer.writeBool(290, true);
    writer.writeString(1, u"AcLyLayerFilter");
    writer.writeAngle(50, 1.25);
    writer.writePoint2d(10, QvGePoint2d(1, 2));
    EXPECT_EQ(errorCodeOf([&] { writer.writeDouble(10, 1.0); }), eInvalidResBuf);
  }
  QvDbXrecDxfFiler reader(m_xrecord.get(), m_database.get());
  EXPECT_EQ(reader.filerKind(), kCopyFiler);
  EXPECT_EQ(reader.dwgVersion(), kDwgR2004);
  EXPECT_EQ(reader.nextCode(), 290);
  EXPECT_TRUE(reader.readBool());
  EXPECT_EQ(reader.nextCode(), 1);
  reader.pushBackItem();
  EXPECT_EQ(errorCodeOf([&] { reader.pushBackItem(); }), eNotApplicable);
  EXPECT_EQ(reader.nextCode(), 1);
  EXPECT_EQ(reader.readString(), QvString(u"AcLyLayerFilter"));
  EXPECT_EQ(reader.nextCode(), 50);
  EXPECT_EQ(reader.readAngle(), 1.25);
  EXPECT_EQ(reader.nextCode(), 10);
  EXPECT_EQ(reader.readPoint3d().z, 0.0);
  reader.pushBackItem();
  EXPECT_FALSE(reader.atFieldsEnd());
  reader.nextCode();
  EXPECT_TRUE(reader.atFieldsEnd());
  EXPECT_EQ(errorCodeOf([&] { reader.atSubclass(u"AcDbXrecord"); }), eNotApplicable);
}

}
