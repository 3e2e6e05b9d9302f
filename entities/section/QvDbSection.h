#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbEntity.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvArray.h"

class QvDbSectionImpl : public QvDbEntityImpl
{
public:
  QvDbSectionImpl() { secondColor.setColorIndex(9); }

  // 1 draws the section line, 2 the boundary through every point, another value nothing.
  std::int32_t state = 1;
  // Bits 0 and 2 of group 91; no other bit is kept.
  std::int32_t flags = 4;
  QvString name;
  // The plane holds the first segment and this direction.
  QvGeVector3d planeDirection;
  double real40 = 0.0;
  double real41 = 0.0;
  std::int32_t short70 = 70;
  QvCmColor secondColor;
  // The first vertexCount points are the vertices, the rest a second list. It never
  // exceeds the points held, so that the section always writes.
  std::int32_t vertexCount = 2;
  QvArray<QvGePoint3d> points;
  QvDbObjectId settingsId;

  // The settings object the section owns, made and added to the database when missing.
  QvDbObjectId ensureSettings();
};

// A section line or boundary marking where a model is cut, kept as read from newer
// drawings.
class QvDbSection : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbSection);
  QV_DECLARE_DB_FACTORY(QvDbSection);

  std::int32_t state() const;
  QvString name() const;
  QvGeVector3d planeDirection() const;
  std::int32_t vertexCount() const;
  QvArray<QvGePoint3d> points() const;
  QvDbObjectId settingsId() const;

  // State 1 draws the first two points, state 2 every point, as one polyline whose normal
  // is the first segment crossed with the plane direction (zero when they are parallel or
  // the segment has no length).
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The first close of a new section lists it in the drawing's section manager, made
  // under the named objects when missing, and gives it its settings object.
  void closeHook() override;
  // A degenerate matrix leaves the section as it is.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // A vertex count beyond what the data left can hold throws eDwgNeedsRecovery.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Group 92 gives the vertex count and the group 11 vertices that follow, group 93 the
  // group 12 points; a count beyond the points given is cut to them.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbSection(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbSectionImpl* impl() const { return static_cast<QvDbSectionImpl*>(objectImpl()); }
};
