#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "runtime/QvArray.h"

class QvDbEntity;

// The explode sink: an entity draws itself into it and the simpler entities that its
// drawing makes are collected, database-less, in drawing order. A nested entity is
// taken as a copy under the current model transform; a nested drawable that is no
// entity draws itself into the sink.
class QvGiDrawObjectForExplode : public QvGiBaseVectorizer
{
public:
  QvGiDrawObjectForExplode();
  ~QvGiDrawObjectForExplode() override;

  int regenKind() const override { return kGiForExplode; }
  QvGiGeometrySimplifier& simplifier() { return m_simplifier; }

  // Draws the entity (its attributes, then its world drawing) under a context bound to
  // its database and appends what it made to the pieces: 0 when the array grew, else
  // eCannotExplodeEntity with the array unchanged.
  int explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces);

  bool drawNested(const QvGiDrawable* drawable) override;

  // The simple entities that these primitives become (lines, polylines, solids,
  // circles, arcs, rays and construction lines) are not registered in this toolkit:
  // each fails as making an unregistered class does, with eNotInitializedYet. A
  // polyline of fewer than two points makes nothing.
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override;
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override;

private:
  // Explodes an entity that cannot be copied under the transform by its own explode
  // and draws each piece nested.
  bool drawExplodedPieces(const QvDbEntity* entity);

  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
  QvGiGeometrySimplifier m_simplifier;
  QvArray<QvRxObjectPtr> m_results;
};

// The explode sink of R12 files: its simplifier samples curves by the given deviation
// for each of the five kinds, so that only kinds an R12 file holds come out.
class QvGiDrawObjectForExplodeAsR12 : public QvGiDrawObjectForExplode
{
public:
  explicit QvGiDrawObjectForExplodeAsR12(double deviation);
};
