#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvResBuf.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/variables/QvSysvarConverters.h"
#include "database/variables/QvSysVarDictionary.h"
#include "entities/QvDimArrowheads.h"
#include "runtime/QvRxDictionary.h"

#include <gtest/gtest.h>

namespace {

class SysvarNameConvertersTest : public NewDrawingTest
{
protected:
  // The id a name converts to.
  QvDbObjectId toId(QvSysvarConverter converter, const char16_t* name)
  {
    const QvSmartPtr<QvResBuf> buffer = newResBufString(kSysvarString, QvString(name));
    converter(m_drawing.get(), buffer.get(), kSysvarToStored);
    EXPECT_EQ(buffer->restype(), kSysvarObjectId);
    return buffer->getObjectId(m_drawing.get());
  }
  // The name an id converts to.
  QvString toName(QvSysvarConverter converter, const QvDbObjectId& id)
  {
    const QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(kSysvarObjectId);
    buffer->setObjectId(id);
    converter(m_drawing.get(), buffer.get(), 0);
    EXPECT_EQ(buffer->restype(), kSysvarString);
    return buffer->getString();
  }
};

}

TEST_F(SysvarNameConvertersTest, NamesOfTheStandardRecordsAndStylesTurnIntoTheirIds)
{
  const struct
  {
    const char16_t* variable;
    QvSysvarConverter converter;
    const char16_t* typed;
    QvDbObjectId expected;
    const char16_t* shown;
  } cases[] = {
      {u"CLAYER", &convertLayerName, u"0", m_drawing->layerZeroId(), u"0"},
      {u"CELTYPE", &convertLinetypeName, u"continuous", m_drawing->continuousLinetypeId(), u"Continuous"},
      {u"CELTYPE", &convertLinetypeName, u"BYLAYER", m_drawing->byLayerLinetypeId(), u"ByLayer"},
      {u"TEXTSTYLE", &convertTextStyleName, u"STANDARD", m_drawing->currentTEXTSTYLE(), u"Standard"},
      {u"DIMSTYLE", &convertDimStyleName, u"standard", m_drawing->currentDIMSTYLE(), u"Standard"},
      {u"CMLSTYLE", &convertMlineStyleName, u"STANDARD", m_drawing->currentCMLSTYLE(), u"Standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << QvString(c.typed).toUtf8());
    ASSERT_FALSE(c.expected.isNullId());
    EXPECT_EQ(toId(c.converter, c.typed), c.expected);
    EXPECT_EQ(toName(c.converter, c.expected), c.shown);
    // The dictionary entry of the variable carries the converter.
    const QvRxObjectPtr entry = sysVarDictionary()->itemByName(QvString(c.variable));
    ASSERT_TRUE(entry);
    const auto* info = static_cast<const QvSysVarInfo*>(entry.get());
    EXPECT_EQ(info->converter, c.converter);
  }

  // Names the drawing does not hold give the null id, and the null id the empty name.
  for (QvSysvarConverter converter : {&convertLayerName, &convertUcsName, &convertMlineStyleName,
                                      &convertMaterialName, &convertVisualStyleName})
    EXPECT_TRUE(toId(converter, u"Nowhere").isNullId());
  EXPECT_TRUE(toName(&convertLayerName, QvDbObjectId()).isEmpty());
}

TEST_F(SysvarNameConvertersTest, ArrowheadsAreFoundWithOrWithoutTheirUnderscore)
{
  const QvSmartPtr<QvDbBlockTableRecord> tick = QvDbBlockTableRecord::makeObject();
  tick->setName(QvString(u"_ArchTick"));
  open<QvDbBlockTable>(m_drawing->blockTableId(), kForWrite)->add(tick.get());
  const QvDbObjectId tickId = tick->selfId();

  EXPECT_EQ(toId(&convertArrowheadName, u"ArchTick"), tickId);
  EXPECT_EQ(toId(&convertArrowheadName, u"_archtick"), tickId);
  EXPECT_EQ(toName(&convertArrowheadName, tickId), u"ArchTick");
  // The empty name is the default arrowhead, "_Closed".
  EXPECT_EQ(recordNameFromId(toId(&convertArrowheadName, u"")), u"_Closed");
  // A predefined arrowhead the drawing lacks has its block built.
  EXPECT_EQ(recordNameFromId(toId(&convertArrowheadName, u"Dot")), u"_Dot");

  const struct
  {
    const char16_t* block;
    const char16_t* shown;
  } names[] = {{u"_ArchTick", u"ArchTick"}, {u"_", u"_"}, {u"__Twice", u"__Twice"}, {u"Mine", u"Mine"}};
  for (const auto& n : names)
    EXPECT_EQ(arrowheadDisplayName(QvString(n.block)), n.shown);
}
