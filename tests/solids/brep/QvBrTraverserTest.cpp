// B-rep handles and traversers over the sample solid, primitives and damaged rings.
#include "solids/render/RenderTestSupport.h"

#include "geometry/QvGeKind.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisTopology.h"
#include "solids/brep/QvBrTraverser.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

int statusOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const QvBrException& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
    return error.status();
  }
  return kBrOk;
}

// The count of elements a set traverser yields, stepping until done.
int walkCount(QvBrTraverser& traverser)
{
  int count = 0;
  for (; !traverser.done() && count < 100000; traverser.next())
    ++count;
  return count;
}

} // namespace

TEST(QvBrTraverser, SampleSolidWalksEveryRingOnce)
{
  const std::shared_ptr<File> model = sampleModel("3DSOLID");
  const QvBrBrep brep = brepOf(model);
  ASSERT_FALSE(brep.isNull());

  QvBrBrepFaceTraverser faces;
  ASSERT_EQ(faces.setBrep(brep), kBrOk);
  QvBrBrepEdgeTraverser edges;
  ASSERT_EQ(edges.setBrep(brep), kBrOk);
  EXPECT_EQ(walkCount(edges), 18);

  int faceCount = 0, loopCount = 0, coedgeCount = 0;
  for (; !faces.done(); faces.next(), ++faceCount) {
    QvBrFaceLoopTraverser loops;
    ASSERT_EQ(loops.setFace(faces.getFace()), kBrOk);
    for (; !loops.done(); loops.next(), ++loopCount) {
      const QvBrLoop loop = loops.getLoop();
      EXPECT_TRUE(loop.getFace().isEqualTo(faces.getFace()));
      QvBrLoopEdgeTraverser loopEdges;
      ASSERT_EQ(loopEdges.setLoop(loop), kBrOk);
      QvBrLoopVertexTraverser loopVertices;
      ASSERT_EQ(loopVertices.setLoop(loop), kBrOk);
      // The vertices of a polygon loop: as many as its sides, each side starting at one.
      for (; !loopEdges.done(); loopEdges.next(), loopVertices.next(), ++coedgeCount) {
        ASSERT_FALSE(loopVertices.done());
        const QvBrEdge edge = loopEdges.getEdge();
        QvBrVertex first;
        ASSERT_TRUE(loopEdges.getEdgeOrientToLoop() ? edge.getVertex1(first) : edge.getVertex2(first));
        EXPECT_TRUE(first.isEqualTo(loopVertices.getVertex()));
        // The sample's coedges keep no curve in their face's parameter plane.
        QvGeNurbCurve2d paramCurve;
        EXPECT_EQ(loopEdges.getParamCurve(paramCurve), kBrNoLoopElement);
        // Each edge lies between two faces; the first loop is its own coedge's.
        QvBrEdgeLoopTraverser around;
        ASSERT_EQ(around.setEdge(edge), kBrOk);
        EXPECT_EQ(walkCount(around), 2);
      }
      EXPECT_TRUE(loopVertices.done());
    }
  }
  EXPECT_EQ(faceCount, 8);
  EXPECT_EQ(loopCount, 10);
  EXPECT_EQ(coedgeCount, 36);

  // Done stays done; a restart starts over.
  EXPECT_EQ(faces.next(), kBrOk);
  EXPECT_TRUE(faces.done());
  EXPECT_EQ(faces.restart(), kBrOk);
  EXPECT_FALSE(faces.done());
  // Copies move together; traversers set apart are equal at the same element.
  QvBrBrepFaceTraverser copy = faces;
  copy.next();
  QvBrBrepFaceTraverser other;
  ASSERT_EQ(other.setBrep(brep), kBrOk);
  EXPECT_FALSE(other.isEqualTo(faces));
  other.next();
  EXPECT_TRUE(other.isEqualTo(faces));
  EXPECT_TRUE(other.getFace().isEqualTo(faces.getFace()));
  EXPECT_FALSE(other.getFace().isEqualTo(edges.getEdge()));
}

TEST(QvBrTraverser, HandlesKeepTheirModelAlive)
{
  QvBrBrepEdgeTraverser edges;
  QvBrEdge edge;
  {
    std::shared_ptr<File> model = sampleModel("3DSOLID");
    QvBrBrep brep = brepOf(model);
    ASSERT_EQ(edges.setBrep(brep), kBrOk);
    edge = edges.getEdge();
  }
  // The model's last owner let go: handles and traversers still read it.
  EXPECT_EQ(walkCount(edges), 18);
  QvGePoint3d start, end;
  QvBrVertex vertex;
  ASSERT_TRUE(edge.getVertex1(vertex));
  vertex.getPoint(start);
  ASSERT_TRUE(edge.getVertex2(vertex));
  vertex.getPoint(end);
  EXPECT_FALSE(start.coincides(end));
}

TEST(QvBrTraverser, HandlesAttachToTheModelTheyWalk)
{
  const std::shared_ptr<File> first = sampleModel("3DSOLID");
  const std::shared_ptr<File> second = sampleModel("3DSOLID");
  const auto attached = [](const File& model) { return model.attachedSinks().size(); };
  // Neither the B-rep nor the traverser attaches; a face handle does, once with its copies.
  QvBrBrepFaceTraverser faces;
  ASSERT_EQ(faces.setBrep(brepOf(first)), kBrOk);
  EXPECT_EQ(attached(*first), 0u);
  QvBrFace face = faces.getFace();
  {
    const QvBrFace copy = face;
    EXPECT_EQ(attached(*first), 1u);
    // The same model again changes nothing; another model moves it there.
    face.setEntity(first, first->firstBody());
    EXPECT_EQ(attached(*first), 1u);
    face.setEntity(second, second->firstBody());
    EXPECT_EQ(attached(*first), 0u);
    EXPECT_EQ(attached(*second), 1u);
    // A null entity leaves it attached where it was.
    face.setEntity(first, nullptr);
    EXPECT_EQ(attached(*first), 0u);
    EXPECT_EQ(attached(*second), 1u);
    face = QvBrFace();
    EXPECT_EQ(attached(*second), 1u);
  }
  // Its last copy gone, it is detached.
  EXPECT_EQ(attached(*second), 0u);
}

TEST(QvBrTraverser, SinksDetachByTheLastTakingTheirPlace)
{
  File model;
  IEventSink a, b, c;
  model.attachSink(&a);
  model.attachSink(&b);
  model.attachSink(&c);
  model.detachSink(&a);
  model.detachSink(&a);
  EXPECT_EQ(model.attachedSinks(), (std::vector<IEventSink*>{&c, &b}));
}

TEST(QvBrTraverser, EmptyAndWrongContainers)
{
  // Two bodies cannot make one B-rep; no body makes a null one.
  auto two = std::make_shared<File>();
  auto sphere = std::make_shared<File>();
  ASSERT_EQ(two->makeBox(1, 1, 1), 0);
  ASSERT_EQ(sphere->makeSphere(1), 0);
  File* others[] = {sphere.get()};
  two->merge(others, false);
  QvBrBrep brep;
  EXPECT_EQ(statusOf([&] { brep.set(two); }), kBrWrongArgument);
  EXPECT_EQ(statusOf([&] { brep.set(nullptr); }), kBrWrongArgument);
  brep.set(std::make_shared<File>());
  EXPECT_TRUE(brep.isNull());
  QvBrBrepFaceTraverser faces;
  EXPECT_EQ(statusOf([&] { faces.setBrep(brep); }), kBrNoModel);
  EXPECT_TRUE(faces.done());
  EXPECT_EQ(statusOf([&] { faces.getFace(); }), kBrNoEntity);

  // A cone: its apex loop is a bare vertex, its apex edge has no curve.
  auto cone = std::make_shared<File>();
  ASSERT_EQ(cone->makeFrustum(6, 2, 2, 0), 0);
  const QvBrBrep coneBrep = brepOf(cone);
  int apexLoops = 0, apexEdges = 0, circles = 0;
  for (Loop* loop : allOf<Loop>(*cone)) {
    QvBrLoopEdgeTraverser loopEdges;
    if (loopEdges.setLoop(brHandleOn<QvBrLoop>(cone, loop)) == kBrEmptyContainer)
      ++apexLoops;
  }
  for (Edge* edge : allOf<Edge>(*cone)) {
    const QvBrEdge handle = brHandleOn<QvBrEdge>(cone, edge);
    apexEdges += handle.getCurveType() == kBrNoCurveKind;
    circles += handle.getCurveType() == kGeEllipArc3d;
  }
  EXPECT_EQ(apexLoops, 1);
  EXPECT_EQ(apexEdges, 1);
  EXPECT_EQ(circles, 1);
  QvBrBrepEdgeTraverser edges;
  ASSERT_EQ(edges.setBrep(coneBrep), kBrOk);
  EXPECT_EQ(walkCount(edges), 1) << "the apex edge is left out";

  // The circle loop of one coedge gives its one vertex.
  for (Face* face : allOf<Face>(*cone)) {
    if (!face->isPlanar())
      continue;
    QvBrLoopVertexTraverser vertices;
    ASSERT_EQ(vertices.setLoop(brHandleOn<QvBrLoop>(cone, face->firstLoop())), kBrOk);
    EXPECT_EQ(walkCount(vertices), 1);
    std::int32_t kind = 0;
    EXPECT_EQ(brHandleOn<QvBrFace>(cone, face).getSurfaceType(kind), kBrOk);
    EXPECT_EQ(kind, kGePlane);
  }

  // A handle on nothing answers with its status.
  const QvBrFace noFace;
  std::int32_t kind = 0;
  EXPECT_EQ(noFace.getSurfaceType(kind), kBrNoGeometry);
  EXPECT_EQ(kind, kBrNoSurfaceKind);
  EXPECT_EQ(statusOf([&] { QvBrVertex().getPoint(*std::make_unique<QvGePoint3d>()); }), kBrNoGeometry);
  EXPECT_EQ(statusOf([&] { QvBrLoop().getFace(); }), kBrNoEntity);
  EXPECT_EQ(statusOf([&] { QvBrFaceLoopTraverser().setFace(noFace); }), kBrWrongArgument);
}

TEST(QvBrTraverser, ColoursOfFacesAndEdges)
{
  auto box = std::make_shared<File>();
  ASSERT_EQ(box->makeBox(1, 1, 1), 0);
  Face* face = allOf<Face>(*box).front();
  Edge* edge = face->firstLoop()->firstCoedge()->edge();
  const QvBrFace faceHandle = brHandleOn<QvBrFace>(box, face);
  const QvBrEdge edgeHandle = brHandleOn<QvBrEdge>(box, edge);
  struct Case
  {
    const char* what;
    std::uint16_t index;
    bool answer;
    std::uint32_t color;
  } cases[] = {
      {"ByLayer", 256, true, std::uint32_t(kColorByLayer) << 24},
      {"ByBlock", 0, true, std::uint32_t(kColorByBlock) << 24},
      {"index", 5, true, (std::uint32_t(kColorByACI) << 24) | 5},
      {"beyond the indices", 300, false, 0},
  };
  for (const Case& c : cases) {
    box->removeColorAttributes();
    face->setColor(0, c.index, true, false, kColorIndex);
    std::uint32_t color = 0;
    EXPECT_EQ(faceHandle.getColor(color), c.answer) << c.what;
    EXPECT_EQ(color, c.color) << c.what;
    color = 0;
    EXPECT_EQ(edgeHandle.getColor(color), c.answer) << c.what << ": the edge shows its face's";
    EXPECT_EQ(color, c.color) << c.what;
  }
  // A true colour of the face does not hide the edge's own index.
  box->removeColorAttributes();
  const std::uint32_t red = (std::uint32_t(kColorByColor) << 24) | 0xff0000;
  face->setColor(red, 0, true, false, kColorTrue);
  edge->setColor(0, 3, true, false, kColorIndex);
  std::uint32_t color = 0;
  ASSERT_TRUE(faceHandle.getColor(color));
  EXPECT_EQ(color, red);
  ASSERT_TRUE(edgeHandle.getColor(color));
  EXPECT_EQ(color, (std::uint32_t(kColorByACI) << 24) | 3);
}

// Links read from a file that never come back to the first element: the walk ends.
TEST(QvBrTraverser, RingsThatNeverCloseEnd)
{
  const std::shared_ptr<File> model = sampleModel("3DSOLID");
  Edge* edge = allOf<Edge>(*model).front();
  Coedge* first = edge->coedge();
  Coedge* second = first->partner();
  ASSERT_NE(second, nullptr);
  second->setPartner(second);
  QvBrEdgeLoopTraverser around;
  ASSERT_EQ(around.setEdge(brHandleOn<QvBrEdge>(model, edge)), kBrOk);
  EXPECT_LE(walkCount(around), model->entityCount() + 2);
}
