#pragma once
#include "database/core/QvDbEntity.h"
#include "entities/QvDb2dEntityImpl.h"
#include "geometry/QvGePoint3d.h"

#include <cstdint>
#include <span>

class QvGePlane;

// The record of solids and traces: the planar part (normal, thickness) and four corners
// kept in world coordinates. Files carry the corners in the normal's plane system with
// one elevation; readers convert them to world coordinates, writers back. The corners
// run in file order: the outline goes 1, 2, 4, 3.
class QvDbTraceImpl : public QvDbEntityImpl, public QvDb2dEntityImpl
{
public:
  double thickness() const override { return QvDb2dEntityImpl::thickness; }
  void setThickness(double value) override { QvDb2dEntityImpl::thickness = value; }
  // The normal, then the corners as points.
  int transformPlanarData(const QvGeMatrix4x4& matrix) override;
  // The entity's checks, then a normal of unit length.
  void audit(QvDbAuditInfo* info) override;

  // A corner in the normal's plane system (itself for the normal (0, 0, 1)); an index
  // above 3 throws QvError_InvalidIndex.
  QvGePoint3d cornerPointInOcs(int index) const;
  // Takes the four corners, read in the plane system, to world coordinates.
  void convertCornersToWorld();
  bool hasPlaneSystem() const;

  QvGePoint3d corners[4];
};

// What solids and traces share: corners, normal and thickness, their filing in every
// form, transformation and audit. They differ in drawing and planarity only.
class QvDbTraceBase : public QvDbEntity
{
public:
  QV_DECLARE_ENTITY_FIELDS_FILING();
  // The R12 groups with the elevation (38) and the normal's parts (210, 220, 230).
  int readDxfR12Data(QvDbDxfFiler* filer) override;

  // Index 0 to 3 (another throws QvError_InvalidIndex, nothing stored); a world point.
  void putCornerPoint(int index, const QvGePoint3d& point);
  QvGePoint3d getPointAt(int index) const;
  QvGeVector3d normal() const;
  // A vector of no length throws eInvalidInput; another is stored made unit.
  void setNormal(const QvGeVector3d& normal);
  double thickness() const;
  void setThickness(double thickness);
  // The planar transform: normal, thickness by the normal's stretch, corners as points.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  QvDbTraceImpl* traceImpl() const { return static_cast<QvDbTraceImpl*>(objectImpl()); }

protected:
  explicit QvDbTraceBase(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  // One shell filled in the normal's plane: the base's vertices with the flat faces, or
  // with a thickness eight vertex slots, the base in 0..3 and its copy moved along the
  // extrusion in 4..7, with the prism's faces. An extents calculator gets the box of the
  // corners and their extrusion. A trace marks its drawing with sub-entity marker -1.
  void drawShellOf(QvGiWorldDraw* worldDraw, const QvGePoint3d* base, int count,
                   std::span<const std::int32_t> flatFaces, std::span<const std::int32_t> prismFaces,
                   bool markSubentity) const;
};

class QvDbSolidImpl : public QvDbTraceImpl
{
};

// A filled three- or four-cornered area (DXF "TRACE"), planar with a thickness.
class QvDbTrace : public QvDbTraceBase
{
  QV_DECLARE_MEMBERS(QvDbTrace);
  QV_DECLARE_DB_FACTORY(QvDbTrace);

  static QvSmartPtr<QvDbTrace> instantiate();

  // The outline 1, 2, 4, 3.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  bool isPlanar() const override { return true; }
  // The plane through the first corner with the entity's normal.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;

protected:
  explicit QvDbTrace(QvDbObjectImpl* impl)
      : QvDbTraceBase(impl)
  {
  }
};

// A filled three- or four-cornered area (DXF "SOLID"): a fourth corner on the first
// makes a triangle.
class QvDbSolid : public QvDbTraceBase
{
  QV_DECLARE_MEMBERS(QvDbSolid);
  QV_DECLARE_DB_FACTORY(QvDbSolid);

  static QvSmartPtr<QvDbSolid> instantiate();

  // The triangle 1, 2, 3 when the fourth corner lies on the first, else 1, 2, 4, 3.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;

protected:
  explicit QvDbSolid(QvDbObjectImpl* impl)
      : QvDbTraceBase(impl)
  {
  }
};
