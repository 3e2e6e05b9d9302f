#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGePoint3d.h"

class QvDbFaceImpl : public QvDbEntityImpl
{
public:
  QvGePoint3d corners[4];
  // Bit i hides the edge from corner i to the next.
  std::uint8_t invisibleEdges = 0;
};

// A three- or four-sided face in space (DXF "3DFACE"): four corners in world
// coordinates and a hidden flag for each edge.
class QvDbFace : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbFace);
  QV_DECLARE_DB_FACTORY(QvDbFace);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbFace> instantiate();

  // Corners and edges by index 0 to 3; another index throws QvError_InvalidIndex and
  // changes nothing.
  QvGePoint3d getVertexAt(int index) const;
  void setVertexAt(int index, const QvGePoint3d& point);
  void putCornerPoint(int index, const QvGePoint3d& point) { setVertexAt(index, point); }
  void makeEdgeVisibleAt(int index);
  void makeEdgeInvisibleAt(int index);
  bool isEdgeVisibleAt(int index) const;

  // The visible edges, each run of them as one polyline; extents calculators get the
  // corners' box.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The corners follow any matrix, then the extended data.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  QvDbFaceImpl* faceImpl() const { return static_cast<QvDbFaceImpl*>(objectImpl()); }

protected:
  explicit QvDbFace(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// The corner of an index 0 to 3, as faces, face records, solids and traces number
// them; another index throws QvError_InvalidIndex.
inline std::size_t checkedCornerIndex(int index)
{
  if (index < 0 || index > 3)
    throw QvError_InvalidIndex();
  return std::size_t(index);
}

// Draws the closed outline of the corners (three or four) that the edge flags leave
// visible: each run of visible edges as one polyline.
void drawVisibleEdges(QvGiWorldDraw* worldDraw, const QvGePoint3d* corners, int count, std::uint8_t invisibleEdges);
