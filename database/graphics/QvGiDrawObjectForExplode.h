#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "runtime/QvArray.h"

class QvDbEntity;
class QvDbRay;
class QvGeCurve3d;
class QvGeEllipArc3d;
class QvGeNurbCurve3d;

// The explode sink: an entity draws itself into it and each primitive becomes a new,
// database-less entity with the current traits (layer, colour, linetype and its scale,
// lineweight, plot style), in drawing order. Polylines, polygons, lightweight
// polylines, rays and construction lines are taken as drawn; circles, arcs, meshes,
// shells, text and the chords of other curves after the model transform. A nested
// entity is taken as a copy under the current model transform; a nested drawable that
// is no entity draws itself into the sink.
class QvGiDrawObjectForExplode : public QvGiBaseVectorizer
{
public:
  QvGiDrawObjectForExplode();
  ~QvGiDrawObjectForExplode() override;

  int regenKind() const override { return kGiForExplode; }
  QvGiGeometrySimplifier& simplifier();

  // Draws the entity (its attributes, then its world drawing) under a context bound to
  // its database and appends what it made to the pieces: 0 when the array grew, else
  // eCannotExplodeEntity with the array unchanged.
  int explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces);
  // The drawing whose text styles exploded text takes; a drawable that is no entity is
  // exploded by binding its drawing, drawing it nested and taking the results.
  void bindDatabase(QvDbDatabase* database);
  // Appends what was made since the last take to the pieces and forgets it: 0 when the
  // array grew, else eCannotExplodeEntity.
  int takeResults(QvArray<QvRxObjectPtr>& pieces);
  // With keep set, nested entities' copies keep their layer 0 and their by-block colour
  // and lineweight, for pieces that go into a block of their own.
  void keepByBlockTraits(bool keep) { m_keepByBlock = keep; }

  // The text style of the context's drawing that exploded text of the drawing style
  // takes: the first record whose fonts and vertical, backward and upside-down flags
  // are the style's, else a new record "EXPLODEDn" with the first free number n.
  QvDbObjectId textStyleFor(const QvGiTextStyle& style);

  bool drawNested(const QvGiDrawable* drawable) override;
  // Two points make a line; more a 2D polyline when they lie in one plane (closed when
  // the last point is the first), else a 3D polyline.
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  // Three or four points make a solid; others are simplified.
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override;
  // A whole polyline is copied; a part is simplified.
  void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) override;
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override;

protected:
  // Appends the entity with the current traits; one in model coordinates is first
  // moved to world coordinates, in place or as a copy, and dropped when it cannot be.
  void addResult(QvDbEntity* entity, bool inModelCoordinates);
  // The polyline rule, on points in world coordinates.
  void addPolyline(std::int32_t count, const QvGePoint3d* points);
  // A solid of three or four points in world coordinates, the third repeated for three.
  void addSolid(std::int32_t count, const QvGePoint3d* points);
  // A ray or construction line (which is a ray) from the base point through the other.
  void addInfiniteLine(QvSmartPtr<QvDbRay> line, const QvGePoint3d& base, const QvGePoint3d& through);
  // The points under the current model transform.
  QvGePoint3dArray toWorld(std::int32_t count, const QvGePoint3d* points) const;
  // The R12 sink samples these curves itself and answers true.
  virtual bool sampleEllipticArc(const QvGeEllipArc3d&, const QvGePoint3d*, std::int32_t, const QvGeVector3d*)
  {
    return false;
  }
  virtual bool sampleNurbs(const QvGeNurbCurve3d&) { return false; }

private:
  class Output;
  // A nested entity's copy takes the values its drawing takes from the block around it:
  // the block's layer on the layer that gives way to it, by-block colour and lineweight.
  void takeEnclosingTraits(const QvDbEntity* entity, QvDbEntity* copy);
  // Explodes an entity that cannot be copied under the transform by its own explode
  // and draws each piece nested.
  bool drawExplodedPieces(const QvDbEntity* entity);

  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
  std::unique_ptr<Output> m_output;
  QvArray<QvRxObjectPtr> m_results;
  bool m_keepByBlock = false;
};

// The explode sink of R12 files: only kinds an R12 file holds come out. Rays and
// construction lines become lines of no length at their base points, lightweight
// polylines are simplified, elliptical arcs and NURBS curves are sampled by the
// accuracy (points per quarter turn, per control point) and the deviation, which the
// simplifier takes for each of its five kinds.
class QvGiDrawObjectForExplodeAsR12 : public QvGiDrawObjectForExplode
{
public:
  explicit QvGiDrawObjectForExplodeAsR12(double deviation, int accuracy = 8);

  void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) override;
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override;

protected:
  bool sampleEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                         const QvGeVector3d* extrusion) override;
  bool sampleNurbs(const QvGeNurbCurve3d& curve) override;

private:
  // At least two samples of the curve: by the deviation when it is above 0 and that
  // gives enough, else by the count; a closed curve comes back closed.
  void sampleCurve(const QvGeCurve3d& curve, double from, double to, int count, QvGePoint3dArray& samples) const;

  double m_deviation;
  int m_accuracy;
};
