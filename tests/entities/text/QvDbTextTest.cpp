#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/QvDbText.h"
#include "entities/EntityTestSupport.h"

#include <algorithm>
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
  const std::pair<const char*, const char*> twins[] = {
      {"example_2000.dwg", "example_2000.dxf"}, {"example_2004.dwg", "example_2004.dxf"},
      {"example_2007.dwg", "example_2007.dxf"}, {"example_r14.dwg", "example_r14.dxf"},
      {"example_r13.dwg", "example_r13.dxf"},
  };
  for (const auto& [dwgName, dxfName] : twins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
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
