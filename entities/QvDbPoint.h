#pragma once
#include "entities/QvDbPlanarFields.h"

class QvGiCommonDraw;
class QvGiGeometry;

class QvDbPointImpl : public QvDbPlanarImpl<>
{
public:
  // An R12 record's group 38 becomes the z where no group 30 came.
  int finishLoad(QvDbEntity* entity);

  QvGePoint3d position;
  // The angle of the figure's X axis in the plane of the normal, in radians.
  double xAxisAngle = 0.0;
  QvDbR12Elevation r12Elevation;
};

// The POINT entity: a location with a thickness, a normal and the angle of its own X
// axis. The drawing's PDMODE (figure kind) and PDSIZE (figure size) decide how it shows.
class QvDbPoint : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbPoint);
  QV_DECLARE_DB_FACTORY(QvDbPoint);
  QV_DECLARE_CHECKED_FIELDS_FILING();

  static QvSmartPtr<QvDbPoint> instantiate() { return instantiateEntity<QvDbPoint>(); }

  QvGePoint3d position() const;
  void putPosition(const QvGePoint3d& point);
  QvGeVector3d normal() const;
  void putNormal(const QvGeVector3d& normal);
  double thickness() const;
  void putThickness(double thickness);
  double xAxisAngle() const;
  void putXAxisAngle(double angle);

  // By regeneration kind: display draws the dot for figure kind 0 and leaves figures of
  // kind 2 and more to the viewport drawing; a drawing for a proxy draws the figure at
  // PDSIZE; extents take the dot.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The figure at PDSIZE when it is positive; a size relative to the view needs the
  // viewport's field, which the graphics interface does not give yet: nothing is drawn.
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  // The position, then the X axis and the planar part.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

protected:
  explicit QvDbPoint(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbPointImpl* impl() const { return static_cast<QvDbPointImpl*>(objectImpl()); }
  // The figure of the kind at the size, in the point's own frame.
  void drawSymbol(QvGiGeometry& geometry, double size, int kind) const;
  // PDMODE of the point's database (0 on layer "Defpoints"), or of the drawing context's.
  int figureKind(const QvGiCommonDraw* draw) const;
  double figureSize(const QvGiCommonDraw* draw) const;
};

// The start of a line or the position of a point (eNotThatKindOfClass for another).
void putStartPointOrPosition(QvDbEntity* entity, const QvGePoint3d& point);
