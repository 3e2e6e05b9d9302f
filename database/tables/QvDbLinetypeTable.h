#pragma once
#include "database/tables/QvDbSymbolTable.h"
#include "geometry/QvGeVector2d.h"

// Bits of a dash's shape flags (DXF 74).
enum QvDbDashFlag : std::int16_t
{
  kDashAbsoluteRotation = 0x1,
  kDashText = 0x2,
  kDashShape = 0x4,
};

// One dash of a linetype pattern: a length (negative for a gap) with an optional shape
// or text drawn at it.
struct QvDbLinetypeDash
{
  double length = 0.0;
  // The shape number, or for a text dash its place in the DWG strings area.
  std::int16_t shapeNumber = 0;
  QvGeVector2d offset;
  double scale = 1.0;
  double rotation = 0.0;
  std::int16_t flags = 0;
  // The text style of a text dash, the shape file style of a shape dash.
  QvDbObjectId styleId;
  QvString text;
};

class QvDbLinetypeTableRecordImpl : public QvDbSymbolTableRecordImpl
{
public:
  QvString description;
  double patternLength = 0.0;
  // Always 'A': dashes align at both ends.
  std::uint8_t alignment = 'A';
  QvArray<QvDbLinetypeDash> dashes;
};

// A linetype: its description and dash pattern.
class QvDbLinetypeTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbLinetypeTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbLinetypeTableRecord);

  QvString description() const;
  void setDescriptionText(const QvString& text);
  double patternLength() const;
  void setPatternLength(double length);
  std::uint8_t alignment() const;
  void setAlignment(std::uint8_t alignment);
  int numDashes() const;
  // Grows with default dashes or drops the dashes past the count.
  void setNumDashes(int count);
  // The dash at an index (QvError_InvalidIndex past the end).
  QvDbLinetypeDash dashAt(int index) const;
  void setDashAt(int index, const QvDbLinetypeDash& dash);
  double dashLengthAt(int index) const;
  void setDashLengthAt(int index, double length);

  // Given linetype traits, fills them with the pattern and answers 0, or answers the
  // kind of the Continuous, ByLayer and ByBlock linetypes without filling them.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;

  QV_DECLARE_RECORD_FIELDS_FILING()

  QvDbLinetypeTableRecordImpl* linetypeImpl() const
  {
    return static_cast<QvDbLinetypeTableRecordImpl*>(recordImpl());
  }

protected:
  explicit QvDbLinetypeTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }

private:
  QvDbLinetypeDash& writableDash(int index);
};

class QvDbLinetypeTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"LTYPE"; }
  QvRxClass* recordClass() const override { return QvDbLinetypeTableRecord::classDescriptor(); }

  // Kept outside the name index: the linetypes every entity may name by their role.
  QvDbObjectId byBlockId;
  QvDbObjectId byLayerId;
};

// The linetype table: "ByBlock" and "ByLayer" (any letter case) are kept apart and
// cached in the database.
class QvDbLinetypeTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbLinetypeTable);
  QV_DECLARE_DB_FACTORY(QvDbLinetypeTable);

  QvDbObjectId getAt(const QvString& name, bool includeErased = false) const override;
  bool hasId(const QvDbObjectId& id) const override;
  QvDbObjectId add(QvDbSymbolTableRecord* record) override;
  QvArray<QvDbObjectId> recordIds() const override;
  // ByBlock and ByLayer, outside the record list, have the indexes 32766 and 32767; a
  // listed record at those positions has no index (eOutOfRange).
  QvDbObjectId recordIdAt(std::uint32_t position) const override;
  std::uint16_t indexOfRecord(const QvDbObjectId& id) const override;
  QvDbObjectId byBlockId() const;
  QvDbObjectId byLayerId() const;

  // The records, then ByBlock and ByLayer as hard-owned ids.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

  QvDbLinetypeTableImpl* linetypeTableImpl() const { return static_cast<QvDbLinetypeTableImpl*>(tableImpl()); }

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
