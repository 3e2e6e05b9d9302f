#pragma once
#include "geometry/QvGePoint3d.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <array>
#include <cstdint>
#include <vector>

class FaceLoops;
class wrSurface;

// Where a loop crosses a side of the parameter rectangle, or a corner of it.
struct wrSidePoint
{
  // Position along the side: u on the v sides, v on the u sides.
  double param = 0.0;
  std::int32_t dir = 0;
  // -1 for a corner.
  std::int32_t loop = -1;
  // The loop vertex of an entry, ~index for an exit, -1 for a corner.
  std::int32_t pos = -1;
  std::int32_t id = -1;
  bool used = false;
  wrParamVertex* vertex = nullptr;

  // By param beyond 1e-10; at one param, a +1 point before a -1 point.
  bool precedes(const wrSidePoint& other) const;
};

// One side of the parameter rectangle and the points on it.
class wrDomainSide
{
public:
  // Each side numbers at most this many points over its life.
  static constexpr std::int32_t kMaxPoints = 1000;

  explicit wrDomainSide(std::int32_t id)
      : sideId(id)
  {
  }

  // The new point's id; a side past kMaxPoints throws eInvalidInput.
  std::int32_t addPoint(double at, std::int32_t dir, std::int32_t loop, std::int32_t pos, wrParamVertex* vertex);
  bool removePoint(std::int32_t id);
  bool isEmpty() const { return points.empty(); }
  void sort();
  // Sorted first; false on an empty side.
  bool firstIsPlus();
  bool lastIsMinus();
  wrSidePoint* firstPoint() { return points.empty() ? nullptr : &points.front(); }
  wrSidePoint* lastPoint() { return points.empty() ? nullptr : &points.back(); }
  // The first unused point of a loop.
  wrSidePoint* firstOpenPoint();
  // Marks the point with that id used; its neighbour of the opposite direction, or null.
  wrSidePoint* partnerOf(std::int32_t id);
  void flipDirections(std::size_t from);
  // Sorted, directions alternating from +1 where two points share a param.
  void normalise();

  bool fixed = false;
  double param = 0.0;
  std::int32_t serial = 0;
  std::int32_t sideId;
  std::vector<wrSidePoint> points;
};

// Cuts a face's loops where they cross the seams of a closed surface and rebuilds closed
// loops inside the parameter rectangle, along the loop pieces and the rectangle's sides.
// Without an edge pool no edges are kept (the iso-line display); with one, every vertex
// made or merged keeps its edges and seam links.
class wrSeamSplitter
{
public:
  // Loop kinds: the hole bit, and a loop around the whole rectangle.
  static constexpr std::int32_t kHoleBit = 2;
  static constexpr std::int32_t kRebuiltKind = 2;
  static constexpr std::int32_t kWholeDomainKind = 10;

  wrSeamSplitter(wrSurface& surface, std::vector<QvGePoint3d>& points, RecordPool<wrParamEdge>* edgePool,
                 RecordPool<wrParamVertex>& vertexPool);

  // Cuts every loop at its seam crossings, registering them on the sides.
  void cutLoops(FaceLoops& face);
  // Every point's direction turned, for a face against its surface's normal.
  void reverseSides();
  void normaliseSides();
  // Adds the rectangle's corners where the sides need them; false when the sides do not
  // pair up.
  bool addCorners(FaceLoops& face);
  // Replaces the cut loops by closed ones; false when a walk cannot close.
  bool rebuildLoops(FaceLoops& face, bool meshMode);

  // S0 v = vHi, S1 u = uHi, S2 v = vLo, S3 u = uLo.
  const wrDomainSide& side(std::size_t k) const { return m_sides[k]; }

private:
  enum Corner
  {
    kLowLow,
    kHighLow,
    kHighHigh,
    kLowHigh
  };

  void cutLoop(std::int32_t index, wrParamLoop& loop);
  bool checkSides(bool uWrap, bool vWrap);
  bool sameCornerPoint(Corner a, Corner b) const;
  wrParamVertex* corner(Corner c);
  void linkCorners();
  void link(wrParamVertex* a, wrParamVertex* b);
  void join(wrParamVertex* a, wrParamVertex* b);
  void mergeInto(wrParamVertex* x, wrParamVertex* y);
  void append(wrParamLoop& loop, wrParamVertex* v, bool meshMode);
  std::int32_t walkLoop(const wrSidePoint& q, wrParamLoop& loop, bool meshMode);
  wrSidePoint* walkSides(std::int32_t id, wrParamLoop& loop, bool meshMode);
  wrDomainSide& sideOf(std::int32_t id);
  std::int32_t& tableAt(std::int32_t loop, std::int32_t vertex);

  RecordPool<wrParamEdge>* m_edgePool;
  RecordPool<wrParamVertex>& m_vertexPool;
  std::array<wrDomainSide, 4> m_sides{wrDomainSide(1000), wrDomainSide(2000), wrDomainSide(3000), wrDomainSide(4000)};
  wrSurface& m_surface;
  // Bounds, seam jumps, closure and poles of the surface.
  wrSurfaceDomain m_domain;
  // Per loop, the id of the side point at each vertex, -1 for none.
  std::vector<std::vector<std::int32_t>> m_idTables;
  std::vector<QvGePoint3d>& m_points;
  std::array<wrParamVertex*, 4> m_corners{};
  std::vector<wrParamLoop>* m_loops = nullptr;
};
