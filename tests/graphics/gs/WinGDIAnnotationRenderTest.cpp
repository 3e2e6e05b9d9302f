#include "database/core/QvDbObjectIterator.h"
#include "entities/annotation/QvDbLeader.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The leader samples rendered whole by the bitmap device without any window: pixels lie
// on each leader's path, and at the first vertex of each leader with an arrowhead,
// whose line is cut back by the arrow's size.

namespace {

struct DrawnLeader
{
  std::vector<QvGePoint3d> vertices;
  bool spline = false;
  bool arrowhead = false;
};

std::vector<DrawnLeader> leadersOf(QvDbDatabase* drawing)
{
  std::vector<DrawnLeader> leaders;
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbLeader> leader = QvDbLeader::cast(it->entity(kForRead).get());
    if (!leader)
      continue;
    DrawnLeader drawn{{}, leader->isSplinePath(), leader->isArrowheadOn()};
    for (int i = 0; i < leader->vertexCount(); ++i)
      drawn.vertices.push_back(leader->vertexAt(i));
    leaders.push_back(drawn);
  }
  return leaders;
}

// Whether a pixel within the reach of the world point is drawn.
bool drawnNear(const Rendering& rendering, const QvGePoint3d& world, int reach)
{
  const QvGePoint2d device = rendering.devicePoint(world);
  const int x = int(std::lround(device.x));
  const int y = int(std::lround(device.y));
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (rendering.at(x + dx, y + dy))
        return true;
  return false;
}

using AnnotationRenderTest = SampleDeviceTest;

}

TEST_F(AnnotationRenderTest, LeadersDrawTheirPathsAndArrowheads)
{
  int arrowheads = 0;
  for (const char* name : {"2000/Leader.dwg", "2004/Leader.dwg", "2007/Leader.dwg", "r14/Leader.dwg", "2000/Leader.dxf",
                           "2004/Leader.dxf", "2007/Leader.dxf", "r14/Leader.dxf", "2010/Leader.dxf",
                           "2013/Leader.dxf", "2018/Leader.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    const std::vector<DrawnLeader> leaders = leadersOf(drawing.get());
    ASSERT_FALSE(leaders.empty());
    const Rendering rendering = renderModelSpace(drawing.get(), 800, 600, [](const QvGeExtents3d& extents) {
      const QvGePoint3d centre = extents.minPoint() + (extents.maxPoint() - extents.minPoint()) / 2.0;
      return Placement{centre, (extents.maxPoint().x - extents.minPoint().x) * 1.2,
                       (extents.maxPoint().y - extents.minPoint().y) * 1.2};
    });
    for (const DrawnLeader& leader : leaders) {
      // The path passes through every vertex after the first, and through the middle
      // of the first segment.
      for (std::size_t i = 1; i < leader.vertices.size(); ++i)
        EXPECT_TRUE(drawnNear(rendering, leader.vertices[i], 1)) << "vertex " << i;
      const QvGePoint3d& first = leader.vertices[0];
      if (!leader.spline)
        EXPECT_TRUE(drawnNear(rendering, first + (leader.vertices[1] - first) / 2.0, 1)) << "first segment";
      if (leader.arrowhead) {
        ++arrowheads;
        EXPECT_TRUE(drawnNear(rendering, leader.vertices.front(), 1)) << "arrowhead";
      }
    }
  }
  EXPECT_GT(arrowheads, 0);
}
