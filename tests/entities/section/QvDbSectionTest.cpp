#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "entities/section/QvDbSection.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "objects/render/QvDbSectionManager.h"
#include "objects/render/QvDbSectionSettings.h"

#include <cmath>
#include <numbers>
#include <string>

// Sections: the sample's section line drawn and listed, what each state draws, their DXF
// and DWG forms, and vertex counts beyond the points given.

namespace {

const QvDbHandleValue kSamplePlane(0x228);
const QvDbHandleValue kSampleManager(0x229);
const QvGePoint3d kSampleStart(14.02991512351477, 6.95425112892047, 0.0);
const QvGePoint3d kSampleEnd(23.42940697423184, 22.94757273443976, 0.0);

// The DXF text of a section with the groups after its marker.
std::string sectionText(const std::string& groups)
{
  return "0\nSECTIONOBJECT\n5\n7B0\n100\nAcDbEntity\n8\n0\n100\nAcDbSection\n" + groups;
}

bool samePoints(const QvArray<QvGePoint3d>& a, const QvArray<QvGePoint3d>& b)
{
  if (a.length() != b.length())
    return false;
  for (std::uint32_t i = 0; i < a.length(); ++i)
    if (!a[i].coincides(b[i]))
      return false;
  return true;
}

class SectionRenderTest : public SampleDeviceTest
{
};

class SectionTest : public EntityDrawingTest
{
};

} // namespace

// The sample's section line draws one segment: pixels along it, none beside it; the
// drawing's manager lists the section.
TEST_F(SectionRenderTest, SampleSectionDrawsItsLineAndIsListed)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2018/LiveSection1.dxf");
  ASSERT_TRUE(drawing);
  const QvDbObjectId id = drawing->idFromHandle(kSamplePlane);
  const QvSmartPtr<QvDbSection> section(id.openObjectOrThrow(kForRead));
  ASSERT_TRUE(section);
  EXPECT_EQ(section->name().toUtf8(), "Section Plane (1)");
  EXPECT_EQ(section->state(), 1);
  EXPECT_EQ(section->vertexCount(), 2);
  ASSERT_EQ(section->points().length(), 2u);
  EXPECT_TRUE(section->points()[0].coincides(kSampleStart));
  EXPECT_TRUE(section->points()[1].coincides(kSampleEnd));

  const QvSmartPtr<QvDbSectionManager> manager(drawing->idFromHandle(kSampleManager).openObjectOrThrow(kForRead));
  ASSERT_TRUE(manager);
  ASSERT_EQ(manager->sectionIds().length(), 1u);
  EXPECT_EQ(manager->sectionIds()[0], id);

  const QvGePoint3d middle = kSampleStart + (kSampleEnd - kSampleStart) * 0.5;
  const Rendering rendering = renderDrawable(drawing.get(), section.get(), 200, 200, [&](const QvGeExtents3d&) {
    return Placement{middle, 25.0, 25.0};
  });
  const auto drawnNear = [&](const QvGePoint3d& world) {
    const QvGePoint2d at = rendering.devicePoint(world);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (rendering.at(int(std::floor(at.x)) + dx, int(std::floor(at.y)) + dy))
          return true;
    return false;
  };
  for (double t : {0.1, 0.25, 0.5, 0.75, 0.9})
    EXPECT_TRUE(drawnNear(kSampleStart + (kSampleEnd - kSampleStart) * t)) << t;
  // Beside the line and beyond its ends nothing is drawn.
  EXPECT_FALSE(drawnNear(middle + QvGeVector3d(3.0, -2.0, 0.0)));
  EXPECT_FALSE(drawnNear(kSampleEnd + (kSampleEnd - kSampleStart) * 0.2));
}

// What a section draws by its state and points: one polyline or none, with the first
// segment crossed with the plane direction as its normal.
TEST_F(SectionTest, StatesDrawTheLineTheBoundaryOrNothing)
{
  const std::string threeVertices = "92\n3\n11\n0\n21\n0\n31\n0\n11\n4\n21\n0\n31\n0\n11\n4\n21\n3\n31\n0\n93\n0\n";
  const std::string twoAndTwo =
      "92\n2\n11\n0\n21\n0\n31\n0\n11\n4\n21\n0\n31\n0\n93\n2\n12\n4\n22\n3\n32\n0\n12\n0\n22\n"
      "3\n32\n0\n";
  const struct
  {
    const char* what;
    std::string groups;
    std::size_t pointsDrawn;
    QvGeVector3d normal;
  } cases[] = {
      {"state 1 draws the first segment", "90\n1\n10\n0\n20\n0\n30\n1\n" + threeVertices, 2, {0, -4, 0}},
      {"state 2 draws every point", "90\n2\n10\n0\n20\n0\n30\n1\n" + twoAndTwo, 4, {0, -4, 0}},
      {"a direction along the segment gives no normal", "90\n1\n10\n1\n20\n0\n30\n0\n" + threeVertices, 2, {}},
      {"one point draws nothing", "90\n2\n10\n0\n20\n0\n30\n1\n92\n1\n11\n5\n21\n5\n31\n0\n93\n0\n", 0, {}},
      {"state 3 draws nothing", "90\n3\n10\n0\n20\n0\n30\n1\n" + threeVertices, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QvSmartPtr<QvDbSection> section = fromDxfText<QvDbSection>(sectionText(c.groups));
    ASSERT_EQ(lastResult(), eOk);
    draw(section.get());
    if (c.pointsDrawn == 0) {
      EXPECT_TRUE(sink.primitives().empty());
      continue;
    }
    ASSERT_EQ(sink.primitives().size(), 1u);
    const RecordedPrimitive& line = sink.primitives().front();
    EXPECT_EQ(line.kind, RecordedPrimitive::Polyline);
    ASSERT_EQ(line.points.size(), c.pointsDrawn);
    for (std::size_t i = 0; i < c.pointsDrawn; ++i)
      EXPECT_TRUE(line.points[i].coincides(section->points()[std::uint32_t(i)])) << i;
    ASSERT_TRUE(line.normal);
    EXPECT_TRUE(line.normal->isEqualWithin(c.normal));
  }
}

// The DXF vertex count holds the group 11 points after it; the group 12 points follow
// them. A count beyond every point given is cut to the points, so that the section
// writes and copies again.
TEST_F(SectionTest, VertexCountsNeverExceedThePointsHeld)
{
  const struct
  {
    const char* groups;
    std::int32_t vertexCount;
    std::uint32_t points;
  } cases[] = {
      {"92\n3\n11\n1\n21\n2\n31\n0\n11\n3\n21\n4\n31\n0\n93\n2\n12\n5\n22\n6\n32\n0\n12\n7\n22\n8\n32\n0\n", 3, 4},
      {"92\n3\n11\n1\n21\n2\n31\n0\n11\n3\n21\n4\n31\n0\n93\n0\n", 2, 2},
      {"92\n2147483647\n11\n1\n21\n2\n31\n0\n", 1, 1},
      {"92\n-4\n11\n1\n21\n2\n31\n0\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    const QvSmartPtr<QvDbSection> section = fromDxfText<QvDbSection>(sectionText(c.groups));
    ASSERT_EQ(lastResult(), eOk);
    EXPECT_EQ(section->vertexCount(), c.vertexCount);
    EXPECT_EQ(section->points().length(), c.points);
    for (DxfForm form : {DxfForm::text, DxfForm::binary}) {
      const QvSmartPtr<QvDbSection> back = throughDxf(section.get(), form);
      EXPECT_EQ(back->vertexCount(), c.vertexCount);
      EXPECT_TRUE(samePoints(back->points(), section->points()));
    }
    const QvSmartPtr<QvDbSection> copy = throughDwg(section.get(), kDwgR2007);
    EXPECT_EQ(copy->vertexCount(), c.vertexCount);
    EXPECT_TRUE(samePoints(copy->points(), section->points()));
  }
}

// Every field travels through DWG and DXF; a DWG record cut inside its points fails with
// a code.
TEST_F(SectionTest, FieldsTravelAndCutRecordsFail)
{
  const QvSmartPtr<QvDbSection> section = fromDxfText<QvDbSection>(
      sectionText("90\n2\n91\n7\n1\nCut "
                  "A\n10\n0\n20\n1\n30\n0\n40\n5\n41\n15\n70\n-3\n62\n3\n92\n2\n11\n1.5\n21\n2\n31\n0\n11\n3\n21\n"
                  "4.25\n31\n0\n93\n1\n12\n9\n22\n9\n32\n9\n"));
  ASSERT_EQ(lastResult(), eOk);
  // The groups from the marker on; the handles differ.
  const auto ownPart = [&](const QvDbSection* source) {
    const std::string dxf = dxfOf(source, DxfForm::text);
    return dxf.substr(dxf.find("AcDbSection\r\n"));
  };
  const std::string dxf = ownPart(section.get());
  for (const char* group : {" 91\r\n        5\r\n", " 70\r\n    -3\r\n", " 62\r\n     3\r\n", " 93\r\n        1\r\n"})
    EXPECT_NE(dxf.find(group), std::string::npos) << group;
  for (const QvSmartPtr<QvDbSection>& back :
       {throughDxf(section.get(), DxfForm::text), throughDwg(section.get(), kDwgR2007)}) {
    EXPECT_EQ(ownPart(back.get()), dxf);
  }
  for (std::uint64_t dropped : {20u, 60u, 120u, 200u}) {
    const int result = readCutDwg(section.get(), kDwgR2007, dropped);
    EXPECT_NE(result, eOk) << dropped;
  }
}

// Transforming moves the points and turns the plane direction; a degenerate matrix
// leaves the section as it is.
TEST_F(SectionTest, TransformsMoveItUnlessDegenerate)
{
  const QvSmartPtr<QvDbSection> section = fromDxfText<QvDbSection>(
      sectionText("10\n0\n20\n1\n30\n0\n92\n2\n11\n1\n21\n0\n31\n0\n11\n2\n21\n0\n31\n0\n93\n0\n"));
  EXPECT_EQ(section->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 1.0, 0.0), QvGePoint3d())), eOk);
  EXPECT_TRUE(section->points()[0].coincides(QvGePoint3d(1, 0, 0)));
  const QvGeMatrix4x4 move = QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)) *
                             QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::zAxisVector, QvGePoint3d());
  EXPECT_EQ(section->transformInPlace(move), eOk);
  EXPECT_TRUE(section->points()[0].coincides(QvGePoint3d(10, 1, 0)));
  EXPECT_TRUE(section->points()[1].coincides(QvGePoint3d(10, 2, 0)));
  EXPECT_TRUE(section->planeDirection().isEqualWithin(QvGeVector3d(-1, 0, 0)));
}

// A new section's first close lists it with the drawing's manager, made under the named
// objects when missing, and gives it a settings object it owns; later closes change
// nothing. A new manager collects its sections when written, so it lists none yet.
TEST_F(SectionTest, FirstCloseMakesTheManagerEntryAndTheSettings)
{
  ASSERT_TRUE(m_database->sectionManagerId().isNullId());
  const auto addSection = [this] {
    const QvSmartPtr<QvDbSection> section = QvDbSection::makeObject();
    const QvDbObjectId id = addToModelSpace(section.get());
    section->close();
    return id;
  };
  const QvDbObjectId first = addSection();
  const QvDbObjectId managerId = m_database->sectionManagerId();
  ASSERT_FALSE(managerId.isNullId());
  QvDbObjectId settingsId;
  {
    const QvSmartPtr<QvDbSection> section(first.openObjectOrThrow(kForWrite));
    settingsId = section->settingsId();
    ASSERT_FALSE(settingsId.isNullId());
    const QvSmartPtr<QvDbSectionSettings> settings(settingsId.openObjectOrThrow(kForRead));
    EXPECT_EQ(settings->objectImpl()->ownerId(), first);
    const QvSmartPtr<QvDbSectionManager> manager(managerId.openObjectOrThrow(kForRead));
    EXPECT_TRUE(manager->rebuildPending());
    EXPECT_EQ(manager->sectionIds().length(), 0u);
  }
  EXPECT_EQ(QvSmartPtr<QvDbSection>(first.openObjectOrThrow(kForRead))->settingsId(), settingsId);

  QvSmartPtr<QvDbSectionManager>(managerId.openObjectOrThrow(kForWrite))->setRebuildPending(false);
  const QvDbObjectId second = addSection();
  EXPECT_EQ(m_database->sectionManagerId(), managerId);
  const QvSmartPtr<QvDbSectionManager> manager(managerId.openObjectOrThrow(kForRead));
  ASSERT_EQ(manager->sectionIds().length(), 1u);
  EXPECT_EQ(manager->sectionIds()[0], second);
}
