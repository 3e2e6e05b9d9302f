// The samples of shared edges: kept from an edge's first use to its last, a fresh
// scratch entry for edges used once or not shared.
#include "RenderTestSupport.h"

#include "geometry/QvGeLineSeg3d.h"
#include "runtime/QvRuntimeFixture.h"
#include "solids/acis/AcisFile.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisEdgeSampleCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ACIS;

namespace {

class EdgeSampleCacheTest : public RuntimeTest
{
protected:
  static std::vector<QvBrEdge> edgesOf(const std::shared_ptr<File>& model)
  {
    return walkBrep(model, &QvBrBrepEdgeTraverser::getEdge);
  }
};

TEST_F(EdgeSampleCacheTest, SharedEdgeKeepsItsSamplesUntilItsLastUse)
{
  auto box = std::make_shared<File>();
  ASSERT_EQ(box->makeBox(2, 3, 4), 0);
  const std::vector<QvBrEdge> edges = edgesOf(box);
  ASSERT_EQ(edges.size(), 12u);

  SharedEdgeCache cache;
  cache.select(edges[0], true);
  ASSERT_EQ(cache.entries().size(), 2u);
  EXPECT_EQ(cache.currentIndex(), 1);
  EXPECT_EQ(cache.currentEntry().usesLeft, 1);
  EXPECT_TRUE(cache.currentEntry().points.isEmpty());
  cache.currentEntry().points.append(QvGePoint3d(1, 2, 3));
  cache.currentEntry().params.append(0.5);

  // The second face of the edge finds the first face's samples.
  cache.select(edges[0], true);
  EXPECT_EQ(cache.currentIndex(), 1);
  EXPECT_EQ(cache.currentEntry().usesLeft, 0);
  ASSERT_EQ(cache.currentEntry().points.length(), 1u);
  EXPECT_EQ(cache.currentEntry().params[0], 0.5);

  // The next selection drops the used-up entry.
  cache.select(edges[1], true);
  ASSERT_EQ(cache.entries().size(), 2u);
  EXPECT_TRUE(cache.entries()[1].edge.isEqualTo(edges[1]));
  EXPECT_TRUE(cache.currentEntry().points.isEmpty());
}

TEST_F(EdgeSampleCacheTest, UnsharedSelectionsUseTheEmptiedScratchEntry)
{
  auto box = std::make_shared<File>();
  ASSERT_EQ(box->makeBox(2, 3, 4), 0);
  const std::vector<QvBrEdge> shared = edgesOf(box);
  // A region's edges each bound one face.
  auto region = std::make_shared<File>();
  const QvGeLineSeg3d sides[] = {QvGeLineSeg3d(QvGePoint3d(0, 0, 0), QvGePoint3d(4, 0, 0)),
                                 QvGeLineSeg3d(QvGePoint3d(4, 0, 0), QvGePoint3d(0, 3, 0)),
                                 QvGeLineSeg3d(QvGePoint3d(0, 3, 0), QvGePoint3d(0, 0, 0))};
  const QvGeCurve3d* curves[] = {&sides[0], &sides[1], &sides[2]};
  ASSERT_TRUE(region->makePlanarRegion(curves));
  const std::vector<QvBrEdge> single = edgesOf(region);
  ASSERT_FALSE(single.empty());

  const struct
  {
    const char* what;
    QvBrEdge edge;
    bool shareable;
  } cases[] = {
      {"edge used once", single[0], true},
      {"shared edge, not shareable", shared[0], false},
  };
  for (const auto& c : cases) {
    SharedEdgeCache cache;
    cache.currentEntry().points.append(QvGePoint3d(1, 1, 1));
    cache.select(c.edge, c.shareable);
    EXPECT_EQ(cache.currentIndex(), 0) << c.what;
    EXPECT_EQ(cache.entries().size(), 1u) << c.what;
    EXPECT_TRUE(cache.currentEntry().edge.isEqualTo(c.edge)) << c.what;
    EXPECT_TRUE(cache.currentEntry().points.isEmpty()) << c.what;
  }

  SharedEdgeCache cache;
  cache.select(shared[0], true);
  cache.reset();
  EXPECT_EQ(cache.entries().size(), 1u);
  EXPECT_EQ(cache.currentIndex(), 0);
}

} // namespace
