#pragma once
#include "entities/QvDbCurve.h"
#include "entities/QvDbPlanarFields.h"

class QvDbLineImpl : public QvDbPlanarImpl<>
{
public:
  // The end points with the normal and thickness.
  int transformPlanarData(const QvGeMatrix4x4& matrix) override;

  QvGePoint3d start;
  QvGePoint3d end;
};

// The LINE entity: a segment between two world points, with a thickness along its
// normal. Its parameter is the distance from the start point.
class QvDbLine : public QvDbCurve
{
  QV_DECLARE_MEMBERS(QvDbLine);
  QV_DECLARE_DB_FACTORY(QvDbLine);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbLine> instantiate() { return instantiateEntity<QvDbLine>(); }

  QvGePoint3d startPoint() const;
  QvGePoint3d endPoint() const;
  void putStartPoint(const QvGePoint3d& point);
  void putEndPoint(const QvGePoint3d& point);
  QvGeVector3d normal() const;
  void putNormal(const QvGeVector3d& normal);
  double thickness() const;
  void putThickness(double thickness);

  bool isPlanar() const override { return true; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()
  int areaOut(double& area) const override;

protected:
  explicit QvDbLine(QvDbObjectImpl* impl)
      : QvDbCurve(impl)
  {
  }

private:
  QvDbLineImpl* impl() const { return static_cast<QvDbLineImpl*>(objectImpl()); }
};

