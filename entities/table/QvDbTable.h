#pragma once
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
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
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
};

// The ACAD_TABLE entity: a block reference whose anonymous block draws the table, with
// the grid it is made from (style, sizes, cells and the overrides of the style's
// properties for the whole table and single cells). It draws its block as any block
// reference does.
class QvDbTable : public QvDbBlockReference
{
  QV_DECLARE_MEMBERS(QvDbTable);
  QV_DECLARE_DB_FACTORY(QvDbTable);

  QvDbObjectId tableStyle() const;
  std::uint32_t numRows() const;
  std::uint32_t numColumns() const;
  // QvError_InvalidIndex outside the grid.
  double rowHeight(std::uint32_t row) const;
  double columnWidth(std::uint32_t column) const;
  QvString cellText(std::uint32_t row, std::uint32_t column) const;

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
