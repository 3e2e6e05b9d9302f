#include "database/core/QvDbXrecord.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "FilingTestSupport.h"

#include <string>
#include <vector>

// What releases before the newer variables kept for them comes back on load: R14's
// block of a style's variables, its old unit override, the items of 2000 and 2004.

namespace {

struct ChainText : FilingTest
{
  using FilingTest::describe;
};

class DimensionRoundTripTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbDimStyleTableRecord> addStyle(const char16_t* name)
  {
    QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::makeObject();
    style->setName(name);
    QvSmartPtr<QvDbSymbolTable>(m_database->dimStyleTableId().openObjectOrThrow(kForWrite))->add(style.get());
    return style;
  }
  QvDbObjectId addBlock(const char16_t* name)
  {
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    return QvSmartPtr<QvDbSymbolTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  }
  static QvSmartPtr<QvResBuf> handleItem(int code, const QvDbObjectId& id)
  {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
    item->setHandle(id.handleOf());
    return item;
  }
  static std::vector<std::string> keptData(QvDbObject* object)
  {
    if (object->extensionDictionaryId().isNullId())
      return {};
    return ChainText::describe(object->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->dataChain().get());
  }
};

// The R14 block: pairs up to its brace; one that breaks the layout, or data that ends
// first, keeps the values taken and drops the block from its key on.
TEST_F(DimensionRoundTripTest, TheR14BlockOfAStyleGivesItsVariablesBackAndGoes)
{
  const QvDbObjectId arrow = addBlock(u"_ClosedBlank");
  const auto head = [] {
    return std::vector<QvSmartPtr<QvResBuf>>{newResBufString(102, u"ACADR14ROUNDTRIP"),
                                             newResBufString(1000, u"DSTYLE"), newResBufString(1002, u"{")};
  };
  const auto pair = [](int code, QvSmartPtr<QvResBuf> value) {
    return std::vector<QvSmartPtr<QvResBuf>>{newResBufInt16(1070, std::int16_t(code)), value};
  };
  const auto close = [] { return std::vector<QvSmartPtr<QvResBuf>>{newResBufString(1002, u"}")}; };
  const auto join = [](std::initializer_list<std::vector<QvSmartPtr<QvResBuf>>> parts) {
    QvResBufChainBuilder chain;
    for (const auto& part : parts)
      for (const QvSmartPtr<QvResBuf>& item : part)
        chain.append(item);
    return chain.head();
  };
  const auto other = [] {
    return std::vector<QvSmartPtr<QvResBuf>>{newResBufString(102, u"OTHER"), newResBufString(1000, u"kept")};
  };
  const struct
  {
    const char* what;
    QvSmartPtr<QvResBuf> data;
    std::int32_t lineweight;
    bool arrowSet;
    char16_t separator;
    std::vector<std::string> left;
  } cases[] = {
      {"DIMLWE 13 and a DIMBLK",
       join({head(), pair(342, handleItem(340, arrow)), pair(372, newResBufInt16(70, 13)), close()}),
       13,
       true,
       u'.',
       {}},
      {"items before the block stay",
       join({other(), head(), pair(372, newResBufInt16(70, 13)), pair(278, newResBufInt16(70, 44)), close()}),
       13,
       false,
       u',',
       {"102:OTHER", "1000:kept"}},
      {"a separator of group 40 stops the block",
       join({head(), pair(372, newResBufInt16(70, 13)), pair(278, newResBufDouble(40, 44.0)),
             pair(342, handleItem(340, arrow)), close()}),
       13,
       false,
       u'.',
       {}},
      {"pairs past the data end stop there",
       join({other(), head(), pair(372, newResBufInt16(70, 13)), {newResBufInt16(1070, 278)}}),
       13,
       false,
       u'.',
       {"102:OTHER", "1000:kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle(QvString::fromUtf8(c.what).text());
    style->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->setDataChain(c.data.get());
    style->objectImpl()->readRoundTripData(style.get(), 0, kDwgR14);
    EXPECT_EQ(style->getDimlwe(), c.lineweight);
    EXPECT_EQ(style->getDimblk(), c.arrowSet ? arrow : QvDbObjectId());
    EXPECT_EQ(style->getDimdsep(), c.separator);
    EXPECT_EQ(keptData(style.get()), c.left);
  }

  // Without the xrecord an R14 style leads with its arrowhead; a 2000 one keeps its own.
  for (const int version : {kDwgR14, kDwgR2000}) {
    QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle(version == kDwgR14 ? u"R14" : u"2000");
    style->setDimblk(arrow);
    style->objectImpl()->readRoundTripData(style.get(), 0, version);
    EXPECT_EQ(style->getDimldrblk(), version == kDwgR14 ? arrow : QvDbObjectId()) << version;
  }
}

// An R14 dimension's DIMUNIT becomes DIMLUNIT and DIMFRAC; the text fill of 2000 comes
// back from its chunk and the flipped arrows from their bits, leaving no item behind.
TEST_F(DimensionRoundTripTest, ADimensionTakesItsOldOverridesAndItemsBack)
{
  QvSmartPtr<QvDbRotatedDimension> dimension = QvDbRotatedDimension::makeObject();
  addToModelSpace(dimension.get());
  setDimVarOverride(dimension.get(), 270, newResBufInt16(1070, 6).get());
  dimension->objectImpl()->readRoundTripData(dimension.get(), 0, kDwgR14);
  EXPECT_FALSE(getDimVarOverride(dimension.get(), 270));
  ASSERT_TRUE(getDimVarOverride(dimension.get(), 277));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 277)->getInt16(), 4);
  EXPECT_EQ(getDimVarOverride(dimension.get(), 276)->getInt16(), 2);

  QvCmColor fill;
  fill.setColorIndex(5);
  QvBinaryData chunk;
  for (const std::uint32_t value : {24u, 1u, fill.colorWord(), 0u, 0u, 0u})
    for (int i = 0; i < 4; ++i)
      chunk.append(std::uint8_t(value >> (8 * i)));
  QvSmartPtr<QvResBuf> chunkItem = QvResBuf::newResBuf(1004);
  chunkItem->setBinary(chunk);
  for (const char16_t* application :
       {u"ACAD_DSTYLE_DIMTEXT_FILL", u"ACAD_DSTYLE_DIMFLIPARROW_SYMBOL", u"ACAD_DSTYLE_DIMFLIPARROW_WHICH_SYMBOL"})
    m_database->registerApplicationName(application);
  dimension->setXData(buildResBufChain({newResBufString(1001, u"ACAD_DSTYLE_DIMTEXT_FILL"), newResBufInt16(1070, 376),
                                        newResBufInt16(1070, 2), newResBufInt16(1070, 377), chunkItem})
                          .get());
  dimension->setXData(buildResBufChain({newResBufString(1001, u"ACAD_DSTYLE_DIMFLIPARROW_SYMBOL"),
                                        newResBufInt16(1070, 385), newResBufInt16(1070, 0)})
                          .get());
  dimension->setXData(buildResBufChain({newResBufString(1001, u"ACAD_DSTYLE_DIMFLIPARROW_WHICH_SYMBOL"),
                                        newResBufInt16(1070, 386), newResBufInt16(1070, 2)})
                          .get());
  dimension->objectImpl()->readRoundTripData(dimension.get(), 0, kDwgR2000);
  ASSERT_TRUE(getDimVarOverride(dimension.get(), 69));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 69)->getInt16(), 2);
  ASSERT_TRUE(getDimVarOverride(dimension.get(), 70));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 70)->getInt16(), 5);
  EXPECT_EQ(dimension->flipArrowBits(), 2);
  for (const char16_t* application :
       {u"ACAD_DSTYLE_DIMTEXT_FILL", u"ACAD_DSTYLE_DIMFLIPARROW_SYMBOL", u"ACAD_DSTYLE_DIMFLIPARROW_WHICH_SYMBOL"}) {
    const QvSmartPtr<QvResBuf> left = dimension->getXData(application);
    EXPECT_TRUE(!left || !left->nextInChain()) << QvString(application).toUtf8();
  }
  EXPECT_FALSE(dimension->isRegenerationPending());
}

// Saved for R14, a style's newer variables go into its block, only those away from their
// defaults, and come back from it on load.
TEST_F(DimensionRoundTripTest, AStyleSavedForR14KeepsItsNewerVariablesInItsBlock)
{
  const QvDbObjectId arrow = addBlock(u"_ClosedBlank");
  QvSmartPtr<QvDbDimStyleTableRecord> plain = addStyle(u"Plain");
  plain->objectImpl()->writeRoundTripData(plain.get(), 0, kDwgR14);
  EXPECT_TRUE(plain->extensionDictionaryId().isNullId());

  QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle(u"Kept");
  auto* values = static_cast<QvDbDimStyleTableRecordImpl*>(style->objectImpl());
  values->DIMLWE = 13;
  values->DIMBLK = arrow;
  style->objectImpl()->writeRoundTripData(style.get(), 0, kDwgR14);
  EXPECT_EQ(keptData(style.get()),
            (std::vector<std::string>{"102:ACADR14ROUNDTRIP", "1000:DSTYLE", "1002:{", "1070:342",
                                      "340:" + arrow.handleOf().toText().toUtf8(), "1070:372", "70:13", "1002:}"}));
  values->DIMLWE = -2;
  values->DIMBLK = QvDbObjectId();
  style->objectImpl()->readRoundTripData(style.get(), 0, kDwgR14);
  EXPECT_EQ(style->getDimlwe(), 13);
  EXPECT_EQ(style->getDimblk(), arrow);
  EXPECT_TRUE(style->extensionDictionaryId().isNullId());
}

// Saved for R14, a dimension names its arrowhead block and keeps its units in the old
// override, which loading turns back into the newer ones.
TEST_F(DimensionRoundTripTest, ADimensionSavedForR14NamesItsArrowheadsAndOldUnits)
{
  const QvDbObjectId arrow = addBlock(u"_ClosedBlank");
  QvSmartPtr<QvDbRotatedDimension> dimension = QvDbRotatedDimension::makeObject();
  addToModelSpace(dimension.get());
  setDimVarOverride(dimension.get(), 342, handleItem(1005, arrow).get());
  setDimVarOverride(dimension.get(), 277, newResBufInt16(1070, 4).get());
  setDimVarOverride(dimension.get(), 276, newResBufInt16(1070, 2).get());
  dimension->objectImpl()->writeRoundTripData(dimension.get(), 0, kDwgR14);
  EXPECT_FALSE(getDimVarOverride(dimension.get(), 342));
  ASSERT_TRUE(getDimVarOverride(dimension.get(), 5));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 5)->getString(), u"CLOSEDBLANK");
  ASSERT_TRUE(getDimVarOverride(dimension.get(), 270));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 270)->getInt16(), dimunitFromLunitAndFrac(4, 2));

  removeDimVarOverride(dimension.get(), 277);
  removeDimVarOverride(dimension.get(), 276);
  dimension->objectImpl()->readRoundTripData(dimension.get(), 0, kDwgR14);
  EXPECT_FALSE(getDimVarOverride(dimension.get(), 270));
  EXPECT_EQ(getDimVarOverride(dimension.get(), 277)->getInt16(), 4);
  EXPECT_EQ(getDimVarOverride(dimension.get(), 276)->getInt16(), 2);
}

}
