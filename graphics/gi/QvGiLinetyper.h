#pragma once
#include "geometry/QvGeCurve3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiLinetypeApplier.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <array>
#include <cstdint>
#include <memory>

class QvGeCircArc3d;
class QvGeLineSeg3d;

// Linetype flags that setLinetype answers; any of kLinetypeBypass takes the stage
// out of the flow.
enum QvGiLinetypeFlag : std::uint32_t
{
  kLinetypeFlagByBlock = kGiLinetypeByBlock,
  kLinetypeFlagByLayer = kGiLinetypeByLayer,
  kLinetypeFlagContinuous = kGiLinetypeContinuous,
  kLinetypeFlagDrawContinuous = 0x1000,
  kLinetypeBypass = 0x1e00,
};

// The half-width offset of a wide line at a parameter and point of the curve being
// dashed; dashes of wide polylines become outlines between point + offset and
// point - offset.
class LinetypeWidthEvaluator
{
public:
  virtual ~LinetypeWidthEvaluator() = default;
  virtual QvGeVector3d offsetAt(double t, const QvGePoint3d& point) const = 0;
};

// The stage that lays the current linetype along curves. Lines, polylines, circles,
// arcs, ellipses, NURBS curves and lightweight polylines are dashed by the walker
// and leave as stretches of their own kind, dots as one-point polylines, wide dashes as
// filled outlines, and the pattern's shapes and text as shape and text primitives.
// While the linetype is continuous, ByLayer, ByBlock or too fine to see, or while
// the stage is disabled, it is transparent.
class QvGiLinetyper : public QvGiConveyorStage, private QvGiLinetypeApplier::SegTaker
{
  QV_DECLARE_MEMBERS(QvGiLinetyper);

  QvGiLinetyper();
  ~QvGiLinetyper() override;

  // The context opens the linetype and text style records and answers aborts.
  void setConveyorContext(QvGiConveyorContext* context);
  // Not owned; the deviation object or table decides how finely curves are sampled.
  void setDeviation(const QvGiDeviation* deviation);
  void setDeviationTable(const QvArray<double>& deviations);
  // Back to no linetype loaded, as made: ids of a drawing that may be gone are not kept.
  void forgetLinetypes();
  // Makes the linetype of the id current at the scale (global times entity); answers
  // the linetype flags. The record is opened only when the id changes from the current
  // one and the one before; one that does not open counts as Continuous. A pattern
  // whose scaled length is below the minimum is drawn continuous.
  std::uint32_t setLinetype(const QvDbObjectId& linetypeId, double scale, double minimumPatternLength);
  std::uint32_t linetypeFlags() const { return m_linetypeFlags; }
  // What a linetype record fills; setting dashes here makes the next setLinetype
  // open its record again.
  QvGiLinetypeTraits& linetypeTraits();
  const QvGiLinetypeApplier& applier() const { return m_applier; }

  // While it lives, the drawable being drawn has the whole dash budget of an entity
  // (QvGiLinetypeApplier::kMaxEntityElements); the drawable it is nested in gets back
  // what it had left.
  class EntityDashBudget
  {
  public:
    explicit EntityDashBudget(QvGiLinetyper& stage)
        : m_applier(stage.m_applier)
        , m_enclosing(stage.m_applier.elementBudget())
    {
      m_applier.setElementBudget(QvGiLinetypeApplier::kMaxEntityElements);
    }
    ~EntityDashBudget() { m_applier.setElementBudget(m_enclosing); }
    EntityDashBudget(const EntityDashBudget&) = delete;
    EntityDashBudget& operator=(const EntityDashBudget&) = delete;

  private:
    QvGiLinetypeApplier& m_applier;
    double m_enclosing;
  };

  // Disabling nests: the stage works again once every disable is matched.
  void disable();
  void enable();
  bool isEnabled() const { return m_disableCount == 0; }
  // Circles and arcs dashed as exact arcs instead of their chords.
  void setAnalyticCircArcs(bool on) { m_analyticCircArcs = on; }
  bool analyticCircArcs() const { return m_analyticCircArcs; }
  // Ellipses and NURBS curves dashed as exact stretches instead of their chords.
  void setAnalyticCurves(bool on) { m_analyticCurves = on; }
  bool analyticCurves() const { return m_analyticCurves; }

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override;
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                  const QvGeVector3d* extrusion) override;
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end, std::int32_t arcKind,
                      const QvGeVector3d* extrusion) override;
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, std::int32_t arcKind, const QvGeVector3d* extrusion) override;
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) override;
  void emitNurbs(const QvGeNurbCurve3d& curve) override;

protected:
  bool isTransparent() const override;

private:
  class LinetypeTraitsPort;
  class TextStyleTraitsPort;
  class Tessellator;

  // The walker's reports.
  void takePoint(double t) override;
  void takeSegment(double t0, double t1) override;
  void takeShapeOrText(double t, const LinetypeDashRecord& element) override;
  bool abortRequested() override;

  bool bypassed() const { return (m_linetypeFlags & kLinetypeBypass) != 0; }
  // Makes the curve current and lays the pattern along it.
  bool dash(std::unique_ptr<QvGeCurve3d> curve, std::int32_t closure);
  bool dashCurrent(const QvGeCurve3d& measured, std::int32_t closure);
  void dashAnalyticArc(const QvGeCircArc3d& arc, const QvGeVector3d* extrusion);
  void outputCurveStretch(double t0, double t1, const QvGeCurve3d& curve);
  // Doubles the points into an outline: each point plus its offset, then back along
  // the other side.
  void buildWideOutline(QvGePoint3dArray& points, const QvGeDoubleArray& params) const;
  bool loadDashTextStyle(const QvDbObjectId& styleId);
  void prepareShapeStyle(const QvGeVector3d& direction, double scale, QvGeVector3d& u, QvGeVector3d& v);
  QvGeVector3d sideOf(const QvGeVector3d& direction, QvGeVector3d& normal) const;
  double curveDeviation(const QvGePoint3d& point) const;
  const QvGeVector3d* extrusion() const { return m_hasExtrusion ? &m_extrusion : nullptr; }
  const QvGeVector3d* normalOrNull() const { return m_normalUndefined ? nullptr : &m_normal; }
  void setExtrusion(const QvGeVector3d* extrusion);
  void beginPointList(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                      const QvGeVector3d* extrusion);

  // Lightweight polylines.
  struct LwSetup;
  void dashLwContinuous(const QvGiPolyline& polyline, const LwSetup& lw);
  void dashLwSampled(const QvGiPolyline& polyline, const LwSetup& lw);
  void dashLwSegment(const QvGiPolyline& polyline, const LwSetup& lw, std::uint32_t index);
  void dashWithEvaluator(std::unique_ptr<QvGeCurve3d> curve, const QvGeCurve3d* measured,
                         std::unique_ptr<LinetypeWidthEvaluator> evaluator, std::int32_t closure, bool dotFallback);

  std::unique_ptr<Tessellator> m_tessellator;
  QvGiConveyorContext* m_context = nullptr;
  QvStaticRxObject<QvGiLinetypeApplier> m_applier;
  std::unique_ptr<LinetypeTraitsPort> m_linetypeTraits;
  std::unique_ptr<TextStyleTraitsPort> m_textStyleTraits;
  LinetypeData m_linetype;
  QvDbObjectId m_cachedLinetypeId;
  double m_linetypeScale = 1.0;
  std::uint32_t m_linetypeFlags = kLinetypeFlagContinuous | kLinetypeFlagDrawContinuous;
  // The linetypes loaded before the current one, the latest first, as they were then.
  struct KeptLinetype
  {
    QvDbObjectId id;
    LinetypeData data;
    std::uint32_t flags = kLinetypeFlagContinuous | kLinetypeFlagDrawContinuous;
  };
  std::array<KeptLinetype, 3> m_keptLinetypes;
  std::int32_t m_disableCount = 0;
  bool m_analyticCircArcs = false;
  bool m_analyticCurves = false;
  std::int32_t m_closure = QvGiLinetypeApplier::kOpen;

  // The primitive being dashed.
  std::unique_ptr<QvGeCurve3d> m_curve;
  // What a caching curve wraps; it lives as long as the cache.
  std::unique_ptr<QvGeCurve3d> m_cachedSource;
  QvGeVector3d m_normal;
  bool m_normalUndefined = true;
  QvGeVector3d m_extrusion;
  bool m_hasExtrusion = false;
  bool m_plainOutput = true;
  const LinetypeWidthEvaluator* m_widthEvaluator = nullptr;
  double m_startWidth = 0.0;
  double m_endWidth = 0.0;

  // Output buffers, reused from dash to dash.
  QvGePoint3dArray m_points;
  QvGeDoubleArray m_params;
  // Directions along one polyline segment, kept for the shapes on it.
  std::int32_t m_directionSegment = -1;
  QvGeVector3d m_direction;
  QvGeVector3d m_side;
  QvGeVector3d m_directionNormal;

  QvGiTextStyle m_textStyle;
  QvGiTextStyle m_outputStyle;
  QvDbObjectId m_cachedStyleId;
  bool m_styleCached = false;
  bool m_styleLoaded = false;
};
