#include "graphics/gi/QvGiExtCalc.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QvGeVector3d atAngle(double degrees)
{
  return QvGeVector3d(std::cos(degrees * kGePi / 180), std::sin(degrees * kGePi / 180), 0.0);
}

// The box of an arc or circle is the box of its points: it holds each end and reaches each
// side the arc passes, whatever the arc's plane, start and direction.
TEST(QvGiExtAccumTest, ArcsAndCirclesMeasureTheBoxOfTheirPoints)
{
  const double half = std::sqrt(0.5);
  const double cos10 = std::cos(10 * kGePi / 180);
  const double sin10 = std::sin(10 * kGePi / 180);
  struct Case
  {
    const char* name;
    QvGePoint3d centre;
    double radius;
    QvGeVector3d normal;
    QvGeVector3d start;
    double sweep;
    std::int32_t kind;
    QvGePoint3d low;
    QvGePoint3d high;
    // Drawn as a circle (the sweep and start unused).
    bool circle = false;
  };
  const Case cases[] = {
      {"whole circle", {1, 2, 3}, 2, {0, 0, 1}, {1, 0, 0}, 2 * kGePi, kGiArcSimple, {-1, 0, 3}, {3, 4, 3}},
      {"first quarter", {0, 0, 0}, 1, {0, 0, 1}, {1, 0, 0}, kGePi / 2, kGiArcSimple, {0, 0, 0}, {1, 1, 0}},
      {"across the start of the turn",
       {0, 0, 0},
       1,
       {0, 0, 1},
       atAngle(350),
       20 * kGePi / 180,
       kGiArcSimple,
       {cos10, -sin10, 0},
       {1, sin10, 0}},
      {"three quarters from 30 degrees",
       {5, 5, 0},
       4,
       {0, 0, 1},
       atAngle(30),
       270 * kGePi / 180,
       kGiArcSimple,
       {1, 1, 0},
       {5 + 4 * std::cos(30 * kGePi / 180), 9, 0}},
      {"clockwise quarter", {0, 0, 0}, 1, {0, 0, 1}, {1, 0, 0}, -kGePi / 2, kGiArcSimple, {0, -1, 0}, {1, 0, 0}},
      {"tilted circle", {0, 0, 0}, 1, {0, 1, 1}, {1, 0, 0}, 2 * kGePi, kGiArcSimple, {-1, -half, -half}, {1, half, half}},
      {"upper half of a tilted circle",
       {0, 0, 0},
       1,
       {0, 1, 1},
       {1, 0, 0},
       kGePi,
       kGiArcSimple,
       {-1, 0, -half},
       {1, half, 0}},
      {"sector to its centre",
       {0, 0, 0},
       1,
       {0, 0, 1},
       atAngle(45),
       kGePi / 2,
       kGiArcSector,
       {-half, 0, 0},
       {half, 1, 0}},
      {"circle", {1, 2, 3}, 2, {0, 0, 1}, {}, 0, kGiArcSimple, {-1, 0, 3}, {3, 4, 3}, true},
      {"tilted circle of a long normal and a negative radius",
       {1, 0, 0},
       -1,
       {0, 3, 3},
       {},
       0,
       kGiArcSimple,
       {0, -half, -half},
       {2, half, half},
       true},
      {"circle of a normal along x", {0, 0, 0}, 2, {5, 0, 0}, {}, 0, kGiArcSimple, {0, -2, -2}, {0, 2, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvStaticRxObject<QvGiExtAccum> accumulator;
    if (c.circle)
      accumulator.emitCircle(c.centre, c.radius, c.normal, nullptr);
    else
      accumulator.emitArc(c.centre, c.radius, c.normal, c.start, c.sweep, c.kind, nullptr);
    QvGeExtents3d box;
    ASSERT_TRUE(accumulator.extentsOut(box));
    EXPECT_NEAR(box.minPoint().x, c.low.x, 1e-12);
    EXPECT_NEAR(box.minPoint().y, c.low.y, 1e-12);
    EXPECT_NEAR(box.minPoint().z, c.low.z, 1e-12);
    EXPECT_NEAR(box.maxPoint().x, c.high.x, 1e-12);
    EXPECT_NEAR(box.maxPoint().y, c.high.y, 1e-12);
    EXPECT_NEAR(box.maxPoint().z, c.high.z, 1e-12);
  }
}

} // namespace
