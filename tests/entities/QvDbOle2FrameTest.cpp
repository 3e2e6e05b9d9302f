#include "database/core/QvResBuf.h"
#include "entities/QvDbOle2Frame.h"
#include "entities/QvDbWipeout.h"
#include "entities/QvOleItemHandlerModule.h"
#include "EntityTestSupport.h"
#include "OleFrameFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// OLE frames: their block kept byte for byte through DXF and DWG, the compound document
// read for its picture, item numbers, and damaged blocks.

namespace {

constexpr double kCorners[8] = {10, 40, 70, 40, 70, 10, 10, 10};

// A compound document whose presentation is a DIB of one colour.
std::vector<std::uint8_t> dibDocument()
{
  return olefixtures::compoundDocument(
      u"\x02OlePres000", olefixtures::presentation(8, 2000, 1000, olefixtures::solidDib(64, 24, 0x30, 0x90, 0xD0)));
}

// The DXF record of a frame with the block, declaring its size as given.
std::string frameText(const std::vector<std::uint8_t>& block, std::size_t declared)
{
  return "  0\nOLE2FRAME\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbOle2Frame\n 70\n2\n  3\nPicture\n 10\n10.0\n"
         " 20\n40.0\n 30\n0.0\n 11\n70.0\n 21\n10.0\n 31\n0.0\n 71\n2\n 72\n1\n 90\n" +
         std::to_string(declared) + "\n" + olefixtures::binaryGroups(block) + "  1\nOLE\n  0\nEOF\n";
}

class QvDbOle2FrameTest : public EntityTest
{
};

TEST_F(QvDbOle2FrameTest, FramesKeepTheirBlockThroughDxfAndDwgAndFindTheirPicture)
{
  const std::vector<std::uint8_t> block = olefixtures::oleBlock(kCorners, 5, dibDocument());
  const QvSmartPtr<QvDbOle2Frame> frame = fromDxfText<QvDbOle2Frame>(frameText(block, block.size()));
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_FALSE(frame->isErased());
  EXPECT_EQ(frame->itemKind(), 2);
  EXPECT_EQ(frame->userType(), QvString(u"Picture"));
  QvGePoint3d points[4];
  frame->getFramePoints(points);
  EXPECT_TRUE(points[0].coincides(QvGePoint3d(10, 40, 0)));
  EXPECT_TRUE(points[3].coincides(QvGePoint3d(70, 10, 0)));
  EXPECT_TRUE(frame->frameImpl()->oleBlock() == block);

  // The module's handler reads the document's picture.
  const auto* handler = dynamic_cast<const QvOleItemHandlerModule::Handler*>(frame->itemHandler());
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->presentation().kind, QvGiSelfPicture::Dib);
  EXPECT_EQ(handler->presentation().width, 2000);

  // The same 90 and 310 groups come back, 32 bytes to a chunk.
  const std::string text = dxfOf(frame.get(), DxfForm::text);
  std::string groups;
  for (std::size_t at = text.find("\n310"); at != std::string::npos; at = text.find("\n310", at + 1)) {
    const std::size_t value = text.find('\n', at + 1) + 1;
    groups += "310\n" + text.substr(value, text.find_first_of("\r\n", value) - value) + "\n";
  }
  EXPECT_TRUE(groups == olefixtures::binaryGroups(block));
  EXPECT_NE(text.find(std::to_string(block.size())), std::string::npos);
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbOle2Frame> copy = throughDwg(frame.get(), version);
    EXPECT_TRUE(copy->frameImpl()->oleBlock() == block);
  }
}

TEST_F(QvDbOle2FrameTest, DamagedBlocksEraseTheFrameWithAWarning)
{
  const std::vector<std::uint8_t> block = olefixtures::oleBlock(kCorners, 1, dibDocument());
  // The document's size beyond the block.
  std::vector<std::uint8_t> overstated = block;
  olefixtures::putDword(overstated, 124, std::uint32_t(block.size()));
  const struct
  {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t declared;
  } cases[] = {
      {"size beyond the chunks", block, block.size() + 1000},
      {"size beyond all memory", block, 0x7FFFFFFF},
      {"document beyond the block", overstated, overstated.size()},
      {"block cut in its header", std::vector<std::uint8_t>(block.begin(), block.begin() + 60), 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_warnings.clear();
    const QvSmartPtr<QvDbOle2Frame> frame = fromDxfText<QvDbOle2Frame>(frameText(c.bytes, c.declared));
    EXPECT_EQ(lastResult(), eExtendedError);
    const QvDbObjectId id = frame->objectImpl()->objectId();
    frame->close();
    EXPECT_TRUE(id.wasErased());
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0], QvError(eEndOfFile).messageText().toUtf8());
  }
  // A DWG record cut inside its block fails without reading past it.
  const QvSmartPtr<QvDbOle2Frame> frame = fromDxfText<QvDbOle2Frame>(frameText(block, block.size()));
  for (const int version : kDwgBranches)
    EXPECT_NE(readCutDwg(frame.get(), version, 8 * 1000), eOk) << version;
}

TEST_F(QvDbOle2FrameTest, NewFramesNumberTheirItemsAndFramesReadRaiseTheCounter)
{
  std::vector<QvSmartPtr<QvDbOle2Frame>> frames;
  for (int i = 0; i < 2; ++i) {
    frames.push_back(QvDbOle2Frame::makeObject());
    addToModelSpace(frames.back().get());
    frames.back()->close();
  }
  const auto number = [](const QvDbOle2Frame& frame) {
    return dynamic_cast<const QvOleItemHandlerBase*>(frame.itemHandler())->itemNumber();
  };
  EXPECT_EQ(number(*frames[0]), 1u);
  EXPECT_EQ(number(*frames[1]), 2u);
  const QvSmartPtr<QvResBuf> counter = m_database->objectImpl()->getXData(u"ACAD", false);
  ASSERT_TRUE(counter);
  ASSERT_TRUE(counter->nextInChain() && counter->nextInChain()->nextInChain());
  EXPECT_EQ(counter->nextInChain()->getString(), QvString(u"OLE COUNTER"));
  EXPECT_EQ(counter->nextInChain()->nextInChain()->restype(), 1071);
  EXPECT_EQ(counter->nextInChain()->nextInChain()->getInt32(), 2);

  // Numbers read from a file raise the counter, never lower it.
  QvDbOle2Frame::raiseOleCounter(m_database.get(), 7);
  QvDbOle2Frame::raiseOleCounter(m_database.get(), 3);
  QvSmartPtr<QvDbOle2Frame> next = QvDbOle2Frame::makeObject();
  addToModelSpace(next.get());
  next->close();
  EXPECT_EQ(number(*next), 8u);
}

TEST_F(QvDbOle2FrameTest, SavesToR12AndOlderEraseFramesAndWipeouts)
{
  for (const int version : {kDwgAC1005, kDwgR12, kDwgAC1012, kDwgR2000}) {
    SCOPED_TRACE(version);
    for (QvSmartPtr<QvDbEntity> entity : {QvSmartPtr<QvDbEntity>(QvDbOle2Frame::makeObject()),
                                          QvSmartPtr<QvDbEntity>(QvDbWipeout::makeObject())}) {
      const QvDbObjectId id = addToModelSpace(entity.get());
      entity->objectImpl()->writeRoundTripData(entity.get(), 0, version);
      entity->close();
      EXPECT_EQ(id.wasErased(), version <= kDwgR12);
    }
  }
}

} // namespace
