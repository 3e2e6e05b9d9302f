#pragma once
#include "entities/QvLiveCount.h"
#include "entities/block/QvDbBlockReference.h"
#include "objects/values/QvTableVariant.h"
#include "objects/values/QvValue.h"

#include <cstdint>
#include <vector>

// Edges of a cell, as masks, in the order of their index 0 to 3.
enum QvTableCellEdge : std::uint32_t
{
  kCellEdgeTop = 1,
  kCellEdgeRight = 2,
  kCellEdgeBottom = 4,
  kCellEdgeLeft = 8,
};

// The four edges in the order of their index.
inline constexpr QvTableCellEdge kCellEdges[] = {kCellEdgeTop, kCellEdgeRight, kCellEdgeBottom, kCellEdgeLeft};

// 1 to 9: top, middle, bottom, each left, centre, right.
enum QvTableCellAlignment : std::int32_t
{
  kCellTopLeft = 1,
  kCellTopCenter,
  kCellTopRight,
  kCellMiddleLeft,
  kCellMiddleCenter,
  kCellMiddleRight,
  kCellBottomLeft,
  kCellBottomCenter,
  kCellBottomRight,
};

// The property keys that the table's overrides (1 to 117) and the cells' (130 to 147)
// share with the table style.
namespace qvtablekey {
inline constexpr int kTitleSuppressed = 1;
inline constexpr int kHeaderSuppressed = 2;
inline constexpr int kFlowDirection = 3;
inline constexpr int kHorzMargin = 4;
inline constexpr int kVertMargin = 5;
// Plus 0 title, 1 header, 2 data.
inline constexpr int kContentColor = 6;
inline constexpr int kFillNone = 9;
inline constexpr int kBackgroundColor = 12;
inline constexpr int kAlignment = 15;
inline constexpr int kTextStyle = 18;
inline constexpr int kTextHeight = 21;
inline constexpr int kDataFormat = 24;
// Plus 6 r + g for row type r (0 title, 1 header, 2 data) and grid line g.
inline constexpr int kGridColor = 40;
inline constexpr int kGridLineweight = 70;
inline constexpr int kGridVisible = 100;
inline constexpr int kCellAlignment = 130;
inline constexpr int kCellFillNone = 131;
inline constexpr int kCellBackgroundColor = 132;
inline constexpr int kCellContentColor = 133;
inline constexpr int kCellTextStyle = 134;
inline constexpr int kCellTextHeight = 135;
// Plus the edge index 0 top, 1 right, 2 bottom, 3 left.
inline constexpr int kCellEdgeColor = 136;
inline constexpr int kCellEdgeLineweight = 140;
inline constexpr int kCellEdgeVisible = 144;
}

struct QvTablePropertyOverride
{
  std::int32_t key = 0;
  QvTableVariant value;
};

using QvTableOverrides = std::vector<QvTablePropertyOverride>;

struct QvTableCellAttribute
{
  QvDbObjectId attributeDefinitionId;
  std::int16_t index = 0;
  QvString text;
};

// One cell of a table. A new cell makes its value through the registered value class
// (114 when it is not registered); a copy holds a copy of the value.
struct QvTableCell
{
  QvTableCell();
  QvTableCell(const QvTableCell& other);
  QvTableCell& operator=(const QvTableCell& other);
  QvTableCell(QvTableCell&&) noexcept = default;
  QvTableCell& operator=(QvTableCell&&) noexcept = default;

  // 1 text, 2 block.
  std::int32_t cellType = 1;
  std::int32_t edgeFlags = 0;
  bool isMerged = false;
  bool isAutofit = false;
  std::int32_t mergedWidth = 1;
  std::int32_t mergedHeight = 1;
  std::uint8_t virtualEdgeFlags = 0;
  double rotation = 0.0;
  QvDbObjectId contentId;
  double blockScale = 1.0;
  std::vector<QvTableCellAttribute> attributeValues;
  std::uint32_t cellOverrideFlags = 0;
  std::int32_t valueFlags = 0;
  QvSmartPtr<QvValue> value;
  QvTableOverrides cellOverrides;
};

// The key of an edge property: kCellEdgeColor, kCellEdgeLineweight or kCellEdgeVisible
// plus the edge's index; the opposite edge of top is bottom, of right left.
int cellEdgeKey(int propertyBase, QvTableCellEdge edge);
QvTableCellEdge oppositeEdge(QvTableCellEdge edge);
// The override bits of the cell that are not filed: those of the edges the neighbours
// hold and of the edges without their opposite in edgeFlags.
std::uint32_t excludedEdgeOverrides(const QvTableCell& cell);
// The text checksum that guards data kept for newer releases: the sum of each
// character's code times its position from 1.
double tableTextChecksum(const QvString& text);

class QvDbTableImpl : public QvDbBlockReferenceImpl
{
public:
  QvDbTableImpl();

  // The store of overrides: one entry per key, in the order keys were first set. The
  // flag words are the callers'.
  static void setOverride(QvTableOverrides& overrides, int key, const QvTableVariant& value);
  static bool getOverride(const QvTableOverrides& overrides, int key, QvTableVariant& value);
  static void removeOverride(QvTableOverrides& overrides, int key);
  void setTableOverride(int key, const QvTableVariant& value) { setOverride(tableOverrides, key, value); }
  bool getTableOverride(int key, QvTableVariant& value) const { return getOverride(tableOverrides, key, value); }
  void removeTableOverride(int key) { removeOverride(tableOverrides, key); }
  // ORs the bit of each of the cell's keys into its flag word.
  static void rebuildCellOverrideFlags(QvTableCell& cell);
  static void setCellValueText(QvTableCell& cell, const QvString& text);
  static QvString cellValueText(const QvTableCell& cell);

  // Null outside the grid.
  QvTableCell* cellAt(std::uint32_t row, std::uint32_t column);
  const QvTableCell* cellAt(std::uint32_t row, std::uint32_t column) const;
  QvTableCell* neighbourCell(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge);
  // Sizes the cells, widths and heights to numRows and numColumns, keeping the cells
  // that stay; 5 when either count is 0.
  int layOutGrid();
  // The four flag words rebuilt from the table's keys, and each cell's from its shared
  // edges and own keys.
  void afterDxfRead();
  // The data that files of 2004 and older keep apart comes back from the round-trip
  // record (see QvDbTableRoundTrip.cpp).
  // Files of 2004 and older keep the data formats of the row types and each cell's
  // text checksum, override word, value flags and value in the round-trip record.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // The style must open as a table style, else it is reported and, when repairing, the
  // drawing's current one is taken; spans that leave the grid are reported and cut to it.
  void audit(QvDbAuditInfo* info) override;
  // Takes the kept data out of the round-trip record: the formats, then each cell's
  // data where its text is unchanged. The record is left as it is when its counts differ
  // from the grid's or a data table does not fit; else its group goes, with the data
  // tables it names.
  void readNewerData(QvDbObject* object);
  static void takeBackNewerData(QvDbObject* table);

  QvDbObjectId tableStyleId;
  QvGeVector3d horizontalDirection = QvGeVector3d::xAxisVector;
  std::int32_t tableValueFlags = 0;
  std::uint32_t numColumns = 1;
  std::uint32_t numRows = 1;
  std::vector<double> columnWidths;
  std::vector<double> rowHeights;
  std::uint32_t tableOverrideFlags = 0;
  std::uint32_t borderColorOverrideFlags = 0;
  std::uint32_t borderLineweightOverrideFlags = 0;
  std::uint32_t borderVisibilityOverrideFlags = 0;
  QvTableOverrides tableOverrides;
  std::vector<std::vector<QvTableCell>> cells;
  // Lets the check after a load skip drawings while no table lives.
  QvLiveCount<QvDbTableImpl> live;
};

// The ACAD_TABLE entity: a block reference whose anonymous block draws the table, with
// the grid it is made from (style, sizes, cells and the overrides of the style's
// properties for the whole table and single cells). It draws its block as any block
// reference does.
class QvDbTable : public QvDbBlockReference
{
  QV_DECLARE_MEMBERS(QvDbTable);
  QV_DECLARE_DB_FACTORY(QvDbTable);

  QvDbObjectId styleId() const;
  std::uint32_t numRows() const;
  std::uint32_t numColumns() const;
  // 0.0 past the last row (column).
  double rowHeightAt(std::uint32_t row) const;
  double columnWidthAt(std::uint32_t column) const;
  QvString cellText(std::uint32_t row, std::uint32_t column) const;

  // ---- The grid as a whole ----
  // Every getter checks read access and every setter write access first, unless said.

  // A null id or one without object: eInvalidInput; not checked to be a table style.
  void putStyleId(const QvDbObjectId& styleId);
  QvGeVector3d direction() const;
  // Kept as given, not made unit.
  void putDirection(const QvGeVector3d& direction);
  // The grid as laid out: its rows, the cells of row 0 (QvError_InvalidIndex without rows).
  std::uint32_t rowCount() const;
  std::uint32_t columnCount() const;
  // The size of a grid not laid out yet: only a grid of one cell takes it (eNotApplicable
  // otherwise, QvError_InvalidIndex without rows); 0 or 1: eInvalidInput.
  void putRowCount(std::uint32_t rows);
  void putColumnCount(std::uint32_t columns);
  // The cells sized to the requested counts; eInvalidInput when either is 0.
  int layOutGrid();
  // Size of the world extents in x and y.
  double extentWidth() const;
  double extentHeight() const;
  // Every width (height) scaled by the size over the extents' size; nothing changes
  // while the extents have no size.
  void scaleToWidth(double width);
  void scaleToHeight(double height);
  // Widths may be 0, heights not: eInvalidInput for a width below 0, a height not above
  // 0, a number that is none or an index past the end.
  void putAllColumnWidths(double width);
  void putColumnWidthAt(std::uint32_t column, double width);
  void putAllRowHeights(double height);
  void putRowHeightAt(std::uint32_t row, double height);
  // The room the contents of a column (row) need, at least one line of the style's text
  // height of each row's type within the margins. eInvalidInput past the grid.
  double minColumnWidthAt(std::uint32_t column) const;
  double minRowHeightAt(std::uint32_t row) const;
  double minTableWidth() const;
  double minTableHeight() const;

  // ---- Table-level overrides of the style ----
  // A getter gives the table's override, else the style's value; a setter stores the
  // value only where it differs from the style's (doubles within 1e-10) and removes the
  // override otherwise. Masks of row types above 7 are refused (eInvalidInput) before
  // anything changes; a single row type other than 1, 2, 4 asks the style directly.
  double horzMargin() const;
  void putHorzMargin(double margin);
  double vertMargin() const;
  void putVertMargin(double margin);
  // 0 rows run down, 1 up.
  std::int32_t flowDirection() const;
  void putFlowDirection(std::int32_t direction);
  bool titleSuppressed() const;
  void putTitleSuppressed(bool suppressed);
  // The table keeps only the fact that it differs from the style.
  bool headerSuppressed() const;
  void putHeaderSuppressed(bool suppressed);
  std::int32_t rowTypeAlignment(std::uint32_t rowType) const;
  void putRowTypeAlignment(std::int32_t alignment, std::uint32_t rowTypes);
  bool rowTypeFillNone(std::uint32_t rowType) const;
  void putRowTypeFillNone(bool none, std::uint32_t rowTypes);
  QvCmColor rowTypeFillColor(std::uint32_t rowType) const;
  void putRowTypeFillColor(const QvCmColor& color, std::uint32_t rowTypes);
  QvCmColor rowTypeContentColor(std::uint32_t rowType) const;
  void putRowTypeContentColor(const QvCmColor& color, std::uint32_t rowTypes);
  QvDbObjectId rowTypeTextStyle(std::uint32_t rowType) const;
  void putRowTypeTextStyle(const QvDbObjectId& styleId, std::uint32_t rowTypes);
  double rowTypeTextHeight(std::uint32_t rowType) const;
  void putRowTypeTextHeight(double height, std::uint32_t rowTypes);
  std::int32_t gridLineweight(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridLineweight(std::int16_t lineweight, std::uint32_t gridLines, std::uint32_t rowTypes);
  QvCmColor gridColor(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridColor(const QvCmColor& color, std::uint32_t gridLines, std::uint32_t rowTypes);
  bool gridHidden(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridHidden(bool hidden, std::uint32_t gridLines, std::uint32_t rowTypes);
  void rowTypeDataType(std::int32_t& dataType, std::int32_t& unitType, std::uint32_t rowType) const;
  QvString rowTypeFormat(std::uint32_t rowType) const;
  // The data types and formats come from files only: these check write access and store
  // nothing. The two without row types stand for every row type.
  void putRowTypeDataType(std::int32_t dataType, std::int32_t unitType, std::uint32_t rowTypes);
  void putDataType(std::int32_t dataType, std::int32_t unitType);
  void putRowTypeFormat(const QvString& format, std::uint32_t rowTypes);
  void putFormat(const QvString& format);
  // The type of a row from its index and the two suppressions.
  std::uint32_t rowTypeOf(std::uint32_t row) const;
  // The keys of the table's overrides in stored order.
  void tableOverrideKeys(std::vector<std::int32_t>& keys) const;
  // 0 or 1: the table's overrides; 2: every cell's; another kind nothing.
  void clearOverrides(int kind);

  // ---- Cells ----
  // A cell getter falls back to its row type's value, also for a cell outside the grid;
  // a cell setter refuses a cell outside the grid (eInvalidInput) and stores the value
  // only where it differs from the row type's.
  std::int32_t cellAlignment(std::uint32_t row, std::uint32_t column) const;
  void putCellAlignment(std::uint32_t row, std::uint32_t column, std::int32_t alignment);
  bool cellFillNone(std::uint32_t row, std::uint32_t column) const;
  void putCellFillNone(std::uint32_t row, std::uint32_t column, bool none);
  QvCmColor cellFillColor(std::uint32_t row, std::uint32_t column) const;
  void putCellFillColor(std::uint32_t row, std::uint32_t column, const QvCmColor& color);
  QvCmColor cellContentColor(std::uint32_t row, std::uint32_t column) const;
  void putCellContentColor(std::uint32_t row, std::uint32_t column, const QvCmColor& color);
  // Text style and height belong to text cells only.
  QvDbObjectId cellTextStyle(std::uint32_t row, std::uint32_t column) const;
  void putCellTextStyle(std::uint32_t row, std::uint32_t column, const QvDbObjectId& styleId);
  double cellTextHeight(std::uint32_t row, std::uint32_t column) const;
  void putCellTextHeight(std::uint32_t row, std::uint32_t column, double height);
  // Edges: the cell's own override, else its neighbour's across a shared edge, else the
  // grid line the edge stands on. Setters take a mask of edges; an edge shared with a
  // neighbour is stored on the neighbour.
  QvCmColor cellEdgeColor(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const;
  void putCellEdgeColor(std::uint32_t row, std::uint32_t column, std::uint32_t edges, const QvCmColor& color);
  std::int32_t cellEdgeLineweight(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const;
  void putCellEdgeLineweight(std::uint32_t row, std::uint32_t column, std::uint32_t edges, std::int16_t lineweight);
  bool cellEdgeHidden(std::uint32_t row, std::uint32_t column, QvTableCellEdge edge) const;
  void putCellEdgeHidden(std::uint32_t row, std::uint32_t column, std::uint32_t edges, bool hidden);
  // 0 for a cell outside the grid, 1 text, 2 block.
  std::int32_t cellTypeAt(std::uint32_t row, std::uint32_t column) const;
  void putCellType(std::uint32_t row, std::uint32_t column, std::int32_t type);
  // Empties the block data and makes the cell a text cell; the text stays.
  void clearCellContent(std::uint32_t row, std::uint32_t column);
  // A covered cell of a merged range takes no text.
  void putCellText(std::uint32_t row, std::uint32_t column, const QvString& text);
  QvDbObjectId cellFieldId(std::uint32_t row, std::uint32_t column) const;
  void putCellFieldId(std::uint32_t row, std::uint32_t column, const QvDbObjectId& fieldId);
  // 0 to 3, -1 for a rotation of no quarter turn or a cell that is not a text cell.
  int cellTextQuarterTurns(std::uint32_t row, std::uint32_t column) const;
  void putCellTextQuarterTurns(std::uint32_t row, std::uint32_t column, int quarterTurns);
  bool cellBlockAutoScale(std::uint32_t row, std::uint32_t column) const;
  void putCellBlockAutoScale(std::uint32_t row, std::uint32_t column, bool autoScale);
  QvDbObjectId cellBlockId(std::uint32_t row, std::uint32_t column) const;
  // The block and one empty attribute text per attribute definition it holds that is
  // not constant.
  void putCellBlock(std::uint32_t row, std::uint32_t column, const QvDbObjectId& blockId, bool autoScale);
  double cellBlockScale(std::uint32_t row, std::uint32_t column) const;
  void putCellBlockScale(std::uint32_t row, std::uint32_t column, double scale);
  double cellBlockRotation(std::uint32_t row, std::uint32_t column) const;
  void putCellBlockRotation(std::uint32_t row, std::uint32_t column, double rotation);
  QvString cellAttributeText(std::uint32_t row, std::uint32_t column, const QvDbObjectId& definitionId) const;
  void putCellAttributeText(std::uint32_t row, std::uint32_t column, const QvDbObjectId& definitionId,
                            const QvString& text);
  // The keys of the shared edges the cell's flags name, then its own; false outside the grid.
  bool cellOverrideKeys(std::uint32_t row, std::uint32_t column, std::vector<std::int32_t>& keys) const;

  // ---- Rows, columns and merged ranges ----
  void insertColumnsAt(std::uint32_t column, double width, std::uint32_t count);
  // Never the last column: the removed ones must end before it.
  void removeColumnsAt(std::uint32_t column, std::uint32_t count);
  void insertRowsAt(std::uint32_t row, double height, std::uint32_t count);
  void removeRowsAt(std::uint32_t row, std::uint32_t count);
  void mergeRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstColumn, std::uint32_t lastColumn);
  void unmergeRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstColumn,
                    std::uint32_t lastColumn);
  // Whether the cell is in a merged range, with the range where asked.
  bool mergedRangeOf(std::uint32_t row, std::uint32_t column, std::uint32_t* firstRow = nullptr,
                     std::uint32_t* lastRow = nullptr, std::uint32_t* firstColumn = nullptr,
                     std::uint32_t* lastColumn = nullptr) const;

  // ---- Geometry, drawing and upkeep ----
  // The world corners of the cell (top left, top right, bottom left, bottom right),
  // inside the margins unless outer; eInvalidInput outside the grid.
  std::vector<QvGePoint3d> cellCorners(std::uint32_t row, std::uint32_t column, bool outer) const;
  // Where the cell's content is anchored by its alignment.
  QvGePoint3d cellAnchorPoint(std::uint32_t row, std::uint32_t column) const;
  // Writes the table's anonymous block anew from the grid, keeping the ids of the
  // entities it held; unless forced only after a change of the graphics. 5 without a
  // style in memory or a database.
  int rebuildBlock(bool force = false);
  // Only conformal matrices (eCannotScaleNonUniformly otherwise, nothing changed); a
  // scale scales sizes, margins and text heights.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // A clone moved as transformInPlace moves the table; its result, and no clone, for a
  // matrix that does not scale uniformly.
  int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const override;
  // The drawing's current table style, made when missing.
  int databaseDefaultsHook(QvDbDatabase* database, bool doSubents) override;
  // After a change of the graphics, outside saving, undo and erasure, the flag words
  // are rebuilt and the block written anew.
  void closeHook() override;

  // After the block reference's part: style, direction, sizes, the cells and the
  // overrides. Counts the record cannot hold, or more than kMaxCells cells, throw
  // eDwgNeedsRecovery before the grid is sized. A table read from a file keeps the
  // block the file stores: its graphics count as unchanged.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  static constexpr std::uint64_t kMaxCells = 1u << 20;

  QvDbTableImpl* tableImpl() const { return static_cast<QvDbTableImpl*>(objectImpl()); }

protected:
  explicit QvDbTable(QvDbObjectImpl* impl)
      : QvDbBlockReference(impl)
  {
  }
};

// After a load: each table whose anonymous block is missing or empty (a recovered file,
// or another writer's) writes it from its grid, once, reported to the audit or else to
// the host.
void rebuildMissingTableBlocksAfterLoad(QvDbDatabase* database, QvDbAuditInfo* info);
