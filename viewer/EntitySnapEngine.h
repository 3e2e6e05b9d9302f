#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvRxObject.h"

#include <functional>
#include <vector>

class QvDbEntity;
class QvDbSelectionSet;
class QvGiLocalDrawableDesc;
class QvGsBaseVectorizeView;

// The last snap the pointer found: kind -1 none, 0 end point, 1 centre, 2 mid point.
struct SnapState
{
  int kind = -1;
  QvGePoint3d point;
  POINT window = {};
  // The drawing length of 3 pixels at the current zoom.
  double tolerance = 9999999999.0;
};

// A circle or arc picked for a radius: its centre, radius and sweep.
struct CircleTarget
{
  QvGePoint3d centre;
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
};

// Finds end, mid and centre points of the entities under a pick box and shows the snapped
// curve as an exclusive-or marker on the window. Entities are only read.
class EntitySnapEngine
{
public:
  using ToWindow = std::function<POINT(const QvGePoint3d&)>;
  using ToWorld = std::function<QvGePoint3d(double, double)>;

  // Block references nested deeper are not exploded, so a block that contains itself
  // ends.
  static constexpr int kMaxBlockDepth = 16;

  EntitySnapEngine(ToWindow toWindow, ToWorld toWorld);

  // Selects what touches the box in the view and tests the picked entities in the
  // set's order; the first that snaps wins. 1 when a snap was found (the marker is then
  // drawn on dc when it is not null), else 0 with the state unchanged.
  int snapAt(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box, SnapState& state, HDC dc);
  // Adds to the set the top-level entities of the layout's block that the view draws
  // through the rectangle, by crossing.
  static void selectInPickBox(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, RECT box,
                              QvDbSelectionSet& selection);
  // Marks the drawables from a hit up to the container's direct member that holds it as
  // picked, so that the rest of each is not tested, and returns that member's id; null
  // when the container is not on the path.
  static QvDbObjectId markPickedPath(QvGiLocalDrawableDesc& hit, const QvDbObjectId& container);
  // The entities that selectInPickBox finds, opened for read, in the set's order.
  static std::vector<QvSmartPtr<QvDbEntity>> entitiesInPickBox(QvGsBaseVectorizeView* view,
                                                               const QvDbObjectId& layoutId, const RECT& box);
  // Tests one entity for a snap near the window point c; 1 when found.
  int snapToEntity(POINT c, const QvDbEntity* entity, SnapState& state, int depth = 0);
  // The first line under the box (a line, a straight piece of a polyline or a line of a
  // block reference, one level deep) that passes within 3 pixels of the box centre and
  // along whose length the centre lies; its segment marker is drawn on dc. 1 when found.
  int pickLine(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box, QvGePoint3d& start,
               QvGePoint3d& end, HDC dc);
  // The first circle or arc under the box (also the arcs of a polyline and the arcs and
  // circles of a block reference, one level deep) within the snap tolerance of the box
  // centre, inside its sweep. Angles in radians; a circle runs from 0 to 6.2831852.
  int pickCircleOrArc(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box, double tolerance,
                      CircleTarget& target);

  // Erases the marker on screen by drawing it again; the marker kind stays.
  void clearMarker(HDC dc) const;
  // Draws the marker of the last snap, first erasing the one on screen.
  void drawMarker(HDC dc);
  // The marker vanished with a repaint: nothing is erased next time.
  void forgetMarker() { m_markerKind = -1; }
  int markerKind() const { return m_markerKind; }

private:
  enum Marker
  {
    kNone = -1,
    kSegment = 0,
    kCircle = 1,
    kArc = 2
  };
  struct Shape
  {
    POINT start = {};
    POINT end = {};
    POINT centre = {};
    int radius = 0;
  };

  int snapToSegment(POINT c, const QvGePoint3d& start, const QvGePoint3d& end, SnapState& state);
  int snapToCircle(POINT c, const QvGePoint3d& centre, double radius, SnapState& state);
  int snapToArc(POINT c, const QvGePoint3d& start, const QvGePoint3d& end, const QvGePoint3d& centre, SnapState& state);
  int snapToPieces(POINT c, const QvDbEntity* entity, SnapState& state, int depth);
  bool isNearSegment(POINT c, const QvGePoint3d& start, const QvGePoint3d& end) const;
  // The box centre c lies within the tolerance (drawing units) of the curve, inside its
  // sweep in the plane of the normal.
  bool isNearArc(POINT c, const CircleTarget& curve, const QvGeVector3d& normal, double tolerance) const;
  POINT window(const QvGePoint3d& point) const;
  static void drawShape(HDC dc, int kind, const Shape& shape);

  ToWindow m_toWindow;
  ToWorld m_toWorld;
  int m_markerKind = kNone;
  // The shape of the last snap and the one now on screen.
  int m_snappedKind = kNone;
  Shape m_snapped;
  Shape m_drawn;
};
