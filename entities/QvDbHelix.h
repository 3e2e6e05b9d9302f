#pragma once
#include "entities/QvDbSpline.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

// Bits of the helix's flags.
enum QvDbHelixFlag : std::int32_t
{
  // The curve turns counter-clockwise about the axis vector.
  kHelixCounterClockwise = 0x1,
  // The parameters were read with the curve and may rebuild it.
  kHelixParametersValid = 0x2,
};

// What a helix's curve is made from, with its defaults.
struct QvDbHelixParameters
{
  std::int32_t majorRelease = 27;
  std::int32_t maintenanceRelease = 1;
  QvGePoint3d axisBasePoint;
  QvGePoint3d startPoint;
  QvGeVector3d axisVector{0.0, 0.0, 1.0};
  // At the end of the helix; the start point gives the radius at its start.
  double radius = 1.0;
  double turns = 1.0;
  double turnHeight = 1.0;
  std::uint8_t constraint = 0;
  std::int32_t flags = kHelixCounterClockwise;
};

// The record of a helix: the spline's, then the parameters its curve is made from.
class QvDbHelixImpl : public QvDbSplineImpl
{
public:
  // Makes the spline anew from the parameters when they may rebuild it (else eOk and
  // nothing changes): a cubic through 8 points a turn. Turns that give fewer than two
  // points or more than the cap, and parameters that are not finite, answer
  // eInvalidInput and the stored spline stays.
  int rebuildCurve();

  QvDbHelixParameters helix;
};

// The HELIX entity: a spline whose curve is made from an axis, a start point, an end
// radius, a number of turns and a turn height. It draws and measures as its spline; the
// parameters let it rebuild the curve after a transformation.
class QvDbHelix : public QvDbSpline
{
  QV_DECLARE_MEMBERS(QvDbHelix);
  QV_DECLARE_DB_FACTORY(QvDbHelix);

  // A new helix through the registered class; eNotInitializedYet while it is not.
  static QvSmartPtr<QvDbHelix> instantiate() { return instantiateEntity<QvDbHelix>(); }

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvGePoint3d axisBasePoint() const;
  QvGePoint3d startPoint() const;
  QvGeVector3d axisVector() const;
  double radius() const;
  // The distance of the start point from the axis.
  double baseRadius() const;
  double turns() const;
  double turnHeight() const;
  bool isCounterClockwise() const;

  // The parameters follow a conformal matrix and the curve is rebuilt from them (a
  // helix whose parameters were never valid keeps its curve); eCannotScaleNonUniformly
  // for another matrix and eInvalidInput for parameters that make no curve leave the
  // helix as it was.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // The plain spline of the curve.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // A new spline outside any database with the helix's NURBS data, nothing else.
  QvSmartPtr<QvDbSpline> toSpline() const;
  // Releases up to R14 know no helix: its spline stands for it.
  void versionReplacement(int version, QvSmartPtr<QvDbObject>& newObject, QvDbObjectId& existingId) const override;

protected:
  explicit QvDbHelix(QvDbObjectImpl* impl)
      : QvDbSpline(impl)
  {
  }

private:
  QvDbHelixImpl* impl() const { return static_cast<QvDbHelixImpl*>(objectImpl()); }
};
