#pragma once
#include "geometry/QvGeArrays.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvGiContext;

// Collects the outline of a viewport's clip entity as loops of points: the entity draws
// itself into this vectorizer as it would on screen, and the conveyor's output is no
// device but the loop collector. Geometry on hidden layers is collected too. Made on
// the stack for one use.
class ClippingBoundaryBuilder : public QvGiBaseVectorizer
{
public:
  // The simplifier that turns what arrives into point runs and joins them into loops:
  // a run that starts where the last loop ended, and is not closed in itself, continues
  // that loop; any other run of two points or more starts a loop of its own.
  class Loops : public QvGiGeometrySimplifier
  {
  public:
    // Only the points count: normal, extrusion and marker are dropped.
    void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                      const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
    // A wide polyline gives its centre line, segment by segment; a thin one is
    // simplified as usual.
    void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                        std::uint32_t endSegment) override;
    void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;

    // Empties the three fields.
    void clear();

    std::int32_t loopCount = 0;
    QvArray<std::int32_t> loopSizes;
    // All loops one after another.
    QvGePoint3dArray loopPoints;
  };

  // Curves become chords that stray at most the deviation from them.
  ClippingBoundaryBuilder(QvGiContext* context, double deviation);
  ~ClippingBoundaryBuilder() override;

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int referenceCount() const override { return 1; }

  Loops& loops() { return m_loops; }

private:
  class UniformDeviation : public QvGiDeviation
  {
  public:
    double deviationFor(std::int32_t, const QvGePoint3d&) const override { return value; }
    double value = 0.0;
  };

  UniformDeviation m_deviation;
  Loops m_loops;
};
