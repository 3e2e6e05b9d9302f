#include "entities/render/QvDbLight.h"
#include "objects/render/QvDbMaterial.h"
#include "objects/render/QvDbSun.h"
#include "objects/render/QvDbVisualStyle.h"
#include "RenderTestSupport.h"

#include <set>

// The render objects of the sample drawings: they load as their classes, the DWG and DXF
// twins agree, and each travels through DXF and the copy filer unchanged.

namespace {

class RenderSampleTest : public RenderTest
{
protected:
  // The own groups of every object of the class in the drawing, in handle order.
  template <class T> std::vector<std::vector<std::string>> groupsOfAll(QvDbDatabase* drawing, const std::string& marker)
  {
    std::vector<std::vector<std::string>> all;
    for (const QvSmartPtr<T>& object : objectsOf<T>(drawing))
      all.push_back(ownGroups(object.get(), marker));
    return all;
  }
  template <class T> void expectTwins(QvDbDatabase* dwg, QvDbDatabase* dxf, const std::string& marker)
  {
    const std::vector<std::vector<std::string>> fromDwg = groupsOfAll<T>(dwg, marker);
    const std::vector<std::vector<std::string>> fromDxf = groupsOfAll<T>(dxf, marker);
    ASSERT_EQ(fromDwg.size(), fromDxf.size()) << marker;
    for (std::size_t i = 0; i < fromDwg.size(); ++i) {
      std::vector<std::string> expected = fromDxf[i];
      // The 2004 and 2007 samples' "Realistic" style holds 2 in group 72 of its DWG form
      // and 3 in its DXF form, as their writer left them.
      if (marker == "AcDbVisualStyle" && expected.front() == "2=Realistic" && expected[3] == "72=     3" &&
          fromDwg[i][3] == "72=     2")
        expected[3] = fromDwg[i][3];
      EXPECT_TRUE(sameGroups(fromDwg[i], expected)) << marker << " " << i;
    }
  }
  // Each object of the class written to DXF and read back, and copied, gives its groups.
  template <class T> void expectEachTravels(QvDbDatabase* drawing, const std::string& marker, const std::string& sample)
  {
    for (const QvSmartPtr<T>& object : objectsOf<T>(drawing)) {
      const std::vector<std::string> groups = ownGroups(object.get(), marker);
      const QvSmartPtr<T> read = fromDxfText<T>(dxfOf(object.get(), DxfForm::text));
      EXPECT_EQ(lastResult(), eOk) << sample << " " << marker;
      EXPECT_EQ(ownGroups(read.get(), marker), groups) << sample << " DXF " << marker;
      EXPECT_EQ(ownGroups(throughCopy(object.get()).get(), marker), groups) << sample << " copy " << marker;
    }
  }
};

struct Sample
{
  const char* name;
  std::size_t suns;
};

constexpr Sample kSamples[] = {
    {"example_2000.dwg", 1}, {"example_2000.dxf", 0}, {"example_2004.dwg", 1},
    {"example_2004.dxf", 0}, {"example_2007.dwg", 1}, {"example_2007.dxf", 1},
    {"example_2010.dxf", 1}, {"example_2013.dxf", 1}, {"example_2018.dxf", 1},
};

TEST_F(RenderSampleTest, TheExampleDrawingsHoldTheirMaterialsStylesLightAndSun)
{
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample.name);
    ASSERT_TRUE(drawing);
    std::set<std::string> names;
    for (const QvSmartPtr<QvDbMaterial>& material : objectsOf<QvDbMaterial>(drawing.get()))
      names.insert(material->name().toUtf8());
    EXPECT_EQ(names, (std::set<std::string>{"ByBlock", "ByLayer", "Global", "Golden Sand"}));
    EXPECT_EQ(objectsOf<QvDbVisualStyle>(drawing.get()).size(), 24u);
    const std::vector<QvSmartPtr<QvDbLight>> lights = objectsOf<QvDbLight>(drawing.get());
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->name().toUtf8(), "Spotlight1");
    EXPECT_EQ(lights[0]->lightType(), kGiSpotLight);
    EXPECT_EQ(objectsOf<QvDbSun>(drawing.get()).size(), sample.suns);

    expectEachTravels<QvDbMaterial>(drawing.get(), "AcDbMaterial", sample.name);
    expectEachTravels<QvDbVisualStyle>(drawing.get(), "AcDbVisualStyle", sample.name);
    expectEachTravels<QvDbLight>(drawing.get(), "AcDbLight", sample.name);
    expectEachTravels<QvDbSun>(drawing.get(), "AcDbSun", sample.name);
  }
}

TEST_F(RenderSampleTest, DwgAndDxfTwinsAgreeFieldForField)
{
  for (const char* release : {"example_2000", "example_2004", "example_2007"}) {
    SCOPED_TRACE(release);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(std::string(release) + ".dwg");
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(std::string(release) + ".dxf");
    ASSERT_TRUE(dwg && dxf);
    expectTwins<QvDbMaterial>(dwg.get(), dxf.get(), "AcDbMaterial");
    expectTwins<QvDbVisualStyle>(dwg.get(), dxf.get(), "AcDbVisualStyle");
    expectTwins<QvDbLight>(dwg.get(), dxf.get(), "AcDbLight");
    // DXF files of releases before 2007 leave the sun out.
    if (std::string(release) == "example_2007")
      expectTwins<QvDbSun>(dwg.get(), dxf.get(), "AcDbSun");
  }
}

TEST_F(RenderSampleTest, OtherSamplesLoadTheirSunMaterialsAndStyles)
{
  const struct
  {
    const char* name;
    std::size_t materials;
    std::size_t suns;
  } samples[] = {{"2000/PolyLine2D.dwg", 3, 1},
                 {"2018/LiveSection1.dxf", 3, 0},
                 {"2007/Line.dxf", 3, 0},
                 // Its visual styles are stored as proxies of their class.
                 {"sample_r14.dxf", 3, 0}};
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample.name);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(objectsOf<QvDbMaterial>(drawing.get()).size(), sample.materials);
    const std::size_t styles = objectsOf<QvDbVisualStyle>(drawing.get()).size();
    EXPECT_GE(styles, 24u);
    EXPECT_LE(styles, 29u);
    EXPECT_EQ(objectsOf<QvDbSun>(drawing.get()).size(), sample.suns);
    expectEachTravels<QvDbMaterial>(drawing.get(), "AcDbMaterial", sample.name);
    expectEachTravels<QvDbVisualStyle>(drawing.get(), "AcDbVisualStyle", sample.name);
    expectEachTravels<QvDbSun>(drawing.get(), "AcDbSun", sample.name);
  }
}

} // namespace
