#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/ids/QvDbObjectId.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgFileTestSupport.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbViewport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "geometry/QvGeVector3d.h"
#include "QvTestSupport.h"
#include "TempFolder.h"
#include "views/LayoutOnBitmapSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

// Copies of the samples with one damage each, made here: each opens with the damage
// repaired and reported to the host, and its current layout draws without an error.

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

// Keeps the warnings the drawings hand their host.
class WarningHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  bool warned(const std::string& part) const
  {
    for (const std::string& warning : warnings)
      if (warning.find(part) != std::string::npos)
        return true;
    return false;
  }
  mutable std::vector<std::string> warnings;
};

std::string trimmed(const std::string& line)
{
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// The lines of a DXF sample, with helpers that find groups by code from a line on.
struct DxfLines
{
  explicit DxfLines(const std::string& sample)
      : lines(sampleLines(sample))
  {
  }

  // The code line of the first group of the code with the value at or after the line
  // (any value when value is empty); fails the test when there is none.
  std::size_t find(const std::string& code, const std::string& value = std::string(), std::size_t from = 0) const
  {
    for (std::size_t i = from - from % 2; i + 1 < lines.size(); i += 2)
      if (trimmed(lines[i]) == code && (value.empty() || lines[i + 1] == value))
        return i;
    ADD_FAILURE() << "no group " << code << " " << value;
    return lines.size();
  }
  // The code line of the group that starts the next record after the line.
  std::size_t recordEnd(std::size_t from) const { return find("0", std::string(), from + 2); }
  std::string text() const
  {
    std::string joined;
    for (const std::string& line : lines)
      joined += line + "\n";
    return joined;
  }

  std::vector<std::string> lines;
};

class MutatedSampleTest : public LayoutOnBitmapTest
{
protected:
  QvSmartPtr<QvDbDatabase> open(const std::string& name, const std::string& bytes)
  {
    const std::string path = folder.write(name, bytes);
    return warningHost.readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString());
  }

  // The current layout drawn through its helper, twice: the second frame plays back what
  // the first recorded.
  void expectCurrentLayoutDraws(QvDbDatabase* drawing)
  {
    const int code = errorCodeOf([&] {
      const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing, kWidth, kHeight);
      for (int frame = 0; frame < 2; ++frame) {
        shown->helper->invalidateAll();
        shown->helper->updateViews();
      }
    });
    EXPECT_EQ(code, eOk);
  }

  TempFolder folder;
  QvStaticRxObject<WarningHost> warningHost;
};

template <class Entity>
QvSmartPtr<Entity> openByHandle(QvDbDatabase* drawing, std::uint64_t handle)
{
  const QvDbObjectId id = drawing->idFromHandle(handle, false);
  EXPECT_FALSE(id.isNullId()) << std::hex << handle;
  return QvSmartPtr<Entity>(id.openObjectOrThrow(kForRead));
}

}

TEST_F(MutatedSampleTest, PolyfaceCornerNamingNoVertexIsDroppedOnLoad)
{
  DxfLines dxf("example_2000.dxf");
  // The first face record of the sample's mesh: its first corner names vertex 999.
  const std::size_t face = dxf.find("5", "4EB");
  dxf.lines.at(dxf.find("71", std::string(), face) + 1) = "   999";
  const QvSmartPtr<QvDbDatabase> drawing = open("face.dxf", dxf.text());
  EXPECT_EQ(openByHandle<QvDbFaceRecord>(drawing.get(), 0x4EB)->getVertexAt(0), 0);
  EXPECT_TRUE(warningHost.warned("Vertex index 999"));
  expectCurrentLayoutDraws(drawing.get());
}

// An R2000 record whose data ends a bit early, inside the last vertex (a polyline
// without bulges and widths, whose vertices end its data), and a DXF record whose
// vertex groups end after the first of the vertices it counts: each keeps the whole
// vertices it holds, with bulges to match, and is reported.
TEST_F(MutatedSampleTest, LightweightPolylineRecordEndingInsideItsVerticesKeepsTheWholeOnes)
{
  std::uint64_t handle = 0;
  std::uint32_t vertices = 0;
  {
    const QvSmartPtr<QvDbDatabase> original = read("example_2000.dwg");
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(original->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done() && !handle; it->step()) {
      const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::cast(it->entity(kForRead).get());
      if (polyline && polyline->numVerts() >= 3 && !polyline->hasBulges() && !polyline->hasWidth()) {
        handle = it->objectId().handleOf().value();
        vertices = polyline->numVerts();
      }
    }
  }
  ASSERT_NE(handle, 0u);
  DwgSampleFile file("example_2000.dwg");
  DwgObjectRecordBits record(file.bytes, objectAddress(file, handle));
  ASSERT_EQ(record.type(), 77u);
  record.cutDataEnd(1);
  record.writeInto(file.bytes, dwgCrc8);
  {
    const QvSmartPtr<QvDbDatabase> drawing =
        open("polyline.dwg", std::string(file.bytes.begin(), file.bytes.end()));
    const QvSmartPtr<QvDbPolyline> polyline = openByHandle<QvDbPolyline>(drawing.get(), handle);
    EXPECT_EQ(polyline->numVerts(), vertices - 1);
    EXPECT_EQ(polyline->bulgeAt(vertices - 2), 0.0);
    EXPECT_TRUE(warningHost.warned("(" + QvDbHandleValue(handle).toText().toUtf8() + ")"));
    expectCurrentLayoutDraws(drawing.get());
  }

  DxfLines dxf("example_2000.dxf");
  const std::size_t start = dxf.find("0", "LWPOLYLINE", dxf.find("2", "ENTITIES"));
  const std::uint64_t dxfHandle = std::stoull(dxf.lines.at(dxf.find("5", std::string(), start) + 1), nullptr, 16);
  const std::string counted = trimmed(dxf.lines.at(dxf.find("90", std::string(), start) + 1));
  ASSERT_GE(std::stoi(counted), 2);
  const std::size_t secondVertex = dxf.find("10", std::string(), dxf.find("10", std::string(), start) + 2);
  ASSERT_LT(secondVertex, dxf.recordEnd(start));
  dxf.lines.erase(dxf.lines.begin() + std::ptrdiff_t(secondVertex),
                  dxf.lines.begin() + std::ptrdiff_t(dxf.recordEnd(start)));
  warningHost.warnings.clear();
  const QvSmartPtr<QvDbDatabase> drawing = open("polyline.dxf", dxf.text());
  EXPECT_EQ(openByHandle<QvDbPolyline>(drawing.get(), dxfHandle)->numVerts(), 1u);
  EXPECT_TRUE(warningHost.warned("Number of vertices - " + counted + " Set to 1"));
  expectCurrentLayoutDraws(drawing.get());
}

// The "*Active" viewport record with one view value no view can be made of: replaced
// on load, reported, and the model layout draws.
TEST_F(MutatedSampleTest, ViewValuesOfTheActiveViewportAreCheckedOnLoad)
{
  struct ViewCase
  {
    const char* code;
    const char* value;
    const char* reported;
    std::function<bool(const QvDbAbstractViewTableRecord&)> repaired;
  };
  const ViewCase cases[] = {
      {"16", "nan", "ViewDirection",
       [](const QvDbAbstractViewTableRecord& record) { return record.viewDirection() == QvGeVector3d::zAxisVector; }},
      {"51", "-1e15", "TwistAngle",
       [](const QvDbAbstractViewTableRecord& record) {
         return std::fabs(record.twistAngle()) <= 2.0 * std::numbers::pi;
       }},
      {"40", "0", "ViewHeight",
       [](const QvDbAbstractViewTableRecord& record) { return record.viewHeight() == 1.0; }},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.reported);
    DxfLines dxf("example_2000.dxf");
    const std::size_t active = dxf.find("2", "*Active");
    dxf.lines.at(dxf.find(c.code, std::string(), active) + 1) = c.value;
    warningHost.warnings.clear();
    const QvSmartPtr<QvDbDatabase> drawing = open("view.dxf", dxf.text());
    const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbAbstractViewTableRecord> record(table->getRecordByName(u"*Active", kForRead).get());
    ASSERT_TRUE(record);
    EXPECT_TRUE(c.repaired(*record));
    EXPECT_TRUE(warningHost.warned(c.reported));
    expectCurrentLayoutDraws(drawing.get());
  }
}

// A paper layout's viewport entity with a view direction and a twist no view can be made
// of: both replaced on load and reported, and the layout draws.
TEST_F(MutatedSampleTest, ViewValuesOfAViewportEntityAreCheckedOnLoad)
{
  DxfLines dxf("example_2000.dxf");
  const std::size_t viewport = dxf.find("0", "VIEWPORT", dxf.find("2", "ENTITIES"));
  const std::uint64_t handle = std::stoull(dxf.lines.at(dxf.find("5", std::string(), viewport) + 1), nullptr, 16);
  dxf.lines.at(dxf.find("16", std::string(), viewport) + 1) = "nan";
  dxf.lines.at(dxf.find("51", std::string(), viewport) + 1) = "-1e15";
  const QvSmartPtr<QvDbDatabase> drawing = open("viewport.dxf", dxf.text());
  QvDbObjectId layoutId;
  {
    const QvSmartPtr<QvDbViewport> read = openByHandle<QvDbViewport>(drawing.get(), handle);
    EXPECT_TRUE(read->viewingDirection() == QvGeVector3d::zAxisVector);
    EXPECT_LE(std::fabs(read->twistAngle()), 2.0 * std::numbers::pi);
    layoutId = QvSmartPtr<QvDbBlockTableRecord>(read->blockId().openObjectOrThrow(kForRead))->linkedLayoutId();
  }
  EXPECT_TRUE(warningHost.warned("ViewDirection"));
  EXPECT_TRUE(warningHost.warned("TwistAngle"));
  drawing->setCurrentLayoutById(layoutId);
  expectCurrentLayoutDraws(drawing.get());
}

// The R2000 form of the same record: its view direction (0, 0, 1) made (0, 0, 0) by the
// code of its last coordinate.
TEST_F(MutatedSampleTest, ZeroViewDirectionOfAnR2000ActiveViewportIsReplacedOnLoad)
{
  std::uint64_t handle = 0;
  {
    const QvSmartPtr<QvDbDatabase> original = read("example_2000.dwg");
    const QvSmartPtr<QvDbSymbolTable> table(original->viewportTableId().openObjectOrThrow(kForRead));
    handle = table->getAt(u"*Active").handleOf().value();
  }
  DwgSampleFile file("example_2000.dwg");
  DwgObjectRecordBits record(file.bytes, objectAddress(file, handle));
  ASSERT_EQ(record.type(), 65u);
  DwgBitCursor cursor{record};
  cursor.objectPart();
  // The record's name, xref bits and index; the view's height and width, centre (2RD)
  // and target (3BD).
  cursor.text();
  cursor.take(1);
  cursor.shortValue();
  cursor.take(1);
  cursor.doubleValue();
  cursor.doubleValue();
  cursor.at += 128;
  for (int i = 0; i < 3; ++i)
    cursor.doubleValue();
  // 0.0, 0.0 and 1.0 in their two-bit codes; the last becomes 0.0.
  ASSERT_EQ(record.valueAt(cursor.at, 6), 0b101001u);
  record.setValueAt(cursor.at + 4, 2, 2);
  record.writeInto(file.bytes, dwgCrc8);

  const QvSmartPtr<QvDbDatabase> drawing = open("view.dwg", std::string(file.bytes.begin(), file.bytes.end()));
  const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbAbstractViewTableRecord> active(table->getRecordByName(u"*Active", kForRead).get());
  EXPECT_TRUE(active->viewDirection() == QvGeVector3d::zAxisVector);
  EXPECT_TRUE(warningHost.warned("ViewDirection"));
  expectCurrentLayoutDraws(drawing.get());
}

// A reference to the last handle of the space leaves handles for new objects: a new
// paper layout (its block, its layout and the viewport it makes when it first becomes
// current) is made current and shown.
TEST_F(MutatedSampleTest, ReferenceToTheTopHandleLeavesHandlesForNewObjects)
{
  DxfLines dxf("example_2000.dxf");
  const std::size_t entity = dxf.find("5", std::string(), dxf.find("2", "ENTITIES"));
  const std::vector<std::string> reactors = {"102", "{ACAD_REACTORS", "330", "FFFFFFFFFFFFFFFF", "102", "}"};
  dxf.lines.insert(dxf.lines.begin() + std::ptrdiff_t(entity + 2), reactors.begin(), reactors.end());
  const QvSmartPtr<QvDbDatabase> drawing = open("handle.dxf", dxf.text());
  EXPECT_FALSE(drawing->idFromHandle(UINT64_MAX, false).isNullId());
  QvDbObjectId layoutId;
  EXPECT_EQ(errorCodeOf([&] {
              layoutId = drawing->createLayout(u"Sheet");
              drawing->setCurrentLayoutById(layoutId);
            }),
            eOk);
  EXPECT_EQ(drawing->currentLayoutId(), layoutId);
  EXPECT_LT(layoutId.handleOf().value(), drawing->handseed().value());
  expectCurrentLayoutDraws(drawing.get());
}

// A viewport record without a name is left out with a warning, and the drawing draws.
TEST_F(MutatedSampleTest, NamelessViewportRecordIsLeftOutWithAWarning)
{
  DxfLines dxf("example_2000.dxf");
  dxf.lines.at(dxf.find("2", "*Active", dxf.find("5", "25A")) + 1) = "";
  const QvSmartPtr<QvDbDatabase> drawing = open("viewport.dxf", dxf.text());
  EXPECT_TRUE(warningHost.warned("VPORT: Record name is empty - Ignored"));
  expectCurrentLayoutDraws(drawing.get());
}
