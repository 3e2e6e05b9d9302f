#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QvDbDatabase;
class QvDbEntity;

// The geometry of a table's grid that needs no table: spans kept inside the grid, the
// frame that puts the table's own coordinates into the world, cell rectangles, where a
// cell's content sits inside the cell and the room it asks for, and the growth of rows
// and columns to that room. Table coordinates: x along the rows, the top left corner of
// cell (0, 0) at the origin, rows running towards -y (flow 0) or +y (flow 1).

// A span as the grid can hold it: a stored span below 1 covers one cell, one that would
// pass the grid's edge stops there.
std::uint32_t spanInsideGrid(std::int64_t span, std::uint32_t first, std::uint32_t count);

// The sum of the count of sizes from the first; sizes past the end of the array count 0.
double sumOfSizes(const std::vector<double>& sizes, std::size_t first, std::size_t count);

// The rotation of the table's direction from the x axis of the plane of its normal.
double tableAngle(const QvGeVector3d& normal, const QvGeVector3d& direction);
// Table coordinates to the world: the position, the plane of the normal, the table angle.
QvGeMatrix4x4 tableFrame(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction);

// A cell's rectangle in table coordinates, corners top left, top right, bottom left,
// bottom right: x and y the sums of the widths and heights before it (y not negated),
// width and height the sums over its span.
struct QvTableCellBox
{
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
  bool rowsUp = false;

  std::vector<QvGePoint3d> corners() const;
  // The corners moved inwards by the margins.
  std::vector<QvGePoint3d> innerCorners(double horzMargin, double vertMargin) const;
  // Where content of the alignment (1 to 9) is anchored; the origin for another one.
  QvGePoint3d anchor(int alignment, double horzMargin, double vertMargin) const;
};

// The room a cell's content needs, margins included, and its place in the cell's frame
// (origin at the cell's top left corner when rows run down, bottom left when they run
// up; y upwards).
struct QvTableCellContent
{
  bool hasEntity = false;
  double neededHeight = 0.0;
  double neededWidth = 0.0;
  double contentScale = 1.0;
  QvSmartPtr<QvDbEntity> entity;
  QvGeVector3d offset;
  // The span the cell owns inside the grid; 0 for a cell covered by a merged range.
  std::uint32_t rowSpan = 0;
  std::uint32_t columnSpan = 0;
};
using QvTableContentGrid = std::vector<std::vector<QvTableCellContent>>;

// What a cell's content is measured with: its room, the table's margins and flow.
struct QvTableCellRoom
{
  double width = 0.0;
  double height = 0.0;
  double horzMargin = 0.0;
  double vertMargin = 0.0;
  bool rowsUp = false;
};

// The look of a text cell, its effective values.
struct QvTableTextCell
{
  QvString text;
  // The field whose text the cell shows in place of its own; null for none.
  QvDbObjectId fieldId;
  QvDbObjectId textStyleId;
  double textHeight = 0.0;
  QvCmColor contentColor;
  double rotation = 0.0;
  int quarterTurns = 0;
  int alignment = 1;
};

// A block cell: its block, attribute texts (definition, text), scale and rotation.
struct QvTableBlockCell
{
  QvDbObjectId blockId;
  std::vector<std::pair<QvDbObjectId, QvString>> attributes;
  double rotation = 0.0;
  double blockScale = 1.0;
  bool isAutofit = false;
  int alignment = 1;
};

// A text cell's place by its alignment, turned by its quarter turns.
QvGeVector3d textCellOffset(int alignment, int quarterTurns, const QvTableCellRoom& room);
// The multiline text of the cell wrapped to its room and the room it needs; an empty
// text without a field gives no entity and the room of one line of its height.
void measureTextCell(const QvTableTextCell& cell, const QvTableCellRoom& room, QvDbDatabase* database,
                     QvTableCellContent& record);
// The block's place by its alignment from its box, whatever the box's size.
QvGeVector3d blockCellOffset(int alignment, const QvGeExtents3d& box, const QvTableCellRoom& room);
// The block reference of the cell with its attributes, turned and scaled (to fit the
// room when autofitted, then asking for none); a cell without block gives no entity.
void measureBlockCell(const QvTableBlockCell& cell, const QvTableCellRoom& room, QvDbDatabase* database,
                      QvTableCellContent& record);

// The pieces of a table's block in their order, in block coordinates: per cell that
// is not covered its origin P and the vectors across its span (for the background and the
// content), then the grid lines: each cell's top and left segments (one per row or column
// it spans) and each row's right edge in the order made, then the bottom segments.
struct QvTableGridPlan
{
  struct Cell
  {
    std::uint32_t row = 0, column = 0;
    QvGePoint3d origin;
    QvGeVector3d across, down;
  };
  struct Line
  {
    std::uint32_t row = 0, column = 0;
    // The cell edge whose properties the line takes (top 1, right 2, bottom 4, left 8).
    int edge = 1;
    QvGePoint3d from, to;
  };
  std::vector<Cell> cells;
  std::vector<Line> lines;
};
// The plan of a grid of the contents' size (spans from the records), sizes past the end
// of their array being 0, rows along yd and columns along xd.
QvTableGridPlan planTableGrid(const QvTableContentGrid& contents, const std::vector<double>& rowHeights,
                              const std::vector<double>& columnWidths, const QvGeVector3d& xd,
                              const QvGeVector3d& yd);

// Grows the row heights and column widths to the room the contents need; a range's
// excess is shared by the rows (columns) it spans. True when anything grew.
bool fitGridToContents(const QvTableContentGrid& contents, std::vector<double>& rowHeights,
                       std::vector<double>& columnWidths);
