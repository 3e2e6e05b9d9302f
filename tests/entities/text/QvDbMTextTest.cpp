#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/text/QvDbMText.h"
#include "entities/EntityTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvFlatMemStream.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the twins of a drawing must agree on for each MText.
struct MTextValues
{
  QvGePoint3d location;
  QvGeVector3d normal;
  QvGeVector3d xDirection;
  double textHeight = 0.0;
  double width = 0.0;
  double lineSpacingFactor = 0.0;
  int lineSpacingStyle = 0;
  int attachment = 0;
  int drawingDirection = 0;
  std::string style;
  std::string contents;
  std::string acadXData;
};

std::string xdataText(const QvDbObject* object)
{
  std::ostringstream out;
  const QvSmartPtr<QvResBuf> chain = object->getXData(u"ACAD");
  for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
    out << item->restype();
    if (item->restype() == 1000 || item->restype() == 1001)
      out << ":" << item->getString().toUtf8();
    out << " ";
  }
  return out.str();
}

MTextValues mtextValuesOf(QvDbMText* text)
{
  MTextValues v;
  v.location = text->locationPoint();
  v.normal = text->normalVector();
  v.xDirection = text->xDirectionVector();
  v.textHeight = text->textHeight();
  v.width = text->width();
  v.lineSpacingFactor = text->lineSpacingFactor();
  v.lineSpacingStyle = text->lineSpacingStyle();
  v.attachment = text->attachment();
  v.drawingDirection = text->drawingDirection();
  v.style = symbolTableRecordName(text->textStyle()).toUtf8();
  v.contents = text->contents().toUtf8();
  v.acadXData = xdataText(text);
  return v;
}

// Every MText of every block of the drawing, by handle.
std::map<std::string, MTextValues> mtextsOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbMText>(drawing, &mtextValuesOf);
}

// The MText of the handle in the drawing; null when it is something else.
QvSmartPtr<QvDbMText> mtextOfHandle(QvDbDatabase* drawing, const std::string& handle)
{
  const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(std::stoull(handle, nullptr, 16)));
  return QvDbMText::cast(id.fetchObject(kForWrite).get());
}

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tolerance, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The extents of the MText drawn through the context.
QvGeExtents3d drawnExtents(QvGiContextForDbDatabase& context, const QvDbMText& text)
{
  QvStaticRxObject<QvGiExtCalc> calculator;
  calculator.setDrawContext(&context);
  calculator.drawNested(&text);
  calculator.setDrawContext(nullptr);
  QvGeExtents3d extents;
  EXPECT_TRUE(calculator.extentsOut(extents));
  return extents;
}

class MTextTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbMText> newText(std::uint8_t attachment = 1)
  {
    QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
    text->putAttachment(attachment);
    text->putTextHeight(2.5);
    text->putWidth(10.0);
    text->putContents(u"abc");
    return text;
  }
};

// The codes of the groups of DXF text, in order.
std::vector<int> groupCodes(const std::string& dxf)
{
  std::vector<int> codes;
  std::istringstream in(dxf);
  std::string code;
  std::string value;
  while (std::getline(in, code) && std::getline(in, value))
    codes.push_back(std::stoi(code));
  return codes;
}

}

TEST_F(MTextTest, SampleDrawingsAgreeWithTheirTwins)
{
  struct Twin
  {
    const char* dwg;
    const char* dxf;
    std::size_t count;
    // Texts of the DXF twin that the drawing does not hold: the older twins were not
    // saved from one and the same drawing.
    std::size_t onlyInTwin;
  };
  const Twin twins[] = {
      {"example_2000.dwg", "example_2000.dxf", 18, 0}, {"example_2004.dwg", "example_2004.dxf", 18, 0},
      {"example_2007.dwg", "example_2007.dxf", 18, 0}, {"example_r14.dwg", "example_r14.dxf", 19, 1},
      {"example_r13.dwg", "example_r13.dxf", 20, 1},
  };
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.dwg);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(twin.dwg);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(twin.dxf);
    // Dimension texts live in anonymous blocks: the twin's handles find them.
    const auto fromDxf = mtextsOf(dxf.get());
    EXPECT_EQ(fromDxf.size(), twin.count);
    std::size_t missing = 0;
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const QvSmartPtr<QvDbMText> text = mtextOfHandle(dwg.get(), handle);
      if (!text) {
        ++missing;
        continue;
      }
      const MTextValues a = mtextValuesOf(text.get());
      expectNear(a.location, b.location, 1e-9, "location");
      expectNear(QvGePoint3d::originPoint + a.normal, QvGePoint3d::originPoint + b.normal, 1e-9, "normal");
      expectNear(QvGePoint3d::originPoint + a.xDirection, QvGePoint3d::originPoint + b.xDirection, 1e-9, "direction");
      EXPECT_NEAR(a.textHeight, b.textHeight, 1e-9);
      EXPECT_NEAR(a.width, b.width, 1e-9);
      EXPECT_DOUBLE_EQ(a.lineSpacingFactor, b.lineSpacingFactor);
      EXPECT_EQ(a.lineSpacingStyle, b.lineSpacingStyle);
      EXPECT_EQ(a.attachment, b.attachment);
      EXPECT_EQ(a.drawingDirection, b.drawingDirection);
      // Older twins name the standard style in capitals.
      EXPECT_EQ(QvString::fromUtf8(a.style).compareNoCase(QvString::fromUtf8(b.style).text()), 0);
      EXPECT_EQ(a.contents, b.contents);
      EXPECT_EQ(a.acadXData, b.acadXData);
      EXPECT_EQ(a.acadXData.find("MTEXTBEGIN"), std::string::npos);
    }
    EXPECT_EQ(missing, twin.onlyInTwin);
  }
}

TEST_F(MTextTest, TextSamplesMatchTheirDumps)
{
  for (const std::string folder : {"2000/", "2004/", "2007/"}) {
    SCOPED_TRACE(folder);
    auto dump = sampleDump(folder + "Text.txt");
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(folder + "Text.dwg");
    const QvSmartPtr<QvDbMText> text = mtextOfHandle(drawing.get(), dump["Handle"].substr(1, dump["Handle"].size() - 2));
    ASSERT_TRUE(text);
    expectDumpPoint(text->locationPoint(), dump["InsertionPoint"], "InsertionPoint");
    expectDumpPoint(QvGePoint3d::originPoint + text->normalVector(), dump["Extrusion"], "Extrusion");
    expectDumpValue(text->textHeight(), dumpNumber(dump["Height"]), "Height");
    expectDumpValue(text->width(), dumpNumber(dump["Width"]), "Width");
    expectDumpValue(text->lineSpacingFactor(), dumpNumber(dump["LineSpacingFactor"]), "LineSpacingFactor");
    EXPECT_EQ(text->lineSpacingStyle(), dumpNumber(dump["LineSpacingStyle"]));
    EXPECT_EQ(text->attachment(), dumpNumber(dump["AttachmentPoint"]));
    EXPECT_EQ(text->drawingDirection(), dumpNumber(dump["DrawingDirection"]));
    EXPECT_EQ(text->backgroundFlags() & 1, dumpNumber(dump["BackgroundFill"]));
    EXPECT_EQ("\"" + text->contents().toUtf8() + "\"", dump["TextString"]);
    EXPECT_EQ("\"" + symbolTableRecordName(text->textStyle()).toUtf8() + "\"", dump["StyleName"]);
  }
}

// Older files keep the contents from before their paragraph codes were flattened in an
// "ACAD_MTEXT_RT" xrecord; reading takes them back and drops the record.
TEST_F(MTextTest, OlderFilesGiveTheirParagraphFormattingBack)
{
  EXPECT_EQ(mtextRoundTripChecksum(QvAnsiString("abc", 0)), 590.0);
  EXPECT_EQ(mtextRoundTripChecksum(QvAnsiString("", 0)), 0.0);
  EXPECT_EQ(mtextRoundTripChecksum(QvAnsiString("xx\\Pxx", 0)), 2276.0);

  for (const char* sample : {"example_r13.dxf", "example_r13.dwg"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const QvSmartPtr<QvDbMText> text = mtextOfHandle(drawing.get(), "1114");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contents().toUtf8(), "xx\\P\\pxt1;xx");
    EXPECT_TRUE(text->extensionDictionaryId().isNullId());
  }

  // An edited text keeps its edit: the checksum no longer matches.
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r13.dxf");
  QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  addToModelSpace(text.get());
  text->putContents(u"xx\\Pxy");
  const QvSmartPtr<QvDbXrecord> record = text->extensionXrecord(u"ACAD_MTEXT_RT", 1);
  record->setDataChain(buildResBufChain({newResBufDouble(40, 2276.0), newResBufString(1, u"xx\\P\\pxt1;xx")}).get());
  text->mtextImpl()->readRoundTripData(text.get(), 0, kDwgR14);
  EXPECT_EQ(text->contents().toUtf8(), "xx\\Pxy");
  EXPECT_FALSE(text->extensionDictionaryId().isNullId());
  text->putContents(u"xx\\Pxx");
  text->mtextImpl()->readRoundTripData(text.get(), 0, kDwgR14);
  EXPECT_EQ(text->contents().toUtf8(), "xx\\P\\pxt1;xx");
  EXPECT_TRUE(text->extensionDictionaryId().isNullId());
}

TEST_F(MTextTest, LineSpacingAndBackgroundTravelInExtendedData)
{
  QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  QvDbMTextImpl* d = text->mtextImpl();
  d->lineSpacingFactor = 1.5;
  d->backgroundFlags = 3;
  d->backgroundScaleFactor = 1.25;
  d->backgroundTransparency = 7;
  d->writeRoundTripData(text.get(), 0, kDwgR14);
  EXPECT_EQ(xdataText(text.get()), "1001:ACAD 1000:MTEXTBEGIN 1070 1040 1000:MTEXTEND 1000:ACAD_MTEXT_BBRT 1070 1071 1070 "
                                   "1040 1070 1071 1070 1000: 1070 1000: 1070 1071 1000:ACAD_MTEXT_BERT ");

  // A second line-spacing section is cut out without being applied.
  QvSmartPtr<QvResBuf> chain = text->getXData(u"ACAD");
  std::vector<QvSmartPtr<QvResBuf>> items = resBufItems(chain);
  for (const QvSmartPtr<QvResBuf>& item : {newResBufString(1000, u"MTEXTBEGIN"), newResBufInt16(1070, 44),
                                           newResBufDouble(1040, 3.0), newResBufString(1000, u"MTEXTEND")})
    items.push_back(item);
  text->setXData(resBufChain(items).get());
  d->lineSpacingFactor = 1.0;
  d->backgroundFlags = 0;
  d->backgroundScaleFactor = 1.5;
  d->backgroundTransparency = 0;
  d->readRoundTripData(text.get(), 0, kDwgR14);
  EXPECT_DOUBLE_EQ(d->lineSpacingFactor, 1.5);
  EXPECT_EQ(d->backgroundFlags, 3);
  EXPECT_DOUBLE_EQ(d->backgroundScaleFactor, 1.25);
  EXPECT_EQ(d->backgroundTransparency, 7);
  EXPECT_EQ(xdataText(text.get()), "");

  // Factor 1 and style 1 need no section; a tag that is not a 1070 is refused.
  d->lineSpacingFactor = 1.0;
  d->backgroundFlags = 0;
  d->writeRoundTripData(text.get(), 0, kDwgR14);
  EXPECT_EQ(xdataText(text.get()), "");
  text->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), newResBufString(1000, u"MTEXTBEGIN"),
                                   newResBufDouble(1040, 2.0), newResBufString(1000, u"MTEXTEND")})
                     .get());
  EXPECT_EQ(errorCodeOf([&] { d->readRoundTripData(text.get(), 0, kDwgR14); }), eInvalidResBuf);
}

TEST_F(MTextTest, FieldsSurviveDwgAndDxf)
{
  QvSmartPtr<QvDbMText> text = newText(5);
  addToModelSpace(text.get());
  text->putLocation(QvGePoint3d(1, 2, 3));
  text->putNormal(QvGeVector3d(0, 0, -2));
  text->putRotation(0.5);
  text->putContents(u"{\\H2x;a}\\Pb\u00E9");
  QvDbMTextImpl* d = text->mtextImpl();
  d->lineSpacingFactor = 1.25;
  d->lineSpacingStyle = 2;
  d->definedHeight = 4.0;
  d->backgroundFlags = 1;
  d->backgroundScaleFactor = 1.1;
  d->backgroundTransparency = 9;
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbMText> copy = throughDwg(text.get(), version);
    expectNear(copy->locationPoint(), QvGePoint3d(1, 2, 3), 1e-12, "location");
    EXPECT_TRUE(copy->normalVector().isEqualWithin(QvGeVector3d(0, 0, -1)));
    EXPECT_TRUE(copy->xDirectionVector().isEqualWithin(text->xDirectionVector()));
    EXPECT_EQ(copy->contents().toUtf8(), text->contents().toUtf8());
    EXPECT_EQ(copy->attachment(), 5);
    EXPECT_EQ(copy->textStyle(), text->textStyle());
    EXPECT_DOUBLE_EQ(copy->lineSpacingFactor(), version >= kDwgAC1500 ? 1.25 : 1.0);
    EXPECT_DOUBLE_EQ(copy->definedHeight(), version >= kDwgR2007 ? 4.0 : 0.0);
    EXPECT_EQ(copy->backgroundFlags(), version >= kDwgR2004 ? 1 : 0);
    EXPECT_DOUBLE_EQ(copy->backgroundScaleFactor(), version >= kDwgR2004 ? 1.1 : 1.5);
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    const QvSmartPtr<QvDbMText> copy = throughDxf(text.get(), form);
    expectNear(copy->locationPoint(), QvGePoint3d(1, 2, 3), 1e-9, "location");
    EXPECT_TRUE(copy->xDirectionVector().isEqualWithin(text->xDirectionVector()));
    EXPECT_EQ(copy->contents().toUtf8(), text->contents().toUtf8());
    EXPECT_DOUBLE_EQ(copy->lineSpacingFactor(), 1.25);
    EXPECT_EQ(copy->lineSpacingStyle(), 2);
    EXPECT_EQ(copy->backgroundFlags(), 1);
    EXPECT_DOUBLE_EQ(copy->definedHeight(), 4.0);
  }
}

TEST_F(MTextTest, DxfContentsComeInChunksOfWholeCharacters)
{
  struct Case
  {
    int length;
    std::vector<int> chunks;
  };
  const Case cases[] = {{0, {0}}, {249, {249}}, {250, {250}}, {251, {250, 1}}, {500, {250, 250}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    QvSmartPtr<QvDbMText> text = newText();
    addToModelSpace(text.get());
    text->putContents(QvString(u'a', c.length));
    const std::string dxf = dxfOf(text.get(), DxfForm::text);
    std::vector<int> chunks;
    for (const std::string& value : groupValues(dxf, 3))
      chunks.push_back(int(value.size()));
    const std::vector<std::string> last = groupValues(dxf, 1);
    ASSERT_EQ(last.size(), 1u);
    chunks.push_back(int(last.front().size()));
    EXPECT_EQ(chunks, c.chunks);
  }

  // An escape that straddles the 250th character stays whole in its chunk.
  QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  text->putContents(QvString(u'a', 247) + u"\\U+00E9bc");
  const std::vector<std::string> firsts = groupValues(dxfOf(text.get(), DxfForm::text), 3);
  ASSERT_EQ(firsts.size(), 1u);
  EXPECT_EQ(firsts.front().size(), 254u);

  // A negative height goes to DXF as 0 and to DWG as it is; "Standard" is not named.
  text->putTextHeight(-2.5);
  const std::string dxf = dxfOf(text.get(), DxfForm::text);
  EXPECT_EQ(groupValues(dxf, 40), std::vector<std::string>{"0.0"});
  EXPECT_TRUE(groupValues(dxf, 7).empty());
  EXPECT_DOUBLE_EQ(throughDwg(text.get(), kDwgR2007)->textHeight(), -2.5);
}

TEST_F(MTextTest, DxfReadRepairsAndEmptiesTheLayoutCache)
{
  const std::string record = "0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n1\n20\n2\n30\n0\n40\n0\n"
                             "41\n0\n71\n1\n72\n1\n1\nabc\n";
  const QvSmartPtr<QvDbMText> text = newText();
  text->mtextImpl()->fragmentCache.resize(3);
  addToModelSpace(text.get());
  ASSERT_EQ(readDxfTextInto(text.get(), record), eOk);
  EXPECT_TRUE(text->mtextImpl()->fragmentCache.empty());
  EXPECT_EQ(text->contents().toUtf8(), "abc");
  // A zero height takes the drawing's TEXTSIZE.
  EXPECT_DOUBLE_EQ(text->textHeight(), m_database->currentTEXTSIZE());

  struct Case
  {
    std::string groups;
    QvGeVector3d direction;
    QvGeVector3d normal;
  };
  const Case cases[] = {
      {"50\n90\n", QvGeVector3d(0, 1, 0), QvGeVector3d(0, 0, 1)},
      {"50\n90\n11\n2\n21\n0\n31\n0\n", QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)},
      {"50\n0.000000001\n", QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)},
      {"11\n0\n21\n0\n31\n0\n", QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)},
      {"210\n0\n220\n0\n230\n2\n", QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)},
      {"210\n0\n220\n0\n230\n0\n", QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    const QvSmartPtr<QvDbMText> read = fromDxfText<QvDbMText>(record + c.groups);
    EXPECT_EQ(lastResult(), eOk);
    EXPECT_TRUE(read->xDirectionVector().isEqualWithin(c.direction));
    EXPECT_TRUE(read->normalVector().isEqualWithin(c.normal));
  }
}

TEST_F(MTextTest, AttachmentModes)
{
  struct Case
  {
    std::uint8_t attachment;
    int horizontal;
    int vertical;
  };
  const Case cases[] = {{1, 0, 3}, {2, 1, 3}, {3, 2, 3}, {4, 0, 2}, {5, 1, 2}, {6, 2, 2}, {7, 0, 1}, {8, 1, 1}, {9, 2, 1}, {0, 0, 3}, {12, 0, 3}};
  for (const Case& c : cases) {
    const QvSmartPtr<QvDbMText> text = newText(c.attachment);
    EXPECT_EQ(text->horizontalMode(), c.horizontal);
    EXPECT_EQ(text->verticalMode(), c.vertical);
  }
  const QvSmartPtr<QvDbMText> text = newText(7);
  text->putHorizontalMode(1);
  EXPECT_EQ(text->attachment(), 8);
  text->putAttachment(3);
  text->putVerticalMode(2);
  EXPECT_EQ(text->attachment(), 6);
  EXPECT_EQ(errorCodeOf([&] { text->putVerticalMode(0); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { text->putHorizontalMode(3); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { text->putNormal(QvGeVector3d(0, 0, 1e-11)); }), eInvalidInput);
  EXPECT_EQ(text->attachment(), 6);
}

// The audit knows the nine attachment points.
TEST_F(MTextTest, AuditFlagsAttachmentsOutsideTheNine)
{
  struct Case
  {
    std::uint8_t attachment;
    bool flagged;
  };
  const Case cases[] = {{0, true}, {1, false}, {9, false}, {10, true}, {24, true}, {25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attachment));
    const QvSmartPtr<QvDbMText> text = newText(c.attachment);
    addToModelSpace(text.get());
    for (const bool repair : {false, true}) {
      QvDbAuditInfo audit;
      audit.setRepairsErrors(repair);
      text->mtextImpl()->audit(&audit);
      EXPECT_EQ(audit.errorsFound(), c.flagged ? 1 : 0);
      EXPECT_EQ(audit.errorsFixed(), repair && c.flagged ? 1 : 0);
    }
    EXPECT_EQ(text->attachment(), c.flagged ? 1 : c.attachment);
  }
}

TEST_F(MTextTest, TransformsAndMirrors)
{
  // Without a database a mirror cannot read MIRRTEXT: it fails before anything changes.
  const QvSmartPtr<QvDbMText> loose = newText(1);
  loose->putLocation(QvGePoint3d(1, 1, 0));
  const QvGeMatrix4x4 mirrorY = QvGeMatrix4x4::scalingOf(QvGeVector3d(-1, 1, 1), QvGePoint3d::originPoint);
  EXPECT_EQ(errorCodeOf([&] { loose->transformInPlace(mirrorY); }), eNoDatabase);
  expectNear(loose->locationPoint(), QvGePoint3d(1, 1, 0), 0.0, "unchanged");
  EXPECT_DOUBLE_EQ(loose->textHeight(), 2.5);
  EXPECT_EQ(loose->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d::originPoint)), 75);
  EXPECT_EQ(loose->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_DOUBLE_EQ(loose->textHeight(), 5.0);
  EXPECT_DOUBLE_EQ(loose->width(), 20.0);

  m_database->updateMIRRTEXT(false);
  const QvGeMatrix4x4 mirrorX = QvGeMatrix4x4::scalingOf(QvGeVector3d(1, -1, 1), QvGePoint3d::originPoint);
  struct Case
  {
    const QvGeMatrix4x4* matrix;
    std::uint8_t before;
    std::uint8_t after;
  };
  const Case cases[] = {{&mirrorY, 1, 3}, {&mirrorY, 3, 1}, {&mirrorY, 2, 2},
                        {&mirrorX, 1, 7}, {&mirrorX, 9, 3}, {&mirrorX, 5, 5}};
  for (const Case& c : cases) {
    const QvSmartPtr<QvDbMText> text = newText(c.before);
    addToModelSpace(text.get());
    ASSERT_EQ(text->transformInPlace(*c.matrix), eOk);
    EXPECT_EQ(text->attachment(), c.after);
    EXPECT_TRUE(text->xDirectionVector().isEqualWithin(QvGeVector3d(1, 0, 0)));
    EXPECT_TRUE(text->normalVector().isEqualWithin(QvGeVector3d(0, 0, 1)));
  }
  m_database->updateMIRRTEXT(true);
  const QvSmartPtr<QvDbMText> text = newText(1);
  addToModelSpace(text.get());
  ASSERT_EQ(text->transformInPlace(mirrorY), eOk);
  // With MIRRTEXT on the text shows mirrored: seen from behind its plane.
  EXPECT_EQ(text->attachment(), 1);
  EXPECT_TRUE(text->normalVector().isEqualWithin(QvGeVector3d(0, 0, -1)));
  EXPECT_TRUE(text->xDirectionVector().isEqualWithin(QvGeVector3d(-1, 0, 0)));
}

// Before R2007 the contents are narrow: a character a big font draws goes to its code
// page as a "\M+" escape when the drawing's code page lacks it, any other as "\U+".
TEST_F(MTextTest, ContentsAreEncodedPerBigFont)
{
  m_database->databaseImpl()->header().DWGCODEPAGE = 30;
  const QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  const QvDbObjectId standard = text->textStyle();
  ASSERT_FALSE(standard.isNullId());
  const QvString contents(u"a\u3042\u00E9{\\fArial|b1;\u3042}");
  EXPECT_EQ(std::string(encodeMTextForCodePage(contents, m_database.get(), standard).text()),
            "a\\U+3042\xE9{\\fArial|b1;\\U+3042}");
  {
    const QvSmartPtr<QvDbTextStyleTableRecord> style(standard.openObjectOrThrow(kForWrite));
    style->assignBigFontFile(u"bigfont.shx");
  }
  // A TrueType face named by a code has no big font.
  EXPECT_EQ(std::string(encodeMTextForCodePage(contents, m_database.get(), standard).text()),
            "a\\M+182A0\xE9{\\fArial|b1;\\U+3042}");
}

TEST_F(MTextTest, AuditRemovesAContentsRecordThatIsNoXrecord)
{
  const QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  text->ensureExtensionDictionary();
  {
    const QvSmartPtr<QvDbDictionary> extension(text->extensionDictionaryId().openObjectOrThrow(kForWrite));
    extension->setAt(u"ACAD_MTEXT_RT", QvDbDictionary::makeObject().get());
  }
  QvDbAuditInfo report;
  text->mtextImpl()->audit(&report);
  EXPECT_EQ(report.errorsFound(), 1);
  EXPECT_FALSE(text->extensionDictionaryId().isNullId());
  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  text->mtextImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 1);
  EXPECT_TRUE(text->extensionDictionaryId().isNullId());
}

// The contents of every MText of a DXF drawing are its groups 3 and 1 in file order.
TEST_F(MTextTest, DxfTextsHoldTheirChunksInOrder)
{
  for (const char* sample : {"2000/Leader.dxf", "2018/LiveSection1.dxf", "example_2007.dxf"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const auto texts = mtextsOf(drawing.get());
    EXPECT_FALSE(texts.empty());
    for (const auto& [handle, values] : texts) {
      SCOPED_TRACE(handle);
      std::string chunks;
      std::istringstream in(sampleEntityText(sample, handle));
      std::string code;
      std::string value;
      while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r')
          value.pop_back();
        const int group = std::stoi(code);
        if (group == 1 || group == 3)
          chunks += value;
      }
      EXPECT_EQ(values.contents, chunks);
    }
  }
}

// A record cut short ends the read with the end of the data, at any point.
TEST_F(MTextTest, RecordsCutShortFailCleanly)
{
  QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  text->putContents(u"{\\H2x;a}\\Pb");
  text->mtextImpl()->backgroundFlags = 1;
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    for (const std::uint64_t dropped : {1u, 9u, 70u, 300u, 600u})
      EXPECT_EQ(readCutDwg(text.get(), version, dropped), eEndOfFile) << dropped;
  }
}

TEST_F(MTextTest, ClosingAfterAChangeEmptiesTheLayoutCache)
{
  QvSmartPtr<QvDbMText> text = newText();
  const QvDbObjectId id = addToModelSpace(text.get());
  text->mtextImpl()->fragmentCache.resize(2);
  text->close();
  EXPECT_TRUE(text->mtextImpl()->fragmentCache.empty());

  text = QvDbMText::cast(id.openObjectOrThrow(kForWrite).get());
  text->mtextImpl()->readRoundTripData(text.get(), 0, kDwgR14);
  text->mtextImpl()->fragmentCache.resize(2);
  text->close();
  EXPECT_EQ(text->mtextImpl()->fragmentCache.size(), 2u);
}

// The paragraph codes of a sample text cut it into its three lines.
TEST_F(MTextTest, SampleParagraphsAreCutAtTheirCodes)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const QvSmartPtr<QvDbMText> text = mtextOfHandle(drawing.get(), "179");
  ASSERT_TRUE(text);
  const QvString contents = text->contents();
  EXPECT_EQ(contents.toUtf8(), "Teksto granda nur por testi.\\PAlia linio.\\PAlia pli.");
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  std::vector<QvMTextParagraph> paragraphs;
  QvMTextIterator(contents, true, drawing->currentDWGCODEPAGE()).parseFragments(fragments, stack, paragraphs, false);
  EXPECT_EQ(paragraphs.size(), 3u);
  std::string lines = "|";
  for (const QvMTextFragment& f : fragments)
    lines += f.paragraphBreak ? std::string("|") : f.characters(contents).toUtf8();
  EXPECT_EQ(lines, "|Teksto granda nur por testi.|Alia linio.|Alia pli.");
}

// Drawn text lies in the MText's plane, turned to its direction, hanging from its
// location for the top-left attachment; a change lays it out anew.
TEST_F(MTextTest, DrawsTurnedToItsDirectionFromItsLocation)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_database.get());
  const auto extentsOf = [&](const QvDbMText& text) { return drawnExtents(context, text); };
  const QvGePoint3d at(10, 20, 0);
  // Along x the text runs right of the location and below it; along y it runs up from
  // the location, on its right.
  for (const QvGeVector3d& direction : {QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0)}) {
    const QvSmartPtr<QvDbMText> text = newText(1);
    text->putLocation(at);
    text->putDirection(direction);
    addToModelSpace(text.get());
    const QvGeExtents3d extents = extentsOf(*text);
    const QvGeVector3d down = -QvGeVector3d(-direction.y, direction.x, 0);
    for (const QvGePoint3d& corner : {extents.minPoint(), extents.maxPoint()}) {
      const QvGeVector3d offset = corner - at;
      EXPECT_GT(offset.dot(direction), -0.1);
      EXPECT_LT(offset.dot(direction), 10.0);
      EXPECT_GT(offset.dot(down), -0.1);
      EXPECT_LT(offset.dot(down), 2.5 * 1.5);
    }
    EXPECT_GT((extents.maxPoint() - extents.minPoint()).dot(direction), 2.5);
    EXPECT_FALSE(text->mtextImpl()->fragmentCache.empty());
  }
  // Longer contents, laid out again, reach further.
  const QvSmartPtr<QvDbMText> text = newText(1);
  addToModelSpace(text.get());
  const double before = extentsOf(*text).maxPoint().x;
  text->putContents(u"abcabc");
  EXPECT_TRUE(text->mtextImpl()->fragmentCache.empty());
  EXPECT_GT(extentsOf(*text).maxPoint().x, before + 2.5);
  context.bindDatabase(nullptr);
}

// The frame follows the attachment and the measured size; the background mask grows it
// by the scale factor's margin and stands for the MText in the extents.
TEST_F(MTextTest, FrameAndBackgroundMask)
{
  QvSmartPtr<QvDbMText> text = newText(5);
  text->putTextHeight(2.0);
  addToModelSpace(text.get());
  text->computeActualSize();
  const double h = text->actualHeight();
  EXPECT_GT(h, 1.0);
  const QvGePoint3dArray corners = text->frameCornerPoints();
  ASSERT_EQ(corners.length(), 4u);
  const QvGePoint3d expected[] = {{-5, h / 2, 0}, {5, h / 2, 0}, {-5, -h / 2, 0}, {5, -h / 2, 0}};
  for (int i = 0; i < 4; ++i)
    expectNear(corners[i], expected[i], 1e-9, std::to_string(i));
  // The extents are the frame's, wider than the text's glyphs.
  EXPECT_LT(text->actualWidth(), 9.0);
  QvGeExtents3d extents;
  ASSERT_EQ(static_cast<const QvDbEntity*>(text.get())->geometricExtents(extents), eOk);
  expectNear(extents.minPoint(), QvGePoint3d(-5, -h / 2, 0), 1e-9, "min");
  expectNear(extents.maxPoint(), QvGePoint3d(5, h / 2, 0), 1e-9, "max");

  // Without a reference width the frame is as wide as the text; turned down a column it
  // is as long as the reference width.
  text->putWidth(0.0);
  EXPECT_NEAR(text->frameCornerPoints()[1].x - text->frameCornerPoints()[0].x, text->actualWidth(), 1e-9);
  EXPECT_GT(text->actualWidth(), 2.0);
  text->putWidth(10.0);
  text->mtextImpl()->drawingDirection = 3;
  text->mtextImpl()->fragmentCache.clear();
  const QvGePoint3dArray down = text->frameCornerPoints();
  EXPECT_NEAR(down[0].y - down[2].y, 10.0, 1e-9);
  EXPECT_NEAR(down[1].x - down[0].x, text->actualWidth(), 1e-9);
  text->mtextImpl()->drawingDirection = 1;
  text->mtextImpl()->fragmentCache.clear();

  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_database.get());
  text->mtextImpl()->backgroundFlags = 1;
  const struct
  {
    double factor;
    // The margin on each side, and what the left side and the top reach beyond it.
    double margin;
    double left;
    double top;
  } cases[] = {{1.5, 1.0, 0.0, 0.0}, {-1.1, 0.2, 3.6, 0.0}, {-2.5, 0.5, 0.0, 1.6}, {-3.0, 0.5, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    text->mtextImpl()->backgroundScaleFactor = c.factor;
    const QvGeExtents3d box = drawnExtents(context, *text);
    expectNear(box.minPoint(), QvGePoint3d(-5 - c.margin - c.left, -h / 2 - c.margin, 0), 1e-9, "min");
    expectNear(box.maxPoint(), QvGePoint3d(5 + c.margin, h / 2 + c.margin + c.top, 0), 1e-9, "max");
  }
  context.bindDatabase(nullptr);
}

TEST_F(MTextTest, AStyleGivesItsDatabaseToAnMTextWithout)
{
  const QvSmartPtr<QvDbSymbolTable> styles(m_database->textStyleTableId().openObjectOrThrow(kForRead));
  const QvDbObjectId standard = styles->getAt(u"Standard");
  const QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  ASSERT_EQ(text->mtextImpl()->database(), nullptr);
  text->putTextStyle(standard);
  EXPECT_EQ(text->mtextImpl()->database(), m_database.get());
  EXPECT_EQ(text->textStyle(), standard);
}

// Files before R2004 know no tabs and paragraph codes: the text is flattened and what it
// was kept in an "ACAD_MTEXT_RT" xrecord, which reading takes back.
TEST_F(MTextTest, ParagraphFormattingIsFlattenedForOlderFilesAndComesBack)
{
  const std::u16string longLine(300, u'x');
  for (const QvString& contents : {QvString(u"ab\tc\\P\\pxi1;d"), QvString((longLine + u"\t" + longLine).c_str())}) {
    SCOPED_TRACE(contents.length());
    QvSmartPtr<QvDbMText> text = newText();
    text->putWidth(0.0);
    addToModelSpace(text.get());
    text->putContents(contents);
    QvDbMTextImpl* d = text->mtextImpl();
    d->writeRoundTripData(text.get(), 0, kDwgR2004);
    EXPECT_EQ(text->contents(), contents);
    EXPECT_TRUE(text->extensionDictionaryId().isNullId());

    d->writeRoundTripData(text.get(), 0, kDwgR2000);
    const QvString flat = text->contents();
    EXPECT_EQ(flat.toUtf8().find('\t'), std::string::npos);
    EXPECT_EQ(flat.toUtf8().find("\\p"), std::string::npos);
    const QvSmartPtr<QvDbXrecord> record = text->extensionXrecord(u"ACAD_MTEXT_RT", 1);
    QvString kept;
    int pieces = 0;
    for (QvSmartPtr<QvResBuf> item = record->dataChain(m_database.get()); item;
         item = QvSmartPtr<QvResBuf>(item->nextInChain())) {
      if (item->restype() == 40)
        EXPECT_EQ(item->getDouble(), mtextRoundTripChecksum(QvAnsiString(flat, m_database->currentDWGCODEPAGE())));
      if (item->restype() == 1) {
        kept += item->getString();
        ++pieces;
      }
    }
    EXPECT_EQ(kept, contents);
    EXPECT_EQ(pieces, contents.length() < 250 ? 1 : 3);

    d->readRoundTripData(text.get(), 0, kDwgR2000);
    EXPECT_EQ(text->contents(), contents);
    EXPECT_TRUE(text->extensionDictionaryId().isNullId());
  }
  // An empty paragraph code asks for nothing to be flattened.
  QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  text->putContents(u"ab\\p;cd");
  text->mtextImpl()->writeRoundTripData(text.get(), 0, kDwgR2000);
  EXPECT_EQ(text->contents().toUtf8(), "ab\\p;cd");
  EXPECT_TRUE(text->extensionDictionaryId().isNullId());
}

// The mask fills in its own colour or the canvas's before the text; field text shows on
// grey boxes while the host's FIELDDISPLAY is on.
TEST_F(MTextTest, MaskAndFieldBoxesFillBehindTheText)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_database.get());
  context.setCanvasColor(0x00665544);
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  RecordingGeometry sink;
  vectorizer.setDrawContext(&context);
  vectorizer.outputPort().setTarget(sink);
  vectorizer.setModeFlags(0);
  sink.setContext(&vectorizer);
  const auto drawn = [&](const QvDbMText& text) {
    sink.clear();
    vectorizer.drawNested(&text);
    return sink.kinds();
  };

  QvSmartPtr<QvDbMText> text = newText();
  addToModelSpace(text.get());
  QvDbMTextImpl* d = text->mtextImpl();
  EXPECT_EQ(drawn(*text).find("polygon"), std::string::npos);
  d->backgroundFlags = 1;
  d->backgroundColor.setRGB(0x11, 0x22, 0x33);
  ASSERT_EQ(drawn(*text).substr(0, 8), "polygon,");
  EXPECT_EQ(sink[0].traits->color, 0xC2112233u);
  EXPECT_EQ(sink[0].traits->fillKind, kFillAlways);
  EXPECT_NE(sink[1].traits->fillKind, kFillAlways);
  d->backgroundFlags = 3;
  drawn(*text);
  EXPECT_EQ(sink[0].traits->color, 0xC2445566u);

  d->backgroundFlags = 0;
  QvMTextPlacedFragment field;
  field.text = u"12";
  field.isField = true;
  d->fragmentCache.assign(1, field);
  EXPECT_EQ(drawn(*text), "polygon,text");
  EXPECT_EQ(sink[0].traits->color, 0xC2C0C0C0u);
  m_database->hostServices()->setFIELDDISPLAY(0);
  EXPECT_EQ(drawn(*text), "text");
  m_database->hostServices()->setFIELDDISPLAY(1);
  vectorizer.setDrawContext(nullptr);
  context.bindDatabase(nullptr);
}

// An MText of a 2018 DXF may end with an embedded object (101), the column data, whose
// groups share codes with the MText's own fields. The example's MText given such a block
// with other values lays out as the same text in the same place.
TEST_F(MTextTest, AnEmbeddedObjectOf2018DxfLeavesTheTextAsItWas)
{
  std::ifstream in(sampleFile("example_2018.dxf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t entity = text.find("MTEXT\r\n  5\r\n388\r\n");
  ASSERT_NE(entity, std::string::npos);
  const std::string lastField = " 44\r\n1.0\r\n";
  const std::size_t at = text.find(lastField, entity);
  ASSERT_NE(at, std::string::npos);
  std::string edited = text;
  edited.insert(at + lastField.size(),
                "101\r\nEmbedded Object\r\n 70\r\n     1\r\n 10\r\n1.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n"
                " 11\r\n0.0\r\n 21\r\n0.0\r\n 31\r\n0.0\r\n 40\r\n100.0\r\n 41\r\n50.0\r\n"
                " 42\r\n30.0\r\n 43\r\n4.0\r\n 71\r\n     2\r\n 72\r\n     3\r\n 44\r\n20.0\r\n"
                " 45\r\n2.0\r\n 73\r\n     0\r\n 74\r\n     0\r\n 46\r\n7.0\r\n");
  const auto read = [&](std::string bytes) {
    QvSmartPtr<QvDbDatabase> drawing = m_database->hostServices()->makeDatabase(false, 0);
    drawing->readFromStream(
        QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())).get(),
        false, nullptr, QvString());
    return drawing;
  };
  const QvSmartPtr<QvDbDatabase> plain = read(text);
  QvSmartPtr<QvDbDatabase> embedded;
  ASSERT_EQ(errorCodeOf([&] { embedded = read(edited); }), eOk);
  const QvSmartPtr<QvDbMText> a = mtextOfHandle(plain.get(), "388");
  const QvSmartPtr<QvDbMText> b = mtextOfHandle(embedded.get(), "388");
  ASSERT_TRUE(a && b);
  const MTextValues left = mtextValuesOf(a.get());
  const MTextValues right = mtextValuesOf(b.get());
  expectNear(left.location, right.location, 1e-12, "location");
  expectNear(QvGePoint3d::originPoint + left.xDirection, QvGePoint3d::originPoint + right.xDirection, 1e-12,
             "direction");
  EXPECT_EQ(left.textHeight, right.textHeight);
  EXPECT_EQ(left.width, right.width);
  EXPECT_EQ(left.lineSpacingFactor, right.lineSpacingFactor);
  EXPECT_EQ(left.lineSpacingStyle, right.lineSpacingStyle);
  EXPECT_EQ(left.attachment, right.attachment);
  EXPECT_EQ(left.drawingDirection, right.drawingDirection);
  EXPECT_EQ(left.contents, right.contents);
  EXPECT_EQ(a->definedHeight(), b->definedHeight());
  QvStaticRxObject<QvGiContextForDbDatabase> plainContext;
  plainContext.bindDatabase(plain.get());
  QvStaticRxObject<QvGiContextForDbDatabase> embeddedContext;
  embeddedContext.bindDatabase(embedded.get());
  const QvGeExtents3d leftExtents = drawnExtents(plainContext, *a);
  const QvGeExtents3d rightExtents = drawnExtents(embeddedContext, *b);
  expectNear(leftExtents.minPoint(), rightExtents.minPoint(), 1e-9, "drawn from");
  expectNear(leftExtents.maxPoint(), rightExtents.maxPoint(), 1e-9, "drawn to");
  plainContext.bindDatabase(nullptr);
  embeddedContext.bindDatabase(nullptr);
}

// Down a column of a vertical style the runs follow on one below the other, an overlined
// run's too: the drawn text stays within the frame its measured length gives, but for
// less than half the last text size that the glyphs of the stroke font hang below it.
TEST_F(MTextTest, TextOfAVerticalStyleStaysWithinItsFrame)
{
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(u"DOWN");
  style->assignFontFile(u"txt");
  style->setVertical(true);
  QvSmartPtr<QvDbSymbolTable>(m_database->textStyleTableId().openObjectOrThrow(kForWrite))->add(style.get());
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_database.get());
  const struct
  {
    const char16_t* contents;
    double lastSize;
  } cases[] = {{u"\\Oab\\ocd", 1.0}, {u"ab{\\C1;cd}ef", 1.0}, {u"ab\\H2x;cd", 2.0}};
  for (const auto& [contents, lastSize] : cases) {
    SCOPED_TRACE(QvString(contents).toUtf8());
    QvSmartPtr<QvDbMText> text = newText(7);
    text->putTextHeight(1.0);
    text->putWidth(0.0);
    text->putContents(contents);
    text->mtextImpl()->drawingDirection = 5;
    text->putTextStyle(style->objectImpl()->objectId());
    addToModelSpace(text.get());
    const QvGeExtents3d drawn = drawnExtents(context, *text);
    QvGeExtents3d frame;
    ASSERT_EQ(static_cast<const QvDbEntity*>(text.get())->geometricExtents(frame), eOk);
    EXPECT_TRUE(text->mtextImpl()->fragmentCache.front().style.isVertical());
    EXPECT_GT(drawn.minPoint().y, frame.minPoint().y - lastSize / 2.0);
    // An overline runs a fifth of a size above the column.
    EXPECT_LE(drawn.maxPoint().y, frame.maxPoint().y + 0.2 + 1e-9);
  }
  context.bindDatabase(nullptr);
}
