#include "database/conversion/QvDbVersionConversion.h"
#include "database/host/QvDwgVersion.h"
#include "database/core/QvDbXrecord.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/dimension/QvDimensionRebuild.h"
#include "FilingTestSupport.h"

#include <functional>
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
  // The "ACAD_DSTYLE_" items of the object, each as its chain's text; items emptied on
  // reading (the name alone) are left out.
  static std::vector<std::vector<std::string>> styleItems(const QvDbObject* object)
  {
    std::vector<std::vector<std::string>> items;
    const QvSmartPtr<QvResBuf> all = object->getXData();
    for (const QvResBuf* item = all.get(); item; item = item->nextInChain()) {
      if (item->restype() != 1001 || !item->getString().toUtf8().starts_with("ACAD_DSTYLE_"))
        continue;
      items.emplace_back();
      for (const QvResBuf* part = item; part && (part == item || part->restype() != 1001); part = part->nextInChain())
        items.back().push_back(ChainText::describe(part).front());
      if (items.back().size() == 1)
        items.pop_back();
    }
    return items;
  }
  // The bytes of the fill colour's chunk: 24, 1, the packed colour, three 0.
  static std::vector<std::uint8_t> fillChunk(const QvCmColor& color)
  {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t value : {24u, 1u, color.colorWord(), 0u, 0u, 0u})
      for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
    return bytes;
  }
  static std::vector<std::uint8_t> chunkOfItem(const QvDbObject* object, const char16_t* application)
  {
    const QvSmartPtr<QvResBuf> chain = object->getXData(application);
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
      if (item->restype() == 1004)
        return std::vector<std::uint8_t>(item->getBinary().begin(), item->getBinary().end());
    return {};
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


// Saved for 2000 or 2004, the newer variables of a style and of a dimension go into their
// items (the fill colour in its chunk); a copy made through the copy filer of an object
// that lost the values takes them all back from the items, leaving none.
TEST_F(DimensionRoundTripTest, ItemsWrittenFor2000And2004ComeBackThroughTheCopyFiler)
{
  const QvDbObjectId dashed = m_database->continuousLinetypeId();
  const QvDbObjectId other = m_database->byBlockLinetypeId();
  QvCmColor trueColor;
  trueColor.setRGB(200, 100, 50);
  QvCmColor indexColor;
  indexColor.setColorIndex(3);
  for (const int version : {kDwgR2000, kDwgR2004}) {
    SCOPED_TRACE(version);
    const std::u16string suffix = version == kDwgR2000 ? u"2000" : u"2004";

    QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle((u"Kept" + suffix).c_str());
    auto* values = static_cast<QvDbDimStyleTableRecordImpl*>(style->objectImpl());
    values->DIMTFILL = 2;
    values->DIMTFILLCLR = trueColor;
    values->DIMFXLON = true;
    values->DIMFXL = 0.5;
    values->DIMJOGANG = 0.25;
    values->DIMARCSYM = 1;
    values->DIMLTYPE = dashed;
    values->DIMLTEX1 = other;
    values->DIMLTEX2 = dashed;
    QvDimensionInfo expected;
    expected.assignFrom(*values);
    style->objectImpl()->writeRoundTripData(style.get(), 0, version);
    EXPECT_EQ(styleItems(style.get()).size(), 8u);
    EXPECT_EQ(styleItems(style.get()).front(),
              (std::vector<std::string>{"1001:ACAD_DSTYLE_DIMTEXT_FILL", "1070:376", "1070:2", "1070:377",
                                        "1004:24 bytes"}));
    EXPECT_EQ(chunkOfItem(style.get(), u"ACAD_DSTYLE_DIMTEXT_FILL"), fillChunk(trueColor));
    // Only the items keep the values now.
    values->assignFrom(QvDimensionInfo());
    QvSmartPtr<QvDbDimStyleTableRecord> styleCopy = addStyle((u"Copy" + suffix).c_str());
    styleCopy->copyContentsFrom(style.get());
    styleCopy->objectImpl()->readRoundTripData(styleCopy.get(), 0, version);
    const QvDimensionInfo& back = styleCopy->dimensionVariables();
    EXPECT_EQ(back.DIMTFILL, expected.DIMTFILL);
    EXPECT_EQ(back.DIMTFILLCLR, expected.DIMTFILLCLR);
    EXPECT_EQ(back.DIMFXLON, expected.DIMFXLON);
    EXPECT_EQ(back.DIMFXL, expected.DIMFXL);
    EXPECT_EQ(back.DIMJOGANG, expected.DIMJOGANG);
    EXPECT_EQ(back.DIMARCSYM, expected.DIMARCSYM);
    EXPECT_EQ(back.DIMLTYPE, expected.DIMLTYPE);
    EXPECT_EQ(back.DIMLTEX1, expected.DIMLTEX1);
    EXPECT_EQ(back.DIMLTEX2, expected.DIMLTEX2);
    EXPECT_TRUE(styleItems(styleCopy.get()).empty());

    const QvDbObjectId plain = addStyle((u"Plain" + suffix).c_str())->selfId();
    QvSmartPtr<QvDbRotatedDimension> dimension = QvDbRotatedDimension::makeObject();
    addToModelSpace(dimension.get());
    dimension->setDimensionStyle(plain);
    dimension->setDIMTFILL(2);
    dimension->setDIMTFILLCLR(indexColor);
    dimension->setDIMFXLON(true);
    dimension->setDIMFXL(0.75);
    dimension->setDIMJOGANG(0.5);
    dimension->setDIMARCSYM(2);
    dimension->setDIMLTYPE(other);
    dimension->setDIMLTEX1(dashed);
    dimension->setDIMLTEX2(other);
    dimension->setFlipArrowBits(3);
    dimension->objectImpl()->writeRoundTripData(dimension.get(), 0, version);
    EXPECT_EQ(styleItems(dimension.get()).size(), 10u);
    EXPECT_EQ(chunkOfItem(dimension.get(), u"ACAD_DSTYLE_DIMTEXT_FILL"), fillChunk(indexColor));
    EXPECT_FALSE(dimension->isRegenerationPending());
    for (const int code : {69, 70, 290, 49, 50, 90, 345, 346, 347})
      removeDimVarOverride(dimension.get(), code);
    dimension->setFlipArrowBits(0);
    QvSmartPtr<QvDbRotatedDimension> copy = QvDbRotatedDimension::makeObject();
    addToModelSpace(copy.get());
    copy->copyContentsFrom(dimension.get());
    copy->objectImpl()->readRoundTripData(copy.get(), 0, version);
    EXPECT_EQ(copy->getDIMTFILL(), 2);
    EXPECT_EQ(copy->getDIMTFILLCLR(), indexColor);
    EXPECT_TRUE(copy->getDIMFXLON());
    EXPECT_EQ(copy->getDIMFXL(), 0.75);
    EXPECT_EQ(copy->getDIMJOGANG(), 0.5);
    EXPECT_EQ(copy->getDIMARCSYM(), 2);
    EXPECT_EQ(copy->getDIMLTYPE(), other);
    EXPECT_EQ(copy->getDIMLTEX1(), dashed);
    EXPECT_EQ(copy->getDIMLTEX2(), other);
    EXPECT_EQ(copy->flipArrowBits(), 3);
    EXPECT_TRUE(styleItems(copy.get()).empty());
  }
}

// Which items a dimension writes for 2000: those of the values in which it differs from
// its style, and its flipped arrows; later releases get none.
TEST_F(DimensionRoundTripTest, ADimensionWritesTheItemsWhereItDiffersFromItsStyle)
{
  using Items = std::vector<std::vector<std::string>>;
  QvCmColor red;
  red.setColorIndex(1);
  const struct
  {
    const char* what;
    std::function<void(QvDbRotatedDimension*, QvDbDimStyleTableRecordImpl*)> setUp;
    Items written;
  } cases[] = {
      {"like its style", [](QvDbRotatedDimension*, QvDbDimStyleTableRecordImpl*) {}, {}},
      {"the style's fill in another colour",
       [&](QvDbRotatedDimension* d, QvDbDimStyleTableRecordImpl* style) {
         style->DIMTFILL = 1;
         d->setDIMTFILLCLR(red);
       },
       {{"1001:ACAD_DSTYLE_DIMTEXT_FILL", "1070:376", "1070:1"}}},
      {"only the second arrow flipped", [](QvDbRotatedDimension* d, QvDbDimStyleTableRecordImpl*) { d->setFlipArrowBits(2); },
       {{"1001:ACAD_DSTYLE_DIMFLIPARROW_SYMBOL", "1070:385", "1070:0"},
        {"1001:ACAD_DSTYLE_DIMFLIPARROW_WHICH_SYMBOL", "1070:386", "1070:2"}}},
      {"a length of fixed extension lines that are off",
       [](QvDbRotatedDimension* d, QvDbDimStyleTableRecordImpl*) { d->setDIMFXL(3.0); },
       {}},
      {"a length of fixed extension lines that are on",
       [](QvDbRotatedDimension* d, QvDbDimStyleTableRecordImpl*) {
         d->setDIMFXLON(true);
         d->setDIMFXL(3.0);
       },
       {{"1001:ACAD_DSTYLE_DIMEXT_ENABLED", "1070:383", "1070:1"},
        {"1001:ACAD_DSTYLE_DIMEXT_LENGTH", "1070:378", "1040:3.000000"}}},
      {"an arc symbol and a jog angle in the dimension's order",
       [](QvDbRotatedDimension* d, QvDbDimStyleTableRecordImpl*) {
         d->setDIMJOGANG(0.5);
         d->setDIMARCSYM(1);
       },
       {{"1001:ACAD_DSTYLE_DIMARC_LENGTH_SYMBOL", "1070:379", "1070:1"},
        {"1001:ACAD_DSTYLE_DIMJOGGED_JOGANGLE_SYMBOL", "1070:384", "1040:0.500000"}}},
  };
  int count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle((u"Style" + std::u16string(1, char16_t(u'A' + count++))).c_str());
    QvSmartPtr<QvDbRotatedDimension> dimension = QvDbRotatedDimension::makeObject();
    addToModelSpace(dimension.get());
    dimension->setDimensionStyle(style->selfId());
    c.setUp(dimension.get(), static_cast<QvDbDimStyleTableRecordImpl*>(style->objectImpl()));
    const Items before = styleItems(dimension.get());
    dimension->objectImpl()->writeRoundTripData(dimension.get(), 0, kDwgAC701a);
    EXPECT_EQ(styleItems(dimension.get()), before);
    EXPECT_TRUE(dimension->isRegenerationPending());
    dimension->objectImpl()->writeRoundTripData(dimension.get(), 0, kDwgR2000);
    EXPECT_EQ(styleItems(dimension.get()), c.written);
  }
}

// A style saved for 2000 writes the items of the values away from those a style has
// without them, and nothing when round-trip data is not kept.
TEST_F(DimensionRoundTripTest, AStyleWritesTheItemsOfValuesAwayFromTheirDefaults)
{
  QvCmColor red;
  red.setColorIndex(1);
  QvSmartPtr<QvDbDimStyleTableRecord> plain = addStyle(u"Plain");
  plain->objectImpl()->writeRoundTripData(plain.get(), 0, kDwgR2000);
  EXPECT_TRUE(styleItems(plain.get()).empty());

  QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle(u"Red");
  static_cast<QvDbDimStyleTableRecordImpl*>(style->objectImpl())->DIMTFILLCLR = red;
  m_database->hostServices()->setSAVEROUNDTRIP(false);
  style->objectImpl()->writeRoundTripData(style.get(), 0, kDwgR2000);
  EXPECT_TRUE(styleItems(style.get()).empty());
  m_database->hostServices()->setSAVEROUNDTRIP(true);
  style->objectImpl()->writeRoundTripData(style.get(), 0, kDwgR2000);
  EXPECT_EQ(styleItems(style.get()),
            (std::vector<std::vector<std::string>>{{"1001:ACAD_DSTYLE_DIMTEXT_FILL", "1070:376", "1070:0"}}));
}

// Saved with a filer for a release before R13, a dimension whose block is gone asks for
// its block to be rebuilt; other saves leave the block alone.
TEST_F(DimensionRoundTripTest, ASaveForReleasesBeforeR13RebuildsAMissingBlock)
{
  struct CountingRebuild : QvDbDimensionRecomputePE
  {
    int count = 0;
    void recomputeDimBlock(QvDbDimension*) override { ++count; }
  };
  QvStaticRxObject<CountingRebuild> rebuild;
  QvRxClass* dimensionClass = QvDbDimension::classDescriptor();
  const QvRxObjectPtr before = dimensionClass->setProtocolExtension(QvDbDimensionRecomputePE::classDescriptor(), &rebuild);
  struct Restore
  {
    QvRxClass* dimensionClass;
    QvRxObjectPtr before;
    ~Restore()
    {
      if (before)
        dimensionClass->setProtocolExtension(QvDbDimensionRecomputePE::classDescriptor(), before.get());
      else
        dimensionClass->removeProtocolExtension(QvDbDimensionRecomputePE::classDescriptor());
    }
  } restore{dimensionClass, before};

  const QvDbObjectId block = addBlock(u"Shown");
  const struct
  {
    int mode;
    int version;
    bool hasBlock;
    int rebuilds;
  } cases[] = {
      {1, kDwgR12, false, 1}, {1, kDwgR12, true, 0}, {0, kDwgR12, false, 0}, {1, kDwgAC1012, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.version << " " << c.hasBlock);
    QvSmartPtr<QvDbRotatedDimension> dimension = QvDbRotatedDimension::makeObject();
    addToModelSpace(dimension.get());
    if (c.hasBlock)
      dimension->setDimensionBlockId(block);
    rebuild.count = 0;
    dimension->objectImpl()->writeRoundTripData(dimension.get(), c.mode, c.version);
    EXPECT_EQ(rebuild.count, c.rebuilds);
  }
}

}

// A drawing without a "Standard" dimension style (R12 files need not hold one): dimensions
// without a style of their own take the variables' defaults when saved for 2004.
TEST_F(DimensionRoundTripTest, ADrawingWithoutAStandardStyleConvertsItsDimensions)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r12.dxf");
  ASSERT_TRUE(standardDimStyleId(drawing.get()).isNullId());
  EXPECT_NO_THROW(convertDatabaseVersion(drawing.get(), kDwgVersionAC1018, 0));
}
