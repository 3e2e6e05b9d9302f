#include "database/core/QvDbFilerController.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvMemoryStream.h"

#include <cstring>

namespace {

class XDataTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    m_database = makeFilingDatabase();
    m_entity = addEntity(m_database.get());
  }
  void TearDown() override
  {
    m_entity.release();
    m_database.release();
    FilingTest::TearDown();
  }

  const QvXDataBlock& block() const { return *m_entity->objectImpl()->xdataBlock(); }
  // The packed items of the entry at the offset.
  std::vector<std::uint8_t> entryData(std::uint32_t offset = 0) const
  {
    QvXDataEntry entry;
    EXPECT_TRUE(block().entryAt(offset, entry));
    return std::vector<std::uint8_t>(block().bytes.begin() + entry.dataOffset, block().bytes.begin() + entry.end());
  }
  // A section of one item: the application, then the buffer.
  static QvSmartPtr<QvResBuf> section(const char16_t* app, QvSmartPtr<QvResBuf> item)
  {
    return buildResBufChain({newResBufString(1001, app), item});
  }

  QvSmartPtr<QvDbDatabase> m_database;
  QvSmartPtr<TestEntity> m_entity;
};

TEST_F(XDataTest, PacksItemsByteForByte)
{
  m_entity->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufString(1000, u"x"),
                                       newResBufInt16(1070, 5)})
                         .get());
  EXPECT_TRUE(block().appsById);
  EXPECT_FALSE(block().classicLayout);
  QvXDataEntry entry;
  ASSERT_TRUE(block().entryAt(0, entry));
  EXPECT_EQ(entry.appId, registeredAppId(m_database.get(), u"APP"));
  EXPECT_EQ(entryData(), (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x78, 0x00, 0x46, 0x05, 0x00}));

  const struct
  {
    QvSmartPtr<QvResBuf> item;
    std::vector<std::uint8_t> bytes;
    const char* readBack;
  } cases[] = {
      {newResBufString(1002, u"}"), {0x02, 0x01}, "1002:}"},
      {newResBufString(1002, u"(x"), {0x02, 0x00}, "1002:{"},
      {newResBufString(1005, u"1A"), {0x05, 0, 0, 0, 0, 0, 0, 0, 0x1A}, "1005:1A"},
      {newResBufString(1003, u"Missing"), {0x03, 0, 0, 0, 0, 0, 0, 0, 0}, "1003:"},
      {newResBufString(1003, u"walls"), {}, "1003:Walls"},
  };
  for (const auto& entryCase : cases) {
    m_entity->setXData(section(u"OTHER", entryCase.item).get());
    if (!entryCase.bytes.empty()) {
      EXPECT_EQ(entryData(std::uint32_t(block().headerSize(QvString()) + 8)), entryCase.bytes) << entryCase.readBack;
    }
    EXPECT_EQ(describe(m_entity->getXData(u"other").get()),
              (std::vector<std::string>{"1001:OTHER", entryCase.readBack}));
  }
}

TEST_F(XDataTest, SectionsReplaceOnlyTheirApplication)
{
  m_entity->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufInt16(1070, 1),
                                       newResBufString(1001, u"OTHER"), newResBufInt32(1071, 2)})
                         .get());
  EXPECT_EQ(describe(m_entity->getXData().get()),
            (std::vector<std::string>{"1001:APP", "1070:1", "1001:OTHER", "1071:2"}));
  m_entity->setXData(newResBufString(1001, u"app").get());
  EXPECT_EQ(describe(m_entity->getXData().get()), (std::vector<std::string>{"1001:OTHER", "1071:2"}));
  EXPECT_TRUE(m_entity->getXData(u"NONE").isNull());

  EXPECT_EQ(errorCodeOf([&] { m_entity->setXData(newResBufInt16(1070, 1).get()); }), eInvalidResBuf);
  EXPECT_EQ(errorCodeOf([&] { m_entity->setXData(section(u"UNKNOWN", newResBufInt16(1070, 1)).get()); }),
            eInvalidRegApp);
  EXPECT_EQ(errorCodeOf([&] { m_entity->setXData(section(u"APP", QvResBuf::newResBuf(1006)).get()); }),
            eInvalidIndex);
}

TEST_F(XDataTest, ASectionHoldsLessThan16384Bytes)
{
  // A string of n units takes 2n + 3 bytes, a 16-bit item 3.
  const QvString longest(u'a', 8190);
  m_entity->setXData(section(u"APP", newResBufString(1000, longest)).get());
  EXPECT_EQ(entryData().size(), 16383u);
  const QvSmartPtr<QvResBuf> tooLong = buildResBufChain(
      {newResBufString(1001, u"APP"), newResBufString(1000, QvString(u'a', 8189)), newResBufInt16(1070, 1)});
  EXPECT_EQ(errorCodeOf([&] { m_entity->setXData(tooLong.get()); }), eXdataSizeExceeded);
}

TEST_F(XDataTest, StoredDoublesThatAreNoNumbersReadAsZero)
{
  m_entity->setXData(section(u"APP", newResBufDouble(1040, 1.5)).get());
  QvXDataBlock* data = m_entity->objectImpl()->xdataBlock();
  QvXDataEntry entry;
  data->entryAt(0, entry);
  const std::uint64_t infinity = 0x7FF0000000000000u;
  std::memcpy(data->bytes.writableData() + entry.dataOffset + 1, &infinity, 8);
  EXPECT_EQ(describe(m_entity->getXData().get()), (std::vector<std::string>{"1001:APP", "1040:0.000000"}));
}

TEST_F(XDataTest, DwgFilingConvertsTheBlockToTheFilesLayout)
{
  m_entity->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufString(1000, u"text"),
                                       newResBufString(1003, u"Walls")})
                         .get());
  const std::vector<std::string> expected = describe(m_entity->getXData().get());
  for (int version : {kDwgR2007, kDwgR2004, kDwgR2007}) {
    QvDbDwgCopyFiler filer(m_database.get());
    filer.setDwgVersion(version, 0);
    m_entity->writeDwg(&filer);
    EXPECT_EQ(block().classicLayout, version < kDwgAC701a);
    filer.rewind();
    QvSmartPtr<TestEntity> copy = addEntity(m_database.get());
    copy->readDwg(&filer);
    EXPECT_EQ(copy->objectImpl()->xdataBlock()->classicLayout, version < kDwgAC701a);
    EXPECT_EQ(describe(copy->getXData().get()), expected);
  }
  // A list that starts with length 0 drops the block.
  QvDbDwgCopyFiler empty(m_database.get());
  QvSmartPtr<TestEntity> plain = addEntity(m_database.get());
  plain->writeDwg(&empty);
  empty.rewind();
  m_entity->readDwg(&empty);
  EXPECT_EQ(m_entity->objectImpl()->xdataBlock(), nullptr);
}

TEST_F(XDataTest, HostilePackedDataFailsCleanly)
{
  const QvDbObjectId app = registeredAppId(m_database.get(), u"APP");
  struct Case
  {
    std::vector<std::uint8_t> items;
    // The length the section claims; the items' size when 0.
    std::uint16_t claimed;
    int error;
  };
  const Case cases[] = {
      {{0x00, 0xFF, 0xFF, 0x41}, 0, eInvalidIndex},         // a string counting past the section
      {{0x04, 0xC8, 0x01, 0x02}, 0, eInvalidIndex},         // a chunk counting past the section
      {{0x46, 0x05}, 0, eInvalidIndex},                     // a 16-bit item cut short
      {{0x06, 0x00}, 0, eInvalidGroupCode},                 // code 1006 has no value
      {{0x46, 0x05, 0x00}, 40, eEndOfFile},                 // a length past the data
  };
  for (const Case& entry : cases) {
    QvSmartPtr<TestEntity> victim = addEntity(m_database.get());
    QvDbDwgCopyFiler filer(m_database.get());
    victim->writeDwgData(&filer);
    filer.writeInt16(std::int16_t(entry.claimed ? entry.claimed : entry.items.size()));
    filer.writeHardPointerId(app);
    filer.writeBytes(entry.items.data(), std::uint32_t(entry.items.size()));
    filer.writeInt16(0);
    filer.rewind();
    const int error = errorCodeOf([&] {
      victim->readDwg(&filer);
      victim->getXData();
    });
    EXPECT_EQ(error, entry.error);
  }
}

TEST_F(XDataTest, DxfSectionsDropWhatTheyCannotHold)
{
  const std::string text = "1001\nAPP\n1000\nx\n1006\nbad\n1070\n5\n1001\nEMPTY\n0\nEOF\n";
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(text.data(), std::uint32_t(text.size()));
  stream->toStart();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setDatabase(m_database.get());
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  m_entity->objectImpl()->readXDataDxf(filer.get());
  EXPECT_EQ(describe(m_entity->getXData().get()), (std::vector<std::string>{"1001:APP", "1000:x", "1070:5"}));
  EXPECT_FALSE(block().classicLayout);
}

TEST_F(XDataTest, ItemsFollowTheEntitysTransformation)
{
  m_entity->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufPoint(1011, QvGePoint3d(1, 2, 3)),
                                       newResBufPoint(1013, QvGePoint3d(0, 0, 1)), newResBufDouble(1040, 4),
                                       newResBufDouble(1041, 2), newResBufDouble(1042, 3)})
                         .get());
  m_entity->transformXData(QvGeMatrix4x4::scalingUniformOf(2, QvGePoint3d::originPoint));
  EXPECT_EQ(describe(m_entity->getXData().get()),
            (std::vector<std::string>{"1001:APP", "1011:2.000000,4.000000,6.000000", "1013:0.000000,0.000000,1.000000",
                                      "1040:4.000000", "1041:4.000000", "1042:6.000000"}));
}

}
