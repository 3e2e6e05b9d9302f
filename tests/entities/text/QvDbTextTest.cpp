#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/text/QvDbText.h"
#include "entities/EntityTestSupport.h"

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
};

TextValues valuesOf(const QvDbText* text)
{
  return {text->positionPoint(), text->alignmentPoint(), text->normal(),       text->height(),
          text->rotation(),      text->widthFactor(),    text->obliqueAngle(), text->thickness(),
          text->horizontalMode(), text->verticalMode(),  text->isMirroredInX(), text->isMirroredInY(),
          symbolTableRecordName(text->textStyle()).toUtf8(), text->textString().toUtf8()};
}

// Every text of every block of the drawing, by handle.
std::map<std::string, TextValues> textsOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbText>(drawing, &valuesOf);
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
}

using TextTest = EntityTest;

}

TEST_F(TextTest, SampleDrawingsAgreeWithTheirTwins)
{
  for (const auto& [dwgName, dxfName] : kSampleTwins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    const auto fromDwg = textsOf(dwg.get());
    const auto fromDxf = textsOf(dxf.get());
    ASSERT_FALSE(fromDxf.empty());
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
  ASSERT_FALSE(texts.empty());
  const auto& [handle, plain] = *texts.begin();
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
