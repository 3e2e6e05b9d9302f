#pragma once
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGeCircArc2d;
class QvGeCircArc3d;
class QvGeLineSeg2d;
class QvGeLineSeg3d;

// Segment i runs from vertex i to vertex i + 1, or to vertex 0 when it closes
// the polyline.
enum QvGiSegmentKind : std::int32_t
{
  kGiSegmentLine = 0,
  kGiSegmentArc = 1,
  kGiSegmentCoincident = 2,
  kGiSegmentPoint = 3,
  kGiSegmentEmpty = 4,
};

// A read-only view of a lightweight polyline: 2D vertices with bulges and
// widths in the plane of a normal and an elevation. Operations taking an index
// throw eInvalidIndex when it is not below the vertex count; the segment
// operations also for the last vertex of an open polyline, which starts no
// segment.
class QvGiPolyline : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiPolyline);

  virtual std::uint32_t vertexCount() const = 0;
  virtual bool closedCurve() const = 0;
  virtual QvGeVector3d planeNormal() const = 0;
  virtual double thicknessValue() const = 0;
  virtual double uniformWidth() const = 0;
  // Some vertex has a non-zero start or end width.
  virtual bool anyWidths() const = 0;
  // The linetype pattern runs on across vertices.
  virtual bool linetypeAcrossVertices() const = 0;
  virtual double elevationValue() const = 0;
  virtual QvGiSegmentKind segmentKindAt(std::uint32_t index) const = 0;
  virtual void lineSegment3dAt(std::uint32_t index, QvGeLineSeg3d& segment) const = 0;
  virtual void lineSegment2dAt(std::uint32_t index, QvGeLineSeg2d& segment) const = 0;
  virtual void arcSegment3dAt(std::uint32_t index, QvGeCircArc3d& arc) const = 0;
  virtual void arcSegment2dAt(std::uint32_t index, QvGeCircArc2d& arc) const = 0;
  virtual QvGePoint2d vertex2dAt(std::uint32_t index) const = 0;
  virtual double bulgeValueAt(std::uint32_t index) const = 0;
  virtual void vertexWidthsAt(std::uint32_t index, double& startWidth, double& endWidth) const = 0;
  // The entity presented, with a reference added.
  virtual QvRxObjectPtr sourceEntity() const = 0;

  // The number of segments: the vertex count, less one when the polyline is
  // open.
  std::uint32_t segmentCount() const;
};

// Calls line(segment) or arc(arc) for segments [first, end) of the polyline, end 0 (or
// past the last) meaning to the last; coincident, point and empty segments are skipped.
template <class Line, class Arc>
void forEachPolylineSegment(const QvGiPolyline& polyline, std::uint32_t first, std::uint32_t end, Line line, Arc arc)
{
  const std::uint32_t segments = polyline.segmentCount();
  const std::uint32_t last = end == 0 || end > segments ? segments : end;
  for (std::uint32_t i = first; i < last; ++i) {
    if (polyline.segmentKindAt(i) == kGiSegmentArc) {
      QvGeCircArc3d segment;
      polyline.arcSegment3dAt(i, segment);
      arc(segment);
    } else if (polyline.segmentKindAt(i) == kGiSegmentLine) {
      QvGeLineSeg3d segment;
      polyline.lineSegment3dAt(i, segment);
      line(segment);
    }
  }
}
