#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeCone.h"
#include "geometry/QvGeCylinder.h"
#include "geometry/QvGeNurbSurface.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeSphere.h"
#include "geometry/QvGeTorus.h"

#include <cstdint>
#include <memory>

class QvGeCurve2d;
class QvGeCurve3d;
class QvGiWorldDraw;
class SharedEdgeCache;
struct QvModelerTessellationParams;
struct SharedEdgeEntry;
struct wrGridLineRequest;

// Lines of constant u lie at originU + k * stepU, lines of constant v at originV + k *
// stepV; a step of 0 means no lines in that direction.
struct wrParamGrid
{
  double originU = 0.0;
  double originV = 0.0;
  double stepU = 0.0;
  double stepV = 0.0;
};

// Side mask of the parameter rectangle.
enum wrSurfaceSide : std::int32_t
{
  kSideUHigh = 1,
  kSideVHigh = 2,
  kSideULow = 4,
  kSideVLow = 8,
  kSideAny = 15,
};

// The most lines per direction of one face; larger counts are held to it.
inline constexpr std::int32_t kMaxIsolinesPerDirection = 10000;

// What the iso-line display and the mesher ask of a face's surface, in its (u, v)
// parameter space. One adaptor serves one face.
class wrSurface
{
public:
  virtual ~wrSurface() = default;

  // A bit of mask is a pole or apex side of the parameter rectangle.
  virtual bool isSingularSide(std::int32_t mask) = 0;
  // The mesh grid; true without writing it when the face box is needed and missing.
  virtual bool meshGrid(const QvGePoint2d* box, wrParamGrid& grid) = 0;
  // The largest difference between neighbouring boundary parameters that is not a
  // crossing of the seam; infinite (no limit) when the direction does not close or has
  // no bounded period.
  virtual double uSeamJump() const = 0;
  virtual double vSeamJump() const = 0;
  // The largest parameter step; with shrink a little less.
  virtual double maxStepU(bool shrink) = 0;
  virtual double maxStepV(bool shrink) = 0;
  // The largest step between the mesh's samples and grid lines along u (or v): the
  // largest parameter step, held in a closed direction below the seam jump, so that no
  // step between neighbours reads as a crossing of the seam, and in a direction from
  // pole to pole below the closed direction's; 0 = no bound.
  double sampleStep(bool alongU);
  virtual bool noIsolinesU() const = 0;
  virtual bool noIsolinesV() const = 0;
  virtual std::int32_t isolineCountU() const = 0;
  virtual std::int32_t isolineCountV() const = 0;
  virtual void setIsolineCount(std::int32_t count) = 0;
  // The parameter points standing for a one-vertex loop at an apex or pole.
  virtual void poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out) = 0;
  // One span of the line of constant v from u = from to u = to, and the converse.
  virtual void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const = 0;
  virtual void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const = 0;
  virtual const QvGeSurface& geSurface() const = 0;
  // The iso-line grid; true without writing it when the face box is needed and missing.
  virtual bool isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const = 0;
  // The kind's step bounds from the tessellation parameters; 0 = no bound.
  virtual void stepBounds(double& stepU, double& stepV) const = 0;
  // The interior lines of the face's triangulation grid, clipped to its loops, into the
  // request's rows and pairs (QvAcisFaceGridLines.cpp).
  virtual void buildGridLines(wrGridLineRequest& request);

  // A thousandth of the smaller non-zero step; -infinity when neither is bounded.
  double stepTolerance();

  // The steps are computed on the first query: set these before it.
  // Mesh path: the tessellation parameters the step bounds come from.
  const QvModelerTessellationParams* tessellation = nullptr;
  // The face's sense agrees with its surface's normal.
  bool faceForward = false;
  // Iso-line path: the steps come from the closed directions, not the tessellation.
  bool isolineMode = false;

  // The edge from start to end (its vertices' points) in the parameter plane, in the
  // direction the loop runs through it, appended to out: through its parameter curve
  // when it has one, else its curve's samples mapped onto the surface. The samples come
  // from the context's current entry, taken when it is empty. Without out only the
  // entry is filled.
  void edgeParamPolyline(const QvGePoint3d& start, const QvGePoint3d& end, bool edgeForward, bool coedgeForward,
                         const QvGeCurve3d& curve, const QvGeCurve2d* pcurve, QvGePoint2dArray* out);
  // The curve's samples from from to to mapped onto the surface, points that do not
  // map left out; the first and last are (0, 0), standing for the edge's ends.
  void splineEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out);
  void lineEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out);
  void arcEdgeParamPoints(double from, double to, const QvGeCurve3d& curve, QvGePoint2dArray* out);
  // Iso-line path: the samples of the edge being laid out, and the chord tolerance of
  // new samples.
  SharedEdgeCache* context = nullptr;
  double sampleTolerance = 0.0;

private:
  SharedEdgeEntry& sampleEntry() const;
};

// Moves both parameters by whole turns into an elliptical arc's parameter range.
void shiftArcParams(double& from, double& to, const QvGeCurve3d& curve);

// The generic answers and the step cache.
class wrSurfaceImpl : public wrSurface
{
public:
  bool meshGrid(const QvGePoint2d* box, wrParamGrid& grid) override;
  double maxStepU(bool shrink) override;
  double maxStepV(bool shrink) override;
  bool noIsolinesU() const override { return isolineCountU() == 0; }
  bool noIsolinesV() const override { return isolineCountV() == 0; }
  void poleParamPoints(const QvGePoint3d&, QvGePoint2dArray*) override {}
  // A 16-point polyline at equal parameter steps.
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  // The face box divided into the counts of each direction.
  bool isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const override;

protected:
  double m_maxStepU = -1.0;
  double m_maxStepV = -1.0;

private:
  void computeMaxSteps();
};

// The adaptor over one surface class; it owns the surface.
template <class T> class wrGeSurfaceImpl : public wrSurfaceImpl
{
public:
  explicit wrGeSurfaceImpl(std::unique_ptr<T> surface)
      : m_surface(std::move(surface))
  {
  }
  const QvGeSurface& geSurface() const override { return *m_surface; }
  const T& surface() const { return *m_surface; }

protected:
  std::unique_ptr<T> m_surface;
};

// A summary of an adaptor's parameter domain.
struct wrSurfaceDomain
{
  explicit wrSurfaceDomain(wrSurface& adaptor);

  bool closedU = false;
  bool closedV = false;
  double vSeamJump = 0.0;
  double uSeamJump = 0.0;
  double uLo = 0.0;
  double uHi = 0.0;
  double vLo = 0.0;
  double vHi = 0.0;
  // The interval's length, or -1 when it is unbounded on a side.
  double uPeriod = -1.0;
  double vPeriod = -1.0;
  bool singularULo = false;
  bool singularUHi = false;
  bool singularVLo = false;
  bool singularVHi = false;
  bool anySingular = false;
  bool planeOrNurbs = false;

  // Within t of a seam side: onUSeam of u, onVSeam of v; onSeam tests u when the
  // surface closes in u, else v.
  bool onUSeam(const QvGePoint2d& uv, double t) const;
  bool onVSeam(const QvGePoint2d& uv, double t) const;
  bool onSeam(const QvGePoint2d& uv, double t) const;
  // 3 on a seam and a singular side, 1 on a seam only, 2 on a singular side only, else 4.
  std::int32_t classify(const QvGePoint2d& uv, double t) const;
};

// The orientation flag of a face's loops in its adaptor's parameter plane: for spheres,
// cylinders, tori and the elliptical kinds, whether the face runs against the surface's
// outward normal; for a cone, whether the face is reversed; for a NURBS surface, whether
// it is forward; false for a plane.
bool adaptorNormalsReversed(const wrSurface& adaptor);

class wrPlane : public wrGeSurfaceImpl<QvGePlane>
{
public:
  using wrGeSurfaceImpl::wrGeSurfaceImpl;
  bool isSingularSide(std::int32_t) override { return false; }
  double uSeamJump() const override;
  double vSeamJump() const override;
  std::int32_t isolineCountU() const override { return 0; }
  std::int32_t isolineCountV() const override { return 0; }
  void setIsolineCount(std::int32_t) override {}
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;

  // The mesher turned the kinds of the face's loops: its triangles and normal turn too.
  bool loopsFlipped = false;
};

// Angle-closed kinds keep the iso-line count and share the v seam rule.
template <class T> class wrCountedSurface : public wrGeSurfaceImpl<T>
{
public:
  using wrGeSurfaceImpl<T>::wrGeSurfaceImpl;
  void setIsolineCount(std::int32_t count) override;
  double uSeamJump() const override;
  double vSeamJump() const override;

protected:
  std::int32_t m_isolineCount = 0;
  std::int32_t m_singularSides = -1;
};

class wrSphere : public wrCountedSurface<QvGeSphere>
{
public:
  using wrCountedSurface::wrCountedSurface;
  bool isSingularSide(std::int32_t mask) override;
  std::int32_t isolineCountU() const override;
  std::int32_t isolineCountV() const override { return m_isolineCount; }
  bool isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const override;
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;
};

// Cylinders and cones: straight generators at the counted angles, circles and arcs
// across them.
template <class T> class wrRuledSurface : public wrCountedSurface<T>
{
public:
  using wrCountedSurface<T>::wrCountedSurface;
  std::int32_t isolineCountU() const override { return 0; }
  std::int32_t isolineCountV() const override { return this->m_isolineCount; }
  bool isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const override;
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
};

class wrCylinder : public wrRuledSurface<QvGeCylinder>
{
public:
  using wrRuledSurface::wrRuledSurface;
  bool isSingularSide(std::int32_t) override { return false; }
  void stepBounds(double& stepU, double& stepV) const override;
};

// Cones, circular or elliptical: the apex is a singular side, stood for by a row of
// parameter points.
template <class T> class wrApexSurface : public wrRuledSurface<T>
{
public:
  using wrRuledSurface<T>::wrRuledSurface;
  bool isSingularSide(std::int32_t mask) override;
  void poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out) override;
};

class wrCone : public wrApexSurface<QvGeCone>
{
public:
  using wrApexSurface::wrApexSurface;
  void stepBounds(double& stepU, double& stepV) const override;
};

// The elliptical kinds take the ratio of their radii where the circular ones take the
// radius, and draw their lines of constant u as polylines.
class wrEllipCylinder : public wrRuledSurface<QvGeEllipCylinder>
{
public:
  using wrRuledSurface::wrRuledSurface;
  bool isSingularSide(std::int32_t) override { return false; }
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;
};

class wrEllipCone : public wrApexSurface<QvGeEllipCone>
{
public:
  using wrApexSurface::wrApexSurface;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;
};

class wrTorus : public wrCountedSurface<QvGeTorus>
{
public:
  using wrCountedSurface::wrCountedSurface;
  bool isSingularSide(std::int32_t mask) override;
  double uSeamJump() const override;
  std::int32_t isolineCountU() const override { return m_isolineCount; }
  std::int32_t isolineCountV() const override { return m_isolineCount; }
  bool isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const override;
  void poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out) override;
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;
};

// NURBS faces work from their knots: steps and grid positions follow the knot spans
// (short spans merged into their neighbours, each span cut into the NURBS parameter + 1
// parts), iso-lines are the surface's iso-parameter curves sampled to the view's
// deviation, poles come from the collapse flags, seams from each closed direction's
// period.
class wrNurbSurface : public wrGeSurfaceImpl<QvGeNurbSurface>
{
public:
  explicit wrNurbSurface(std::unique_ptr<QvGeNurbSurface> surface);
  bool isSingularSide(std::int32_t mask) override;
  double uSeamJump() const override { return m_uSeamJump; }
  double vSeamJump() const override { return m_vSeamJump; }
  // A direction of two control points has no lines.
  bool noIsolinesU() const override;
  bool noIsolinesV() const override;
  std::int32_t isolineCountU() const override { return m_isolineCount; }
  std::int32_t isolineCountV() const override { return m_isolineCount; }
  void setIsolineCount(std::int32_t count) override;
  // Unclosed rows along the pole sides the point lies on.
  void poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out) override;
  // Nothing when the fixed parameter lies beyond its knot range by more than 1e-10.
  void drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const override;
  void stepBounds(double& stepU, double& stepV) const override;
  // The lines lie at the grid positions of each direction, not at the mesh grid's steps.
  void buildGridLines(wrGridLineRequest& request) override;

  // 0.3 of the knot range over the number of distinct knots.
  double knotStep(bool alongU) const;
  // The positions of one direction's grid lines inside the face box side lo..hi: the
  // merged knots with the NURBS parameter's count of values between each two, less
  // those within 1e-4 of the box's sides.
  QvGeDoubleArray gridPositions(bool alongU, double lo, double hi) const;
  // The distinct knots, each span shorter than the threshold merged into a neighbour
  // (both ends of the range stay); the smallest span measured on the way, infinity for
  // fewer than two knots.
  static double mergedKnots(const QvGeKnotSequence& knots, QvGeDoubleArray& out, double threshold);

private:
  // The NURBS parameter of the tessellation: the parts of a span less one.
  std::uint16_t spanParts() const;
  void drawIsoline(bool constantU, double at, double from, double to, QvGiWorldDraw& worldDraw) const;

  mutable double m_knotStepU = -1.0;
  mutable double m_knotStepV = -1.0;
  std::int32_t m_isolineCount = 0;
  std::int32_t m_singularSides = -1;
  double m_uSeamJump = 0.0;
  double m_vSeamJump = 0.0;
};
