#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

// The contour tessellator: cuts a planar region, an outer contour and hole contours
// over one array of points, into convex rings by diagonals. Holes are first joined
// to the outer contour by bridges (two coincident edges running opposite ways); then
// every vertex whose interior angle is reflex or nearly straight probes into the
// region and the contour is split along a diagonal to a visible vertex. The result
// is a chain of rings of point indices, each fanned into triangles by the caller.
// Only x and y of the points are read.
namespace QvGeTess
{
class Contour;

// A node of a contour's ring, allocated with the toolkit allocator.
struct Vertex
{
  // The contour through which the point array is reached (not counted).
  Contour* owner;
  Vertex* next;
  Vertex* prev;
  std::uint32_t index;
  // An attribute of the edge from this vertex to its next, carried along but never
  // read; edges that the tessellator adds carry 0.
  std::int32_t edgeValue;
};

// Where a probe segment crosses the edge that starts at edge, at parameter t along
// the probe.
struct Crossing
{
  Vertex* edge;
  double t;
};

enum ContourFlag : std::uint32_t
{
  kContour2d = 1,
  // The orientation value was positive when last computed.
  kContourPositive = 2,
  // A vertex needed a diagonal and none was found.
  kContourUnresolved = 4,
};

// A ring of vertices over a point array that it neither copies nor owns, and the
// following contour of its chain (counted). The first contour of a chain is the
// outer boundary, the others holes inside it.
class Contour : public QvRxObject
{
public:
  // A contour without vertices over count points, which must outlive the chain.
  static QvSmartPtr<Contour> create(const QvGePoint2d* points, std::uint32_t count);
  static QvSmartPtr<Contour> create(const QvGePoint3d* points, std::uint32_t count);
  // Frees a long chain without deep recursion.
  ~Contour() override;

  Vertex* head() const { return m_head; }
  Contour* next() const { return m_next.get(); }
  void setNext(Contour* next) { m_next.assignObject(next); }
  std::uint32_t flags() const { return m_flags; }
  bool is2d() const { return (m_flags & kContour2d) != 0; }
  std::uint32_t vertexCount() const;

  // Appends a vertex at the end of the ring (directly before head). An index beyond
  // the point array throws QvError_InvalidIndex.
  Vertex* addVertex(std::uint32_t index, std::int32_t edgeValue);
  // Links a vertex at the end of the ring and makes this contour its owner.
  void linkVertex(Vertex* vertex);
  // Unlinks and frees a vertex; head moves on when it goes.
  void removeVertex(Vertex* vertex);
  QvGePoint2d pointAt(std::uint32_t index) const;

  // Steps of the tessellator.
  // The largest magnitude among the x, y box of this contour and its diagonal.
  double extent() const;
  // Merges consecutive vertices that lie within tolerance of each other, in every
  // contour of the chain.
  void removeCoincidentVertices(double tolerance);
  // Half the sum of y1·x2 − x1·y2 over the edges: positive for a ring that runs
  // clockwise with y up.
  double orientationValue() const;
  void updateOrientation();
  // Reverses the ring; every edge keeps its edge value.
  void reverse();
  // Cleans the chain, orients the outer contour positive and the holes negative and
  // bridges every hole it can into the outer contour; holes that cannot be bridged
  // (outside the outer contour, or blocked on all sides) are dropped.
  void mergeHoles(double extent);
  // Joins contour other into this one through a bridge between vertex a of this
  // contour and vertex b of other, which is left empty.
  void bridgeTo(Vertex* a, Contour* other, Vertex* b);
  // The crossings of the segment from vertex a to point b (vertex b when given) with
  // the edges of this contour, and with all, of the contours after it; edges that
  // share a point index with a or b are skipped. Sorted by t; true when any.
  bool collectCrossings(const Vertex* a, const Vertex* b, const QvGePoint2d& bPoint, bool all,
                        QvArray<Crossing>& crossings) const;
  // Splits every contour of the chain until each is convex or has no usable
  // diagonal.
  void decompose(double extent);
  // Splits this contour along the diagonal r–o; the new contour follows it.
  void splitByDiagonal(Vertex* r, Vertex* o);
  // Splits this contour at a vertex that lies on one of its own edges; false when
  // none does.
  bool splitAtTouchingVertex();
  // A copy of this contour, or with all of its whole chain.
  QvSmartPtr<Contour> copyChain(bool all) const;

protected:
  Contour(const void* points, std::uint32_t count, bool is2d);

private:
  Vertex* insertBefore(Vertex* position, std::uint32_t index, std::int32_t edgeValue);

  Vertex* m_head = nullptr;
  QvSmartPtr<Contour> m_next;
  // QvGePoint2d values with the 2D flag, else QvGePoint3d values.
  const void* m_points;
  std::uint32_t m_pointCount;
  std::uint32_t m_flags;
};

// Whether vertex q lies strictly inside the angle of the ring at vertex p.
bool isInCone(const Vertex* p, const Vertex* q);
// A vertex that r can be joined to by a diagonal, starting from the sorted crossings
// of a probe from r, or null.
Vertex* findVisibleVertex(const Contour* contour, const Vertex* r, QvArray<Crossing>& crossings, bool all);
}

enum QvGeTessFlag : int
{
  // Work on a copy of the chain and leave the caller's contours untouched.
  kTessWorkOnCopy = 1,
  // Divide every contour on its own: no clean-up, orientation or hole merging.
  kTessSkipMerge = 4,
};

// Tessellates the chain that begins with first and returns the first contour of the
// result; every returned ring with at least three vertices runs with a positive
// orientation value. A region whose outer contour is empty, or empties in the
// clean-up, gives null.
QvSmartPtr<QvGeTess::Contour> tessellateContours(QvGeTess::Contour* first, int flags);
