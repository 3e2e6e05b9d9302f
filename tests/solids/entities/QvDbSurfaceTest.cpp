#include "SolidTestSupport.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/QvDbHelix.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "solids/entities/QvDbSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Surfaces written as DXF by the test, with bodies of the modeler's primitives and
// source records of each kind, read, drawn and written back.

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

Groups groupsOf(const std::string& dxf)
{
  Groups groups;
  std::istringstream in(dxf);
  std::string code;
  std::string value;
  const auto trimmed = [](std::string text) {
    const std::size_t first = text.find_first_not_of(" \r");
    const std::size_t last = text.find_last_not_of(" \r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  };
  while (std::getline(in, code) && std::getline(in, value))
    groups.emplace_back(std::stoi(code), trimmed(value));
  return groups;
}

// The groups from the subclass marker on, the closing group 0 left out; only up to the
// next marker with onlySection.
Groups groupsFrom(const std::string& dxf, const std::string& marker, bool onlySection = false)
{
  const Groups all = groupsOf(dxf);
  Groups part;
  bool in = false;
  for (const auto& group : all) {
    const bool isMarker = group.first == 100;
    if (in && onlySection && isMarker)
      break;
    in = in || (isMarker && group.second == marker);
    if (in && group.first != 0)
      part.push_back(group);
  }
  return part;
}

std::string textOf(const Groups& groups)
{
  std::string text;
  for (const auto& [code, value] : groups)
    text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

std::vector<std::string> valuesOf(const Groups& groups, int code)
{
  std::vector<std::string> values;
  for (const auto& group : groups)
    if (group.first == code)
      values.push_back(group.second);
  return values;
}

// The groups without the SAT lines, whose header carries the time of writing and whose
// form follows the version written.
Groups withoutSat(const Groups& groups)
{
  Groups kept;
  for (const auto& group : groups)
    if (group.first != 1 && group.first != 3)
      kept.push_back(group);
  return kept;
}

int countOf(const Groups& groups, int code)
{
  int count = 0;
  for (const auto& group : groups)
    count += group.first == code;
  return count;
}

// n bytes 0, 1, 2, ... as the hexadecimal text of groups 310 of at most 127 bytes.
std::string dataGroups(int n)
{
  std::string text;
  static const char* const kHex = "0123456789ABCDEF";
  for (int at = 0; at < n; at += 127) {
    text += "310\n";
    for (int i = at; i < std::min(n, at + 127); ++i)
      text += std::string{kHex[(i & 0xFF) >> 4], kHex[i & 0xF]};
    text += "\n";
  }
  return text;
}

std::string matrixGroups(int code, int count = 16)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::to_string(code) + "\n" + (i % 5 == 0 ? "1.0" : "0.0") + "\n";
  return text;
}

using MakeSurface = std::function<QvSmartPtr<QvDbSurface>()>;

struct KindCase
{
  const char* what;
  const char* dxfName;
  MakeSurface make;
  // The surface through the DWG file filer of the version.
  std::function<QvSmartPtr<QvDbSurface>(const QvDbSurface*, int)> viaDwg;
  std::string own;
  int dataGroups;
};

class SurfaceTest : public EntityTest
{
protected:
  template <class T> KindCase kindCase(const char* what, const char* dxfName, std::string own, int dataGroups)
  {
    return {what,
            dxfName,
            [] { return QvSmartPtr<QvDbSurface>(T::makeObject()); },
            [this](const QvDbSurface* surface, int version) {
              return QvSmartPtr<QvDbSurface>(throughDwg(static_cast<const T*>(surface), version));
            },
            std::move(own),
            dataGroups};
  }

  void SetUp() override
  {
    EntityTest::SetUp();
    QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
    box->createBox(2, 3, 4);
    m_sat = textOf(groupsFrom(dxfOf(box.get(), DxfForm::text), "AcDbModelerGeometry", true));
  }

  // A helix record of 255 bytes (three groups 310) under the code.
  std::string helixSource(int code) const { return std::to_string(code) + "\n501\n90\n2040\n" + dataGroups(255); }
  // A region record under the code, its model the box's.
  std::string regionSource(int code) const
  {
    const Groups sat = groupsOf(m_sat);
    return std::to_string(code) + "\n37\n" + textOf(Groups(sat.begin() + 1, sat.end()));
  }
  // A record of the DXF name with the box as its body and the kind's own groups.
  std::string surfaceDxf(const char* name, const std::string& own) const
  {
    return std::string("0\n") + name + "\n5\nAB\n100\nAcDbEntity\n8\n0\n" + m_sat + "100\nAcDbSurface\n71\n6\n72\n7\n" +
           own;
  }

  std::string m_sat;
};

} // namespace

// Each kind reads its groups, keeps every byte of its source records and its body,
// writes the same groups back, and copies through the copy filer unchanged.
TEST_F(SurfaceTest, KindsKeepTheirSourcesAndWriteThemBack)
{
  const std::string sweepOptions = "42\n0.5\n" + matrixGroups(46) + "290\n1\n70\n2\n71\n1\n";
  const KindCase cases[] = {
      kindCase<QvDbPlaneSurface>("plane", "PLANESURFACE", "", 0),
      kindCase<QvDbExtrudedSurface>("extruded from a helix", "EXTRUDEDSURFACE",
                                    "100\nAcDbExtrudedSurface\n" + helixSource(90) + "10\n0.0\n20\n0.0\n30\n5.0\n" +
                                        matrixGroups(40) + sweepOptions,
                                    3),
      kindCase<QvDbRevolvedSurface>("revolved from a region", "REVOLVEDSURFACE",
                                    "100\nAcDbRevolvedSurface\n" + regionSource(90) +
                                        "10\n1.0\n20\n0.0\n30\n0.0\n11\n0.0\n21\n1.0\n31\n0.0\n40\n3.0\n41\n0.5\n" +
                                        matrixGroups(42) + "43\n0.1\n44\n0.2\n45\n0.3\n46\n0.4\n290\n1\n291\n1\n",
                                    0),
      kindCase<QvDbLoftedSurface>("lofted with a path", "LOFTEDSURFACE",
                                  "100\nAcDbLoftedSurface\n" + matrixGroups(40) + helixSource(90) + regionSource(90) +
                                      "91\n0\n" + helixSource(92) + "70\n3\n41\n0.5\n290\n1\n293\n1\n297\n1\n",
                                  6),
      kindCase<QvDbLoftedSurface>("lofted without a path", "LOFTEDSURFACE",
                                  "100\nAcDbLoftedSurface\n" + matrixGroups(40) + helixSource(90) + "91\n0\n70\n1\n",
                                  3),
      kindCase<QvDbSweptSurface>("swept", "SWEPTSURFACE",
                                 "100\nAcDbSweptSurface\n" + helixSource(90) + regionSource(91) + matrixGroups(40) +
                                     matrixGroups(41) + sweepOptions,
                                 3),
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = surfaceDxf(c.dxfName, c.own);
    const QvSmartPtr<QvDbSurface> surface = c.make();
    ASSERT_EQ(readDxfTextInto(surface.get(), input), eOk);
    EXPECT_EQ(surface->uIsolines(), 6);
    EXPECT_EQ(surface->vIsolines(), 7);
    EXPECT_FALSE(surface->isNull());
    EXPECT_EQ(surface->createFromSources(), eNotImplemented);

    const std::string written = dxfOf(surface.get(), DxfForm::text);
    const Groups own = groupsFrom(written, "AcDbSurface");
    EXPECT_EQ(countOf(own, 310), c.dataGroups);
    EXPECT_EQ(valuesOf(own, 310), valuesOf(groupsOf(input), 310));

    // Read back, the groups are the same; so are those of a copy and of the surface
    // through DWG.
    const std::string expected = textOf(withoutSat(groupsFrom(written, "AcDbModelerGeometry")));
    const QvSmartPtr<QvDbSurface> again = c.make();
    ASSERT_EQ(readDxfTextInto(again.get(), written), eOk);
    EXPECT_EQ(textOf(withoutSat(groupsFrom(dxfOf(again.get(), DxfForm::text), "AcDbModelerGeometry"))), expected);
    const QvSmartPtr<QvDbSurface> copy = c.make();
    copy->copyContentsFrom(surface.get());
    EXPECT_EQ(textOf(withoutSat(groupsFrom(dxfOf(copy.get(), DxfForm::text), "AcDbModelerGeometry"))), expected);
    for (const int version : {kDwgR2007, kDwgR2004}) {
      const std::string throughDwgFile = dxfOf(c.viaDwg(surface.get(), version).get(), DxfForm::text);
      EXPECT_EQ(textOf(withoutSat(groupsFrom(throughDwgFile, "AcDbModelerGeometry"))), expected) << version;
    }
  }
}

// The records' entities: a helix for 501, a region carrying the model for 37, none for
// an empty guide; a lofted surface without a path keeps none.
TEST_F(SurfaceTest, SourceRecordsMakeTheirEntities)
{
  const QvSmartPtr<QvDbLoftedSurface> lofted = QvDbLoftedSurface::makeObject();
  ASSERT_EQ(readDxfTextInto(lofted.get(), surfaceDxf("LOFTEDSURFACE", "100\nAcDbLoftedSurface\n" + helixSource(90) +
                                                                          regionSource(90) + "91\n0\n")),
            eOk);
  ASSERT_EQ(lofted->crossSections().size(), 2u);
  const QvDbSurfaceSource& helix = lofted->crossSections()[0];
  EXPECT_EQ(helix.typeCode, QvDbSurfaceSource::kHelix);
  EXPECT_TRUE(QvDbHelix::cast(helix.entity.get()));
  EXPECT_EQ(helix.bitSize, 2040);
  ASSERT_EQ(helix.data.length(), 255u);
  EXPECT_EQ(helix.data[200], 200);
  const QvDbSurfaceSource& region = lofted->crossSections()[1];
  const QvSmartPtr<QvDbRegion> regionEntity = QvDbRegion::cast(region.entity.get());
  ASSERT_TRUE(regionEntity);
  const ACIS::File* model = modelOf(regionEntity.get());
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model->firstBody(), nullptr);
  EXPECT_EQ(region.bitSize, 0);
  EXPECT_TRUE(region.data.isEmpty());
  ASSERT_EQ(lofted->guides().size(), 1u);
  EXPECT_TRUE(lofted->guides()[0].isEmpty());
  EXPECT_FALSE(lofted->guides()[0].entity);
  EXPECT_TRUE(lofted->path().isEmpty());
  EXPECT_EQ(countOf(groupsFrom(dxfOf(lofted.get(), DxfForm::text), "AcDbLoftedSurface"), 92), 0);
}

// Records that lie: data short of or beyond the bit size, a bit size or data group
// missing, a revolved or lofted transform cut short. An extruded or swept transform cut
// short keeps the rest of the identity and reads on.
TEST_F(SurfaceTest, DamagedRecordsFailWithBadSequence)
{
  struct Case
  {
    const char* what;
    const char* dxfName;
    std::function<QvSmartPtr<QvDbSurface>()> make;
    std::string own;
    int result;
  };
  const auto extruded = [] { return QvSmartPtr<QvDbSurface>(QvDbExtrudedSurface::makeObject()); };
  const auto revolved = [] { return QvSmartPtr<QvDbSurface>(QvDbRevolvedSurface::makeObject()); };
  const auto lofted = [] { return QvSmartPtr<QvDbSurface>(QvDbLoftedSurface::makeObject()); };
  const auto swept = [] { return QvSmartPtr<QvDbSurface>(QvDbSweptSurface::makeObject()); };
  const Case cases[] = {
      {"bit size beyond the data", "EXTRUDEDSURFACE", extruded,
       "100\nAcDbExtrudedSurface\n90\n501\n90\n4096\n" + dataGroups(255), eBadDxfSequence},
      {"data beyond the bit size", "EXTRUDEDSURFACE", extruded,
       "100\nAcDbExtrudedSurface\n90\n501\n90\n16\n" + dataGroups(255), eBadDxfSequence},
      {"negative bit size", "EXTRUDEDSURFACE", extruded, "100\nAcDbExtrudedSurface\n90\n501\n90\n-8\n",
       eBadDxfSequence},
      {"no bit size", "SWEPTSURFACE", swept, "100\nAcDbSweptSurface\n90\n501\n" + dataGroups(10), eBadDxfSequence},
      {"revolved transform missing a group", "REVOLVEDSURFACE", revolved,
       "100\nAcDbRevolvedSurface\n" + matrixGroups(42, 15) + "43\n0.1\n", eBadDxfSequence},
      {"revolved source lying", "REVOLVEDSURFACE", revolved,
       "100\nAcDbRevolvedSurface\n90\n501\n90\n4096\n" + dataGroups(3), eBadDxfSequence},
      {"lofted transform of 15 groups", "LOFTEDSURFACE", lofted,
       "100\nAcDbLoftedSurface\n" + matrixGroups(40, 15) + "70\n1\n", eBadDxfSequence},
      {"extruded transform of 15 groups", "EXTRUDEDSURFACE", extruded,
       "100\nAcDbExtrudedSurface\n" + std::string("40\n2.0\n") + matrixGroups(40, 14) + "10\n0.0\n20\n0.0\n30\n7.0\n",
       eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QvSmartPtr<QvDbSurface> surface = c.make();
    EXPECT_EQ(readDxfTextInto(surface.get(), surfaceDxf(c.dxfName, c.own)), c.result);
  }
  const QvSmartPtr<QvDbExtrudedSurface> cut = QvDbExtrudedSurface::makeObject();
  ASSERT_EQ(readDxfTextInto(cut.get(), surfaceDxf("EXTRUDEDSURFACE", cases[7].own)), eOk);
  EXPECT_EQ(cut->transform()(0, 0), 2.0);
  EXPECT_EQ(cut->transform()(3, 3), 1.0);
  EXPECT_EQ(cut->extrusion(), QvGeVector3d(0, 0, 7));
}

// Through a DWG loader a record's type number makes the loader's class; a number the
// loader has no class for fails the read as the loader says, not as an empty entity.
TEST_F(SurfaceTest, SourceTypeNumbersTakeTheLoadersClasses)
{
  const int lineType = databaseModule()->typeNumberOf(QvDbLine::classDescriptor());
  ASSERT_GT(lineType, 0);
  const auto extrudedFrom = [&](int typeNumber) {
    const QvSmartPtr<QvDbExtrudedSurface> surface = QvDbExtrudedSurface::makeObject();
    const std::string source = "90\n" + std::to_string(typeNumber) + "\n90\n16\n310\nABCD\n";
    EXPECT_EQ(readDxfTextInto(surface.get(), surfaceDxf("EXTRUDEDSURFACE", "100\nAcDbExtrudedSurface\n" + source)),
              eOk);
    return surface;
  };
  const QvSmartPtr<QvDbExtrudedSurface> fromLine = throughDwg(extrudedFrom(lineType).get(), kDwgR2007);
  EXPECT_TRUE(QvDbLine::cast(fromLine->source().entity.get()));
  EXPECT_EQ(fromLine->source().data.length(), 2u);

  for (const int unknown : {600, 5000}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(readCutDwg(extrudedFrom(unknown).get(), kDwgR2007, 0), eDwgNeedsRecovery);
  }
}

// Saved for R12 or older, a surface, solid, region or body leaves its place to the
// entities its drawing makes; later releases keep it.
TEST_F(SurfaceTest, OlderReleasesTakeTheExplodedSurfaceInItsPlace)
{
  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  box->createBox(2, 3, 4);
  const std::pair<const char*, std::function<QvSmartPtr<QvDbModelerGeometryEntity>()>> kinds[] = {
      {"surface", [] { return QvDbPlaneSurface::makeObject(); }},
      {"solid", [] { return QvDb3dSolid::makeObject(); }},
      {"region", [] { return QvDbRegion::makeObject(); }},
      {"body", [] { return QvDbBody::makeObject(); }},
  };
  for (const auto& [kind, make] : kinds) {
    for (const int version : {kDwgR2000, kDwgR14, kDwgR12}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(version));
      const QvSmartPtr<QvDbModelerGeometryEntity> entity = make();
      const QvDbObjectId id = addToModelSpace(entity.get());
      entity->setModelerGeometry(box->modelerGeometry().get());
      entity->objectImpl()->writeRoundTripData(entity.get(), 0, version);
      const QvSmartPtr<QvDbObject> standing = id.openObjectOrThrow(kForRead);
      EXPECT_EQ(dynamic_cast<const QvDbModelerGeometryEntity*>(standing.get()) != nullptr, version > kDwgR12);
      if (version > kDwgR12)
        continue;
      const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(standing.get());
      ASSERT_TRUE(reference);
      const QvSmartPtr<QvDbBlockTableRecord> block(reference->blockTableRecord().openObjectOrThrow(kForRead));
      // The box's six faces, each a mesh.
      int meshes = 0;
      for (const QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
        meshes += bool(QvDbPolyFaceMesh::cast(it->entity(kForRead).get()));
      EXPECT_EQ(meshes, 6);
    }
  }
}

// The default sweep settings' groups, and a first matrix of 12 groups filling three rows.
TEST_F(SurfaceTest, SweepSettingsFileTheirGroups)
{
  const QvSmartPtr<QvDbExtrudedSurface> surface = QvDbExtrudedSurface::makeObject();
  addToModelSpace(surface.get());
  const Groups written = groupsFrom(dxfOf(surface.get(), DxfForm::text), "AcDbExtrudedSurface");
  std::string identity;
  for (int i = 0; i < 16; ++i)
    identity += i % 5 == 0 ? "1," : "0,";
  std::string options;
  std::string matrix46;
  std::string matrix47;
  for (const auto& [code, value] : written) {
    if (code == 46 || code == 47) {
      (code == 46 ? matrix46 : matrix47) += std::to_string(int(std::stod(value))) + ",";
    } else if ((code >= 42 && code != 90 && code != 100) || code == 11) {
      std::ostringstream item;
      item << code << "=" << (code == 11 || code >= 70 ? value : std::to_string(std::stod(value))) << " ";
      options += item.str();
    }
  }
  EXPECT_EQ(options, "42=0.000000 43=0.000000 44=0.000000 45=0.000000 48=1.000000 49=0.000000 290=0 70=0 71=1 "
                     "292=1 293=0 294=1 295=1 296=1 11=0.0 ");
  EXPECT_EQ(matrix46, identity);
  EXPECT_EQ(matrix47, identity);

  std::string twelve;
  for (int i = 0; i < 12; ++i)
    twelve += "46\n" + std::to_string(i + 2) + ".0\n";
  const QvSmartPtr<QvDbSweptSurface> swept = QvDbSweptSurface::makeObject();
  ASSERT_EQ(readDxfTextInto(swept.get(),
                            surfaceDxf("SWEPTSURFACE", "100\nAcDbSweptSurface\n42\n0.25\n" + twelve + "48\n3.0\n")),
            eOk);
  const QvDbSurfaceSweepParams& read = swept->options();
  EXPECT_EQ(read.draftAngle, 0.25);
  EXPECT_EQ(read.scaleFactor, 3.0);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(read.sweepEntityTransform(i / 4, i % 4), i + 2.0) << i;
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(read.sweepEntityTransform(3, column), column == 3 ? 1.0 : 0.0);
}

namespace {

class SurfaceRegenVectorizer : public QvGiBaseVectorizer
{
public:
  int regenKind() const override { return regen; }
  int regen = kGiStandardDisplay;
};

using SurfaceDrawingTest =
    EntityDrawingTestOf<QvStaticRxObject<QvGiContextForDbDatabase>, QvStaticRxObject<SurfaceRegenVectorizer>>;

} // namespace

// A surface draws its body as a solid does: the iso-lines and edges of its faces.
TEST_F(SurfaceDrawingTest, SurfacesDrawTheirBodyLikeSolids)
{
  QvSmartPtr<QvDb3dSolid> box = QvDb3dSolid::makeObject();
  box->createBox(2, 3, 4);
  const QvSmartPtr<QvDbPlaneSurface> surface = QvDbPlaneSurface::makeObject();
  addToModelSpace(surface.get());
  addToModelSpace(box.get());
  surface->setModelerGeometry(box->modelerGeometry().get());
  context.bindDatabase(m_database.get());
  vectorizer.setDrawContext(&context);
  const auto drawn = [&](const QvDbEntity* entity) {
    sink.clear();
    entity->drawInWorld(&vectorizer);
    return sink.kinds();
  };
  const std::string fromBox = drawn(box.get());
  EXPECT_FALSE(fromBox.empty());
  EXPECT_EQ(drawn(surface.get()), fromBox);
  EXPECT_GE(sink.count(RecordedPrimitive::Polyline), 12u);
}
