#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbViewport.h"
#include "EntityTestSupport.h"
#include "QvTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Every viewport of the sample drawings, read whole through the host, against the groups
// its DXF twin lists: in the "AcDbViewport" section from R2000 on, in the "MVIEW"
// extended data before.

namespace {

using Groups = std::vector<std::pair<int, std::string>>;

// The groups of each VIEWPORT of a DXF text file, parsed here apart from the reader.
std::vector<Groups> viewportGroupsOf(const std::string& sample)
{
  std::ifstream in(sampleFile(sample));
  EXPECT_TRUE(in) << sample;
  std::vector<Groups> viewports;
  bool inside = false;
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    if (!value.empty() && value.back() == '\r')
      value.pop_back();
    const int number = std::stoi(code);
    if (number == 0) {
      inside = value == "VIEWPORT";
      if (inside)
        viewports.emplace_back();
      continue;
    }
    if (inside)
      viewports.back().emplace_back(number, value.substr(value.find_first_not_of(' ') == std::string::npos
                                                             ? 0
                                                             : value.find_first_not_of(' ')));
  }
  return viewports;
}

// The values of a code in file order.
std::vector<std::string> valuesOf(const Groups& groups, int code)
{
  std::vector<std::string> values;
  for (const auto& [c, v] : groups)
    if (c == code)
      values.push_back(v);
  return values;
}

double number(const Groups& groups, int code, std::size_t index = 0)
{
  const std::vector<std::string> values = valuesOf(groups, code);
  EXPECT_LT(index, values.size()) << "group " << code;
  return index < values.size() ? std::stod(values[index]) : 0.0;
}

// What the twin says of one viewport.
struct Expected
{
  std::string handle;
  QvGePoint3d center;
  double width = 0.0;
  double height = 0.0;
  QvGePoint2d viewCenter;
  double viewHeight = 0.0;
  QvGePoint3d target;
  QvGeVector3d direction;
  // Status bits the twin gives: all of them from R2000 on, the UCS icon and view-mode
  // bits before.
  std::uint32_t status = 0;
  std::uint32_t statusMask = 0;
  // Frozen layers by handle (R2000 on) or by name.
  std::set<std::string> frozenHandles;
  std::set<std::string> frozenNames;
  std::string clipHandle;
};

Expected expectedOf(const Groups& g)
{
  Expected e;
  e.handle = valuesOf(g, 5).at(0);
  e.center = QvGePoint3d(number(g, 10), number(g, 20), number(g, 30));
  e.width = number(g, 40);
  e.height = number(g, 41);
  if (!valuesOf(g, 12).empty()) {
    e.viewCenter = QvGePoint2d(number(g, 12), number(g, 22));
    e.viewHeight = number(g, 45);
    e.target = QvGePoint3d(number(g, 17), number(g, 27), number(g, 37));
    e.direction = QvGeVector3d(number(g, 16), number(g, 26), number(g, 36));
    e.status = std::uint32_t(std::stoul(valuesOf(g, 90).at(0)));
    e.statusMask = 0xFFFFFFFF;
    for (const int code : {331, 341})
      for (const std::string& handle : valuesOf(g, code))
        e.frozenHandles.insert(handle);
    if (!valuesOf(g, 340).empty())
      e.clipHandle = valuesOf(g, 340).at(0);
    return e;
  }
  // The "MVIEW" group: target and direction, then the reals and the switches in order.
  e.target = QvGePoint3d(number(g, 1010, 0), number(g, 1020, 0), number(g, 1030, 0));
  e.direction = QvGeVector3d(number(g, 1010, 1), number(g, 1020, 1), number(g, 1030, 1));
  e.viewHeight = number(g, 1040, 1);
  e.viewCenter = QvGePoint2d(number(g, 1040, 2), number(g, 1040, 3));
  const int viewMode = int(number(g, 1070, 1));
  const int ucsIcon = int(number(g, 1070, 4));
  e.status = std::uint32_t(viewMode & 0x1F) | ((ucsIcon & 1) ? kViewportUcsIconVisible : 0u) |
             ((ucsIcon & 2) ? kViewportUcsIconAtOrigin : 0u);
  e.statusMask = 0x1F | kViewportUcsIconVisible | kViewportUcsIconAtOrigin;
  for (const std::string& name : valuesOf(g, 1003))
    e.frozenNames.insert(name);
  return e;
}

std::string handleText(const QvDbObjectId& id)
{
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handleOf().value()));
  return text;
}

class SampleViewportsTest : public EntityTest
{
protected:
  void expectViewports(const std::string& drawingName, const std::string& twin)
  {
    SCOPED_TRACE(drawingName);
    const std::vector<Groups> groups = viewportGroupsOf(twin);
    ASSERT_FALSE(groups.empty()) << twin;
    m_warnings.clear();
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(drawingName);
    ASSERT_TRUE(drawing);
    for (const Groups& g : groups) {
      const Expected e = expectedOf(g);
      SCOPED_TRACE(e.handle);
      const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(std::stoull(e.handle, nullptr, 16)));
      const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
      const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(object.get());
      ASSERT_TRUE(viewport);
      // Twins print 9 or more significant digits.
      auto near = [](double actual, double expected) { return std::fabs(actual - expected) <= 1e-8 * std::max(1.0, std::fabs(expected)); };
      EXPECT_PRED2(near, viewport->paperCenter().x, e.center.x);
      EXPECT_PRED2(near, viewport->paperCenter().y, e.center.y);
      EXPECT_PRED2(near, viewport->paperCenter().z, e.center.z);
      EXPECT_PRED2(near, viewport->paperWidth(), e.width);
      EXPECT_PRED2(near, viewport->paperHeight(), e.height);
      EXPECT_PRED2(near, viewport->modelViewCenter().x, e.viewCenter.x);
      EXPECT_PRED2(near, viewport->modelViewCenter().y, e.viewCenter.y);
      EXPECT_PRED2(near, viewport->modelViewHeight(), e.viewHeight);
      const QvGePoint3d target = viewport->modelTarget();
      const QvGeVector3d direction = viewport->viewingDirection();
      for (const auto& [actual, expected] : {std::pair(target.x, e.target.x), std::pair(target.y, e.target.y),
                                             std::pair(target.z, e.target.z), std::pair(direction.x, e.direction.x),
                                             std::pair(direction.y, e.direction.y), std::pair(direction.z, e.direction.z)})
        EXPECT_PRED2(near, actual, expected);
      EXPECT_EQ(viewport->statusFlags() & e.statusMask, e.status);
      QvArray<QvDbObjectId> frozen;
      viewport->frozenLayerList(frozen);
      std::set<std::string> handles;
      std::set<std::string> names;
      for (const QvDbObjectId& layer : frozen) {
        handles.insert(handleText(layer));
        names.insert(symbolTableRecordName(layer).toUtf8());
      }
      if (!e.frozenNames.empty())
        EXPECT_EQ(names, e.frozenNames);
      else
        EXPECT_EQ(handles, e.frozenHandles);
      EXPECT_EQ(e.clipHandle.empty() ? std::string("0") : e.clipHandle,
                viewport->clipEntityId().isNullId() ? std::string("0") : handleText(viewport->clipEntityId()));
      // The view group was taken out of the extended data.
      EXPECT_FALSE(viewport->objectImpl()->hasXDataText(u"ACAD", u"MVIEW"));
    }
    for (const std::string& warning : m_warnings)
      EXPECT_EQ(warning.find("Viewport"), std::string::npos) << warning;
  }
};

TEST_F(SampleViewportsTest, EveryViewportOfTheSamplesEqualsItsTwin)
{
  const std::pair<const char*, const char*> cases[] = {
      {"example_r13.dwg", "example_r13.dxf"},   {"example_r13.dxf", "example_r13.dxf"},
      {"example_r14.dwg", "example_r14.dxf"},   {"example_r14.dxf", "example_r14.dxf"},
      {"example_2000.dwg", "example_2000.dxf"}, {"example_2000.dxf", "example_2000.dxf"},
      {"example_2000.dxfb", "example_2000.dxf"}, {"example_2004.dwg", "example_2004.dxf"},
      {"example_2004.dxf", "example_2004.dxf"}, {"example_2007.dwg", "example_2007.dxf"},
      {"example_2007.dxf", "example_2007.dxf"}, {"2000/PolyLine2D.dwg", "2000/PolyLine2D.dxf"},
      {"2000/PolyLine2D.dxf", "2000/PolyLine2D.dxf"}, {"example_r12.dxf", "example_r12.dxf"},
  };
  for (const auto& [drawing, twin] : cases)
    expectViewports(drawing, twin);
}

}
