#pragma once
#include "geometry/QvGeCurve2d.h"
#include "geometry/QvGePolyline2d.h"

#include <cstdint>
#include <memory>

class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbObjectId;

// The filers of hatch boundaries: a polyline loop, and the edges of an edge loop by their
// file type. Readers take hostile data: counts are checked before anything grows, and
// data that makes no curve throws (eDwgNeedsRecovery in DWG, eBadDxfSequence in DXF).

// Edge types of an edge loop in files; a curve of another kind is filed as
// kHatchEdgeOther with no data.
enum QvDbHatchEdgeType : std::uint8_t
{
  kHatchEdgeLine = 1,
  kHatchEdgeCircularArc = 2,
  kHatchEdgeEllipticArc = 3,
  kHatchEdgeSpline = 4,
  kHatchEdgeOther = 255,
};

// The file type of an edge: line, circular arc, elliptical arc, NURBS curve, else
// kHatchEdgeOther.
std::uint8_t hatchEdgeType(const QvGeCurve2d& edge);

// DWG: has-bulges, closed, vertex count, each vertex with its bulge when there are
// bulges. The reader drops the last vertex of a closed polyline (and its bulge) when it
// lies on the first.
void writeHatchPolylineLoop(QvDbDwgFiler* filer, const QvGePolyline2d& polyline);
std::unique_ptr<QvGePolyline2d> readHatchPolylineLoop(QvDbDwgFiler* filer);
// The edge's data after its type byte; nothing for kHatchEdgeOther.
void writeHatchEdge(QvDbDwgFiler* filer, const QvGeCurve2d& edge);
// The edge of the type; null, with nothing read, for a type outside 1 to 4.
std::unique_ptr<QvGeCurve2d> readHatchEdge(QvDbDwgFiler* filer, std::uint8_t type);

// DXF: 72 has-bulges, 73 closed, 93 vertex count, then 10 and, with bulges, 42 per vertex.
void writeDxfHatchPolylineLoop(QvDbDxfFiler* filer, const QvGePolyline2d& polyline);
std::unique_ptr<QvGePolyline2d> readDxfHatchPolylineLoop(QvDbDxfFiler* filer);
// The edge's groups after its 72 type; nothing for kHatchEdgeOther.
void writeDxfHatchEdge(QvDbDxfFiler* filer, const QvGeCurve2d& edge);
// The edge of the type from the next groups; eInvalidGroupCode for a type outside 1 to 4.
std::unique_ptr<QvGeCurve2d> readDxfHatchEdge(QvDbDxfFiler* filer, std::int32_t type);

// The next group of a record whose groups come in a fixed order, read as the position
// wants whatever its code; the end of the record's fields throws eBadDxfSequence.
class QvDxfSequence
{
public:
  explicit QvDxfSequence(QvDbDxfFiler* filer)
      : m_filer(filer)
  {
  }
  // An integer of any width (a real is truncated).
  std::int32_t integer();
  bool flag() { return integer() != 0; }
  double real();
  // Radians.
  double angle();
  QvGePoint2d point2d();
  QvGePoint3d point3d();
  QvDbObjectId reference();

private:
  int next();

  QvDbDxfFiler* m_filer;
};
