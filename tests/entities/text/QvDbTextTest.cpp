#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/JustifiedTexts.h"
#include "entities/text/QvDbText.h"
#include "entities/EntityTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvAnsiString.h"
#include "QvTestSupport.h"
#include "TempFolder.h"
#include "fonts/ShxFontBytes.h"

#include <algorithm>
#include <fstream>
#include <tuple>
#include <vector>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace {

// What the twins of a drawing must agree on for each text.
struct TextValues
{
  QvGePoint3d position;
  QvGePoint3d alignment;
  QvGeVector3d normal;
  double height = 0.0;
  double rotation = 0.0;
  double widthFactor = 0.0;
  double oblique = 0.0;
  double thickness = 0.0;
  int horizontal = 0;
  int vertical = 0;
  bool backward = false;
  bool upsideDown = false;
  std::string style;
  std::string contents;
  // The class name, and for attributes and definitions their own fields.
  std::string kind;
  std::string tag;
  std::string prompt;
  int flags = 0;
};

TextValues valuesOf(const QvDbText* text)
{
  TextValues values{text->positionPoint(), text->alignmentPoint(), text->normal(),       text->height(),
                    text->rotation(),      text->widthFactor(),    text->obliqueAngle(), text->thickness(),
                    text->horizontalMode(), text->verticalMode(),  text->isMirroredInX(), text->isMirroredInY(),
                    symbolTableRecordName(text->textStyle()).toUtf8(), text->textString().toUtf8()};
  values.kind = text->classOf()->className().toUtf8();
  if (const auto* attribute = dynamic_cast<const QvDbAttributeText*>(text)) {
    values.tag = attribute->tag().toUtf8();
    values.flags = attribute->attributeFlagBits() | (attribute->lockPositionFlag() ? kAttributeLockPosition : 0);
  }
  if (const auto* definition = dynamic_cast<const QvDbAttributeDefinition*>(text))
    values.prompt = definition->prompt().toUtf8();
  return values;
}

// Every text, attribute and attribute definition of the drawing, by handle: attributes
// belong to their block references, so every handle is visited.
std::map<std::string, TextValues> textsOf(QvDbDatabase* drawing)
{
  std::map<std::string, TextValues> values;
  for (std::uint64_t handle = 1; handle < drawing->handseed(); ++handle) {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(handle));
    if (id.isNullId() || id.wasErased())
      continue;
    if (const QvSmartPtr<QvDbText> text = QvDbText::cast(id.fetchObject(kForRead).get()))
      values[id.handleOf().toText().toUtf8()] = valuesOf(text.get());
  }
  return values;
}

// How many of each class the values hold.
std::map<std::string, int> kindsOf(const std::map<std::string, TextValues>& texts)
{
  std::map<std::string, int> kinds;
  for (const auto& [handle, values] : texts)
    ++kinds[values.kind];
  return kinds;
}

void expectSame(const TextValues& a, const TextValues& b)
{
  EXPECT_LE(a.position.distance(b.position), 1e-9);
  EXPECT_LE(a.alignment.distance(b.alignment), 1e-9);
  EXPECT_LE((QvGePoint3d::originPoint + a.normal).distance(QvGePoint3d::originPoint + b.normal), 1e-12);
  EXPECT_NEAR(a.height, b.height, 1e-9);
  EXPECT_NEAR(a.rotation, b.rotation, 1e-9);
  EXPECT_NEAR(a.widthFactor, b.widthFactor, 1e-9);
  EXPECT_NEAR(a.oblique, b.oblique, 1e-9);
  EXPECT_NEAR(a.thickness, b.thickness, 1e-9);
  EXPECT_EQ(a.horizontal, b.horizontal);
  EXPECT_EQ(a.vertical, b.vertical);
  EXPECT_EQ(a.backward, b.backward);
  EXPECT_EQ(a.upsideDown, b.upsideDown);
  // Older twins name the standard style in capitals.
  EXPECT_EQ(QvString::fromUtf8(a.style).compareNoCase(QvString::fromUtf8(b.style).text()), 0);
  EXPECT_EQ(a.contents, b.contents);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.prompt, b.prompt);
  EXPECT_EQ(a.flags, b.flags);
}

using TextTest = EntityTest;

}

TEST_F(TextTest, SampleDrawingsAgreeWithTheirTwins)
{
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    justifyTexts(dwg.get());
    const auto fromDwg = textsOf(dwg.get());
    const auto fromDxf = textsOf(dxf.get());
    const std::map<std::string, int> kinds{
        {"AcDbText", 2}, {"AcDbAttribute", 2}, {"AcDbAttributeDefinition", 3}};
    EXPECT_EQ(kindsOf(fromDxf), kinds);
    EXPECT_EQ(fromDwg.size(), fromDxf.size());
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const auto a = fromDwg.find(handle);
      ASSERT_NE(a, fromDwg.end());
      expectSame(a->second, b);
    }
  }
}

// The texts of a sample, read into a drawing of their own, survive each DWG branch and
// each DXF form.
TEST_F(TextTest, TextsSurviveEveryFileForm)
{
  const QvSmartPtr<QvDbDatabase> sample = readSampleDrawing("example_2000.dxf");
  const auto texts = textsOf(sample.get());
  const auto first = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.second.kind == "AcDbText"; });
  ASSERT_NE(first, texts.end());
  const auto& [handle, plain] = *first;
  // The sample's text, and the same made right-justified to the top, rotated, slanted,
  // widened, mirrored both ways, raised and thick.
  const std::string source = sampleEntityText("example_2000.dxf", handle);
  const std::size_t tail = source.rfind("AcDbText");
  ASSERT_NE(tail, std::string::npos);
  const std::size_t tailMarker = source.rfind("100", tail);
  std::string changed = source.substr(0, tailMarker) + "50\n30.0\n41\n0.75\n51\n15.0\n71\n6\n72\n2\n39\n2.5\n" +
                        "11\n100.0\n21\n200.0\n31\n7.0\n" + source.substr(tailMarker) + "73\n3\n";
  TextValues justified = plain;
  justified.rotation = std::numbers::pi / 6.0;
  justified.widthFactor = 0.75;
  justified.oblique = std::numbers::pi / 12.0;
  justified.backward = justified.upsideDown = true;
  justified.horizontal = 2;
  justified.vertical = 3;
  justified.thickness = 2.5;
  justified.alignment = QvGePoint3d(100.0, 200.0, 7.0);
  justified.position.z = 7.0;
  const std::pair<std::string, TextValues> cases[] = {{source, plain}, {changed, justified}};
  for (const auto& [dxf, values] : cases) {
    SCOPED_TRACE(dxf);
    const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(dxf);
    ASSERT_EQ(lastResult(), eOk);
    expectSame(valuesOf(text.get()), values);
    for (const int version : kDwgBranches) {
      SCOPED_TRACE(version);
      expectSame(valuesOf(throughDwg(text.get(), version).get()), values);
    }
    for (const DxfForm form : kDxfForms) {
      SCOPED_TRACE(int(form));
      expectSame(valuesOf(throughDxf(text.get(), form).get()), values);
    }
  }
}

namespace {

// A left-justified text of the contents at the origin, height 1, in model space, with
// more groups of its first subclass.
std::string textDxf(const std::string& contents, const std::string& groups = "")
{
  return "0\nTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.0\n1\n" + contents +
         "\n" + groups + "100\nAcDbText\n";
}

double widthOf(const QvDbText* text)
{
  QvGePoint3dArray corners;
  text->getBoundingPoints(corners);
  return corners[1].distance(corners[0]);
}

}

TEST_F(TextTest, AdjustingTheAlignmentPlacesTheInsertionPointForEveryJustification)
{
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("ABC"));
  const QvGePoint3d a(10.0, 20.0, 0.0);
  // The offset from the alignment point that each justification gives.
  const auto offset = [&](int horizontal, int vertical, double rotation = 0.0, bool backward = false) {
    text->putPosition(QvGePoint3d::originPoint);
    text->putAlignmentPoint(a);
    text->putHorizontalMode(std::uint8_t(horizontal));
    text->putVerticalMode(std::uint8_t(vertical));
    text->putRotation(rotation);
    text->putMirroredInX(backward);
    text->adjustAlignment();
    return text->positionPoint() - a;
  };
  const double right = -offset(2, 0).x;
  EXPECT_GT(right, 1.5);
  EXPECT_NEAR(-offset(1, 0).x, right / 2.0, 0.05 * right);
  // Vertical modes: baseline, bottom (raised by the font's descent), middle, top.
  EXPECT_NEAR(offset(2, 0).y, 0.0, 1e-12);
  EXPECT_GE(offset(2, 1).y, 0.0);
  EXPECT_NEAR(offset(2, 2).y, -0.5, 1e-12);
  EXPECT_NEAR(offset(2, 3).y, -1.0, 1e-12);
  EXPECT_NEAR(offset(0, 3).y, -1.0, 1e-12);
  // Middle centres on the glyphs' box whatever the vertical mode says.
  const QvGeVector3d middle = offset(4, 3);
  EXPECT_NEAR(middle.x, offset(1, 0).x, 1e-12);
  EXPECT_LT(middle.y, 0.0);
  EXPECT_GT(middle.y, -1.0);
  // Turned and mirrored offsets.
  const QvGeVector3d turned = offset(2, 0, std::numbers::pi / 2.0);
  EXPECT_NEAR(turned.x, 0.0, 1e-9);
  EXPECT_NEAR(turned.y, -right, 1e-9);
  EXPECT_NEAR(offset(2, 0, 0.0, true).x, right, 1e-9);
  // Left on the baseline: the alignment point goes to the origin, the insertion point stays.
  text->putPosition(QvGePoint3d(3.0, 4.0, 0.0));
  text->putHorizontalMode(0);
  text->putVerticalMode(0);
  text->adjustAlignment();
  EXPECT_LE(text->positionPoint().distance(QvGePoint3d(3.0, 4.0, 0.0)), 1e-12);
  EXPECT_LE(text->alignmentPoint().distance(QvGePoint3d::originPoint), 1e-12);
}

TEST_F(TextTest, AlignedAndFitTextSpanTheirTwoPoints)
{
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("ABC"));
  text->putHorizontalMode(2);
  text->putAlignmentPoint(QvGePoint3d(10.0, 0.0, 0.0));
  text->adjustAlignment();
  const double advance = 10.0 - text->positionPoint().x;
  const auto span = [&](int mode, const QvGePoint3d& end, const char* contents = "ABC") {
    text->putTextString(QvString::fromUtf8(contents));
    text->putHorizontalMode(std::uint8_t(mode));
    text->putPosition(QvGePoint3d::originPoint);
    text->putAlignmentPoint(end);
    text->putHeight(1.0);
    text->putWidthFactor(1.0);
    text->putRotation(0.25);
    text->adjustAlignment();
  };
  span(3, QvGePoint3d(10.0, 0.0, 0.0));
  EXPECT_NEAR(text->rotation(), 0.0, 1e-12);
  EXPECT_NEAR(text->widthFactor(), 1.0, 1e-12);
  EXPECT_NEAR(text->height(), 10.0 / advance, 1e-9);
  EXPECT_NEAR(widthOf(text.get()), 10.0, 1.0);
  span(3, QvGePoint3d(0.0, 10.0, 0.0));
  EXPECT_NEAR(text->rotation(), std::numbers::pi / 2.0, 1e-12);
  span(5, QvGePoint3d(20.0, 0.0, 0.0));
  EXPECT_NEAR(text->height(), 1.0, 1e-12);
  EXPECT_NEAR(text->widthFactor(), 20.0 / advance, 1e-9);
  EXPECT_LE(text->positionPoint().distance(QvGePoint3d::originPoint), 1e-12);
  // Coincident points change nothing; an empty string keeps its height or fits at width 1.
  for (const int mode : {3, 5}) {
    span(mode, QvGePoint3d::originPoint);
    EXPECT_NEAR(text->rotation(), 0.25, 1e-12);
    EXPECT_NEAR(text->height(), 1.0, 1e-12);
    EXPECT_NEAR(text->widthFactor(), 1.0, 1e-12);
    span(mode, QvGePoint3d(10.0, 0.0, 0.0), "");
    EXPECT_NEAR(text->height(), 1.0, 1e-12);
    EXPECT_NEAR(text->widthFactor(), 1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(text->height()) && std::isfinite(text->widthFactor()));
  }
}

TEST_F(TextTest, ClosingAChangedTextJustifiesItAndALoadedTextKeepsItsPoint)
{
  const QvSmartPtr<QvDbText> made = fromDxfText<QvDbText>(textDxf("ABC"));
  made->putHorizontalMode(2);
  made->putAlignmentPoint(QvGePoint3d(10.0, 0.0, 0.0));
  made->close();
  const QvSmartPtr<QvDbText> closed(made->objectImpl()->objectId().openObjectOrThrow(kForRead));
  EXPECT_LT(closed->positionPoint().x, 8.0);

  // The sample's texts opened for write and closed keep their filed points.
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const auto before = textsOf(drawing.get());
  for (const auto& [handle, values] : before) {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue::fromText(QvString::fromUtf8(handle).text()));
    id.openObjectOrThrow(kForWrite)->close();
  }
  const auto after = textsOf(drawing.get());
  for (const auto& [handle, values] : before) {
    SCOPED_TRACE(handle);
    expectSame(after.at(handle), values);
  }
}

TEST_F(TextTest, MirroringFollowsMirrorTextAndACopyAlwaysTurnsOver)
{
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("ABC"));
  text->putPosition(QvGePoint3d(5.0, 0.0, 0.0));
  const double width = widthOf(text.get());
  const QvGeMatrix4x4 mirror = QvGeMatrix4x4::scalingOf(QvGeVector3d(-1.0, 1.0, 1.0), QvGePoint3d::originPoint);
  const QvSmartPtr<QvDbText> readable(text->cloneObject());
  addToModelSpace(readable.get());
  m_database->updateMIRRTEXT(true);
  ASSERT_EQ(text->transformInPlace(mirror), eOk);
  EXPECT_NEAR(text->rotation(), std::numbers::pi, 1e-12);
  EXPECT_TRUE(text->isMirroredInY());
  EXPECT_FALSE(text->isMirroredInX());
  EXPECT_LE(text->positionPoint().distance(QvGePoint3d(-5.0, 0.0, 0.0)), 1e-12);
  m_database->updateMIRRTEXT(false);
  ASSERT_EQ(readable->transformInPlace(mirror), eOk);
  EXPECT_NEAR(readable->rotation(), 0.0, 1e-12);
  EXPECT_FALSE(readable->isMirroredInX() || readable->isMirroredInY());
  EXPECT_NEAR(readable->positionPoint().x, -5.0 - width, 1e-9);
  EXPECT_NEAR(readable->obliqueAngle(), 0.0, 1e-12);
  QvSmartPtr<QvDbEntity> copy;
  ASSERT_EQ(readable->transformedCopy(mirror, copy), eOk);
  EXPECT_TRUE(QvDbText::cast(copy.get())->isMirroredInY());
  // Matrices that are not conformal: refused in place; a copy that would keep no height
  // is refused as well, and nothing infinite is stored.
  const QvGeMatrix4x4 flat = QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 0.0, 1.0), QvGePoint3d::originPoint);
  EXPECT_EQ(readable->transformInPlace(flat), 75);
  copy = nullptr;
  EXPECT_EQ(readable->transformedCopy(flat, copy), 75);
  EXPECT_FALSE(copy);
  EXPECT_NEAR(readable->height(), 1.0, 1e-12);
  const QvGeMatrix4x4 stretch = QvGeMatrix4x4::scalingOf(QvGeVector3d(2.0, 1.0, 1.0), QvGePoint3d::originPoint);
  ASSERT_EQ(readable->transformedCopy(stretch, copy), eOk);
  EXPECT_NEAR(QvDbText::cast(copy.get())->widthFactor(), 2.0, 1e-12);
}

TEST_F(TextTest, SettersCheckTheirValues)
{
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("A"));
  const double degree = std::numbers::pi / 180.0;
  text->putObliqueAngle(355.0 * degree);
  EXPECT_NEAR(text->obliqueAngle(), -5.0 * degree, 1e-12);
  for (const double bad : {86.0, 180.0, -86.0}) {
    SCOPED_TRACE(bad);
    int code = eOk;
    try {
      text->putObliqueAngle(bad * degree);
    }
    catch (const QvError& e) {
      code = e.resultCode();
    }
    EXPECT_EQ(code, eInvalidInput);
  }
  EXPECT_NEAR(text->obliqueAngle(), -5.0 * degree, 1e-12);
  EXPECT_THROW(text->putNormal(QvGeVector3d(0.0, 0.0, 1e-12)), QvError);
  text->putNormal(QvGeVector3d(0.0, 0.0, -4.0));
  EXPECT_EQ(text->normal(), QvGeVector3d(0.0, 0.0, -1.0));
  QvGePlane plane;
  QvDbPlanarity planarity = kNonPlanar;
  ASSERT_EQ(text->containingPlane(plane, planarity), eOk);
  EXPECT_EQ(planarity, kPlanar);
  EXPECT_TRUE(plane.normal().parallelWithin(QvGeVector3d::zAxisVector));
}

TEST_F(TextTest, AuditRepairsHeightWidthSlantAndStyle)
{
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("A", "41\n-1.0\n51\n90.0\n"));
  text->putHeight(0.0);
  auto* d = static_cast<QvDbTextImpl*>(text->objectImpl());
  QvDbAuditInfo check;
  d->audit(&check);
  EXPECT_EQ(check.errorsFound(), 3);
  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  d->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 3);
  EXPECT_DOUBLE_EQ(text->height(), m_database->currentTEXTSIZE());
  EXPECT_DOUBLE_EQ(text->widthFactor(), 1.0);
  EXPECT_DOUBLE_EQ(text->obliqueAngle(), 0.0);
}

TEST_F(TextTest, AnR12TextTakesItsElevationAsTheFileSays)
{
  const struct
  {
    const char* groups;
    double elevation;
  } cases[] = {{"38\n5.0\n10\n1.0\n20\n2.0\n30\n7.0\n", 7.0},
               {"38\n5.0\n10\n1.0\n20\n2.0\n72\n1\n11\n1.0\n21\n2.0\n31\n7.0\n", 5.0},
               {"38\n0.0\n10\n1.0\n20\n2.0\n72\n1\n11\n1.0\n21\n2.0\n31\n7.0\n", 7.0},
               {"38\n5.0\n10\n1.0\n20\n2.0\n", 5.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    const QvSmartPtr<QvDbText> text =
        fromDxfText<QvDbText>(std::string("0\nTEXT\n8\n0\n") + c.groups + "40\n0.0\n1\nA\n", kDwgR12);
    ASSERT_EQ(lastResult(), eOk);
    EXPECT_NEAR(text->positionPoint().z, c.elevation, 1e-12);
    // A height not above 0 takes TEXTSIZE.
    EXPECT_DOUBLE_EQ(text->height(), m_database->currentTEXTSIZE());
  }
}

namespace {

// A file filer of a version, as the contents' file form asks it.
class FileFilerOf : public QvDbFiler
{
public:
  int filerKind() const override { return kFileFiler; }
  int dwgVersion(int* maintenance = nullptr) const override { return version; }
  int version = kDwgR2007;
};

}

TEST_F(TextTest, OlderFilesKeepCharactersOfABigFontAsItsEscapes)
{
  // A style with a Chinese big font: before AC1021 a character the drawing code page
  // lacks goes out as the big font's escape; AC1021 keeps it as it is.
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(u"BIG");
  style->assignFontFile(u"txt");
  style->assignBigFontFile(u"gbcbig.shx");
  const QvSmartPtr<QvDbSymbolTable> styles(m_database->textStyleTableId().openObjectOrThrow(kForWrite));
  styles->add(style.get());
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("A"));
  text->putTextString(u"A\u4E2D");
  auto* d = static_cast<QvDbTextImpl*>(text->objectImpl());
  QvStaticRxObject<FileFilerOf> filer;
  filer.version = kDwgR2004;
  // Without a big font the contents stay as they are for the filer's own conversion.
  EXPECT_EQ(d->fileContents(&filer), QvString(u"A\u4E2D"));
  text->putTextStyle(style->objectImpl()->objectId());
  // What the file filer writes: the bytes in the drawing code page.
  const int codePage = m_database->currentDWGCODEPAGE();
  EXPECT_EQ(std::string(QvAnsiString(d->fileContents(&filer), codePage).text()), "A\\M+5D6D0");
  filer.version = kDwgR2007;
  EXPECT_EQ(d->fileContents(&filer), QvString(u"A\u4E2D"));
  // Either way the text reads back as it was.
  for (const int version : {kDwgR2007, kDwgR2004, kDwgR14})
    EXPECT_EQ(throughDwg(text.get(), version)->textString(), QvString(u"A\u4E2D"));
}

namespace {

// The contents and insertion point of every TEXT record of a DXF file, in file order,
// read straight from its groups.
std::vector<std::pair<std::string, QvGePoint3d>> textRecordsOf(const std::string& name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  std::vector<std::pair<std::string, QvGePoint3d>> records;
  std::vector<bool> justified;
  std::string code;
  std::string value;
  bool inText = false;
  const auto trimmed = [](std::string line) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    return line;
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    code = trimmed(code);
    value = trimmed(value);
    if (code == "0") {
      inText = value == "TEXT";
      if (inText) {
        records.emplace_back();
        justified.push_back(false);
      }
      continue;
    }
    if (!inText)
      continue;
    // A justified text is known by its alignment point.
    QvGePoint3d& point = records.back().second;
    if (code == "1")
      records.back().first = value;
    else if ((code == "10" && !justified.back()) || code == "11")
      point.x = std::stod(value);
    else if ((code == "20" && !justified.back()) || code == "21")
      point.y = std::stod(value);
    else if ((code == "72" || code == "73") && std::stoi(value) != 0)
      justified.back() = true;
  }
  return records;
}

}

TEST_F(TextTest, SampleTextsLoadWithTheirValues)
{
  // Each drawing's texts against its file's TEXT records (or its twin's), contents and
  // insertion point, or alignment point for justified text.
  const std::pair<const char*, const char*> drawings[] = {
      {"example_r12.dxf", "example_r12.dxf"}, {"sample_2000.dxf", "sample_2000.dxf"},
      {"sample_2000.dwg", "sample_2000.dxf"}, {"r13/v.dxf", "r13/v.dxf"},
      {"r14/v.dwg", "r13/v.dxf"},             {"r2.6/dim.dxf", "r2.6/dim.dxf"},
      {"2018/LiveSection1.dxf", "2018/LiveSection1.dxf"},
  };
  for (const auto& [name, records] : drawings) {
    SCOPED_TRACE(name);
    auto expected = textRecordsOf(records);
    ASSERT_FALSE(expected.empty());
    std::vector<std::pair<std::string, QvGePoint3d>> loaded;
    for (const auto& [handle, values] : textsOf(readSampleDrawing(name).get()))
      if (values.kind == "AcDbText")
        loaded.emplace_back(values.contents,
                            values.horizontal != 0 || values.vertical != 0 ? values.alignment : values.position);
    ASSERT_EQ(loaded.size(), expected.size());
    const auto byContents = [](const auto& a, const auto& b) {
      return std::tie(a.first, a.second.x, a.second.y) < std::tie(b.first, b.second.x, b.second.y);
    };
    std::sort(expected.begin(), expected.end(), byContents);
    std::sort(loaded.begin(), loaded.end(), byContents);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(loaded[i].first, expected[i].first);
      EXPECT_NEAR(loaded[i].second.x, expected[i].second.x, 1e-6);
      EXPECT_NEAR(loaded[i].second.y, expected[i].second.y, 1e-6);
    }
  }
  EXPECT_EQ(textRecordsOf("example_r12.dxf").size(), 32u);
}

TEST_F(TextTest, VerticalStylesJustifyAlongTheirColumn)
{
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(u"UPRIGHT");
  style->assignFontFile(u"txt");
  style->setVertical(true);
  const QvSmartPtr<QvDbSymbolTable> styles(m_database->textStyleTableId().openObjectOrThrow(kForWrite));
  styles->add(style.get());
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("ABC"));
  text->putTextStyle(style->objectImpl()->objectId());
  const QvGePoint3d a(10.0, 20.0, 0.0);
  const auto offset = [&](int horizontal) {
    text->putPosition(QvGePoint3d::originPoint);
    text->putAlignmentPoint(a);
    text->putHorizontalMode(std::uint8_t(horizontal));
    text->putRotation(0.0);
    text->adjustAlignment();
    return text->positionPoint() - a;
  };
  // The column runs down from the insertion point: right-justified text ends at the
  // alignment point, so it starts above it. Center and middle move along the column by
  // half of what right does; x stays.
  const QvGeVector3d right = offset(2);
  EXPECT_NEAR(right.x, 0.0, 1e-12);
  EXPECT_GT(right.y, 0.5);
  EXPECT_NEAR(offset(1).y, right.y / 2.0, 1e-9);
  EXPECT_NEAR(offset(4).y, right.y / 2.0, 1e-9);
  // Aligned with coincident points: no rotation, the alignment point becomes the
  // insertion point and the alignment point moves down the column.
  text->putPosition(a);
  text->putAlignmentPoint(a);
  text->putHorizontalMode(3);
  text->putRotation(1.0);
  text->adjustAlignment();
  EXPECT_NEAR(text->rotation(), 0.0, 1e-12);
  EXPECT_LE(text->positionPoint().distance(a), 1e-12);
  EXPECT_NEAR(text->alignmentPoint().y - a.y, -right.y, 1e-9);
  // Left: the alignment point goes to the origin.
  text->putHorizontalMode(0);
  text->adjustAlignment();
  EXPECT_LE(text->alignmentPoint().distance(QvGePoint3d::originPoint), 1e-12);
}

TEST_F(TextTest, CenteringCountsAFirstGlyphLeftOfThePen)
{
  // Centre text moves by half of the advance and of the first glyph's start when that lies
  // left of the pen (as the box of its bounding points shows), not by half the advance.
  const QvSmartPtr<QvDbText> text = fromDxfText<QvDbText>(textDxf("jA"));
  text->putAlignmentPoint(QvGePoint3d(10.0, 0.0, 0.0));
  text->putHorizontalMode(2);
  text->adjustAlignment();
  const double advance = 10.0 - text->positionPoint().x;
  text->putHorizontalMode(1);
  text->adjustAlignment();
  const double centre = 10.0 - text->positionPoint().x;
  QvGePoint3dArray corners;
  text->putHorizontalMode(0);
  text->putPosition(QvGePoint3d::originPoint);
  text->getBoundingPoints(corners);
  const double left = std::min(corners[0].x, 0.0);
  EXPECT_NEAR(centre, (advance + left) / 2.0, 1e-9);
}

namespace {

// What changes in one record of a sample: the values of groups, groups added after its
// contents (group 1) and at its end.
struct RecordChange
{
  std::map<int, std::string> values;
  std::string afterContents;
  std::string atEnd;
};

// example_2000.dxf with records changed, by their handles.
std::string sampleWithRecordsChanged(const std::map<std::string, RecordChange>& changes)
{
  const std::vector<std::string> lines = sampleLines("example_2000.dxf");
  const auto code = [&](std::size_t i) { return std::stoi(lines[i]); };
  std::string out;
  const RecordChange* change = nullptr;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (code(i) == 0) {
      if (change)
        out += change->atEnd;
      const auto found = i + 3 < lines.size() && code(i + 2) == 5 ? changes.find(lines[i + 3]) : changes.end();
      change = found != changes.end() ? &found->second : nullptr;
    }
    const auto value = change ? change->values.find(code(i)) : std::map<int, std::string>::const_iterator();
    out += lines[i] + "\n" + (change && value != change->values.end() ? value->second : lines[i + 1]) + "\n";
    if (change && code(i) == 1)
      out += change->afterContents;
  }
  return out;
}

struct TextPlacement
{
  QvGePoint3d position;
  double height = 0.0;
  double widthFactor = 0.0;
  double rotation = 0.0;
  QvGeExtents3d extents;
};

TextPlacement placementOf(const QvDbText* text)
{
  TextPlacement placement{text->positionPoint(), text->height(), text->widthFactor(), text->rotation()};
  EXPECT_EQ(text->geometricExtents(placement.extents), eOk);
  return placement;
}

} // namespace

// Writers other than the saving program leave group 10 of justified text at the origin:
// a DXF read places each text, attribute and definition from its alignment point as the
// same text with its true insertion point draws; aligned and fit text span both points.
TEST_F(TextTest, JustifiedTextsOfADxfFileArePlacedFromTheirAlignmentPoint)
{
  // A text, a definition in model space and an attribute of a block reference.
  const struct
  {
    const char* handle;
    const char* verticalGroup;
  } records[] = {{"17B", "73"}, {"185", "74"}, {"192", "74"}};
  const struct
  {
    int horizontal;
    int vertical;
  } justifications[] = {{1, 0}, {2, 0}, {4, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 3}, {1, 1}, {3, 0}, {5, 0}};
  const QvSmartPtr<QvDbDatabase> sample = readSampleDrawing("example_2000.dxf");
  TempFolder folder;
  // As the file's six decimals give them.
  const auto filedValue = [](double value) { return std::stod(std::to_string(value)); };
  for (const auto& [horizontal, vertical] : justifications) {
    SCOPED_TRACE(std::to_string(horizontal) + "," + std::to_string(vertical));
    // Aligned and fit text start at the filed point; the others leave group 10 at the origin.
    const bool spans = horizontal == 3 || horizontal == 5;
    std::map<std::string, RecordChange> changes;
    std::map<std::string, std::pair<QvGePoint2d, QvGePoint3d>> points;
    for (const auto& record : records) {
      const QvDbObjectId id = sample->idFromHandle(QvDbHandleValue::fromText(QvString::fromUtf8(record.handle).text()));
      const QvGePoint3d filed = QvSmartPtr<QvDbText>(id.openObjectOrThrow(kForRead))->positionPoint();
      const QvGePoint3d alignment(filedValue(filed.x + 800.0), filedValue(filed.y + 300.0), 0.0);
      const QvGePoint2d position = spans ? QvGePoint2d(filedValue(filed.x), filedValue(filed.y)) : QvGePoint2d();
      points[record.handle] = {position, alignment};
      changes[record.handle] = {{{10, std::to_string(position.x)}, {20, std::to_string(position.y)}},
                                "72\n" + std::to_string(horizontal) + "\n11\n" + std::to_string(alignment.x) +
                                    "\n21\n" + std::to_string(alignment.y) + "\n31\n0.0\n",
                                std::string(record.verticalGroup) + "\n" + std::to_string(vertical) + "\n"};
    }
    const QvSmartPtr<QvDbDatabase> drawing =
        readDrawingFile(folder.write("justified.dxf", sampleWithRecordsChanged(changes)));
    for (const auto& record : records) {
      SCOPED_TRACE(record.handle);
      const auto& [position, alignment] = points[record.handle];
      const QvDbObjectId id = sample->idFromHandle(QvDbHandleValue::fromText(QvString::fromUtf8(record.handle).text()));
      const TextPlacement read =
          placementOf(QvSmartPtr<QvDbText>(drawing->idFromHandle(id.handleOf()).openObjectOrThrow(kForRead)).get());
      // The same text justified in the sample, as the saving program places it.
      const QvSmartPtr<QvDbText> text(id.openObjectOrThrow(kForWrite));
      const QvGePoint3d kept = text->positionPoint();
      const double height = text->height();
      text->putPosition(QvGePoint3d(position.x, position.y, 0.0));
      text->putAlignmentPoint(alignment);
      text->putHorizontalMode(std::uint8_t(horizontal));
      text->putVerticalMode(std::uint8_t(vertical));
      text->adjustAlignment();
      const TextPlacement expected = placementOf(text.get());
      EXPECT_LE(read.position.distance(expected.position), 1e-6);
      EXPECT_NEAR(read.height, expected.height, 1e-9);
      EXPECT_NEAR(read.widthFactor, expected.widthFactor, 1e-9);
      EXPECT_NEAR(read.rotation, expected.rotation, 1e-9);
      EXPECT_LE(read.extents.minPoint().distance(expected.extents.minPoint()), 1e-6);
      EXPECT_LE(read.extents.maxPoint().distance(expected.extents.maxPoint()), 1e-6);
      // The sample's text as it was.
      text->putHorizontalMode(0);
      text->putVerticalMode(0);
      text->putPosition(kept);
      text->putHeight(height);
      text->putWidthFactor(1.0);
      text->putRotation(0.0);
    }
  }
}

namespace {

using TextStyleDrawingTest = EntityDrawingTest;

// The box of what the text's glyphs draw.
QvGeExtents3d glyphExtents(QvGiContextForDbDatabase& context, const RecordedPrimitive& text)
{
  RecordingGeometry glyphs;
  context.textToGeometry(glyphs, text.points.at(0), text.u, text.v, text.text.data(), std::int32_t(text.text.size()),
                         text.raw, *text.style, nullptr);
  QvGeExtents3d box;
  for (const RecordedPrimitive& outline : glyphs.primitives())
    for (const QvGePoint3d& point : outline.points)
      box.addPoint(point);
  return box;
}

} // namespace

// example_2000.dxf's "Standard" style marked vertical: the text's letters draw one under
// another in the built-in stand-in for its shape font "txt" and in a shape font beside
// the drawing that can run down; a shape font without the vertical mode writes the text
// across.
TEST_F(TextStyleDrawingTest, AVerticalStyleStacksTheGlyphsDownward)
{
  TempFolder folder;
  const std::string dxf = sampleWithRecordsChanged({{"11", {{{70, "4"}}, "", ""}}});
  const struct
  {
    const char* folder;
    int font; // 0 none beside the drawing, 1 a font that runs down, 2 one that does not
    bool down;
  } cases[] = {{"builtin", 0, true}, {"down", 1, true}, {"across", 2, false}};
  // The drawings outlive the vectorizer's memory of what it drew.
  std::vector<QvSmartPtr<QvDbDatabase>> drawings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Fonts are kept by their path: each in a folder of its own.
    const std::string place = std::string(c.folder) + "/";
    if (c.font != 0) {
      const std::vector<std::uint8_t> font = ShxFontBytes::monospaceFont(c.font == 1);
      folder.write(place + "txt.shx", std::string(font.begin(), font.end()));
    }
    drawings.push_back(readDrawingFile(folder.write(place + "vertical.dxf", dxf)));
    context.bindDatabase(drawings.back().get());
    // "teksto simpla", 100 high.
    const QvSmartPtr<QvDbText> text(
        drawings.back()->idFromHandle(QvDbHandleValue::fromText(u"17B")).openObjectOrThrow(kForRead));
    draw(text.get());
    ASSERT_EQ(sink.count(RecordedPrimitive::Text), 1u);
    const QvGeExtents3d box = glyphExtents(context, sink.last());
    const double across = box.maxPoint().x - box.minPoint().x;
    const double down = box.maxPoint().y - box.minPoint().y;
    if (c.down) {
      EXPECT_LT(across, 200.0);
      EXPECT_GT(down, 1000.0);
    } else {
      EXPECT_GT(across, 1000.0);
      EXPECT_LT(down, 200.0);
    }
    context.bindDatabase(m_database.get());
  }
}

// r2.6/dim.dwg's diameter dimension gives its sign as "%%129", the sign's code in the
// classic shape fonts. Its shape font "txt" is missing: the built-in stand-in draws the
// code as the diameter sign "%%c" draws, not as the "?" of a character it lacks.
TEST_F(TextStyleDrawingTest, AClassicFontsSignCodeDrawsTheSign)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("r2.6/dim.dwg");
  context.bindDatabase(drawing.get());
  std::optional<RecordedPrimitive> diameter;
  const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done() && !diameter; it->step()) {
    draw(it->entity(kForRead).get());
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text && primitive.text.starts_with(u"%%129"))
        diameter = primitive;
  }
  ASSERT_TRUE(diameter);
  EXPECT_EQ(diameter->text, u"%%1292.0000");
  // The points of the glyphs' strokes for the text with the sign's code replaced.
  const auto strokes = [&](std::u16string_view sign) {
    const std::u16string text = std::u16string(sign) + diameter->text.substr(5);
    RecordingGeometry glyphs;
    context.textToGeometry(glyphs, diameter->points.at(0), diameter->u, diameter->v, text.data(),
                           std::int32_t(text.size()), diameter->raw, *diameter->style, nullptr);
    std::vector<std::tuple<double, double, double>> points;
    for (const RecordedPrimitive& stroke : glyphs.primitives())
      for (const QvGePoint3d& p : stroke.points)
        points.emplace_back(p.x, p.y, p.z);
    return points;
  };
  EXPECT_FALSE(strokes(u"%%129").empty());
  EXPECT_EQ(strokes(u"%%129"), strokes(u"%%c"));
  EXPECT_NE(strokes(u"%%129"), strokes(u"?"));
  context.bindDatabase(m_database.get());
}
