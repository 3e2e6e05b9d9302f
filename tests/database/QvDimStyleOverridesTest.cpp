#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvResBuf.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/QvDbLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the warnings a drawing hands its host.
class RecordingHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  mutable std::vector<std::string> warnings;
};

// Keeps each finding as "name|value|validation|default".
class RecordingAudit : public QvDbAuditInfo
{
public:
  void printError(const QvString& name, const QvString& value, const QvString& validation,
                  const QvString& defaultValue) override
  {
    lines.push_back(name.toUtf8() + "|" + value.toUtf8() + "|" + validation.toUtf8() + "|" + defaultValue.toUtf8());
  }
  std::vector<std::string> lines;
};

// A chain as "code value" texts joined by "|".
std::string textOf(const QvResBuf* chain)
{
  std::ostringstream out;
  for (const QvResBuf* item = chain; item; item = item->nextInChain()) {
    if (item != chain)
      out << '|';
    out << item->restype() << ' ';
    switch (item->restype()) {
    case 1040:
      out << item->getDouble();
      break;
    case 1070:
      out << item->getInt16();
      break;
    case 1005:
      out << item->getHandle().value();
      break;
    default:
      out << item->getString().toUtf8();
      break;
    }
  }
  return out.str();
}

QvSmartPtr<QvResBuf> acadChain(std::initializer_list<QvSmartPtr<QvResBuf>> items)
{
  QvResBufChainBuilder chain;
  chain.append(newResBufString(1001, u"ACAD"));
  for (const QvSmartPtr<QvResBuf>& item : items)
    chain.append(item);
  return chain.head();
}

QvSmartPtr<QvResBuf> text(int code, const char16_t* value)
{
  return newResBufString(code, value);
}

QvSmartPtr<QvResBuf> integer(std::int16_t value)
{
  return newResBufInt16(1070, value);
}

QvSmartPtr<QvResBuf> real(double value)
{
  return newResBufDouble(1040, value);
}

class DimStyleOverridesTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_host = m_recording;
    useDrawing(0);
  }
  void TearDown() override
  {
    m_line = nullptr;
    m_drawing = nullptr;
    DrawingTest::TearDown();
  }

  // A new drawing of the measurement system with an open line in model space.
  void useDrawing(int measurement)
  {
    m_line = nullptr;
    m_drawing = newDrawing(measurement);
    m_style = m_drawing->currentDIMSTYLE();
    m_line = QvDbLine::makeObject();
    open<QvDbBlockTableRecord>(m_drawing->modelSpaceRecordId(), kForWrite)->appendEntity(m_line.get());
    m_recording->warnings.clear();
  }
  std::string lineXData() const { return textOf(m_line->getXData(u"ACAD").get()); }
  // A new style record of the drawing's table, open for write.
  QvSmartPtr<QvDbDimStyleTableRecord> addStyle(const char16_t* name)
  {
    return addRecord<QvDbDimStyleTableRecord>(m_drawing->dimStyleTableId(), name);
  }

  QvSmartPtr<RecordingHost> m_recording = QvRxObjectImpl<RecordingHost>::createObject();
  QvSmartPtr<QvDbDatabase> m_drawing;
  QvDbObjectId m_style;
  QvSmartPtr<QvDbLine> m_line;
};

}

TEST_F(DimStyleOverridesTest, OverridesLiveInTheAcadSectionNewPairsFirst)
{
  EXPECT_FALSE(getDimVarOverride(m_line.get(), 147));
  EXPECT_EQ(effectiveDIMGAP(m_style, m_line.get()), 0.09);
  removeDimVarOverride(m_line.get(), 147);
  EXPECT_EQ(lineXData(), "");

  setDIMGAPOverride(m_line.get(), 0.5);
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 DSTYLE|1002 {|1070 147|1040 0.5|1002 }");
  setDIMGAPOverride(m_line.get(), 0.7);
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 DSTYLE|1002 {|1070 147|1040 0.7|1002 }");
  setDIMTXTOverride(m_line.get(), 0.25);
  setDIMTOFLOverride(m_line.get(), true);
  EXPECT_EQ(lineXData(),
            "1001 ACAD|1000 DSTYLE|1002 {|1070 172|1070 1|1070 140|1040 0.25|1070 147|1040 0.7|1002 }");
  EXPECT_EQ(effectiveDIMGAP(m_style, m_line.get()), 0.7);
  EXPECT_EQ(effectiveDIMTXT(m_style, m_line.get()), 0.25);
  EXPECT_TRUE(effectiveDIMTOFL(m_style, m_line.get()));
  EXPECT_EQ(effectiveDIMASZ(m_style, m_line.get()), 0.18);

  for (const int code : {140, 147, 172})
    removeDimVarOverride(m_line.get(), code);
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 DSTYLE|1002 {|1002 }");
  EXPECT_TRUE(m_recording->warnings.empty());
}

TEST_F(DimStyleOverridesTest, StylesGiveWhatObjectsDoNotOverrideTheStandardStyleStandingIn)
{
  const QvSmartPtr<QvDbDimStyleTableRecord> wide = addStyle(u"Wide");
  QvDimensionInfo values = wide->dimensionVariables();
  values.DIMGAP = 2.0;
  wide->setDimensionVariables(values);
  const QvDbObjectId wideId = wide->selfId();
  wide->close();
  EXPECT_EQ(effectiveDIMGAP(wideId, m_line.get()), 2.0);
  // An erased style, or none, gives way to "Standard".
  open<QvDbDimStyleTableRecord>(wideId, kForWrite)->setErased(true);
  EXPECT_EQ(effectiveDIMGAP(wideId, m_line.get()), 0.09);
  EXPECT_EQ(effectiveDIMGAP(QvDbObjectId(), m_line.get()), 0.09);
}

TEST_F(DimStyleOverridesTest, ValuesOfTheWrongKindWarnAndGiveTheDefaultOfTheDrawing)
{
  for (const int measurement : {0, 1}) {
    SCOPED_TRACE(measurement);
    useDrawing(measurement);
    m_line->setXData(acadChain({text(1000, u"DSTYLE"), text(1002, u"{"), integer(77), real(2.0), integer(147),
                                text(1000, u"wide"), text(1002, u"}")})
                         .get());
    EXPECT_EQ(effectiveDIMTAD(m_style, m_line.get()), measurement == 0 ? 0 : 1);
    EXPECT_EQ(effectiveDIMGAP(m_style, m_line.get()), measurement == 0 ? 0.09 : 0.625);
    ASSERT_EQ(m_recording->warnings.size(), 2u);
    EXPECT_NE(m_recording->warnings[0].find("Invalid ResBuf with DimStyle data"), std::string::npos);
  }
}

// A section whose pairs another item breaks: lookups throw, while the object still draws
// with its style's values and the audit takes the section out.
TEST_F(DimStyleOverridesTest, AnUnreadableSectionIsNoOverrideAndTheAuditRemovesIt)
{
  m_line->setXData(acadChain({text(1000, u"DSTYLE"), text(1002, u"{"), real(1.5), integer(147), real(0.5),
                              text(1002, u"}"), text(1000, u"after")})
                       .get());
  EXPECT_EQ(errorCodeOf([&] { getDimVarOverride(m_line.get(), 147); }), eBadDxfSequence);
  EXPECT_EQ(errorCodeOf([&] { removeDimVarOverride(m_line.get(), 147); }), eBadDxfSequence);
  EXPECT_EQ(effectiveDIMGAP(m_style, m_line.get()), 0.09);

  const QvDbObjectId lineId = m_line->selfId();
  m_line->close();
  RecordingAudit check;
  auditDimStyleOverrides(&check, lineId);
  ASSERT_EQ(check.lines.size(), 1u);
  EXPECT_NE(check.lines[0].find("|Dimension overrides|Invalid|Removed"), std::string::npos) << check.lines[0];
  EXPECT_EQ(check.errorsFound(), 1);
  EXPECT_EQ(check.errorsFixed(), 0);

  RecordingAudit repair;
  repair.setRepairsErrors(true);
  auditDimStyleOverrides(&repair, lineId);
  EXPECT_EQ(repair.errorsFixed(), 1);
  m_line = open<QvDbLine>(lineId, kForRead);
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 after");
}

TEST_F(DimStyleOverridesTest, TheOverrideAuditSetsValuesOfTheWrongKindToTheirDefaults)
{
  for (const int measurement : {0, 1}) {
    SCOPED_TRACE(measurement);
    useDrawing(measurement);
    m_line->setXData(acadChain({text(1000, u"DSTYLE"), text(1002, u"{"), integer(41), integer(3), integer(5),
                                integer(9), integer(140), real(0.3), text(1002, u"}")})
                         .get());
    const QvDbObjectId lineId = m_line->selfId();
    m_line->close();
    RecordingAudit check;
    check.setRepairsErrors(true);
    auditDimStyleOverrides(&check, lineId);
    // Code 5 is no variable: it is not read.
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_NE(check.lines[0].find("|Dimension overrides data with group code 41|Invalid|Set to Default"),
              std::string::npos)
        << check.lines[0];
    EXPECT_EQ(check.errorsFixed(), 1);
    m_line = open<QvDbLine>(lineId, kForRead);
    EXPECT_EQ(lineXData(), std::string("1001 ACAD|1000 DSTYLE|1002 {|1070 41|1040 ") +
                               (measurement == 0 ? "0.18" : "2.5") + "|1070 5|1070 9|1070 140|1040 0.3|1002 }");
  }
}

TEST_F(DimStyleOverridesTest, ARecordTakesTheStyleAndTheOverridesSkippingBadPairs)
{
  m_line->setXData(acadChain({text(1000, u"DSTYLE"), text(1002, u"{"), integer(171), real(4.0), integer(147),
                              real(0.3), text(1002, u"}")})
                       .get());
  const QvSmartPtr<QvDbDimStyleTableRecord> record = QvDbDimStyleTableRecord::makeObject();
  QvDimensionInfo start;
  start.DIMALTD = 7;
  record->setDimensionVariables(start);
  fillEffectiveDimVarsRecord(m_style, m_line.get(), record.get());
  EXPECT_EQ(record->dimensionVariables().DIMALTD, 2);
  EXPECT_EQ(record->dimensionVariables().DIMGAP, 0.3);
  EXPECT_EQ(m_recording->warnings.size(), 1u);
}

TEST_F(DimStyleOverridesTest, TheDifferenceWriterRebuildsTheSectionInTableOrder)
{
  const QvSmartPtr<QvDbDimStyleTableRecord> style = open<QvDbDimStyleTableRecord>(m_style, kForRead);
  const QvSmartPtr<QvDbDimStyleTableRecord> record = QvDbDimStyleTableRecord::makeObject();
  const QvDimensionInfo styled = style->dimensionVariables();
  QvDimensionInfo wanted = styled;
  style->close();

  // Equal to the style: nothing is stored.
  record->setDimensionVariables(wanted);
  writeDimStyleOverrides(m_style, m_line.get(), record.get());
  EXPECT_EQ(lineXData(), "");

  wanted.DIMGAP = 0.2;
  record->setDimensionVariables(wanted);
  writeDimStyleOverrides(m_style, m_line.get(), record.get());
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 DSTYLE|1002 {|1070 147|1040 0.2|1002 }");

  // Rebuilt, not merged: DIMGAP is back to the style's; DIMADEC, DIMCLRD and DIMTXT come
  // in table order; a colour that differs only by its name is written.
  wanted.DIMGAP = 0.09;
  wanted.DIMTXT = 0.3;
  wanted.DIMADEC = 2;
  wanted.DIMCLRD.setNames(u"Ink", u"Book");
  record->setDimensionVariables(wanted);
  m_line->setXData(acadChain({text(1000, u"kept before"), text(1000, u"DSTYLE"), text(1002, u"{"), integer(147),
                              real(0.2), text(1002, u"}"), text(1000, u"kept after")})
                       .get());
  writeDimStyleOverrides(m_style, m_line.get(), record.get());
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 DSTYLE|1002 {|1070 179|1070 2|1070 176|1070 0|1070 140|1040 0.3|1002 }|"
                         "1000 kept before|1000 kept after");

  // Equal again: the old section goes.
  record->setDimensionVariables(styled);
  writeDimStyleOverrides(m_style, m_line.get(), record.get());
  EXPECT_EQ(lineXData(), "1001 ACAD|1000 kept before|1000 kept after");
}

TEST_F(DimStyleOverridesTest, TheVariableAuditReportsRangesBlocksAndTextStyles)
{
  // The header of an imperial drawing, repairing.
  QvDimensionInfo header = *m_drawing->databaseImpl();
  header.DIMADEC = -2;
  RecordingAudit repair;
  repair.setRepairsErrors(true);
  header.auditVariables(&repair, m_drawing.get(), nullptr);
  ASSERT_EQ(repair.lines.size(), 1u);
  EXPECT_EQ(repair.lines[0], "Database header|System Variable \"Dimadec\"|Not -1..8|Set to 0");
  EXPECT_EQ(header.DIMADEC, 0);
  EXPECT_EQ(repair.errorsFound(), 1);
  EXPECT_EQ(repair.errorsFixed(), 1);

  // The drawing's own audit checks its header's variables.
  m_drawing->databaseImpl()->DIMADEC = -2;
  RecordingAudit drawingAudit;
  drawingAudit.setRepairsErrors(true);
  m_drawing->audit(&drawingAudit);
  EXPECT_NE(std::find(drawingAudit.lines.begin(), drawingAudit.lines.end(),
                      "Database header|System Variable \"Dimadec\"|Not -1..8|Set to 0"),
            drawingAudit.lines.end());
  EXPECT_EQ(m_drawing->databaseImpl()->DIMADEC, 0);

  // A style of a metric drawing, not repairing: the bare label, the metric repair value.
  useDrawing(1);
  const QvSmartPtr<QvDbDimStyleTableRecord> style = open<QvDbDimStyleTableRecord>(m_style, kForWrite);
  QvDimensionInfo values = style->dimensionVariables();
  values.DIMTAD = 7;
  values.DIMJUST = -1;
  values.DIMBLK = m_drawing->layerZeroId();
  values.DIMTXSTY = QvDbObjectId();
  style->setDimensionVariables(values);
  RecordingAudit check;
  values.auditVariables(&check, m_drawing.get(), style.get());
  const std::string owner = auditObjectText(style.get()).toUtf8();
  const std::vector<std::string> expected = {
      owner + "|Dimjust|Not 0..4|Set to 0",
      owner + "|Dimtad|Not 0..3|Set to 1",
      owner + "|System Variable \"Dimblk\"|Invalid|Set to Null",
      owner + "|System Variable \"Dimtxsty\"|Invalid|Standard",
  };
  EXPECT_EQ(check.lines, expected);
  EXPECT_EQ(check.errorsFound(), 4);
  EXPECT_EQ(check.errorsFixed(), 0);
  EXPECT_EQ(values.DIMTAD, 7);

  check.setRepairsErrors(true);
  values.auditVariables(&check, m_drawing.get(), style.get());
  EXPECT_TRUE(values.DIMBLK.isNullId());
  EXPECT_EQ(recordNameFromId(values.DIMTXSTY), u"Standard");
  EXPECT_EQ(values.DIMTAD, 1);
}

TEST_F(DimStyleOverridesTest, AStyleAuditsItsLinearFactorAndTellsWhenItsIdsChanged)
{
  const QvSmartPtr<QvDbDimStyleTableRecord> style = addStyle(u"Scaled");
  QvDimensionInfo values = style->dimensionVariables();
  values.DIMTXSTY = symbolTableRecordId(m_drawing->textStyleTableId(), u"Standard");
  values.DIMLFAC = -1.0;
  style->setDimensionVariables(values);
  EXPECT_FALSE(dimStyleIdsChanged(style.get()));
  style->setDimtxsty(values.DIMTXSTY);
  EXPECT_TRUE(dimStyleIdsChanged(style.get()));
  const QvDbObjectId styleId = style->selfId();
  style->close();

  RecordingAudit negative;
  open<QvDbDimStyleTableRecord>(styleId, kForWrite)->objectImpl()->audit(&negative);
  EXPECT_EQ(negative.errorsFound(), 0);

  const QvSmartPtr<QvDbDimStyleTableRecord> reopened = open<QvDbDimStyleTableRecord>(styleId, kForWrite);
  values.DIMLFAC = 0.0;
  reopened->setDimensionVariables(values);
  RecordingAudit zero;
  zero.setRepairsErrors(true);
  reopened->objectImpl()->audit(&zero);
  ASSERT_EQ(zero.lines.size(), 1u);
  EXPECT_NE(zero.lines[0].find("|Dimlfac|Not >0|Set to 1"), std::string::npos) << zero.lines[0];
  EXPECT_EQ(zero.errorsFixed(), 1);
  EXPECT_EQ(reopened->dimensionVariables().DIMLFAC, 1.0);

  // Clearing the modified status lowers the flag; setting it leaves it.
  reopened->setDimblk(QvDbObjectId());
  reopened->objectImpl()->setModifiedFlag(true);
  EXPECT_TRUE(dimStyleIdsChanged(reopened.get()));
  reopened->objectImpl()->setModifiedFlag(false);
  EXPECT_FALSE(dimStyleIdsChanged(reopened.get()));
  EXPECT_FALSE(dimStyleIdsChanged(open<QvDbLayerTableRecord>(m_drawing->layerZeroId(), kForRead).get()));
  EXPECT_FALSE(dimStyleIdsChanged(nullptr));
}
