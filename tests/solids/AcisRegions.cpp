#include "AcisRegions.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSweeps.h"
#include "solids/acis/AcisTopology.h"

#include <gtest/gtest.h>

using namespace ACIS;

RegionCurves polygon(std::initializer_list<QvGePoint3d> corners)
{
  const std::vector<QvGePoint3d> points(corners);
  RegionCurves curves;
  for (std::size_t i = 0; i < points.size(); ++i)
    curves.push_back(std::make_shared<QvGeLineSeg3d>(points[i], points[(i + 1) % points.size()]));
  return curves;
}

RegionCurves circle(const QvGePoint3d& centre, const QvGeVector3d& normal, double radius)
{
  auto arc = std::make_shared<QvGeCircArc3d>();
  arc->assignCircle(centre, normal, radius);
  return {arc};
}

std::shared_ptr<File> regionOf(const QvGePoint3d& root, const QvGeVector3d& normal,
                               const std::vector<RegionCurves>& loops)
{
  auto model = std::make_shared<File>();
  Loop* first = nullptr;
  for (const RegionCurves& curves : loops) {
    std::vector<Vertex*> vertices;
    for (const auto& curve : curves) {
      QvGePoint3d start;
      curve->getStartPoint(start);
      vertices.push_back(Vertex::make(*model, start));
    }
    std::vector<Coedge*> coedges;
    for (std::size_t i = 0; i < curves.size(); ++i) {
      Edge* edge =
          Edge::make(curveFromGeCurve(*model, *curves[i]), vertices[i], vertices[(i + 1) % curves.size()], false);
      coedges.push_back(Coedge::make(*edge, false));
    }
    Loop* loop = Loop::make(coedges);
    if (first)
      first->appendLoop(loop);
    else
      first = loop;
  }
  Face* face = Face::make(first, new Plane(*model, root, normal));
  (new Body(*model))->setFirstLump(Lump::make(*Shell::make(*face)));
  return model;
}

std::shared_ptr<File> squareWithHole()
{
  const QvGeVector3d up(0, 0, 1);
  return regionOf({0, 0, 0}, up, {polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), circle({2, 2, 0}, -up, 1)});
}

std::shared_ptr<File> boxWithHole(double height)
{
  std::shared_ptr<File> model = squareWithHole();
  EXPECT_TRUE(model->extrude(height, 0.0)) << height;
  return model;
}
