#pragma once
#include "entities/block/QvDbBlockReference.h"

// The record of a multiple insert: the grid of rows and columns and their spacings.
class QvDbMInsertBlockImpl : public QvDbBlockReferenceImpl
{
public:
  // The reference's checks, then counts below 1 are reported and, when repairing, set to 1.
  void audit(QvDbAuditInfo* info) override;

  double rowSpacing = 0.0;
  double columnSpacing = 0.0;
  std::int16_t rowCount = 0;
  std::int16_t columnCount = 0;
};

// The MINSERT entity: a block reference repeated over a grid of rows along its Y axis
// and columns along its X axis, the spacings in world units whatever the scale. A count
// below 1 draws as 1.
class QvDbMInsertBlock : public QvDbBlockReference
{
  QV_DECLARE_MEMBERS(QvDbMInsertBlock);
  QV_DECLARE_DB_FACTORY(QvDbMInsertBlock);

  static QvSmartPtr<QvDbMInsertBlock> instantiate();

  std::int16_t rowCount() const;
  std::int16_t columnCount() const;
  double rowSpacing() const;
  double columnSpacing() const;
  void setRowCount(std::int16_t count);
  void setColumnCount(std::int16_t count);
  void setRowSpacing(double spacing);
  void setColumnSpacing(double spacing);

  // Every cell row by row, checking for abort at each; a file may ask for up to
  // 32767 x 32767 cells, so no more than kMaxDrawnCells are drawn (whole rows first).
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // One instance's box and the same box at the farthest cell.
  int geometricExtents(QvGeExtents3d& extents) const override;
  // The reference's transformation; the spacings scale with the matrix.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // The fields of QvDbInsertFields.h with the grid, the DXF section under the grid's
  // subclass marker.
  QV_DECLARE_ENTITY_FIELDS_FILING()
  int readDxfR12Data(QvDbDxfFiler* filer) override;

  static constexpr std::int64_t kMaxDrawnCells = 100000;

protected:
  explicit QvDbMInsertBlock(QvDbObjectImpl* impl)
      : QvDbBlockReference(impl)
  {
  }

private:
  QvDbMInsertBlockImpl* gridImpl() const { return static_cast<QvDbMInsertBlockImpl*>(objectImpl()); }
};
