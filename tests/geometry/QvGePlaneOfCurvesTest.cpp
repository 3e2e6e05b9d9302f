#include "GeTestSupport.h"
#include "NurbTestSupport.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"

#include <vector>

namespace
{
// A tilted frame away from the origin: points given in its (x, y) coordinates.
const QvGePoint3d kPlaneOrigin(3, -2, 5);
const QvGeVector3d kU = QvGeVector3d(1, 1, 1).unitCopy();
const QvGeVector3d kV = QvGeVector3d(1, -1, 0).unitCopy();

QvGePoint3d inFrame(double x, double y)
{
  return kPlaneOrigin + kU * x + kV * y;
}
}

TEST(QvGePlaneOfCurvesTest, PlaneOfCurveListsRunsCounterClockwise)
{
  QvGePlane plane;
  EXPECT_EQ(planeOfCurves(nullptr, 0, plane), kGeStatusDegenerateAxes);

  // A square of segments, counter-clockwise in the frame, then the same clockwise:
  // the fitted normal follows the sense of the loop.
  const std::vector<QvGePoint3d> corners = {inFrame(0, 0), inFrame(2, 0), inFrame(2, 1), inFrame(0, 1)};
  for (bool forward : {true, false})
  {
    std::vector<QvGeLineSeg3d> segments;
    for (int i = 0; i < 4; ++i)
    {
      const int a = forward ? i : 4 - i;
      const int b = forward ? i + 1 : 3 - i;
      segments.emplace_back(corners[a % 4], corners[b % 4]);
    }
    std::vector<const QvGeCurve3d*> curves;
    for (const QvGeLineSeg3d& segment : segments)
      curves.push_back(&segment);
    ASSERT_EQ(planeOfCurves(curves.data(), 4, plane), kGeStatusOk);
    const QvGeVector3d normal = plane.normal().unitCopy();
    expectNear(normal, forward ? kU.cross(kV) : -kU.cross(kV), 1e-12);
  }

  // The first arc decides; a NURBS curve must keep its control points in the plane.
  QvGeCircArc3d arc;
  arc.assignCircle(kPlaneOrigin, kU.cross(kV), 1.0);
  QvGeNurbCurve3d inside(2, QvGeKnotSequence(toArray<double>({0, 0, 0, 1, 1, 1})),
                         toArray<QvGePoint3d>({inFrame(0, 0), inFrame(1, 2), inFrame(3, 0)}), QvGeDoubleArray());
  const QvGeCurve3d* curves[] = {&inside, &arc};
  EXPECT_EQ(planeOfCurves(curves, 2, plane), kGeStatusOk);
  EXPECT_TRUE(plane.normal().parallelWithin(kU.cross(kV)));
  inside.replaceControlPoint(1, inFrame(1, 2) + kU.cross(kV) * 0.01);
  EXPECT_EQ(planeOfCurves(curves, 2, plane), kGeStatusNonCoplanar);
}

TEST(QvGePlaneOfCurvesTest, PlanarNurbsCurveInItsPlanesCoordinates)
{
  const std::vector<double> knots = {0, 0, 0, 1, 2, 2, 2};
  const QvGeNurbCurve3d curve(2, QvGeKnotSequence(toArray(knots)),
                              toArray<QvGePoint3d>({inFrame(0, 0), inFrame(1, 2), inFrame(3, 2), inFrame(4, -1)}),
                              toArray<double>({1.0, 0.5, 2.0, 1.0}));
  QvGePlane plane;
  QvGeNurbCurve2d flat;
  ASSERT_TRUE(nurbCurveToPlane2d(curve, plane, flat));
  EXPECT_TRUE(flat.isRational());
  // The plane's frame maps the 2D curve back onto the 3D one.
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfPlanarEnt(plane);
  for (double u : {0.0, 0.3, 1.0, 1.7})
  {
    const QvGePoint2d p = flat.evaluate(u);
    expectNear(multiplyMatrixPoint(frame, QvGePoint3d(p.x, p.y, 0.0)), curve.evaluate(u), 1e-12);
  }

  const QvGeNurbCurve3d bent(2, QvGeKnotSequence(toArray(knots)),
                             toArray<QvGePoint3d>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}), QvGeDoubleArray());
  EXPECT_FALSE(nurbCurveToPlane2d(bent, plane, flat));
}
