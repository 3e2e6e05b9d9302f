#include "database/core/QvDbObjectIterator.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbSpline.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The Spline samples drawn by the bitmap device, at their extents and zoomed in on the
// tightest bend: every drawn pixel lies within a pixel of the curve, evaluated here on
// its own, and the curve is drawn along its whole visible length. Through the node
// cache, the zoomed frame uses what the first one recorded only where it is fine enough.

namespace {

// A spline's definition, evaluated by the Cox-de Boor recursion of its basis functions.
struct Nurbs
{
  std::int32_t degree = 0;
  std::vector<QvGePoint3d> points;
  std::vector<double> knots;
  std::vector<double> weights;

  double basis(std::size_t i, std::int32_t p, double t) const
  {
    if (p == 0) {
      const bool last = knots[i + 1] == knots[knots.size() - std::size_t(degree) - 1];
      return (knots[i] <= t && (t < knots[i + 1] || (last && t == knots[i + 1]))) ? 1.0 : 0.0;
    }
    double value = 0.0;
    if (knots[i + std::size_t(p)] > knots[i])
      value += (t - knots[i]) / (knots[i + std::size_t(p)] - knots[i]) * basis(i, p - 1, t);
    if (knots[i + std::size_t(p) + 1] > knots[i + 1])
      value += (knots[i + std::size_t(p) + 1] - t) / (knots[i + std::size_t(p) + 1] - knots[i + 1]) *
               basis(i + 1, p - 1, t);
    return value;
  }
  double start() const { return knots[std::size_t(degree)]; }
  double end() const { return knots[knots.size() - std::size_t(degree) - 1]; }
  QvGePoint3d at(double t) const
  {
    double x = 0, y = 0, z = 0, total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double b = basis(i, degree, t) * (weights.empty() ? 1.0 : weights[i]);
      x += b * points[i].x;
      y += b * points[i].y;
      z += b * points[i].z;
      total += b;
    }
    return QvGePoint3d(x / total, y / total, z / total);
  }
};

std::vector<Nurbs> splinesOf(QvDbBlockTableRecord& block)
{
  std::vector<Nurbs> splines;
  for (QvSmartPtr<QvDbObjectIterator> it = block.makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    const auto* spline = dynamic_cast<const QvDbSpline*>(entity.get());
    if (!spline)
      continue;
    Nurbs curve;
    bool rational = false, closed = false, periodic = false;
    QvGePoint3dArray points;
    QvGeDoubleArray knots, weights;
    double pointTolerance = 0, knotTolerance = 0;
    spline->getNurbsData(curve.degree, rational, closed, periodic, points, knots, weights, pointTolerance,
                         knotTolerance);
    curve.points.assign(points.begin(), points.end());
    curve.knots.assign(knots.begin(), knots.end());
    if (rational)
      curve.weights.assign(weights.begin(), weights.end());
    splines.push_back(curve);
  }
  return splines;
}

// The curves as dense chains of device points, far finer than a pixel.
std::vector<std::vector<QvGePoint2d>> devicePaths(const std::vector<Nurbs>& splines, const QvGeMatrix4x4& toDevice)
{
  constexpr int kSteps = 20000;
  std::vector<std::vector<QvGePoint2d>> paths;
  for (const Nurbs& curve : splines) {
    std::vector<QvGePoint2d> path;
    for (int i = 0; i <= kSteps; ++i) {
      QvGePoint3d p = curve.at(curve.start() + (curve.end() - curve.start()) * i / kSteps);
      p.applyMatrix(toDevice);
      path.emplace_back(p.x, p.y);
    }
    paths.push_back(path);
  }
  return paths;
}

// The distance from the point to the nearest chain, or a bound when that is farther.
double distanceToPaths(const std::vector<std::vector<QvGePoint2d>>& paths, double x, double y)
{
  double best = 100;
  for (const std::vector<QvGePoint2d>& path : paths)
    for (std::size_t i = 1; i < path.size(); ++i) {
      const QvGePoint2d& a = path[i - 1];
      const QvGePoint2d& b = path[i];
      // A link is far shorter than a pixel: one far from its start is no nearer.
      if (std::fabs(a.x - x) > best + 1 || std::fabs(a.y - y) > best + 1)
        continue;
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double length = dx * dx + dy * dy;
      const double t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
  return best;
}

// The point of the curve where its chain turns most sharply, in world coordinates.
QvGePoint3d tightestBend(const Nurbs& curve)
{
  constexpr int kSteps = 2000;
  const double step = (curve.end() - curve.start()) / kSteps;
  double sharpest = -1;
  QvGePoint3d bend;
  for (int i = 1; i < kSteps; ++i) {
    const double t = curve.start() + step * i;
    const QvGePoint3d a = curve.at(t - step), b = curve.at(t), c = curve.at(t + step);
    const double turn = (b - a).angleBetween(c - b);
    if (turn > sharpest) {
      sharpest = turn;
      bend = b;
    }
  }
  return bend;
}

using SplineRenderTest = SampleDeviceTest;

TEST_F(SplineRenderTest, SplinesDrawWithinAPixelOfTheCurveAtExtentsAndZoomedIn)
{
  constexpr int kWidth = 400;
  constexpr int kHeight = 300;
  // Half a pixel of chord deviation, and a pixel for rounding the chords' ends to
  // pixels and for the pixels that step along each chord.
  constexpr double kReach = 1.5;
  for (const char* release : {"2000", "2004", "2007"}) {
    for (const bool cached : {true, false}) {
      SCOPED_TRACE(std::string(release) + (cached ? " cached" : " direct"));
      const QvSmartPtr<QvDbDatabase> drawing = read((std::string(release) + "/Spline.dwg").c_str());
      const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
          modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
      const std::vector<Nurbs> splines = splinesOf(*modelSpace);
      ASSERT_FALSE(splines.empty());
      QvStaticRxObject<QvGiContextForDbDatabase> context;
      context.bindDatabase(drawing.get());
      QvGeExtents3d extents;
      ASSERT_TRUE(drawnExtents(context, *modelSpace, extents));
      QvSmartPtr<QvGsDevice> device = newBitmapDevice();
      auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
      bitmap.setDrawingContext(&context);
      bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
      QvSmartPtr<QvGsModel> model;
      if (cached) {
        model = bitmap.newModel();
        model->setOpenDrawableFn(&openForCache);
      }
      QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
      bitmap.appendView(view.get());
      view->setLineweightScale(0.0);
      view->addDrawable(modelSpace.get(), model.get());

      const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
      const QvGePoint3d centre = extents.minPoint() + size / 2.0;
      const QvGePoint3d bend = tightestBend(splines.front());
      const struct
      {
        const char* name;
        QvGePoint3d target;
        double zoom;
      } frames[] = {{"extents", centre, 1.0}, {"zoomed in 8 times", bend, 8.0}};
      for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        view->setCamera(frame.target + QvGeVector3d(0, 0, 1), frame.target, QvGeVector3d(0, 1, 0),
                        size.x * 1.2 / frame.zoom, size.y * 1.2 / frame.zoom, 0);
        bitmap.updateViews();
        const std::vector<std::vector<QvGePoint2d>> paths = devicePaths(splines, view->worldToDeviceMatrix());
        const HDC dc = bitmap.dibSection().dc();
        std::vector<bool> drawn(std::size_t(kWidth * kHeight));
        int drawnCount = 0;
        double farthest = 0;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            if (GetPixel(dc, x, y) != 0) {
              drawn[std::size_t(y * kWidth + x)] = true;
              ++drawnCount;
              farthest = std::max(farthest, distanceToPaths(paths, x, y));
            }
        EXPECT_GT(drawnCount, 100);
        EXPECT_LE(farthest, kReach);
        // Each point of the curve in the picture has a drawn pixel beside it.
        int visible = 0;
        int covered = 0;
        for (const std::vector<QvGePoint2d>& path : paths)
          for (const QvGePoint2d& p : path) {
            const int px = int(std::lround(p.x)), py = int(std::lround(p.y));
            if (px < 1 || py < 1 || px >= kWidth - 1 || py >= kHeight - 1)
              continue;
            ++visible;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
              for (int dx = -1; dx <= 1 && !near; ++dx)
                near = drawn[std::size_t((py + dy) * kWidth + px + dx)];
            covered += near;
          }
        EXPECT_GT(visible, 1000);
        EXPECT_EQ(covered, visible);
      }
      view = nullptr;
      device = nullptr;
      context.bindDatabase(nullptr);
    }
  }
}

} // namespace
