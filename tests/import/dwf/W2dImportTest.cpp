#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwfTestSupport.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbEntityHyperlinkPE.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyline.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGePolyline2d.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// W2D streams written opcode by opcode, once in ASCII and once in binary opcodes, and the
// entities they give. The streams carry a units transform into model space, so every
// point maps to (x / 2 + 10, y / 2 + 20) and every length to half its size.

namespace {

std::string number(double value)
{
  const double rounded = std::round(value * 1e4) / 1e4;
  char text[32];
  std::snprintf(text, sizeof text, "%g", rounded == 0.0 ? 0.0 : rounded);
  return text;
}

std::string point(double x, double y)
{
  return "(" + number(x) + "," + number(y) + ")";
}

std::string recordName(const QvDbObjectId& id)
{
  if (id.isNullId())
    return "null";
  const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
  return record->getName().toUtf8();
}

// An entity as text: its kind and geometry, then colour, layer, linetype, lineweight and
// hyperlinks.
std::string describe(const QvDbEntity& entity)
{
  std::string text;
  if (const auto* polyline = dynamic_cast<const QvDbPolyline*>(&entity)) {
    text = "polyline";
    for (std::uint32_t i = 0; i < polyline->numVerts(); ++i)
      text += " " + point(polyline->pointAt2d(i).x, polyline->pointAt2d(i).y);
  } else if (const auto* hatch = dynamic_cast<const QvDbHatch*>(&entity)) {
    text = "hatch " + hatch->patternName().toUtf8();
    if (!hatch->isSolidFill() && hatch->patternAngle() != 0.0)
      text += " angle " + number(hatch->patternAngle());
    for (std::uint32_t i = 0; i < hatch->numLoops(); ++i) {
      const QvDbHatchImpl::Loop& loop = hatch->loopAt(i);
      text += " [";
      if (loop.polyline) {
        for (const QvGePoint2d& vertex : loop.polyline->vertices())
          text += point(vertex.x, vertex.y);
      } else {
        for (const auto& edge : loop.edges)
          if (const auto* arc = dynamic_cast<const QvGeEllipArc2d*>(edge.get()))
            text += "ellipse " + point(arc->centerPoint().x, arc->centerPoint().y) + " " + number(arc->majorRadius()) +
                    " " + number(arc->minorRadius());
      }
      text += "]";
    }
  } else if (const auto* marker = dynamic_cast<const QvDbPoint*>(&entity)) {
    text = "point " + point(marker->position().x, marker->position().y);
  } else if (const auto* arc = dynamic_cast<const QvDbArc*>(&entity)) {
    text = "arc " + point(arc->center().x, arc->center().y) + " " + number(arc->radius()) + " " +
           number(arc->startAngle()) + " " + number(arc->endAngle());
  } else if (const auto* circle = dynamic_cast<const QvDbCircle*>(&entity)) {
    text = "circle " + point(circle->center().x, circle->center().y) + " " + number(circle->radius());
  } else if (const auto* ellipse = dynamic_cast<const QvDbEllipse*>(&entity)) {
    text = "ellipse " + point(ellipse->center().x, ellipse->center().y) + " " +
           point(ellipse->majorAxis().x, ellipse->majorAxis().y) + " " + number(ellipse->radiusRatio()) + " " +
           number(ellipse->startAngle()) + " " + number(ellipse->endAngle());
  } else if (const auto* polyline = dynamic_cast<const QvDb2dPolyline*>(&entity)) {
    text = "2d polyline";
    for (QvSmartPtr<QvDbObjectIterator> it = polyline->vertexIterator(); !it->done(); it->step())
      text += " vertex";
  } else {
    text = "other";
  }
  const QvCmColor color = entity.fullColor();
  text += color.isByACI() ? " | aci " + std::to_string(color.colorIndex())
                          : " | rgb " + std::to_string(color.red()) + "," + std::to_string(color.green()) + "," +
                                std::to_string(color.blue());
  text += " | " + recordName(entity.getLayerId()) + " | " + recordName(entity.getLinetypeId()) + " | " +
          std::to_string(entity.lineWeight());
  if (entity.visibility() != 0)
    text += " | hidden";
  const auto* links =
      static_cast<const QvDbEntityHyperlinkPE*>(entity.queryProtocol(QvDbEntityHyperlinkPE::classDescriptor()));
  const QvDbHyperlinkCollection collection = links->getHyperlinkCollection(&entity, false);
  for (std::size_t i = 0; i < collection.count(); ++i)
    text += " | " + collection.item(i).name().toUtf8() + " " + collection.item(i).description().toUtf8();
  return text;
}

// The attributes of an entity drawn with the stream's defaults.
const std::string kPlain = " | aci 7 | 0 | Continuous | 0";

struct Fixture
{
  const char* what;
  std::function<void(W2dStream&)> write;
  std::vector<std::string> expected;
  bool preserveColorIndices = true;
};

const Fixture kFixtures[] = {
    {"a polyline",
     [](W2dStream& s) {
       s.polyline({{0, 0}, {100, 0}, {100, 100}});
     },
     {"polyline (10,20) (60,20) (60,70)" + kPlain}},
    {"a one-point polyline",
     [](W2dStream& s) {
       s.polyline({{40, 60}});
     },
     {"polyline (30,50) (30,50)" + kPlain}},
    {"a polygon that repeats its first point",
     [](W2dStream& s) {
       s.polygon({{0, 0}, {200, 0}, {200, 100}, {0, 0}});
     },
     {"hatch SOLID [(10,20)(110,20)(110,70)]" + kPlain}},
    {"a contour set with a hole",
     [](W2dStream& s) {
       s.contourSet({4, 4}, {{0, 0}, {200, 0}, {200, 200}, {0, 200}, {50, 50}, {150, 50}, {150, 150}, {50, 150}});
     },
     {"hatch SOLID [(10,20)(110,20)(110,120)(10,120)] [(35,45)(85,45)(85,95)(35,95)]" + kPlain}},
    {"a triangle strip",
     [](W2dStream& s) {
       s.polytriangle({{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}});
     },
     {"hatch SOLID [(10,20)(60,20)(110,20)(60,70)(10,70)]" + kPlain}},
    {"markers",
     [](W2dStream& s) {
       s.polymarker({{0, 0}, {-40, 20}});
     },
     {"point (10,20)" + kPlain, "point (-10,30)" + kPlain}},
    {"a filled ellipse with a partial sweep",
     [](W2dStream& s) {
       s.fill(true).ellipse({100, 100}, 40, 20, 100, 200, 0);
     },
     {"hatch SOLID [ellipse (60,70) 20 10]" + kPlain}},
    {"an outline ellipse",
     [](W2dStream& s) {
       s.ellipse({0, 0}, 40, 20, 0, 16384, 0);
     },
     {"ellipse (10,20) (20,0) 0.5 0 1.5708" + kPlain}},
    {"an ellipse whose minor radius is the larger",
     [](W2dStream& s) {
       s.ellipse({0, 0}, 20, 40, 0, 0, 0);
     },
     {"ellipse (10,20) (0,20) 0.5 -1.5708 4.7124" + kPlain}},
    {"an arc",
     [](W2dStream& s) {
       s.ellipse({0, 0}, 40, 40, 0, 16384, 0);
     },
     {"arc (10,20) 20 0 1.5708" + kPlain}},
    {"a circle",
     [](W2dStream& s) {
       s.ellipse({20, 0}, 40, 40, 0, 0, 0);
     },
     {"circle (20,20) 20" + kPlain}},
    {"a flat outline ellipse",
     [](W2dStream& s) {
       s.ellipse({0, 0}, 40, 0, 0, 0, 0);
     },
     {"polyline (-10,20) (30,20)" + kPlain}},
    {"a shaded polyline",
     [](W2dStream& s) {
       s.gouraudPolyline({{0, 0}, {10, 10}, {20, 0}});
     },
     {"2d polyline vertex vertex vertex" + kPlain}},
    {"layers by number and name",
     [](W2dStream& s) {
       s.polyline({{0, 0}, {2, 2}});
       s.extended("Layer 4 \"A/B:C\"").polyline({{0, 0}, {2, 2}});
       s.extended("Layer 5 \"0\"").polyline({{0, 0}, {2, 2}});
       s.extended("Layer 4").polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21)" + kPlain, "polyline (10,20) (11,21) | aci 7 | A_B_C | Continuous | 0",
      "polyline (10,20) (11,21)" + kPlain, "polyline (10,20) (11,21) | aci 7 | A_B_C | Continuous | 0"}},
    {"colours kept as indexes",
     [](W2dStream& s) {
       s.colorIndex(5).polyline({{0, 0}, {2, 2}}).colorRgba(10, 20, 30, 255).polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | aci 5 | 0 | Continuous | 0",
      "polyline (10,20) (11,21) | rgb 10,20,30 | 0 | Continuous | 0"}},
    {"colours as their colour",
     [](W2dStream& s) {
       s.colorIndex(5).polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | rgb 0,0,255 | 0 | Continuous | 0"},
     false},
    {"a colour map",
     [](W2dStream& s) {
       s.extended("ColorMap 2 1,2,3,255 4,5,6,255").colorIndex(1).polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | aci 1 | 0 | Continuous | 0"}},
    {"line weights",
     [](W2dStream& s) {
       s.lineWeight(1).polyline({{0, 0}, {2, 2}}).lineWeight(3).polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | aci 7 | 0 | Continuous | 50",
      "polyline (10,20) (11,21) | aci 7 | 0 | Continuous | 158"}},
    {"a line pattern",
     [](W2dStream& s) {
       s.extended("LinePattern Long_Dash_Dot").polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | aci 7 | 0 | Long_Dash_Dot | 0"}},
    {"a dash pattern",
     [](W2dStream& s) {
       s.extended("DashPattern 100 10 5 0 5").polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21) | aci 7 | 0 | LineType1 | 0"}},
    {"a fill pattern",
     [](W2dStream& s) {
       s.extended("FillPattern 6").polygon({{0, 0}, {20, 0}, {20, 20}});
     },
     {"hatch ANSI31 angle 1.5708 [(10,20)(20,20)(20,30)]" + kPlain}},
    {"hidden geometry",
     [](W2dStream& s) {
       s.visible(false).polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21)" + kPlain + " | hidden"}},
    {"hyperlinks",
     [](W2dStream& s) {
       s.extended("URL (0 \"http://a.example\" \"First\")(1 \"http://b.example\" \"Second\")")
           .polyline({{0, 0}, {2, 2}})
           .extended("URL")
           .polyline({{0, 0}, {2, 2}});
     },
     {"polyline (10,20) (11,21)" + kPlain + " | http://a.example First | http://b.example Second",
      "polyline (10,20) (11,21)" + kPlain}},
    {"text read, other binary opcodes passed over",
     [](W2dStream& s) {
       s.extended("Font (Name \"Arial\") (Height 10)")
           .extended("Text 0,0 \"a (quoted) text\"")
           .extended("View 0,0 100,100")
           .binaryExtended(0x0020, std::string(40, 'x'))
           .polyline({{0, 0}, {2, 2}});
     },
     {"other" + kPlain, "polyline (10,20) (11,21)" + kPlain}},
    {"a compressed run",
     [](W2dStream& s) {
       s.compressed(W2dStream(s.binary(), "").polyline({{0, 0}, {2, 2}}).bytes());
     },
     {"polyline (10,20) (11,21)" + kPlain}},
    {"the end of the stream",
     [](W2dStream& s) {
       s.polyline({{0, 0}, {2, 2}}).extended("EndOfDWF").polyline({{0, 0}, {4, 4}});
     },
     {"polyline (10,20) (11,21)" + kPlain}},
};

class W2dImportTest : public DwfImportTest
{
protected:
  std::vector<std::string> importedFixture(const Fixture& fixture, bool binary)
  {
    startAgain();
    W2dStream stream(binary);
    stream.extended(kUnits);
    fixture.write(stream);
    EXPECT_EQ(importStream(stream, fixture.preserveColorIndices), 0);
    std::vector<std::string> described;
    for (const auto& entity : modelEntities())
      described.push_back(describe(*entity));
    return described;
  }
};

TEST_F(W2dImportTest, EachFixtureGivesItsEntitiesInBothForms)
{
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.what);
    EXPECT_EQ(importedFixture(fixture, false), fixture.expected) << "ASCII";
    EXPECT_EQ(importedFixture(fixture, true), fixture.expected) << "binary";
  }
}

TEST_F(W2dImportTest, LinePatternsBecomeLinetypesWithTheirDashes)
{
  W2dStream stream(false);
  stream.extended(kUnits).extended("LineStyle (PatternScale 2.4)");
  for (std::size_t i = 1; i < w2dLinePatternNames.size(); ++i)
    stream.extended("LinePattern " + std::to_string(i)).polyline({{0, 0}, {2, 2}});
  stream.extended("DashPattern 101 1 1 2 0").polyline({{0, 0}, {2, 2}});
  ASSERT_EQ(importStream(stream), 0);
  const auto entities = modelEntities();
  ASSERT_EQ(entities.size(), 32u);
  // Names as the table gives them; the dashes share the pattern length 1.2.
  for (std::size_t i = 1; i < w2dLinePatternNames.size(); ++i) {
    SCOPED_TRACE(i);
    const QvSmartPtr<QvDbLinetypeTableRecord> linetype(entities[i - 1]->getLinetypeId().openObjectOrThrow(kForRead));
    EXPECT_EQ(linetype->getName().compareNoCase(w2dLinePatternNames[i]), 0) << linetype->getName().toUtf8();
    if (i == 1)
      continue;
    EXPECT_NEAR(linetype->patternLength(), 1.2, 1e-9);
    double total = 0.0;
    for (int dash = 0; dash < linetype->numDashes(); ++dash) {
      EXPECT_EQ(linetype->dashLengthAt(dash) < 0.0, dash % 2 == 1);
      total += std::abs(linetype->dashLengthAt(dash));
    }
    EXPECT_NEAR(total, 1.2, 1e-9);
  }
  const QvSmartPtr<QvDbLinetypeTableRecord> shortDash(entities[4]->getLinetypeId().openObjectOrThrow(kForRead));
  ASSERT_EQ(shortDash->numDashes(), 2);
  EXPECT_NEAR(shortDash->dashLengthAt(0), 0.4, 1e-9);
  EXPECT_NEAR(shortDash->dashLengthAt(1), -0.8, 1e-9);
  const QvSmartPtr<QvDbLinetypeTableRecord> user(entities[31]->getLinetypeId().openObjectOrThrow(kForRead));
  EXPECT_EQ(user->getName().toUtf8(), "LineType1");
  ASSERT_EQ(user->numDashes(), 4);
  EXPECT_NEAR(user->dashLengthAt(2), 0.6, 1e-9);
  EXPECT_NEAR(user->dashLengthAt(3), 0.0, 1e-9);
}

TEST_F(W2dImportTest, ObjectNodesBecomeGroups)
{
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    startAgain();
    W2dStream stream(binary);
    // Node 7 without a name, node 8 named as node 7's group would be: Node7 and Node8.
    stream.extended("Node 7 \"\"").polyline({{0, 0}, {2, 2}});
    stream.extended("Node 8 \"Node7\"").polyline({{0, 0}, {2, 2}}).polyline({{0, 0}, {4, 4}});
    stream.extended("Node -1").polyline({{0, 0}, {2, 2}});
    ASSERT_EQ(importStream(stream), 0);
    const auto entities = modelEntities();
    ASSERT_EQ(entities.size(), 4u);
    const QvSmartPtr<QvDbDictionary> groups(m_database->groupDictionaryId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbGroup> first(groups->getAt(u"Node7").openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbGroup> second(groups->getAt(u"Node8").openObjectOrThrow(kForRead));
    EXPECT_EQ(first->numEntities(), 1u);
    EXPECT_EQ(second->numEntities(), 2u);
    EXPECT_TRUE(second->has(entities[2]->objectImpl()->objectId()));
    EXPECT_FALSE(first->has(entities[3]->objectImpl()->objectId()) ||
                 second->has(entities[3]->objectImpl()->objectId()));
  }
}

TEST_F(W2dImportTest, SummaryOpcodesFillTheDrawingProperties)
{
  const char* const names[] = {"Title",          "Subject",       "Author",        "Keywords", "Comments",
                               "Creator",        "Description",   "Copyright",     "Created",  "Modified",
                               "SourceFilename", "SourceCreated", "SourceModified"};
  W2dStream stream(false);
  for (const char* name : names)
    stream.extended(std::string(name) + " \"" + name + " text\"");
  ASSERT_EQ(importStream(stream), 0);
  const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(m_database.get());
  EXPECT_EQ(info->title().toUtf8(), "Title text");
  EXPECT_EQ(info->subject().toUtf8(), "Subject text");
  EXPECT_EQ(info->author().toUtf8(), "Author text");
  EXPECT_EQ(info->keywords().toUtf8(), "Keywords text");
  EXPECT_EQ(info->comments().toUtf8(), "Comments text");
  EXPECT_EQ(info->lastSavedBy().toUtf8(), "Creator text");
  // Taken once, in the creating pass.
  const std::pair<const char*, const char*> custom[] = {{"Description", "Description text"},
                                                        {"Copyright", "Copyright text"},
                                                        {"Creation time", "Created text"},
                                                        {"Modification time", "Modified text"},
                                                        {"Source file name", "SourceFilename text"},
                                                        {"Source creation time", "SourceCreated text"},
                                                        {"Source modification time", "SourceModified text"}};
  ASSERT_EQ(info->customCount(), int(std::size(custom)));
  for (int i = 0; i < info->customCount(); ++i) {
    QvString key;
    QvString value;
    info->customAt(i, key, value);
    EXPECT_EQ(key.toUtf8(), custom[i].first);
    EXPECT_EQ(value.toUtf8(), custom[i].second);
  }
}

TEST_F(W2dImportTest, ARawStreamGoesToTheSpaceTilemodeNames)
{
  for (const bool model : {true, false}) {
    SCOPED_TRACE(model ? "model" : "paper");
    startAgain();
    m_database->updateTILEMODE(model);
    ASSERT_EQ(importStream(W2dStream(true).polyline({{0, 0}, {100, 100}})), 0);
    const std::string paperLayout = recordName(m_database->paperSpaceRecordId()) == "*Paper_Space" ? "Layout1" : "";
    EXPECT_EQ(modelEntities().size(), model ? 1u : 0u);
    EXPECT_EQ(entitiesOf(paperLayout).size(), model ? 0u : 1u);
  }
}

TEST_F(W2dImportTest, APaperSheetFills95PercentOfThePrintableArea)
{
  // A sheet twice as wide as high: its width or its height reaches 95 % of the printable
  // side, the other stays within it. A sheet whose logical extents start below 0 or
  // pass the printable size (logical values against the paper's as numbers) is
  // centred; one whose logical extents lie within the paper stays where it lies.
  struct Case
  {
    const char* what;
    W2dPoint first;
    W2dPoint second;
    bool centred;
  };
  const Case cases[] = {{"below the origin", {-1000, -500}, {1000, 500}, true},
                        {"from the origin beyond the paper", {0, 0}, {2000, 1000}, true},
                        {"from the origin within the paper", {0, 0}, {20, 10}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startAgain();
    m_database->updateTILEMODE(false);
    ASSERT_EQ(importStream(W2dStream(true).polyline({c.first, c.second})), 0);
    const auto entities = entitiesOf("Layout1");
    ASSERT_EQ(entities.size(), 1u);
    const auto& polyline = dynamic_cast<const QvDbPolyline&>(*entities[0]);
    const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbLayout> layout(layouts->getAt(u"Layout1").openObjectOrThrow(kForRead));
    double left = 0, bottom = 0, right = 0, top = 0;
    layout->getPaperMargins(left, bottom, right, top);
    const double width = right - left;
    const double height = top - bottom;
    const QvGePoint2d a = polyline.pointAt2d(0);
    const QvGePoint2d b = polyline.pointAt2d(1);
    const double logicalWidth = double(c.second.x - c.first.x);
    const double logicalHeight = double(c.second.y - c.first.y);
    const double fit = std::min(width / logicalWidth, height / logicalHeight) * 0.95;
    EXPECT_NEAR(b.x - a.x, logicalWidth * fit, 1e-6);
    EXPECT_NEAR(b.y - a.y, logicalHeight * fit, 1e-6);
    EXPECT_TRUE(std::abs(b.x - a.x - 0.95 * width) < 1e-6 || std::abs(b.y - a.y - 0.95 * height) < 1e-6);
    if (c.centred) {
      EXPECT_NEAR((a.x + b.x) / 2, width / 2, 1e-6);
      EXPECT_NEAR((a.y + b.y) / 2, height / 2, 1e-6);
    } else {
      EXPECT_NEAR(a.x, 0.0, 1e-9);
      EXPECT_NEAR(a.y, 0.0, 1e-9);
    }
  }
}

} // namespace
