// Topology records by version, rings, reversal, transforms, splitting and colours.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisTopology.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// Coedges linked by next (and previous) in the order given; the last links to
// the index given, or to nothing for -1.
std::vector<Coedge*> chain(File& model, int count, int lastTo)
{
  std::vector<Coedge*> coedges;
  for (int i = 0; i < count; ++i)
    coedges.push_back(new Coedge(model));
  for (int i = 0; i + 1 < count; ++i) {
    coedges[i]->setNext(coedges[i + 1]);
    coedges[i + 1]->setPrevious(coedges[i]);
  }
  if (lastTo >= 0) {
    coedges.back()->setNext(coedges[lastTo]);
    coedges[lastTo]->setPrevious(coedges.back());
  }
  return coedges;
}

std::string withHeader(std::int32_t version, const std::string& records)
{
  return std::to_string(version) + " 0 1 0\n" + (version >= 200 ? "@1 a @1 b @1 c\n-1 1e-07 1e-10\n" : "") + records;
}

} // namespace

TEST(AcisTopologyTest, RecordsFollowTheirVersion)
{
  const struct
  {
    std::int32_t readAt;
    const char* record;
    std::int32_t writeAt;
    const char* expected;
  } cases[] = {
      // A face before 105 has no sided word; from 105 it is written "single".
      {104, "face $-1 $-1 $-1 $-1 $-1 $-1 0 #", 104, "face $-1 $-1 $-1 $-1 $-1 $-1 0 #"},
      {104, "face $-1 $-1 $-1 $-1 $-1 $-1 0 #", 105, "face $-1 $-1 $-1 $-1 $-1 $-1 0 0 #"},
      {104, "face $-1 $-1 $-1 $-1 $-1 $-1 0 #", 200, "face $-1 $-1 $-1 $-1 $-1 $-1 forward single #"},
      // A double-sided face keeps "in".
      {400, "face $-1 $-1 $-1 $-1 $-1 $-1 reversed double in #", 400,
       "face $-1 $-1 $-1 $-1 $-1 $-1 reversed double in #"},
      // A coedge's sense is a number before 202.
      {201, "coedge $-1 $-1 $-1 $-1 $-1 5 $-1 $-1 #", 201, "coedge $-1 $-1 $-1 $-1 $-1 1 $-1 $-1 #"},
      {201, "coedge $-1 $-1 $-1 $-1 $-1 0 $-1 $-1 #", 202, "coedge $-1 $-1 $-1 $-1 $-1 forward $-1 $-1 #"},
      // Edge parameters and convexity from 500; an edge without a curve has the range 0 to 0.
      {400, "edge $-1 $-1 $-1 $-1 $-1 forward #", 500, "edge $-1 $-1 0 $-1 0 $-1 $-1 forward 7 unknown #"},
      {500, "edge $-1 $-1 2.5 $-1 7 $-1 $-1 reversed 6 convex #", 500,
       "edge $-1 $-1 2.5 $-1 7 $-1 $-1 reversed 6 convex #"},
      // A shell's wire from 107.
      {106, "shell $-1 $-1 $-1 $-1 $-1 #", 106, "shell $-1 $-1 $-1 $-1 $-1 #"},
      {107, "shell $-1 $-1 $-1 $-1 $-1 $-1 #", 107, "shell $-1 $-1 $-1 $-1 $-1 $-1 #"},
      {106, "shell $-1 $-1 $-1 $-1 $-1 #", 107, "shell $-1 $-1 $-1 $-1 $-1 $-1 #"},
      // A wire's subshell and containment from 107.
      {107, "wire $-1 $-1 $-1 $-1 $-1 in #", 107, "wire $-1 $-1 $-1 $-1 $-1 1 #"},
      {107, "wire $-1 $-1 $-1 $-1 $-1 1 #", 200, "wire $-1 $-1 $-1 $-1 $-1 in #"},
      // A point's extension reference from 700.
      {600, "point $-1 1 2 3 #", 700, "point $-1 -1 $-1 1 2 3 #"},
  };
  // Each record read and written on its own, its references resolved as a model's are.
  for (const auto& c : cases) {
    File model;
    const std::vector<std::uint8_t> bytes = bytesOf(c.record);
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, c.readAt);
    ENTITY* entity = readEntityRecord(model, in);
    ASSERT_NE(entity, nullptr) << c.record;
    entity->resolveRefs();
    std::string text;
    AUXStreamOutTextOD out(text, c.writeAt, 1e-7);
    writeEntityRecord(*entity, out);
    EXPECT_EQ(text, std::string(c.expected) + "\r\n") << c.record << " at " << c.writeAt;
  }
}

TEST(AcisTopologyTest, VertexEndKindIsCheckedBeforeWriting)
{
  File model;
  const std::string records = "asmheader $-1 -1 @12 208.0.4.7009 #\n"
                              "edge $-1 -1 $-1 $2 0 $3 1 $-1 $-1 forward @7 unknown #\n"
                              "vertex $-1 -1 $-1 $1 1 $-1 #\n"
                              "vertex $-1 -1 $-1 $1 2 $-1 #\n"
                              "edge $-1 -1 $-1 $5 0 $5 6 $-1 $-1 forward @7 unknown #\n"
                              "vertex $-1 -1 $-1 $4 1 $-1 #\n";
  ASSERT_EQ(readInto(model, withHeader(21200, records)), 0);
  const std::string text = written(model);
  EXPECT_TRUE(contains(text, "\nvertex $-1 -1 $-1 $1 0 $-1 #\r\n")) << text;
  EXPECT_TRUE(contains(text, "\nvertex $-1 -1 $-1 $1 2 $-1 #\r\n")) << text;
  // Both ends of a closed edge are its one vertex: the end read still holds.
  EXPECT_TRUE(contains(text, "\nvertex $-1 -1 $-1 $4 1 $-1 #\r\n")) << text;
  const auto* vertex = dynamic_cast<Vertex*>(model.entityAt(2));
  ASSERT_NE(vertex, nullptr);
  EXPECT_EQ(errorCodeOf([&] { vertex->position(); }), kAcisMalformed);
}

TEST(AcisTopologyTest, CoedgeOwnedByAWire)
{
  File model;
  ASSERT_EQ(readInto(model, withHeader(107, "wire $-1 $-1 $1 $-1 $-1 out #\ncoedge $-1 $1 $1 $-1 $-1 0 $0 $-1 #\n")),
            0);
  const auto* coedge = dynamic_cast<Coedge*>(model.entityAt(2));
  ASSERT_NE(coedge, nullptr);
  EXPECT_EQ(coedge->wire(), model.entityAt(1));
  EXPECT_EQ(coedge->loop(), nullptr);
  EXPECT_TRUE(contains(written(model), "\ncoedge $-1 $1 $1 $-1 $-1 0 $0 $-1 #"));
}

TEST(AcisTopologyTest, RingsEndWhateverTheirLinks)
{
  const struct
  {
    int count;
    int lastTo; // -1: the chain ends in nothing
    int ringStart;
    int coedges;
    bool single;
  } cases[] = {
      {3, 0, 0, 3, false}, // a ring of three
      {1, 0, 0, 1, true}, // a self-ring
      {3, -1, -1, 0, false},
      {3, 1, 1, 2, false}, // a, b, c, b
  };
  for (const auto& c : cases) {
    File model;
    std::vector<Coedge*> coedges = chain(model, c.count, c.lastTo);
    Loop* loop = new Loop(model);
    loop->setFirstCoedge(coedges[0]);
    EXPECT_EQ(errorCodeOf([&] { loop->setFirstCoedge(coedges[0]); }), kAcisInconsistent);
    EXPECT_EQ(loop->ringStart(), c.ringStart < 0 ? nullptr : coedges[std::size_t(c.ringStart)]);
    EXPECT_EQ(loop->coedgeCount(), c.coedges);
    EXPECT_EQ(loop->isSingle(), c.single);
    EXPECT_EQ(coedges[0]->loop(), loop);
    loop->reverse();
    loop->reverse();
    for (int i = 0; i + 1 < c.count; ++i)
      EXPECT_EQ(coedges[std::size_t(i)]->next(), coedges[std::size_t(i) + 1]);
    EXPECT_TRUE(coedges[0]->isForward());
  }
  // Reversing a ring of three swaps its links and flips its senses.
  File model;
  std::vector<Coedge*> ring = chain(model, 3, 0);
  Loop* loop = Loop::make(*ring[0]);
  loop->reverse();
  EXPECT_EQ(ring[0]->next(), ring[2]);
  EXPECT_EQ(ring[0]->previous(), ring[1]);
  EXPECT_FALSE(ring[1]->isForward());
}

TEST(AcisTopologyTest, PartnerRingsAndBuiltLoops)
{
  File model;
  Vertex* a = Vertex::make(model, {0, 0, 0});
  Vertex* b = Vertex::make(model, {10, 0, 0});
  ENTITY* curve = new Point(model);
  Edge* edge = Edge::make(curve, a, b, false);
  EXPECT_EQ(a->edge(), edge);
  EXPECT_EQ(a->endKind(), 0);
  EXPECT_EQ(b->endKind(), 1);
  Coedge* first = Coedge::make(*edge, false);
  Coedge* second = Coedge::make(*edge, true);
  Coedge* third = Coedge::make(*edge, true);
  EXPECT_EQ(edge->coedgeCount(), 3);
  EXPECT_EQ(third->partner(), first);
  EXPECT_EQ(first->partner(), second);
  Coedge* array[] = {first, nullptr, second};
  Loop* loop = Loop::make(std::span<Coedge* const>(array));
  EXPECT_EQ(loop->coedgeCount(), 2);
  EXPECT_EQ(second->loop(), loop);
  EXPECT_FALSE(edge->isDegenerate());
  // Nothing to take the model from.
  EXPECT_EQ(errorCodeOf([] { Edge::make(nullptr, nullptr, nullptr, false); }), kAcisInvalidArgument);
  EXPECT_EQ(errorCodeOf([] { Face::make(nullptr, nullptr); }), kAcisInvalidArgument);
}

TEST(AcisTopologyTest, PlanarRegionsAndSheets)
{
  const std::vector<AcisSample> samples = acisSamplesOf("example_2007.dxf");
  File model;
  ASSERT_EQ(readInto(model, samples[0].sat), 0);
  Body* body = model.firstBody();
  EXPECT_TRUE(body->isPlanarRegion());
  // A region's edges have one coedge each: not free of boundary, and it does not close.
  EXPECT_FALSE(body->isBoundaryFreeSheet());
  EXPECT_FALSE(body->isClosed());
  // A second lump with one planar face keeps it a region; a second face in a shell does not.
  Face* face = body->firstLump()->firstShell()->firstFace();
  Face* other = Face::make(nullptr, face->surface());
  Shell* shell = Shell::make(*other);
  Lump* lump = Lump::make(*shell);
  body->firstLump()->insertAfter(lump);
  EXPECT_TRUE(body->isPlanarRegion());
  Face* extra = Face::make(nullptr, face->surface());
  other->insertAfter(extra);
  EXPECT_EQ(extra->shell(), shell);
  EXPECT_FALSE(body->isPlanarRegion());
  // Faces without loops on a plane have a boundary; without a surface they have none.
  EXPECT_FALSE(extra->isBoundaryFree());
  EXPECT_TRUE(Face::make(nullptr, face->surface())->isPlanar());
  EXPECT_TRUE((new Face(model))->isBoundaryFree());
}

TEST(AcisTopologyTest, BodiesWhoseEdgesAllJoinTwoFacesAreClosed)
{
  File box;
  File sphere;
  File torus;
  ASSERT_EQ(box.makeBox(2, 3, 4), eOk);
  ASSERT_EQ(sphere.makeSphere(5), eOk);
  ASSERT_EQ(torus.makeTorus(5, 1), eOk);
  for (File* model : {&box, &sphere, &torus})
    EXPECT_TRUE(model->firstBody()->isClosed());
}

TEST(AcisTopologyTest, BodiesTakeTransforms)
{
  File model;
  Body* body = new Body(model);
  QvGeMatrix4x4 identity;
  EXPECT_FALSE(body->transformMatrix(identity));
  body->applyTransform(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d()));
  const Transform* transform = body->transform();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->value().scale, 2.0);
  EXPECT_EQ(transform->value().matrix.axisScale(), 1.0);
  EXPECT_FALSE(transform->value().reflect);
  QvGeMatrix4x4 full;
  ASSERT_TRUE(body->transformMatrix(full));
  EXPECT_EQ(full(0, 0), 2.0);
  QvGeMatrix4x4 mirror;
  mirror(0, 0) = -1.0;
  body->applyTransform(mirror);
  EXPECT_TRUE(body->transform()->value().reflect);
  EXPECT_EQ(body->transform()->value().scale, 2.0);
  body->applyTransform(mirror);
  EXPECT_FALSE(body->transform()->value().reflect);
  // The transform record reads back in SAT and SAB.
  for (const std::uint32_t typeVersion : {700u, 700u | kTypeBinary}) {
    File again;
    ASSERT_EQ(readInto(again, written(model, typeVersion)), 0);
    ASSERT_NE(again.firstBody()->transform(), nullptr);
    EXPECT_EQ(again.firstBody()->transform()->value().scale, 2.0);
    EXPECT_FALSE(again.firstBody()->transform()->value().reflect);
  }
}

TEST(AcisTopologyTest, SplittingAForwardCoedge)
{
  const std::vector<AcisSample> samples = acisSamplesOf("example_2007.dxf");
  File model;
  ASSERT_EQ(readInto(model, samples[2].sat), 0);
  Loop* loop = model.firstBody()->firstLump()->firstShell()->firstFace()->firstLoop();
  Coedge* coedge = loop->firstCoedge();
  ASSERT_TRUE(coedge->isForward());
  Edge* edge = coedge->edge();
  Vertex* oldEnd = edge->end();
  const QvGePoint3d a = edge->start()->position();
  const QvGePoint3d b = oldEnd->position();
  const QvGePoint3d middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  coedge->splitAt(middle);
  EXPECT_EQ(edge->end()->position().x, middle.x);
  EXPECT_FALSE(edge->isRangeValid());
  Coedge* added = coedge->next();
  EXPECT_EQ(added->edge()->start(), edge->end());
  EXPECT_EQ(added->edge()->end(), oldEnd);
  EXPECT_EQ(added->loop(), loop);
  EXPECT_EQ(loop->coedgeCount(), 5);
  File again;
  ASSERT_EQ(readInto(again, written(model)), 0);
  EXPECT_EQ(countOf<Edge>(again), 5);
  EXPECT_EQ(again.firstBody()->firstLump()->firstShell()->firstFace()->firstLoop()->coedgeCount(), 5);
}

TEST(AcisTopologyTest, ColoursOfFacesAndEdges)
{
  File model;
  Face* face = new Face(model);
  Edge* edge = Edge::make(nullptr, Vertex::make(model, {}), nullptr, false);
  Coedge* coedge = Coedge::make(*edge, false);
  Loop* loop = Loop::make(*coedge);
  loop->setFace(face);
  std::uint16_t index = 0;
  std::uint32_t trueColor = 0;
  EXPECT_FALSE(edge->getColorIndex(index));
  face->setColor(0x00FF8000, 5, false, false, kColorIndex | kColorTrue);
  ASSERT_TRUE(edge->getColorIndex(index));
  EXPECT_EQ(index, 5);
  ASSERT_TRUE(edge->getTrueColor(trueColor));
  EXPECT_EQ(trueColor, 0x00FF8000u);
  // Only when uncoloured: refused.
  EXPECT_FALSE(face->setColor(0, 7, false, true, kColorIndex));
  ASSERT_TRUE(face->getColorIndex(index));
  EXPECT_EQ(index, 5);
  // RGB kept beside the others, then alone.
  EXPECT_FALSE(face->setColor(0x00FF8000, 0, false, false, kColorRgb));
  double channels[3];
  ASSERT_TRUE(face->getRgbColor(channels));
  EXPECT_EQ(channels[0], 1.0);
  EXPECT_EQ(channels[1], 128.0 / 255.0);
  EXPECT_EQ(channels[2], 0.0);
  EXPECT_TRUE(face->hasColor(kColorIndex));
  EXPECT_TRUE(face->setColor(0x00FF8000, 0, true, false, kColorRgb));
  EXPECT_FALSE(face->hasColor(kColorIndex | kColorTrue));
  EXPECT_TRUE(face->hasColor(kColorRgb));
  EXPECT_TRUE(face->removeColor(kColorRgb));
  EXPECT_FALSE(face->hasColor(kColorIndex | kColorTrue | kColorRgb));
  // The emptied slots go when the model is written.
  File again;
  ASSERT_EQ(readInto(again, written(model)), 0);
  EXPECT_EQ(countOf<Attrib>(again), 0);
}

TEST(AcisTopologyTest, ModelWideColours)
{
  const std::vector<AcisSample> samples = acisSamplesOf("example_2007.dxf");
  File model;
  ASSERT_EQ(readInto(model, samples[1].sat), 0);
  const int before = model.entityCount();
  model.applyColor(0, 3, kColorIndex, false);
  // Eight faces and eighteen edges gain an index attribute each.
  EXPECT_EQ(countOf<Adesk_attached_color>(model), 26);
  EXPECT_EQ(model.entityCount(), before + 26);
  model.applyColor(0x00102030, 0, kColorIndex | kColorTrue, true);
  EXPECT_EQ(countOf<Adesk_attached_truecolor>(model), 0);
  model.applyColor(0x00102030, 0, kColorTrue, false);
  EXPECT_EQ(countOf<Adesk_attached_color>(model), 0);
  EXPECT_EQ(countOf<Adesk_attached_truecolor>(model), 26);
  std::uint32_t color = 0;
  ASSERT_TRUE(model.firstBody()->firstLump()->firstShell()->firstFace()->getTrueColor(color));
  EXPECT_EQ(color, 0x00102030u);
  // A body's own colour goes too; the history attributes stay.
  model.firstBody()->attachAttribute(new Adesk_attached_color(model, 1));
  model.removeColorAttributes();
  EXPECT_EQ(model.entityCount(), before);
  EXPECT_EQ(model.firstBody()->firstAttribute(), nullptr);
  for (int i = 0; i < model.entityCount(); ++i)
    EXPECT_EQ(model.entityAt(i)->index(), i);
  File again;
  ASSERT_EQ(readInto(again, written(model)), 0);
  EXPECT_EQ(again.entityCount(), before);
}
