#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSequenceEnd.h"
#include "RecoverTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The old-style polylines of the samples load as their own classes from DWG and DXF,
// and each twin gives the same header and the same vertices.

namespace {

// The live objects of a drawing by handle.
std::map<std::uint64_t, QvSmartPtr<QvDbObject>> objectsByHandle(QvDbDatabase* drawing)
{
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  std::map<std::uint64_t, QvSmartPtr<QvDbObject>> objects;
  for (QvIdStub* stub : stubs) {
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      continue;
    const QvDbObjectId id(stub);
    if (QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead))
      objects.emplace(id.handleOf().value(), std::move(object));
  }
  return objects;
}

// What the DXF twin's text holds: records by type name.
std::map<std::string, int> recordCounts(const std::string& sample)
{
  std::ifstream in(sampleFile(sample));
  std::map<std::string, int> counts;
  std::string code;
  std::string value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r')
      value.pop_back();
    if (code.find_first_not_of(" \r") == code.find_last_not_of(" \r") && code[code.find_first_not_of(' ')] == '0')
      ++counts[value];
  }
  return counts;
}

// A vertex's values as both loaders should give them.
struct VertexValues
{
  QvGePoint3d position;
  double startWidth = 0.0;
  double endWidth = 0.0;
  double bulge = 0.0;
  int flags = 0;
};

std::vector<VertexValues> verticesOf(const QvPolylineBaseImpl* d)
{
  std::vector<VertexValues> values;
  for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForRead)) {
    VertexValues v;
    if (const QvSmartPtr<QvDb2dVertex> vertex(kQvNoCheck, member.get()); vertex) {
      v = {vertex->position(), vertex->startWidth(), vertex->endWidth(), vertex->bulge(), vertex->flags()};
    }
    else if (const QvSmartPtr<QvDbPointVertex> point(kQvNoCheck, member.get()); point) {
      v.position = point->position();
      v.flags = point->flags();
    }
    values.push_back(v);
  }
  return values;
}

class OldStylePolylineSamplesTest : public DwgLoadingTest
{
protected:
  // Loaded drawings keep their 2D polylines.
  void SetUp() override { m_host.setPLINETYPE(0); }
};

TEST_F(OldStylePolylineSamplesTest, TwinsGiveTheSamePolylinesAndVertices)
{
  const char* const twins[] = {"2000/PolyLine2D", "2000/PolyLine3D", "2000/entities-2d", "2000/entities-3d",
                               "example_r13"};
  for (const char* name : twins) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> dwg = readSample(std::string(name) + ".dwg");
    const QvSmartPtr<QvDbDatabase> dxf = readSample(std::string(name) + ".dxf");
    const auto fromDwg = objectsByHandle(dwg.get());
    const auto fromDxf = objectsByHandle(dxf.get());
    std::map<std::string, int> loaded;
    for (const auto& [handle, object] : fromDxf) {
      ++loaded[object->classOf()->className().toUtf8()];
      const auto* polyline = dynamic_cast<const QvPolylineBaseImpl*>(object->objectImpl());
      if (!polyline)
        continue;
      SCOPED_TRACE(handle);
      const auto found = fromDwg.find(handle);
      ASSERT_NE(found, fromDwg.end());
      const QvSmartPtr<QvDbObject>& other = found->second;
      ASSERT_EQ(other->classOf(), object->classOf());
      const auto* twin = static_cast<const QvPolylineBaseImpl*>(other->objectImpl());
      EXPECT_EQ(twin->flags, polyline->flags);
      EXPECT_EQ(twin->curveType, polyline->curveType);
      if (const QvSmartPtr<QvDb2dPolyline> plane(kQvNoCheck, object.get()); plane) {
        const QvSmartPtr<QvDb2dPolyline> dwgPlane(kQvNoCheck, other.get());
        EXPECT_EQ(dwgPlane->elevation(), plane->elevation());
        EXPECT_EQ(dwgPlane->defaultStartWidth(), plane->defaultStartWidth());
        EXPECT_EQ(dwgPlane->defaultEndWidth(), plane->defaultEndWidth());
        EXPECT_TRUE(dwgPlane->normal() == plane->normal());
      }
      const std::vector<VertexValues> expected = verticesOf(polyline);
      const std::vector<VertexValues> actual = verticesOf(twin);
      ASSERT_EQ(actual.size(), expected.size());
      for (std::size_t i = 0; i < actual.size(); ++i) {
        // The twin prints 16 digits.
        EXPECT_TRUE(actual[i].position.coincides(expected[i].position, QvGeTolerance(1e-9, 1e-9))) << i;
        EXPECT_EQ(actual[i].startWidth, expected[i].startWidth) << i;
        EXPECT_EQ(actual[i].endWidth, expected[i].endWidth) << i;
        EXPECT_NEAR(actual[i].bulge, expected[i].bulge, 1e-15) << i;
        EXPECT_EQ(actual[i].flags, expected[i].flags) << i;
      }
    }
    EXPECT_EQ(loaded.count("AcDbUnbuiltEntity"), 0u);
    // Every VERTEX and SEQEND record of the twin is an object of its class in the drawing.
    std::map<std::string, int> inDrawing;
    for (const auto& [handle, object] : fromDwg)
      ++inDrawing[object->classOf()->dxfClassName().toUtf8()];
    const std::map<std::string, int> records = recordCounts(std::string(name) + ".dxf");
    for (const char* type : {"POLYLINE", "VERTEX", "SEQEND"}) {
      const auto count = records.find(type);
      EXPECT_EQ(inDrawing[type], count == records.end() ? 0 : count->second) << type;
    }
  }
}

TEST_F(OldStylePolylineSamplesTest, ExampleR13LoadsItsPolylinesAsTheirClasses)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("example_r13.dwg");
  std::map<std::string, int> counts;
  for (const auto& [handle, object] : objectsByHandle(drawing.get()))
    ++counts[object->classOf()->className().toUtf8()];
  EXPECT_EQ(counts["AcDb2dPolyline"], 11);
  EXPECT_EQ(counts["AcDb3dPolyline"], 1);
  EXPECT_EQ(counts["AcDbPolyFaceMesh"], 1);
  EXPECT_EQ(counts["AcDb2dVertex"] + counts["AcDb3dPolylineVertex"] + counts["AcDbPolyFaceMeshVertex"] +
                counts["AcDbFaceRecord"],
            3725);
}

// R11 files have no handles: the polyline of entities-2d and -3d, its elevation given by
// its placeholder position, read as a 2D polyline.
TEST_F(OldStylePolylineSamplesTest, R11PolylinesReadAsTwoDimensionalPolylines)
{
  for (const char* name : {"r11/entities-2d.dxf", "r11/entities-3d.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
    std::vector<QvSmartPtr<QvDb2dPolyline>> polylines;
    for (const auto& [handle, object] : objectsByHandle(drawing.get()))
      if (QvSmartPtr<QvDb2dPolyline> polyline(kQvNoCheck, object.get()); polyline)
        polylines.push_back(std::move(polyline));
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0]->elevation(), 2.0);
    const std::vector<VertexValues> vertices = verticesOf(polylines[0]->poly2dImpl());
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_TRUE(vertices[1].position.coincides(QvGePoint3d(6, 8, 2)));
    QvGePoint3d end;
    ASSERT_EQ(polylines[0]->endPointOut(end), eOk);
    EXPECT_TRUE(end.coincides(QvGePoint3d(7, 7, 2)));
  }
}

// With PLINETYPE 2, a drawing of R14 or older gives each simple and curve-fit 2D
// polyline's place to a lightweight polyline of the same vertices.
TEST_F(OldStylePolylineSamplesTest, HostSettingTwoReplacesOldPolylinesOfOlderReleases)
{
  for (const char* name : {"example_r13.dwg", "r11/entities-2d.dxf"}) {
    SCOPED_TRACE(name);
    m_host.setPLINETYPE(0);
    const QvSmartPtr<QvDbDatabase> original = readSample(name);
    const auto kept = objectsByHandle(original.get());
    m_host.setPLINETYPE(2);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
    const auto replaced = objectsByHandle(drawing.get());
    int polylines = 0;
    for (const auto& [handle, object] : kept) {
      const QvSmartPtr<QvDb2dPolyline> old(kQvNoCheck, object.get());
      if (!old)
        continue;
      ++polylines;
      // R11 files have no handles: the loads number their objects alike.
      const auto found = replaced.find(handle);
      ASSERT_NE(found, replaced.end());
      const QvSmartPtr<QvDbPolyline> lightweight(kQvNoCheck, found->second.get());
      ASSERT_TRUE(lightweight) << found->second->classOf()->className().toUtf8();
      const std::vector<VertexValues> vertices = verticesOf(old->poly2dImpl());
      ASSERT_EQ(lightweight->numVerts(), vertices.size());
      EXPECT_EQ(lightweight->isClosed(), old->isClosed());
      EXPECT_EQ(lightweight->elevation(), old->elevation());
      const std::vector<QvSmartPtr<QvDbEntity>> members = old->poly2dImpl()->openMembers(kForRead);
      for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const QvSmartPtr<QvDb2dVertex> vertex(members[i].get());
        EXPECT_TRUE(lightweight->pointAt(i).coincides(old->vertexPositionInWorld(vertex.get())));
        EXPECT_EQ(lightweight->bulgeAt(i), vertices[i].bulge);
        EXPECT_TRUE(replaced.find(vertex->objectImpl()->objectId().handleOf().value()) == replaced.end());
      }
    }
    EXPECT_GT(polylines, 0);
  }
}

// Every lightweight polyline of the full load opens under its handle in the other read
// of the drawing as the same polyline; answers how many there were.
int expectTheLightweightPolylinesOf(QvDbDatabase* full, QvDbDatabase* other)
{
  int lightweights = 0;
  for (const auto& [handle, object] : objectsByHandle(full)) {
    const QvSmartPtr<QvDbPolyline> expected(kQvNoCheck, object.get());
    if (!expected)
      continue;
    ++lightweights;
    SCOPED_TRACE(handle);
    const QvSmartPtr<QvDbObject> read = other->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbPolyline> lightweight(kQvNoCheck, read.get());
    if (!lightweight) {
      ADD_FAILURE() << read->classOf()->className().toUtf8();
      continue;
    }
    EXPECT_EQ(lightweight->ownerIdChecked().handleOf(), expected->ownerIdChecked().handleOf());
    EXPECT_EQ(lightweight->isClosed(), expected->isClosed());
    EXPECT_EQ(lightweight->elevation(), expected->elevation());
    EXPECT_EQ(lightweight->numVerts(), expected->numVerts());
    for (std::uint32_t i = 0; i < std::min(lightweight->numVerts(), expected->numVerts()); ++i) {
      EXPECT_EQ(lightweight->pointAt2d(i).x, expected->pointAt2d(i).x) << i;
      EXPECT_EQ(lightweight->pointAt2d(i).y, expected->pointAt2d(i).y) << i;
      EXPECT_EQ(lightweight->bulgeAt(i), expected->bulgeAt(i)) << i;
    }
  }
  return lightweights;
}

// With PLINETYPE 2, a partial load of an R13 drawing replaces each old polyline as the
// loader reads it: the objects nothing asked for stay in the file, and every polyline a
// full load replaces opens, under its handle, as the same lightweight polyline.
TEST_F(OldStylePolylineSamplesTest, APartialLoadReplacesOldPolylinesAsItReadsThem)
{
  m_host.setPLINETYPE(2);
  const QvSmartPtr<QvDbDatabase> partial = readSample("example_r13.dwg", true);
  ASSERT_TRUE(partial);
  EXPECT_GT(objectsInFile(partial.get()), 0);
  EXPECT_EQ(expectTheLightweightPolylinesOf(readSample("example_r13.dwg").get(), partial.get()), 11);
}

// The recovering loader replaces them as it reads them too: each takes its polyline's
// place in its block's entity list, so the intact drawing keeps every entity.
TEST_F(OldStylePolylineSamplesTest, ARecoveryReplacesOldPolylinesAsItReadsThem)
{
  m_host.setPLINETYPE(2);
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_r13.dwg"));
  ReportKeeper report;
  const QvSmartPtr<QvDbDatabase> recovered = m_host.recoverDrawingStream(
      QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), &report, QvString());
  ASSERT_TRUE(recovered);
  const QvSmartPtr<QvDbDatabase> full = readSample("example_r13.dwg");
  EXPECT_EQ(expectTheLightweightPolylinesOf(full.get(), recovered.get()), 11);
  EXPECT_EQ(entityCounts(recovered.get()), entityCounts(full.get()));
}

}
