#pragma once
#include "geometry/QvGeArrays.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiPathNode.h"

#include <cstdint>

// Told about each drawable a selection picks.
class QvGiSelectionReactor
{
public:
  virtual ~QvGiSelectionReactor() = default;
  // The answer is the reactor's own; the stage goes on either way.
  virtual bool selected(const QvGiPathNode& drawable) = 0;
};

// Decides which drawables a selection area picks, in x and y only. Geometry arrives
// as wireframe polylines, triangles (their edges), xlines and rays; the stage marks
// the current drawable touched when the geometry settles the test, and checkDrawable,
// called once the drawable is drawn, reports it to the reactor by the mode:
//   0  closed polygon; picked when nothing crosses the outline or lies outside;
//   1  closed polygon; picked when something crosses the outline or lies inside;
//   2  open fence; picked when something crosses it;
//   other modes test crossing and never pick.
// A touched drawable that neither shows hidden parts nor passes traits to its
// children is marked done, so the rest of it is skipped. Nothing passes on.
class QvGiSelectProc : public QvGiConveyorNodeImpl, public QvGiGeometrySimplifier
{
  QV_DECLARE_MEMBERS(QvGiSelectProc);

  // Two points outside mode 2 stand for the rectangle they span, as its corners
  // (x0, y0), (x0, y1), (x1, y1), (x1, y0). The reactor is not owned; without one
  // nothing is reported.
  void setSelection(const QvGePoint2d* points, std::uint32_t count, std::int32_t mode, QvGiSelectionReactor* reactor);
  // Shares the stored points.
  void selection(QvGePoint2dArray& points, std::int32_t& mode) const;
  // Reports the current drawable when the mode picks it, and passes a touch on to
  // every drawable above it.
  void checkDrawable();
  // Takes the context, and always wireframe: only edges are tested.
  void attachContext(QvGiConveyorContext* context);

  // Their unbounded lines, even for a ray.
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
  // The three edges; the inside is not tested.
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;

protected:
  QvGiConveyorGeometry& stageGeometry() override { return *this; }

private:
  // The current drawable's descriptor, null without a context or a drawable.
  QvGiLocalDrawableDesc* currentDesc() const;
  void touch();
  std::uint32_t edgeCount() const;

  QvGePoint2dArray m_points;
  std::int32_t m_mode = 1;
  QvGiSelectionReactor* m_reactor = nullptr;
};
