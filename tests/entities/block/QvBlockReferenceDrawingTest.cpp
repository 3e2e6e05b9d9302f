#include "TempFolder.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "objects/filters/QvDbLayerFilter.h"
#include "objects/filters/QvDbSpatialFilter.h"
#include "objects/indexes/QvDbLayerIndex.h"
#include "objects/indexes/QvDbSpatialIndex.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// Block references drawn by the bitmap device and measured by the extents calculator,
// from sample drawings and from small DXF drawings the tests write.

namespace {

// A drawing of R2000 DXF form: a block "SQUARE" (the square from (-10, -10) to (10, 10)
// and its horizontal middle line), the model-space entities given, and the objects given
// after the named-objects dictionary. Handles 30 and up are free.
std::string squareDrawing(const std::string& entities, const std::string& objects, bool clipFrame = false,
                          const std::string& squareExtension = std::string())
{
  std::ostringstream dxf;
  dxf << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFF\n9\n$XCLIPFRAME\n290\n"
      << (clipFrame ? 1 : 0) << "\n0\nENDSEC\n"
      << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n100\nAcDbSymbolTable\n70\n3\n";
  for (const auto& [handle, name] : {std::pair{"1F", "*Model_Space"}, {"1B", "*Paper_Space"}, {"20", "SQUARE"}}) {
    dxf << "0\nBLOCK_RECORD\n5\n" << handle << "\n";
    if (std::string(name) == "SQUARE" && !squareExtension.empty())
      dxf << "102\n{ACAD_XDICTIONARY\n360\n" << squareExtension << "\n102\n}\n";
    dxf << "330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n" << name << "\n";
  }
  dxf << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
      << "0\nBLOCK\n5\n21\n330\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nSQUARE\n70\n0\n10\n0\n20\n0\n30\n0\n"
      << "0\nLWPOLYLINE\n5\n22\n330\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n4\n70\n1\n"
      << "10\n-10\n20\n-10\n10\n10\n20\n-10\n10\n10\n20\n10\n10\n-10\n20\n10\n"
      << "0\nLINE\n5\n23\n330\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n-10\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
      << "0\nENDBLK\n5\n24\n330\n20\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n0\nENDSEC\n"
      << "0\nSECTION\n2\nENTITIES\n"
      << entities << "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
      << "0\nDICTIONARY\n5\nC\n100\nAcDbDictionary\n3\nACAD_GROUP\n350\nD\n0\nDICTIONARY\n5\nD\n100\nAcDbDictionary\n"
      << objects << "0\nENDSEC\n0\nEOF\n";
  return dxf.str();
}

// An insert of SQUARE at the position with its extension dictionary, when one is given.
std::string squareInsert(const std::string& handle, double x, double y, const std::string& extension = std::string())
{
  std::ostringstream dxf;
  dxf << "0\nINSERT\n5\n" << handle << "\n";
  if (!extension.empty())
    dxf << "102\n{ACAD_XDICTIONARY\n360\n" << extension << "\n102\n}\n";
  dxf << "330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\nSQUARE\n10\n" << x << "\n20\n" << y
      << "\n30\n0\n";
  return dxf.str();
}

// The extension dictionary 40 of insert 30 with its "ACAD_FILTER" dictionary 41, whose
// "SPATIAL" entry is the object of handle 42.
const std::string kFilterDictionaries = "0\nDICTIONARY\n5\n40\n330\n30\n100\nAcDbDictionary\n3\nACAD_FILTER\n360\n41\n"
                                        "0\nDICTIONARY\n5\n41\n330\n40\n100\nAcDbDictionary\n3\nSPATIAL\n360\n42\n";

// The spatial filter 42 with the boundary points, its plane the XY plane through the
// origin and both matrices the identity.
std::string spatialFilter(const std::vector<QvGePoint2d>& points)
{
  std::ostringstream dxf;
  dxf << "0\nSPATIAL_FILTER\n5\n42\n330\n41\n100\nAcDbFilter\n100\nAcDbSpatialFilter\n70\n" << points.size() << "\n";
  for (const QvGePoint2d& point : points)
    dxf << "10\n" << point.x << "\n20\n" << point.y << "\n";
  dxf << "210\n0\n220\n0\n230\n1\n11\n0\n21\n0\n31\n0\n71\n1\n72\n0\n73\n0\n";
  for (int matrix = 0; matrix < 2; ++matrix)
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column)
        dxf << "40\n" << (row == column ? 1 : 0) << "\n";
  return dxf.str();
}

class BlockReferenceDrawingTest : public SampleDeviceTest
{
protected:
  QvSmartPtr<QvDbDatabase> readText(const std::string& text)
  {
    const std::filesystem::path path = std::filesystem::path(folder.path()) / "drawing.dxf";
    std::ofstream(path) << text;
    return host->readFile(QvString::fromUtf8(path.string()), kShareDenyWrite, false, QvString());
  }
  // Model space drawn 300 pixels square, 10 pixels a unit around the point.
  Rendering renderAround(QvDbDatabase* drawing, const QvGePoint3d& centre, double field = 30.0)
  {
    return renderModelSpace(drawing, 300, 300, [&](const QvGeExtents3d&) { return Placement{centre, field, field}; });
  }
  // Whether a pixel within one of the world point's pixel is drawn.
  static bool drawnNear(const Rendering& rendering, const QvGePoint3d& world)
  {
    const QvGePoint2d at = rendering.devicePoint(world);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (rendering.at(int(std::floor(at.x)) + dx, int(std::floor(at.y)) + dy))
          return true;
    return false;
  }

  TempFolder folder;
};

} // namespace

// The circles of the block "CIRKLO_PUNKTOJ" (radius 130.049 about the block's origin in
// the DXF twin) appear where the twin's inserts place them.
TEST_F(BlockReferenceDrawingTest, SampleBlocksAppearWhereTheirInsertsPlaceThem)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const double radius = 130.0490046078758;
  for (const QvGePoint3d insertion : {QvGePoint3d(8482.03056736465, -1381.341268226861, 0),
                                      QvGePoint3d(9101.460565181958, -1582.968414015893, 0)}) {
    const Rendering rendering = renderAround(drawing.get(), insertion, 400.0);
    for (int step = 0; step < 12; ++step) {
      const double angle = step * std::numbers::pi / 6.0;
      const QvGePoint3d onCircle = insertion + QvGeVector3d(std::cos(angle), std::sin(angle), 0) * radius;
      EXPECT_TRUE(drawnNear(rendering, onCircle)) << step;
    }
    EXPECT_FALSE(drawnNear(rendering, insertion + QvGeVector3d(radius / 2.0, radius / 2.0, 0)));
  }
}

// A spatial filter clips the block to its rectangle (two corners) or polygon: nothing is
// drawn outside it, and XCLIPFRAME shows the boundary itself.
TEST_F(BlockReferenceDrawingTest, ClippedInsertsDrawOnlyInsideTheirBoundary)
{
  const std::vector<QvGePoint2d> rectangle = {{-5, -20}, {5, 20}};
  const std::vector<QvGePoint2d> polygon = {{-5, -20}, {5, -20}, {5, 0}, {0, 20}, {-5, 0}};
  for (const bool frame : {false, true}) {
    for (const auto* boundary : {&rectangle, &polygon}) {
      SCOPED_TRACE(boundary->size());
      SCOPED_TRACE(frame);
      const QvSmartPtr<QvDbDatabase> drawing =
          readText(squareDrawing(squareInsert("30", 0, 0, "40"), kFilterDictionaries + spatialFilter(*boundary), frame));
      const Rendering rendering = renderAround(drawing.get(), QvGePoint3d::originPoint);
      // The square's sides lie outside either boundary; its middle line and the bottom
      // edge cross both.
      EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(-10, 5, 0)));
      EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(10, -5, 0)));
      EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(8, 0, 0)));
      EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(3, 0, 0)));
      EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(-3, -10, 0)));
      // The polygon narrows to |x| <= 2.5 at the top edge.
      EXPECT_EQ(drawnNear(rendering, QvGePoint3d(4, 10, 0)), boundary == &rectangle);
      EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(1, 10, 0)));
      // The frame's side at x = -5 above the square.
      EXPECT_EQ(drawnNear(rendering, QvGePoint3d(-5, -13, 0)), frame);
      for (int y = 0; y < rendering.height; ++y)
        for (int x = 0; x < rendering.width; ++x)
          if (rendering.at(x, y))
            ASSERT_LE(std::fabs((x - rendering.width / 2.0) / rendering.scale), 6.0) << x << "," << y;
    }
  }
}

// The insert carries a spatial filter with front and back planes beside a layer filter,
// its block a layer index with its id buffer and a spatial index: the filters load and
// clip, the layer index answers the layer filter, the spatial index leaves the drawing.
TEST_F(BlockReferenceDrawingTest, FiltersAndIndexesLoadFromDxf)
{
  const std::vector<QvGePoint2d> rectangle = {{-5, -20}, {5, 20}};
  const std::vector<QvGePoint2d> polygon = {{-5, -20}, {5, -20}, {5, 0}, {0, 20}, {-5, 0}};
  for (const auto* boundary : {&rectangle, &polygon}) {
    SCOPED_TRACE(boundary->size());
    std::string filter = spatialFilter(*boundary);
    // Planes one unit above and below the block's plane.
    filter.replace(filter.find("72\n0\n73\n0\n"), 10, "72\n1\n40\n1\n73\n1\n41\n-1\n");
    const std::string objects =
        "0\nDICTIONARY\n5\n40\n330\n30\n100\nAcDbDictionary\n3\nACAD_FILTER\n360\n41\n"
        "0\nDICTIONARY\n5\n41\n330\n40\n100\nAcDbDictionary\n3\nSPATIAL\n360\n42\n3\n*A1\n360\n43\n" +
        filter +
        "0\nLAYER_FILTER\n5\n43\n330\n41\n100\nAcDbFilter\n100\nAcDbLayerFilter\n8\n0\n"
        "0\nDICTIONARY\n5\n50\n330\n20\n100\nAcDbDictionary\n3\nLAYER\n360\n51\n3\nSPATIAL\n360\n52\n"
        "0\nLAYER_INDEX\n5\n51\n330\n50\n100\nAcDbIndex\n40\n3000000.0\n100\nAcDbLayerIndex\n8\n0\n360\n54\n90\n2\n"
        "0\nIDBUFFER\n5\n54\n330\n51\n100\nAcDbIdBuffer\n330\n22\n330\n23\n"
        "0\nSPATIAL_INDEX\n5\n52\n330\n50\n100\nAcDbIndex\n40\n2451545.0\n100\nAcDbSpatialIndex\n"
        "40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n90\n1\n330\n22\n90\n3\n310\n0A0B0C\n"
        "1\nEND ACDBSPATIALINDEX BINARY DATA\n";
    const QvSmartPtr<QvDbDatabase> drawing =
        readText(squareDrawing(squareInsert("30", 0, 0, "40"), objects, false, "50"));
    ASSERT_TRUE(drawing);
    const auto idOf = [&](std::uint64_t handle) { return drawing->idFromHandle(QvDbHandleValue(handle)); };

    const QvSmartPtr<QvDbSpatialFilter> spatial = QvDbSpatialFilter::cast(idOf(0x42).fetchObject(kForRead).get());
    ASSERT_TRUE(spatial);
    EXPECT_EQ(spatial->boundaryPoints().length(), boundary->size());
    EXPECT_TRUE(spatial->filterImpl()->clipFront);
    EXPECT_EQ(spatial->filterImpl()->backDistance, -1.0);
    const QvSmartPtr<QvDbLayerFilter> layers = QvDbLayerFilter::cast(idOf(0x43).fetchObject(kForRead).get());
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->layerAt(0), QvString(u"0"));

    // The spatial index read whole and left the drawing; the layer index stays.
    const QvSmartPtr<QvDbDictionary> indexes(idOf(0x50).openObjectOrThrow(kForRead));
    EXPECT_TRUE(indexes->findEntryId(u"SPATIAL").isNullId());
    EXPECT_FALSE(idOf(0x52).fetchObject(kForRead));
    const QvSmartPtr<QvDbLayerIndex> index = QvDbLayerIndex::cast(idOf(0x51).fetchObject(kForRead).get());
    ASSERT_TRUE(index);
    const QvSmartPtr<QvDbFilteredBlockIterator> walk = index->makeIterator(layers.get());
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->id(), idOf(0x22));
    EXPECT_EQ(walk->next(), idOf(0x23));
    EXPECT_TRUE(walk->next().isNullId());

    const Rendering rendering = renderAround(drawing.get(), QvGePoint3d::originPoint);
    EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(3, 0, 0)));
    EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(8, 0, 0)));
    for (int y = 0; y < rendering.height; ++y)
      for (int x = 0; x < rendering.width; ++x)
        if (rendering.at(x, y))
          ASSERT_LE(std::fabs((x - rendering.width / 2.0) / rendering.scale), 6.0) << x << "," << y;
  }
}

// The block's middle line only touches the top corner of a clip triangle: nothing of it
// beyond the corner is drawn, while the square's bottom side inside the triangle is.
TEST_F(BlockReferenceDrawingTest, ALineTouchingACornerOfTheClipDrawsNothingOutside)
{
  const std::vector<QvGePoint2d> triangle = {{-8, -20}, {8, -20}, {0, 0}};
  const QvSmartPtr<QvDbDatabase> drawing =
      readText(squareDrawing(squareInsert("30", 0, 0, "40"), kFilterDictionaries + spatialFilter(triangle)));
  const Rendering rendering = renderAround(drawing.get(), QvGePoint3d::originPoint);
  EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(0, -10, 0)));
  EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(5, 0, 0)));
  EXPECT_FALSE(drawnNear(rendering, QvGePoint3d(-5, 0, 0)));
  // Every pixel drawn lies within the triangle, give or take a pixel: |x| <= -0.4 y.
  const double slack = 1.5 / rendering.scale;
  for (int y = 0; y < rendering.height; ++y)
    for (int x = 0; x < rendering.width; ++x)
      if (rendering.at(x, y)) {
        const double worldX = (x + 0.5 - rendering.width / 2.0) / rendering.scale;
        const double worldY = (rendering.height / 2.0 - y - 0.5) / rendering.scale;
        ASSERT_LE(std::fabs(worldX), -0.4 * worldY + slack) << x << "," << y;
      }
}

// Boundaries that cross themselves, enclose nothing or reach far out draw what lies
// inside them and nothing beyond their box, without failing.
TEST_F(BlockReferenceDrawingTest, OddClipBoundariesDrawWhatTheyCan)
{
  const struct
  {
    std::vector<QvGePoint2d> boundary;
    double reach;
    bool drawsInside;
  } kCases[] = {
      // A bow tie: its two triangles meet at the origin.
      {{{-5, -5}, {5, 5}, {5, -5}, {-5, 5}}, 5, true},
      // A flat one: only what lies on it.
      {{{-5, 0}, {0, 0}, {5, 0}}, 5, true},
      {{{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}, 1e300, true},
      {{{-1e300, -1e300}, {1e300, 1e300}}, 1e300, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.boundary[1].x);
    const QvSmartPtr<QvDbDatabase> drawing =
        readText(squareDrawing(squareInsert("30", 0, 0, "40"), kFilterDictionaries + spatialFilter(c.boundary)));
    const Rendering rendering = renderAround(drawing.get(), QvGePoint3d::originPoint);
    // The square's bottom side at (4, -10) lies inside the far boundaries only; the
    // middle line at (3, 0) inside the bow tie too.
    EXPECT_EQ(drawnNear(rendering, QvGePoint3d(4, -10, 0)), c.reach > 10);
    EXPECT_EQ(drawnNear(rendering, QvGePoint3d(3, 0, 0)), c.drawsInside);
    const double slack = 1.5 / rendering.scale;
    for (int y = 0; y < rendering.height; ++y)
      for (int x = 0; x < rendering.width; ++x)
        if (rendering.at(x, y))
          ASSERT_LE(std::fabs((x + 0.5 - rendering.width / 2.0) / rendering.scale), c.reach + slack) << x << "," << y;
  }
  // A boundary shrunk to a point lets nothing through: the insert has no extents.
  const QvSmartPtr<QvDbDatabase> drawing = readText(
      squareDrawing(squareInsert("30", 0, 0, "40"), kFilterDictionaries + spatialFilter({{3, 3}, {3, 3}, {3, 3}})));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvGeExtents3d extents;
  EXPECT_FALSE(drawnExtents(context, *modelSpace, extents));
  context.bindDatabase(nullptr);
}

// A "SPATIAL" entry of the wrong class fails the insert's drawing; what the insert pushed
// on the geometry is popped before the error leaves, so the calculator measures the next
// drawable untransformed.
TEST_F(BlockReferenceDrawingTest, AFailingInsertPopsWhatItPushed)
{
  const QvSmartPtr<QvDbDatabase> drawing = readText(squareDrawing(
      squareInsert("30", 100, 0, "40") + squareInsert("31", 0, 0),
      kFilterDictionaries + "0\nDICTIONARY\n5\n42\n330\n41\n100\nAcDbDictionary\n"));
  const QvSmartPtr<QvDbBlockReference> failing(drawing->idFromHandle(0x30, false).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbBlockReference> plain(drawing->idFromHandle(0x31, false).openObjectOrThrow(kForRead));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  QvStaticRxObject<QvGiExtCalc> calculator;
  calculator.setDrawContext(&context);
  EXPECT_EQ(errorCodeOf([&] { calculator.drawNested(failing.get()); }), eNotThatKindOfClass);
  calculator.drawNested(plain.get());
  QvGeExtents3d extents;
  ASSERT_TRUE(calculator.extentsOut(extents));
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(-10, -10, 0))) << extents.minPoint().x;
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(10, 10, 0))) << extents.maxPoint().x;
  calculator.setDrawContext(nullptr);
  context.bindDatabase(nullptr);
}

namespace {

// An R12 drawing: the block "CELL" (a line from (0, 0) to (1, 0) and an attribute
// definition), the blocks given, and the model-space entities given.
std::string r12Drawing(const std::string& entities, const std::string& blocks = std::string())
{
  return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nCELL\n70\n2\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
         "0\nATTDEF\n8\n0\n10\n0\n20\n0.5\n40\n0.2\n1\nv\n3\nValue\n2\nTAG\n70\n0\n0\nENDBLK\n8\n0\n" +
         blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A multiple insert of CELL with the grid, its attribute and the sequence end.
std::string cellGrid(int columns, int rows, double columnSpacing, double rowSpacing)
{
  std::ostringstream dxf;
  dxf << "0\nINSERT\n8\n0\n66\n1\n2\nCELL\n10\n0\n20\n0\n70\n" << columns << "\n71\n" << rows << "\n44\n"
      << columnSpacing << "\n45\n" << rowSpacing << "\n"
      << "0\nATTRIB\n8\n0\n10\n0\n20\n0.5\n40\n0.2\n1\nvalue\n2\nTAG\n70\n0\n0\nSEQEND\n8\n0\n";
  return dxf.str();
}

QvSmartPtr<QvDbMInsertBlock> onlyMInsert(QvDbDatabase* drawing)
{
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator();
  EXPECT_FALSE(it->done());
  return QvDbMInsertBlock::cast(it->entity(kForRead).get());
}

// The extents what the drawable draws in the drawing reach.
QvGeExtents3d drawnExtentsOf(QvDbDatabase* drawing, const QvGiDrawable& drawable)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing);
  QvGeExtents3d extents;
  EXPECT_TRUE(drawnExtents(context, drawable, extents));
  context.bindDatabase(nullptr);
  return extents;
}

} // namespace

// Three rows and two columns draw six instances from the insertion point, and the
// extents reach the far cell and its attribute (0.2 high at 0.5 above the cell's origin)
// and no farther.
TEST_F(BlockReferenceDrawingTest, MultipleInsertsDrawEveryCell)
{
  const QvSmartPtr<QvDbDatabase> drawing = readText(r12Drawing(cellGrid(2, 3, 10.0, 20.0)));
  const QvSmartPtr<QvDbMInsertBlock> grid = onlyMInsert(drawing.get());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->columnCount(), 2);
  std::size_t attributes = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = grid->attributeIterator(); !it->done(); it->step())
    ++attributes;
  EXPECT_EQ(attributes, 1u);
  EXPECT_TRUE(grid->openSequenceEnd(kForRead));
  QvGeExtents3d extents;
  ASSERT_EQ(grid->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(0, 0, 0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(11, 40.7, 0)));
  const QvGeExtents3d drawn = drawnExtentsOf(drawing.get(), *grid);
  EXPECT_TRUE(drawn.maxPoint().coincides(QvGePoint3d(11, 40.7, 0)));

  const Rendering rendering = renderAround(drawing.get(), QvGePoint3d(10, 25, 0), 70.0);
  int cells = 0;
  for (int row = -1; row <= 3; ++row)
    for (int column = -1; column <= 2; ++column)
      cells += drawnNear(rendering, QvGePoint3d(0.5 + 10.0 * column, 20.0 * row, 0)) ? 1 : 0;
  EXPECT_EQ(cells, 6);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(0.5 + 10.0 * column, 20.0 * row, 0))) << row << "," << column;
}

// A file may ask for 32767 x 32767 cells: drawing stops at the cap, whole rows first,
// while the extents still reach the far cell (its attribute 0.7 above the cell's origin).
TEST_F(BlockReferenceDrawingTest, HugeGridsDrawNoMoreThanTheCap)
{
  const QvSmartPtr<QvDbDatabase> drawing = readText(r12Drawing(cellGrid(32767, 32767, 10.0, 20.0)));
  const QvSmartPtr<QvDbMInsertBlock> grid = onlyMInsert(drawing.get());
  ASSERT_TRUE(grid);
  QvGeExtents3d extents;
  ASSERT_EQ(grid->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(327661, 655320.7, 0)));
  const std::int64_t rows = QvDbMInsertBlock::kMaxDrawnCells / 32767;
  const QvGeExtents3d drawn = drawnExtentsOf(drawing.get(), *grid);
  EXPECT_TRUE(drawn.maxPoint().coincides(QvGePoint3d(327661, 20.0 * double(rows - 1) + 0.7, 0))) << drawn.maxPoint().y;
}

// Blocks that hold each other, twice each, end at the nesting limit in drawing,
// extents and explode.
TEST_F(BlockReferenceDrawingTest, BlockCyclesEnd)
{
  const std::string blocks = "0\nBLOCK\n8\n0\n2\nA\n70\n0\n10\n0\n20\n0\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n0\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n1\n"
                             "0\nENDBLK\n8\n0\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n"
                             "0\nINSERT\n8\n0\n2\nA\n10\n1\n20\n0\n0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n1\n"
                             "0\nENDBLK\n8\n0\n";
  const QvSmartPtr<QvDbDatabase> drawing = readText(r12Drawing("0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n", blocks));
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbBlockReference> reference(modelSpace->makeEntityIterator()->entity(kForRead).get());
  QvGeExtents3d extents;
  EXPECT_EQ(reference->geometricExtents(extents), eOk);
  EXPECT_EQ(modelSpace->geometricExtents(extents), eOk);
  EXPECT_TRUE(drawnExtentsOf(drawing.get(), *modelSpace).isValidExtents());
  QvArray<QvRxObjectPtr> pieces;
  EXPECT_EQ(reference->explode(pieces), eOk);
  EXPECT_FALSE(pieces.isEmpty());
  const Rendering rendering = renderAround(drawing.get(), QvGePoint3d(0.5, 0.5, 0), 4.0);
  EXPECT_TRUE(drawnNear(rendering, QvGePoint3d(0.5, 0.5, 0)));
}
