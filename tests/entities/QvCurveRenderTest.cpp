#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRay.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

// Wide polylines, rays, point figures and 3D faces drawn by the bitmap device into the
// sample drawings' model space, measured by their pixels.

namespace {

class CurveRenderTest : public SampleDeviceTest
{
protected:
  QvDbObjectId addToModelSpace(QvDbDatabase* drawing, QvDbEntity* entity)
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForWrite));
    return modelSpace->appendEntity(entity);
  }
  // The drawable drawn 200 pixels square, the field's width about the point.
  Rendering renderAround(QvDbDatabase* drawing, QvGiDrawable* drawable, const QvGePoint3d& centre, double field)
  {
    return renderDrawable(drawing, drawable, 200, 200, [&](const QvGeExtents3d&) {
      return Placement{centre, field, field};
    });
  }
  static bool drawnAt(const Rendering& rendering, const QvGePoint2d& world)
  {
    const QvGePoint2d at = rendering.devicePoint(QvGePoint3d(world.x, world.y, 0));
    return rendering.at(int(std::floor(at.x)), int(std::floor(at.y)));
  }
};

// The middle of a segment of the polyline, the unit vector across it there and the
// half width.
struct Inside
{
  QvGePoint2d point;
  QvGeVector2d side;
  double halfWidth;
};

const QvDbHandleValue kDonut(0x1C2);
const QvDbHandleValue kRay(0x1C0);

} // namespace

// A wide segment, of constant or tapered width, straight or bulged, is filled with
// FILLMODE on and drawn as its outline with it off, as a lightweight and as a 2D
// polyline: the segment's middle is drawn only when filled, its edges always.
TEST_F(CurveRenderTest, WidePolylinesFillAsFillModeSays)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Donut.dwg");
  ASSERT_TRUE(drawing);
  // The sample's donut: two bulged segments of their own widths.
  const QvSmartPtr<QvDbPolyline> donut(drawing->idFromHandle(kDonut).openObjectOrThrow(kForWrite).get());
  ASSERT_TRUE(donut);
  ASSERT_TRUE(donut->hasBulges());
  // Widened to a 5-unit ring so that both edges lie well apart from its middle.
  donut->setWidthsAt(0, 1.0, 1.0);
  donut->setWidthsAt(1, 1.0, 1.0);
  QvSmartPtr<QvDbPolyline> constant = QvDbPolyline::instantiate();
  constant->insertVertexAt(0, QvGePoint2d(20, 10));
  constant->insertVertexAt(1, QvGePoint2d(30, 10));
  constant->setConstantWidth(1.0);
  addToModelSpace(drawing.get(), constant.get());
  QvSmartPtr<QvDbPolyline> tapered = QvDbPolyline::instantiate();
  tapered->insertVertexAt(0, QvGePoint2d(20, 15), 0.0, 2.0, 0.5);
  tapered->insertVertexAt(1, QvGePoint2d(30, 15), 0.0, 0.0, 0.0);
  addToModelSpace(drawing.get(), tapered.get());

  for (QvDbPolyline* lightweight : {donut.get(), constant.get(), tapered.get()}) {
    std::vector<Inside> insides;
    QvGeExtents3d box;
    const std::uint32_t segments = lightweight->isClosed() ? lightweight->numVerts() : lightweight->numVerts() - 1;
    for (std::uint32_t i = 0; i < segments; ++i) {
      const QvDbPolylineSegment segment(lightweight->pointAt2d(i),
                                        lightweight->pointAt2d((i + 1) % lightweight->numVerts()),
                                        lightweight->bulgeAt(i));
      double startWidth = 0.0;
      double endWidth = 0.0;
      lightweight->getWidthsAt(i, startWidth, endWidth);
      const QvGeVector2d side = segment.derivativeAt(0.5).perpendicular();
      insides.push_back({segment.pointAt(0.5), side / side.norm(), 0.25 * (startWidth + endWidth)});
      box.addPoint(lightweight->pointAt(i));
    }
    const QvGePoint3d centre = box.minPoint() + (box.maxPoint() - box.minPoint()) / 2.0;
    QvSmartPtr<QvDb2dPolyline> old = QvDb2dPolyline::makeObject();
    addToModelSpace(drawing.get(), old.get());
    lightweight->convertTo(old.get());
    for (QvDbCurve* polyline : std::initializer_list<QvDbCurve*>{lightweight, old.get()}) {
      for (const bool fillMode : {true, false}) {
        SCOPED_TRACE(std::string(polyline->classOf()->className().toUtf8()) + " at " + std::to_string(centre.x) +
                     (fillMode ? " filled" : " outlined"));
        drawing->databaseImpl()->header().FILLMODE = fillMode;
        const Rendering rendering = renderAround(drawing.get(), polyline, centre, 14.0);
        for (const Inside& inside : insides) {
          SCOPED_TRACE(std::to_string(inside.point.x) + "," + std::to_string(inside.point.y));
          EXPECT_EQ(drawnAt(rendering, inside.point), fillMode);
          EXPECT_EQ(drawnAt(rendering, inside.point + inside.side * (inside.halfWidth * 0.5)), fillMode);
          // The outline: pixels within one of the edge drawn either way.
          bool edge = false;
          const QvGePoint2d onEdge = inside.point + inside.side * inside.halfWidth;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const QvGePoint2d at = rendering.devicePoint(QvGePoint3d(onEdge.x, onEdge.y, 0));
              edge |= rendering.at(int(std::floor(at.x)) + dx, int(std::floor(at.y)) + dy);
            }
          EXPECT_TRUE(edge);
        }
      }
    }
  }
}

// Rays from the centre of the view every 15 degrees: each is drawn along the whole of
// its visible length, whichever edge of the view it leaves through, and nothing lies
// behind its base.
TEST_F(CurveRenderTest, RaysFromTheViewsCentreDrawToTheEdge)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/RAY.dwg");
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDbRay> ray(drawing->idFromHandle(kRay).openObjectOrThrow(kForWrite).get());
  ASSERT_TRUE(ray);
  const QvGePoint3d centre = ray->basePoint();
  // A ray has no extents: a point at its base gives the model space some.
  QvSmartPtr<QvDbPoint> base = QvDbPoint::makeObject();
  base->putPosition(centre);
  addToModelSpace(drawing.get(), base.get());
  const double field = 20.0;
  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE(step * 15);
    const double angle = step * std::numbers::pi / 12.0;
    const QvGeVector3d direction(std::cos(angle), std::sin(angle), 0.0);
    ray->putUnitDir(direction);
    const Rendering rendering = renderModelSpace(drawing.get(), 200, 200, [&](const QvGeExtents3d&) {
      return Placement{centre, field, field};
    });
    // Along the ray until it leaves the view's square, half a pixel short of the edge.
    const double reach = 0.5 * field / std::max(std::fabs(direction.x), std::fabs(direction.y));
    int missing = 0;
    int samples = 0;
    for (double distance = 0.2; distance < reach - 0.2; distance += 0.1, ++samples) {
      const QvGePoint3d onRay = centre + direction * distance;
      const QvGePoint2d at = rendering.devicePoint(onRay);
      bool drawn = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          drawn |= rendering.at(int(std::floor(at.x)) + dx, int(std::floor(at.y)) + dy);
      missing += drawn ? 0 : 1;
    }
    EXPECT_GT(samples, 90);
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(drawnAt(rendering, QvGePoint2d(centre.x, centre.y) - QvGeVector2d(direction.x, direction.y) * 3.0));
  }
}

// A point drawn as a plus (PDMODE 2) reaches the figure size from its centre: PDSIZE 0
// is 2.5 % of the view's height, a negative PDSIZE half that percentage, a positive one
// drawing units. The view is 100 units high on 200 pixels.
TEST_F(CurveRenderTest, PointFiguresTakeTheirSizeFromTheViewOrTheDrawing)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/RAY.dwg");
  ASSERT_TRUE(drawing);
  const QvGePoint3d centre(1000.0, 2000.0, 0.0);
  QvSmartPtr<QvDbPoint> point = QvDbPoint::makeObject();
  point->putPosition(centre);
  addToModelSpace(drawing.get(), point.get());
  drawing->updatePDMODE(2);
  struct Case
  {
    double pdsize;
    double reach;
  };
  for (const Case test : {Case{0.0, 2.5}, Case{-10.0, 5.0}, Case{8.0, 8.0}}) {
    SCOPED_TRACE(test.pdsize);
    drawing->updatePDSIZE(test.pdsize);
    const Rendering rendering = renderAround(drawing.get(), point.get(), centre, 100.0);
    for (const QvGeVector2d arm : {QvGeVector2d(1, 0), QvGeVector2d(-1, 0), QvGeVector2d(0, 1), QvGeVector2d(0, -1)}) {
      const QvGePoint2d at(centre.x, centre.y);
      EXPECT_TRUE(drawnAt(rendering, at + arm * (test.reach - 1.0)));
      EXPECT_FALSE(drawnAt(rendering, at + arm * (test.reach + 1.5)));
      // A plus, not a cross.
      EXPECT_FALSE(drawnAt(rendering, at + (arm + arm.perpendicular()) * (test.reach * 0.5)));
    }
  }
}

// A 3D face 10 units square at z = 0 over a line at z = -1 that crosses it, seen from
// above: its visible edges draw in every mode, and it hides the line in a hidden-line
// view; the GDI view draws the shaded modes as wireframe, where the line shows through.
TEST_F(CurveRenderTest, FacesHideWhatLiesBehindInHiddenLineViews)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Donut.dwg");
  ASSERT_TRUE(drawing);
  const QvGePoint3d origin(-5000.0, -5000.0, 0.0);
  QvSmartPtr<QvDbFace> face = QvDbFace::makeObject();
  const QvGeVector3d corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for (std::uint16_t i = 0; i < 4; ++i)
    face->setVertexAt(i, origin + corners[i]);
  addToModelSpace(drawing.get(), face.get());
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putStartPoint(origin + QvGeVector3d(-5, 5, -1));
  line->putEndPoint(origin + QvGeVector3d(15, 5, -1));
  addToModelSpace(drawing.get(), line.get());
  const auto at = [&](double x, double y) { return QvGePoint2d(origin.x + x, origin.y + y); };
  struct Case
  {
    int renderMode;
    std::uint8_t hiddenEdges;
    bool lineSeenThrough;
    bool filled;
  };
  const Case cases[] = {
      {0, 4, true, false}, {2, 4, false, false}, {3, 4, true, false}, {5, 4, true, false}, {3, 15, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << test.renderMode << ", edges " << int(test.hiddenEdges));
    for (std::uint16_t edge = 0; edge < 4; ++edge) {
      if (test.hiddenEdges & (1u << edge))
        face->makeEdgeInvisibleAt(edge);
      else
        face->makeEdgeVisibleAt(edge);
    }
    const Rendering rendering = renderModelSpace(
        drawing.get(), 200, 200, [&](const QvGeExtents3d&) { return Placement{origin + QvGeVector3d(5, 5, 0), 30, 30}; },
        [&](ExGsGDIBitmapVectorizeDevice& device, QvGsBaseVectorizeView& view) {
          device.setSoftwareHLR(true);
          view.setRenderMode(test.renderMode);
        });
    // The line outside the face; inside, the fill or the line seen through it.
    EXPECT_TRUE(drawnAt(rendering, at(-3, 5)));
    EXPECT_EQ(drawnAt(rendering, at(3, 3)), test.filled);
    if (test.filled)
      continue;
    EXPECT_EQ(drawnAt(rendering, at(3, 5)), test.lineSeenThrough);
    // The edges from corner 1 to 2 and from 3 to 4.
    EXPECT_EQ(drawnAt(rendering, at(3, 0)), !(test.hiddenEdges & 1));
    EXPECT_EQ(drawnAt(rendering, at(3, 10)), !(test.hiddenEdges & 4));
  }
}
