#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiExtCalc.h"

#include <cstdint>

// A stage that cuts nothing: it measures each primitive's extents with an extents
// accumulator and hands the whole primitive to its inside, straddling or outside
// output, by a 2D box in X and Y and optional lower and upper Z limits. Infinite
// lines and metafiles, which the accumulator does not measure, always straddle, and so do
// text and shapes that it cannot measure (no conveyor context, or a drawing context
// without fonts): unmeasured, they would count as outside and be lost. With an empty box
// and no limit it is inactive: its sources send straight to the outside output's
// destination.
class QvGiSpatialFilter : public QvRxObject, public QvGiConveyorGeometry
{
  QV_DECLARE_MEMBERS(QvGiSpatialFilter);

  QvGiSpatialFilter();
  QvGiSpatialFilter(const QvGiSpatialFilter&) = delete;
  QvGiSpatialFilter& operator=(const QvGiSpatialFilter&) = delete;

  enum Place
  {
    kInside,
    kStraddling,
    kOutside,
  };

  QvGiConveyorInput& input() { return m_input; }
  QvGiConveyorOutput& insideOutput() { return m_outputs[kInside]; }
  QvGiConveyorOutput& straddlingOutput() { return m_outputs[kStraddling]; }
  QvGiConveyorOutput& outsideOutput() { return m_outputs[kOutside]; }

  // Setting re-points every source.
  void set(const Extents2dBox& box, bool clipLowerZ, double lowerZ, bool clipUpperZ, double upperZ);
  void get(Extents2dBox& box, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ, double& upperZ) const;
  bool isActive() const { return m_clipLowerZ || m_clipUpperZ || m_box.isOrdered(); }
  // The context the accumulator measures text and shapes in.
  void setConveyorContext(QvGiConveyorContext* context) { m_extents.attachContext(context); }
  // Exact comparisons: touching the box from inside is inside, from outside
  // straddling; an invalid box is outside.
  Place classify(const QvGeExtents3d& extents) const;

  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  class Input : public QvGiConveyorInput
  {
  public:
    explicit Input(QvGiSpatialFilter& filter)
        : m_filter(filter)
    {
    }
    void attachSource(QvGiConveyorOutput& source) override;
    void detachSource(QvGiConveyorOutput& source) override { m_filter.m_sources.detach(source); }

  private:
    QvGiSpatialFilter& m_filter;
  };
  // Setting a destination only records it.
  class Output : public QvGiConveyorOutput
  {
  public:
    void setTarget(QvGiConveyorGeometry& geometry) override { m_destination = &geometry; }
    QvGiConveyorGeometry* target() const override { return m_destination; }

  private:
    QvGiConveyorGeometry* m_destination = sharedEmptyGeometry;
  };

  QvGiConveyorGeometry& entryGeometry();
  // Measures the primitive by calling it on the accumulator, then sends it to the
  // output its extents choose, or to the unmeasured one when it leaves no extents.
  template <class Call> void route(const Call& call, Place unmeasured = kOutside);
  template <class Call> void routeUnbounded(const Call& call);

  Input m_input;
  Output m_outputs[3];
  QvGiConveyorSources m_sources;
  Extents2dBox m_box{{1e20, 1e20}, {-1e20, -1e20}};
  bool m_clipLowerZ = false;
  double m_lowerZ = 0.0;
  bool m_clipUpperZ = false;
  double m_upperZ = 0.0;
  QvStaticRxObject<QvGiExtAccum> m_extents;
};
