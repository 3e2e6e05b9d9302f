#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"

#include <array>
#include <cstdint>

class QvDbDatabase;

// Row types of a table, as masks: data 1, title 2, header 4.
enum QvTableRowType : std::uint32_t
{
  kTableDataRow = 1,
  kTableTitleRow = 2,
  kTableHeaderRow = 4,
};

// Grid lines of a row type, as masks, in the order of their index 0 to 5.
enum QvTableGridLine : std::uint32_t
{
  kGridTop = 1,
  kGridInsideHorizontal = 2,
  kGridBottom = 4,
  kGridLeft = 8,
  kGridInsideVertical = 16,
  kGridRight = 32,
};

struct QvTableGridStyle
{
  std::int32_t lineweight = -2;
  // 0 visible, 1 hidden; files keep the opposite (1 visible).
  std::int32_t visibility = 0;
  QvCmColor color{kColorByBlock};
};

struct QvTableRowStyle
{
  QvDbObjectId textStyleId;
  double textHeight = 0.18;
  // 1 to 9: top, middle, bottom, each left, centre, right.
  std::int32_t alignment = 5;
  QvCmColor contentColor{kColorByBlock};
  QvCmColor backgroundColor{kColorForeground};
  bool isBackgroundOn = false;
  std::array<QvTableGridStyle, 6> gridLines;
  std::int32_t dataType = 512;
  std::int32_t unitType = 0;
  QvString format;
};

class QvDbTableStyleImpl : public QvDbObjectImpl
{
public:
  QvDbTableStyleImpl();
  // Each row style's text style must open as a text style record; else it is reported
  // and, when repairing, set to "Standard". A style outside a database throws 65.
  void audit(QvDbAuditInfo* info) override;
  // The data formats come back from the round-trip record of older files.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // Releases before 2004 have no table styles: R12, and R13 to 2000 without round-trip
  // data or from DXF, drop the style from its dictionary. Otherwise 2004 and older keep
  // the data formats in the round-trip record's group.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // The data formats of the round-trip record's group, which then goes; the record is
  // left as it is without that group.
  static void takeBackNewerData(QvDbObject* style);

  QvString description;
  std::int32_t flowDirection = 0;
  std::int16_t bitFlags = 0;
  double horzCellMargin = 0.06;
  double vertCellMargin = 0.06;
  bool isTitleSuppressed = false;
  bool isHeaderSuppressed = false;
  // Index 0 data, 1 title, 2 header.
  std::array<QvTableRowStyle, 3> rowStyles;
};

// The index of a row style of a single row type (1, 2, 4); -1 for any other value.
int tableRowStyleIndex(std::uint32_t rowType);

// What a table shows where it overrides nothing: margins, flow, and for each row type
// its text, alignment, colours, fill, six grid lines and data format ("TABLESTYLE").
class QvDbTableStyle : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbTableStyle);
  QV_DECLARE_DB_FACTORY(QvDbTableStyle);

  // The owner dictionary's name of the style: 98 without owner, 97 for an owner that
  // is no dictionary.
  QvString styleName() const;
  QvString description() const;
  // 256 characters or more: eInvalidInput.
  void putDescription(const QvString& text);
  std::int16_t bitFlags() const;
  void putBitFlags(std::int16_t flags);
  std::int32_t flowDirection() const;
  void putFlowDirection(std::int32_t direction);
  double horzMargin() const;
  void putHorzMargin(double margin);
  double vertMargin() const;
  void putVertMargin(double margin);
  bool titleSuppressed() const;
  void putTitleSuppressed(bool suppressed);
  bool headerSuppressed() const;
  void putHeaderSuppressed(bool suppressed);

  // Getters of one row type; another value gives the fallback (null id, 0, 1, ByLayer,
  // false). Setters take a mask of row types (above 7: eInvalidInput) and set each.
  QvDbObjectId rowTypeTextStyle(std::uint32_t rowType) const;
  // A null id or one whose object is not in memory: eInvalidInput.
  void putRowTypeTextStyle(const QvDbObjectId& id, std::uint32_t rowTypes);
  double rowTypeTextHeight(std::uint32_t rowType) const;
  // A height not above 0: eInvalidInput.
  void putRowTypeTextHeight(double height, std::uint32_t rowTypes);
  std::int32_t rowTypeAlignment(std::uint32_t rowType) const;
  void putRowTypeAlignment(std::int32_t alignment, std::uint32_t rowTypes);
  QvCmColor rowTypeContentColor(std::uint32_t rowType) const;
  void putRowTypeContentColor(const QvCmColor& color, std::uint32_t rowTypes);
  QvCmColor rowTypeFillColor(std::uint32_t rowType) const;
  void putRowTypeFillColor(const QvCmColor& color, std::uint32_t rowTypes);
  bool rowTypeFillNone(std::uint32_t rowType) const;
  void putRowTypeFillNone(bool none, std::uint32_t rowTypes);
  // Grid getters of one line of one row type (fallback -3, ByLayer, 0); setters take a
  // mask of lines (64 or more: eInvalidInput) and of row types.
  std::int32_t gridLineweight(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridLineweight(std::int32_t lineweight, std::uint32_t gridLines, std::uint32_t rowTypes);
  QvCmColor gridColor(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridColor(const QvCmColor& color, std::uint32_t gridLines, std::uint32_t rowTypes);
  std::int32_t gridVisibility(std::uint32_t gridLine, std::uint32_t rowType) const;
  void putGridVisibility(std::int32_t visibility, std::uint32_t gridLines, std::uint32_t rowTypes);
  // The data format of one row type; another value: eInvalidInput.
  void rowTypeDataType(std::int32_t& dataType, std::int32_t& unitType, std::uint32_t rowType) const;
  void putRowTypeDataType(std::int32_t dataType, std::int32_t unitType, std::uint32_t rowTypes);
  QvString rowTypeFormat(std::uint32_t rowType) const;
  void putRowTypeFormat(const QvString& format, std::uint32_t rowTypes);
  // Puts the style into the database's table style dictionary under the name (made
  // when missing) and answers its id; a style with an id answers it. An empty name:
  // eInvalidInput.
  QvDbObjectId postToDatabase(QvDbDatabase* database, const QvString& name);
  // Metric drawings (MEASUREMENT not 0) get heights 4.5, 6.0 for the title and margins
  // 1.5; imperial ones 0.18, 0.25 and 0.06; the text styles become "Standard". Without
  // a database (given or the style's own): 65.
  void setDatabaseDefaults(QvDbDatabase* database = nullptr);

  // The general part, then per row style its text style, height, alignment, colours
  // (the full colour form of every version), fill and six grid lines; the data formats
  // only in 2007 files and later.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Group 7 opens the next row style: the first the data row, then title, header; a
  // fourth and later are read into no row style.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbTableStyleImpl* tableStyleImpl() const { return static_cast<QvDbTableStyleImpl*>(objectImpl()); }

protected:
  explicit QvDbTableStyle(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// The text style record of the name; the null id for none or a shape-file style.
QvDbObjectId textStyleIdByName(const QvString& name, QvDbDatabase* database);
// The name of a text style record; empty for a null id or one that is no record.
QvString textStyleNameOf(const QvDbObjectId& id);
