#pragma once
#include "entities/QvDbPlanarFields.h"

class QvDbShapeImpl : public QvDbPlanarImpl<>
{
public:
  // A shape known by name only (its shape file missing here) keeps the name; one known
  // neither by style and number nor by name is erased when errors are fixed.
  void audit(QvDbAuditInfo* info) override;
  // An R12 record's group 38 becomes the elevation where no group 30 came.
  int finishLoad(QvDbEntity* entity);

  // In the coordinates of the normal's plane.
  QvGePoint3d position;
  double size = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  std::int16_t shapeNumber = 0;
  // The shape-file text style whose font holds the shape.
  QvDbObjectId styleId;
  // The shape's name as last resolved or read; empty while unknown.
  QvString name;
  QvDbR12Elevation r12Elevation;
};

// The SHAPE entity: one shape of a shape-file text style, placed with a size, rotation,
// width factor and oblique angle in the plane of its normal. Files know it by number and
// style (DWG) or by name (DXF); the style's shape font turns one into the other.
class QvDbShape : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbShape);
  QV_DECLARE_DB_FACTORY(QvDbShape);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbShape> instantiate() { return instantiateEntity<QvDbShape>(); }

  std::int16_t shapeNumber() const;
  QvDbObjectId styleId() const;
  QvGePoint3d worldPosition() const;
  double size() const;
  double rotation() const;
  double widthFactor() const;
  // The name: the one read or set, else the one the style's shape font gives the number.
  QvString name() const;
  // Finds the name in the style, else in the first shape-file style of the drawing that
  // has it, which becomes the style; eRecordNotInTable when none has it. The name is kept
  // either way.
  int setShapeByName(const QvString& name);
  // A shape known by no name is left out, with a warning to the host.
  void writeDxf(QvDbDxfFiler* filer) const override;

  bool isPlanar() const override { return true; }
  // The plane through the world position with the unit normal.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // The shape in its style's shape font; nothing when the style is no shape-file style.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // Position, rotation, size, width factor and oblique follow the matrix; a shape of size
  // 0 keeps its width factor.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

protected:
  explicit QvDbShape(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbShapeImpl* impl() const { return static_cast<QvDbShapeImpl*>(objectImpl()); }
};

// Resolves a shape's name in its drawing's shape-file styles (see setShapeByName).
int resolveShapeByName(QvDbShapeImpl& shape, const QvString& name);
