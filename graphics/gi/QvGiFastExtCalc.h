#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

class QvGeCircArc3d;

// Collects the world extents of what drawables draw into it: points of polylines and
// polygons, the exact boxes of circles and arcs, and the extents drawables report for
// themselves. Infinite lines add nothing.
class QvGiFastExtCalc : public QvGiBaseVectorizer
{
public:
  int regenKind() const override { return kGiForExtents; }

  // False, leaving the box as it is, while nothing has been collected.
  bool resultExtents(QvGeExtents3d& extents) const;
  void resetExtents() { m_extents = QvGeExtents3d(); }

  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override;
  void setDrawableExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override;

private:
  void addModelPoints(std::int32_t count, const QvGePoint3d* points);
  // A sector adds the centre as well.
  void addModelArc(const QvGeCircArc3d& arc, int arcType);

  QvGeExtents3d m_extents;
};
