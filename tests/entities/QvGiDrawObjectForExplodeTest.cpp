#include "database/graphics/QvGiDrawObjectForExplode.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbTrace.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/text/QvDbText.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeEllipArc3d.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A drawable outside any database whose drawing is given by the test.
class Probe : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::function<void(QvGiWorldDraw&)> draw;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    QvSmartPtr<QvGiSubEntityTraits>(traits)->setColorIndex(3);
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    draw(*worldDraw);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

class ExplodeTest : public EntityTest
{
protected:
  // What the drawing makes in the sink over the test's drawing.
  std::vector<QvSmartPtr<QvDbEntity>> explode(QvGiDrawObjectForExplode& sink,
                                              const std::function<void(QvGiWorldDraw&)>& drawing)
  {
    Probe probe;
    probe.draw = drawing;
    sink.bindDatabase(m_database.get());
    sink.drawNested(&probe);
    QvArray<QvRxObjectPtr> pieces;
    sink.takeResults(pieces);
    std::vector<QvSmartPtr<QvDbEntity>> entities;
    for (const QvRxObjectPtr& piece : pieces)
      entities.emplace_back(piece);
    return entities;
  }

  // A text of the style record drawn into the sink.
  QvDbText* textOfStyle(const QvDbObjectId& style)
  {
    m_texts.push_back(QvDbText::instantiate());
    QvDbText* text = m_texts.back().get();
    addToModelSpace(text);
    text->putTextStyle(style);
    text->putTextString(u"ABC");
    return text;
  }

  QvDbObjectId addStyle(const QvString& name, const QvString& font)
  {
    QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
    style->setName(name);
    style->assignFontFile(font);
    return QvSmartPtr<QvDbSymbolTable>(m_database->textStyleTableId().openObjectOrThrow(kForWrite))->add(style.get());
  }

  std::vector<std::string> explodedStyleNames()
  {
    std::vector<std::string> names;
    const QvSmartPtr<QvDbSymbolTable> table(m_database->textStyleTableId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
      const std::string name = it->getRecord(kForRead)->getName().toUtf8();
      if (name.starts_with("EXPLODED"))
        names.push_back(name);
    }
    return names;
  }

  QvDbObjectId standardStyle() const { return symbolTableRecordId(m_database->textStyleTableId(), u"Standard"); }

  std::vector<QvSmartPtr<QvDbText>> m_texts;
};

struct PrimitiveCase
{
  const char* name;
  bool asR12;
  std::function<void(QvGiWorldGeometry&)> draw;
  // Checks the one entity made.
  std::function<void(QvDbEntity*)> check;
};

const PrimitiveCase kPrimitiveCases[] = {
    {"two points make a line", false,
     [](QvGiWorldGeometry& geometry) {
       const QvGePoint3d points[] = {{1, 2, 3}, {4, 5, 6}};
       geometry.drawPolyline(2, points);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity);
       ASSERT_TRUE(line);
       EXPECT_TRUE(line->endPoint().coincides(QvGePoint3d(4, 5, 6)));
     }},
    {"closed coplanar points make a closed 2D polyline", false,
     [](QvGiWorldGeometry& geometry) {
       const QvGePoint3d points[] = {{0, 0, 2}, {4, 0, 2}, {4, 3, 2}, {0, 3, 2}, {0, 0, 2}};
       geometry.drawPolyline(5, points);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::cast(entity);
       ASSERT_TRUE(polyline);
       EXPECT_TRUE(polyline->isClosed());
       EXPECT_EQ(polyline->curveVertices().size(), 4u);
       EXPECT_EQ(polyline->normal().z, 1.0);
       EXPECT_EQ(polyline->normal().x, 0.0);
       EXPECT_DOUBLE_EQ(polyline->elevation(), 2.0);
       EXPECT_TRUE(polyline->vertexPositionInWorld(polyline->curveVertices()[2].get()).coincides({4, 3, 2}));
     }},
    {"points out of one plane make an open 3D polyline", false,
     [](QvGiWorldGeometry& geometry) {
       const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
       geometry.drawPolyline(4, points);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDb3dPolyline> polyline = QvDb3dPolyline::cast(entity);
       ASSERT_TRUE(polyline);
       EXPECT_FALSE(polyline->isClosed());
     }},
    {"a triangle makes a solid with its last corner twice", false,
     [](QvGiWorldGeometry& geometry) {
       const QvGePoint3d points[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
       geometry.drawPolygon(3, points);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbSolid> solid = QvDbSolid::cast(entity);
       ASSERT_TRUE(solid);
       EXPECT_TRUE(solid->getPointAt(2).coincides(QvGePoint3d(0, 2, 0)));
       EXPECT_TRUE(solid->getPointAt(3).coincides(QvGePoint3d(0, 2, 0)));
     }},
    {"a negative sweep ends the arc at its start vector", false,
     [](QvGiWorldGeometry& geometry) {
       geometry.drawArc(QvGePoint3d(1, 1, 0), 2, QvGeVector3d(0, 0, 1), QvGeVector3d(0, 1, 0), -std::numbers::pi / 4,
                        0);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbArc> arc = QvDbArc::cast(entity);
       ASSERT_TRUE(arc);
       EXPECT_NEAR(arc->endAngle(), std::numbers::pi / 2, 1e-9);
       EXPECT_NEAR(arc->startAngle(), std::numbers::pi / 4, 1e-9);
       EXPECT_DOUBLE_EQ(arc->radius(), 2.0);
     }},
    {"a circle keeps its centre, radius and normal", false,
     [](QvGiWorldGeometry& geometry) { geometry.drawCircle(QvGePoint3d(1, 2, 0), 3, QvGeVector3d(0, 0, 1)); },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbCircle> circle = QvDbCircle::cast(entity);
       ASSERT_TRUE(circle);
       EXPECT_TRUE(circle->center().coincides(QvGePoint3d(1, 2, 0)));
       EXPECT_DOUBLE_EQ(circle->radius(), 3.0);
     }},
    {"a ray stays a ray", false,
     [](QvGiWorldGeometry& geometry) { geometry.drawRay(QvGePoint3d(1, 0, 0), QvGePoint3d(1, 5, 0)); },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbRay> ray = QvDbRay::cast(entity);
       ASSERT_TRUE(ray);
       EXPECT_FALSE(QvDbXline::cast(entity));
       EXPECT_TRUE(ray->unitDir().isEqualWithin(QvGeVector3d(0, 1, 0)));
     }},
    {"R12: a ray makes a line of no length at its base", true,
     [](QvGiWorldGeometry& geometry) { geometry.drawRay(QvGePoint3d(1, 2, 0), QvGePoint3d(1, 5, 0)); },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity);
       ASSERT_TRUE(line);
       EXPECT_TRUE(line->startPoint().coincides(QvGePoint3d(1, 2, 0)));
       EXPECT_TRUE(line->endPoint().coincides(QvGePoint3d(1, 2, 0)));
     }},
    {"R12: half a turn of an ellipse makes 17 points", true,
     [](QvGiWorldGeometry& geometry) {
       const QvGeEllipArc3d arc(QvGePoint3d(0, 0, 0), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0), 4, 2, 0,
                                std::numbers::pi);
       geometry.drawEllipticArc(arc, nullptr, 0);
     },
     [](QvDbEntity* entity) {
       const QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::cast(entity);
       ASSERT_TRUE(polyline);
       EXPECT_FALSE(polyline->isClosed());
       EXPECT_EQ(polyline->curveVertices().size(), 17u);
     }},
};

TEST_F(ExplodeTest, EachPrimitiveBecomesItsEntityWithTheTraits)
{
  for (const PrimitiveCase& entry : kPrimitiveCases) {
    SCOPED_TRACE(entry.name);
    QvStaticRxObject<QvGiDrawObjectForExplode> sink;
    QvStaticRxObject<QvGiDrawObjectForExplodeAsR12> r12Sink(0.0);
    QvGiDrawObjectForExplode& chosen = entry.asR12 ? static_cast<QvGiDrawObjectForExplode&>(r12Sink) : sink;
    const std::vector<QvSmartPtr<QvDbEntity>> pieces =
        explode(chosen, [&](QvGiWorldDraw& draw) { entry.draw(draw.worldGeometry()); });
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->colorIndex(), 3);
    EXPECT_FALSE(pieces[0]->isDatabaseResident());
    entry.check(pieces[0].get());
  }
}

// A piece keeps the true colour it was drawn in, not only its nearest index.
TEST_F(ExplodeTest, APieceKeepsTheTrueColourItWasDrawnIn)
{
  QvStaticRxObject<QvGiDrawObjectForExplode> sink;
  QvCmColor green;
  green.setRGB(10, 200, 30);
  const std::vector<QvSmartPtr<QvDbEntity>> pieces = explode(sink, [&](QvGiWorldDraw& draw) {
    draw.traitsInterface().setPackedColor(green.colorWord());
    draw.worldGeometry().drawCircle(QvGePoint3d(1, 2, 0), 3, QvGeVector3d(0, 0, 1));
  });
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0]->fullColor().colorWord(), green.colorWord());
}

TEST_F(ExplodeTest, PolylinesFollowTheModelTransformAndTooFewPointsMakeNothing)
{
  QvStaticRxObject<QvGiDrawObjectForExplode> sink;
  const std::vector<QvSmartPtr<QvDbEntity>> pieces = explode(sink, [](QvGiWorldDraw& draw) {
    const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}};
    draw.worldGeometry().drawPolyline(1, points);
    draw.worldGeometry().pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)));
    draw.worldGeometry().drawPolyline(2, points);
    draw.worldGeometry().popModelMatrix();
  });
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(QvDbLine::cast(pieces[0].get())->startPoint().coincides(QvGePoint3d(10, 0, 0)));
}

TEST_F(ExplodeTest, TextKeepsUnderlinesAndRawPercentSigns)
{
  QvStaticRxObject<QvGiDrawObjectForExplode> sink;
  QvGiTextStyle style;
  giTextStyleFromRecordId(standardStyle(), style);
  style.textSize = 2.0;
  style.putUnderlined(true);
  const std::vector<QvSmartPtr<QvDbEntity>> pieces = explode(sink, [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().drawTextStyled(QvGePoint3d(1, 1, 0), QvGeVector3d(0, 0, 1), QvGeVector3d(0, 1, 0),
                                        u"50%%d  ", -1, true, style);
  });
  ASSERT_EQ(pieces.size(), 1u);
  const QvSmartPtr<QvDbText> text = QvDbText::cast(pieces[0].get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->textString().toUtf8(), "%%U50%%%%d");
  EXPECT_DOUBLE_EQ(text->height(), 2.0);
  EXPECT_NEAR(text->rotation(), std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(text->textStyle(), standardStyle());
}

TEST_F(ExplodeTest, ExplodedTextFindsItsStyleOrMakesOneOfTheFirstFreeNumber)
{
  const QvDbObjectId standard = standardStyle();
  QvArray<QvRxObjectPtr> pieces;
  // Text of a style of the drawing keeps that style, however often it explodes.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(textOfStyle(standard)->explodeGeometry(pieces), eOk);
  EXPECT_EQ(QvDbText::cast(pieces[1].get())->textStyle(), standard);
  EXPECT_TRUE(explodedStyleNames().empty());

  // A style matching no record gets the first free number, not the count of such
  // names, which is taken; a backward style matches no record, its text carrying the
  // mirror itself.
  addStyle(u"EXPLODED1", u"romans");
  const QvDbObjectId backward = addStyle(u"Backward", u"isocp");
  QvSmartPtr<QvDbTextStyleTableRecord>(backward.openObjectOrThrow(kForWrite))->setBackwards(true);
  const auto explodedStyleOf = [&](const QvDbObjectId& style) {
    pieces.clear();
    EXPECT_EQ(textOfStyle(style)->explodeGeometry(pieces), eOk);
    return QvSmartPtr<QvDbTextStyleTableRecord>(
        QvDbText::cast(pieces[0].get())->textStyle().openObjectOrThrow(kForRead));
  };
  QvGiTextStyle handMade;
  handMade.set(u"simplex", QvString(), 1.0, 1.0, 0.0, 0.0, false, false, false, false, false);
  for (int i = 0; i < 2; ++i) {
    QvStaticRxObject<QvGiDrawObjectForExplode> sink;
    const std::vector<QvSmartPtr<QvDbEntity>> drawn = explode(sink, [&](QvGiWorldDraw& draw) {
      draw.worldGeometry().drawTextStyled(QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), u"A", 1,
                                          false, handMade);
    });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(symbolTableRecordName(QvDbText::cast(drawn[0].get())->textStyle()).toUtf8(), "EXPLODED0");
  }
  const QvSmartPtr<QvDbTextStyleTableRecord> made = explodedStyleOf(backward);
  EXPECT_EQ(made->getName().toUtf8(), "EXPLODED2");
  EXPECT_FALSE(made->isBackwards());
  EXPECT_EQ(made->fontFileName().toUtf8(), "isocp");
  EXPECT_EQ(explodedStyleNames(), (std::vector<std::string>{"EXPLODED1", "EXPLODED0", "EXPLODED2"}));
}

TEST_F(ExplodeTest, AStyleMadeApartFromTheRecordsMatchesNoneOfThem)
{
  const auto explodedStyle = [&](const QvGiTextStyle& style) {
    QvStaticRxObject<QvGiDrawObjectForExplode> sink;
    const std::vector<QvSmartPtr<QvDbEntity>> drawn = explode(sink, [&](QvGiWorldDraw& draw) {
      draw.worldGeometry().drawTextStyled(QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), u"A", 1, false,
                                          style);
    });
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? QvDbObjectId() : QvDbText::cast(drawn[0].get())->textStyle();
  };
  // The names of the drawing's "Standard", in strings of its own: not that record.
  QvGiTextStyle standard;
  giTextStyleFromRecordId(standardStyle(), standard);
  QvGiTextStyle equal;
  equal.set(QvString(standard.fontFileName().text()), QvString(standard.bigFontFileName().text()), 1.0, 1.0, 0.0,
            0.0, false, false, false, false, false);
  const QvDbObjectId made = explodedStyle(equal);
  EXPECT_NE(made, standardStyle());
  EXPECT_EQ(symbolTableRecordName(made).toUtf8(), "EXPLODED0");
  // A shape font without a file name takes the path its font was loaded from.
  QvGiTextStyle loadedOnly;
  loadedOnly.markShxFont(true);
  loadedOnly.putVertical(true);
  loadedOnly.loadedFontPath = u"fonts/romans.shx";
  const QvSmartPtr<QvDbTextStyleTableRecord> record(explodedStyle(loadedOnly).openObjectOrThrow(kForRead));
  EXPECT_EQ(record->fontFileName(), u"fonts/romans.shx");
  EXPECT_TRUE(record->isVertical());
}

}
