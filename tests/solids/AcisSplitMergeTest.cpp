// Splitting a model into one model per body or per face, the curves of wires and face
// edges, and merging models into one.
#include "AcisSamples.h"
#include "FinishesInTime.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeCurve3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace ACIS;

namespace {

// Topology counts: bodies, faces, loops, coedges, edges, vertices.
std::vector<int> topologyOf(const File& model)
{
  return {countOf<Body>(model),   countOf<Face>(model), countOf<Loop>(model),
          countOf<Coedge>(model), countOf<Edge>(model), countOf<Vertex>(model)};
}

// The sample 3D solid of example_2000.dxf and its two regions.
struct SampleModels
{
  File solid;
  File regions[2];
};

void readSamples(SampleModels& models)
{
  const std::vector<AcisSample> samples = acisSamplesOf("example_2000.dxf");
  ASSERT_EQ(samples.size(), 3u);
  int region = 0;
  for (const AcisSample& sample : samples) {
    File& model = sample.name.find("3DSOLID") != std::string::npos ? models.solid : models.regions[region++];
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
  }
  ASSERT_EQ(region, 2);
}

// Every link of a face's part stays inside the part: vertices name edges of the part,
// edges coedges of the part, and the one face is reached from the body.
void expectSelfContainedFace(const File& part, const std::string& what)
{
  ASSERT_EQ(countOf<Body>(part), 1) << what;
  ASSERT_EQ(countOf<Face>(part), 1) << what;
  const Face* face = allOf<Face>(part).front();
  const Body* body = part.firstBody();
  ASSERT_NE(body->firstLump(), nullptr) << what;
  ASSERT_NE(body->firstLump()->firstShell(), nullptr) << what;
  EXPECT_EQ(body->firstLump()->firstShell()->firstFace(), face) << what;
  EXPECT_EQ(face->next(), nullptr) << what;
  for (const Loop* loop : allOf<Loop>(part))
    EXPECT_EQ(loop->face(), face) << what;
  const std::vector<Coedge*> partCoedges = allOf<Coedge>(part);
  const std::set<const Coedge*> coedges(partCoedges.begin(), partCoedges.end());
  for (const Edge* edge : allOf<Edge>(part)) {
    ASSERT_NE(edge->coedge(), nullptr) << what;
    EXPECT_TRUE(coedges.contains(edge->coedge())) << what;
    for (const Vertex* vertex : {edge->start(), edge->end()}) {
      ASSERT_NE(vertex, nullptr) << what;
      ASSERT_NE(vertex->edge(), nullptr) << what;
      EXPECT_EQ(&vertex->edge()->model(), &part) << what;
    }
  }
}

} // namespace

TEST(AcisSplitMerge, SolidExplodesIntoOneSelfContainedModelPerFace)
{
  SampleModels samples;
  readSamples(samples);
  const std::vector<int> before = topologyOf(samples.solid);
  // 8 faces, 2 of them with a hole, 18 edges, 12 vertices.
  ASSERT_EQ(before, (std::vector<int>{1, 8, 10, 36, 18, 12}));
  // Each face's loops and the corners of its loops in order.
  std::vector<int> faceLoops;
  std::vector<std::vector<QvGePoint3d>> faceCorners;
  for (const Face* face : allOf<Face>(samples.solid)) {
    faceLoops.push_back(0);
    faceCorners.emplace_back();
    for (const Loop* loop = face->firstLoop(); loop && faceLoops.back() < 8; loop = loop->next()) {
      ++faceLoops.back();
      const Coedge* coedge = loop->firstCoedge();
      do {
        faceCorners.back().push_back(coedge->edge()->start()->position());
        coedge = coedge->next();
      } while (coedge != loop->firstCoedge() && faceCorners.back().size() < 64);
    }
  }

  File::Models parts;
  File::Curves curves;
  ASSERT_TRUE(samples.solid.explode(parts, curves));
  EXPECT_TRUE(curves.empty());
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_EQ(topologyOf(samples.solid), before) << "the source keeps its topology";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string what = "face " + std::to_string(i);
    expectSelfContainedFace(*parts[i], what);
    // The face keeps its own loops: as many coedges, edges and vertices as corners.
    const std::size_t corners = faceCorners[i].size();
    EXPECT_EQ(countOf<Loop>(*parts[i]), faceLoops[i]) << what;
    EXPECT_EQ(countOf<Coedge>(*parts[i]), int(corners)) << what;
    EXPECT_EQ(countOf<Edge>(*parts[i]), int(corners)) << what;
    EXPECT_EQ(countOf<Vertex>(*parts[i]), int(corners)) << what;
    std::size_t k = 0;
    for (const Loop* loop = allOf<Face>(*parts[i]).front()->firstLoop(); loop; loop = loop->next()) {
      const Coedge* coedge = loop->firstCoedge();
      do {
        ASSERT_LT(k, corners) << what;
        EXPECT_TRUE(coedge->edge()->start()->position().coincides(faceCorners[i][k])) << what << " corner " << k;
        ++k;
        coedge = coedge->next();
      } while (coedge != loop->firstCoedge());
    }
    // Written and read again, the part is the same.
    File again;
    ASSERT_EQ(readInto(again, written(*parts[i])), 0) << what;
    EXPECT_EQ(topologyOf(again), topologyOf(*parts[i])) << what;
  }
}

TEST(AcisSplitMerge, OneFaceRegionExplodesIntoTheCurvesOfItsEdges)
{
  SampleModels samples;
  readSamples(samples);
  const QvGeTolerance kLoose(1e-6, 1e-6);
  for (File& region : samples.regions) {
    const int edges = countOf<Edge>(region);
    File::Models parts;
    File::Curves curves;
    ASSERT_TRUE(region.explode(parts, curves));
    EXPECT_TRUE(parts.empty());
    ASSERT_EQ(int(curves.size()), edges);
    // Each curve runs between the vertices of its edge, in loop order.
    const Coedge* coedge = allOf<Face>(region).front()->firstLoop()->firstCoedge();
    for (const auto& curve : curves) {
      const Edge* edge = coedge->edge();
      QvGePoint3d start, end;
      ASSERT_TRUE(curve->getStartPoint(start) && curve->getEndPoint(end));
      const QvGePoint3d a = edge->start()->position(), b = edge->end()->position();
      EXPECT_TRUE((start.coincides(a, kLoose) && end.coincides(b, kLoose)) ||
                  (start.coincides(b, kLoose) && end.coincides(a, kLoose)));
      coedge = coedge->next();
    }
  }
}

TEST(AcisSplitMerge, MergedModelsSplitBackIntoTheirBodies)
{
  File box, sphere, cone;
  ASSERT_EQ(box.makeBox(2, 3, 4), 0);
  ASSERT_EQ(sphere.makeSphere(5), 0);
  ASSERT_EQ(cone.makeFrustum(6, 2, 2, 0), 0);
  const std::vector<std::vector<int>> shapes = {topologyOf(box), topologyOf(sphere), topologyOf(cone)};

  // One body does not split.
  File::Models none;
  EXPECT_FALSE(box.splitBodies(none));
  EXPECT_TRUE(none.empty());

  File* others[] = {&sphere, &cone};
  ASSERT_TRUE(box.merge(others, false));
  EXPECT_EQ(sphere.entityCount(), 0);
  EXPECT_EQ(cone.entityCount(), 0);
  EXPECT_EQ(countOf<Attrib_Unknown_AsmHeader>(box), 1);
  EXPECT_NE(dynamic_cast<Attrib_Unknown_AsmHeader*>(box.entityAt(0)), nullptr);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(dynamic_cast<Body*>(box.entityAt(i)), nullptr) << i;
  for (int i = 0; i < box.entityCount(); ++i)
    EXPECT_EQ(&box.entityAt(i)->model(), &box) << i;

  // Written as SAB and read back in place, then as SAT and read per body.
  File* noOthers[] = {&sphere};
  ASSERT_TRUE(box.merge(noOthers, true));
  EXPECT_EQ(countOf<Body>(box), 3);
  const std::string sat = written(box);
  File::Models parts;
  ASSERT_EQ(File::readModelsPerBody(bytesOf(sat), parts), 0);
  ASSERT_EQ(parts.size(), 3u);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(topologyOf(*parts[i]), shapes[i]) << i;
    File again;
    ASSERT_EQ(readInto(again, written(*parts[i])), 0) << i;
    EXPECT_EQ(topologyOf(again), shapes[i]) << i;
  }

  File::Models single;
  ASSERT_EQ(File::readModelsPerBody(bytesOf(written(*parts[0])), single), 0);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(topologyOf(*single[0]), shapes[0]);
}

// A loop whose coedges never come back to the first one: the walks of the curves and
// of the face's part end.
TEST(AcisSplitMerge, WalksEndOnRingsThatNeverClose)
{
  SampleModels samples;
  readSamples(samples);
  File& region = samples.regions[0];
  Coedge* first = allOf<Face>(region).front()->firstLoop()->firstCoedge();
  Coedge* second = first->next();
  second->setNext(second);
  finishesInTime(
      [&] {
        File::Curves curves;
        EXPECT_TRUE(region.collectFaceCurves(*allOf<Face>(region).front(), curves));
        EXPECT_LE(curves.size(), std::size_t(region.entityCount() + 1));
        File::Models parts;
        region.explodeFaces(parts, curves);
      },
      "walks over an open ring");
}
