#pragma once
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiSpatialFilter.h"

#include <cstdint>

// Cuts geometry to a prism along Z: a boundary polygon in X and Y (two points stand
// for their rectangle) closed by an optional back plane (lower Z) and front plane
// (upper Z). The exact cutting is the prism intersector's; curves, polygons, meshes
// and text first pass a spatial filter, so that what lies wholly outside is dropped
// and, for a rectangular boundary, what lies wholly inside goes straight on.
// Without boundary and planes the stage is transparent.
class QvGiOrthoClipper : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiOrthoClipper);

  QvGiOrthoClipper();

  QvGiConveyorOutput& outputSide() override { return m_output; }

  // The intersector keeps a shared reference to the array's buffer.
  void setBoundaryPoints(const QvGePoint2dArray& points, bool backClip, double backZ, bool frontClip, double frontZ);
  void setBoundary(std::int32_t count, const QvGePoint2d* points, bool backClip, double backZ, bool frontClip,
                   double frontZ);
  void boundary(QvGePoint2dArray& points, bool& backClip, double& backZ, bool& frontClip, double& frontZ) const;
  void setDeviation(const QvGiDeviation* deviation) { m_intersector.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_intersector.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context)
  {
    m_intersector.setConveyorContext(context);
    m_filter.setConveyorContext(context);
  }

  bool isRectangular() const { return m_rectangular; }
  // Two corners given with the first at the smaller x and the larger y: nothing
  // passes until the boundary is set again.
  bool dropsAll() const { return m_dropAll; }

  QV_CONVEYOR_GEOMETRY_OVERRIDES

protected:
  bool isTransparent() const override { return !m_active; }

private:
  // The stage's output, which also points the intersector and the filter's inside
  // output at the new target.
  class Output : public QvGiConveyorOutput
  {
  public:
    explicit Output(QvGiOrthoClipper& clipper)
        : m_clipper(clipper)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_clipper.target(); }

  private:
    QvGiOrthoClipper& m_clipper;
  };

  void boundaryChanged(bool wasActive);
  void rewire();
  // Where each kind of primitive goes while the stage is active.
  QvGiConveyorGeometry* toIntersector() const { return m_dropAll ? nullptr : m_toIntersector.target(); }
  QvGiConveyorGeometry* toFilter() const { return m_dropAll ? nullptr : m_toFilter.target(); }

  Output m_output;
  QvStaticRxObject<QvGiOrthoPrismIntersector> m_intersector;
  QvStaticRxObject<QvGiSpatialFilter> m_filter;
  QvGiConveyorConnector m_toIntersector;
  QvGiConveyorConnector m_toFilter;
  bool m_active = false;
  bool m_rectangular = false;
  bool m_dropAll = false;
};
