#include "solids/modeler/QvModelerGeometryImpl.h"

#include "entities/QvDbEllipse.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbSpline.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"

#include <new>

namespace {

const ACIS::Face* firstFaceOf(const ACIS::File& model)
{
  const ACIS::Body* body = model.firstBody();
  const ACIS::Lump* lump = body ? body->firstLump() : nullptr;
  const ACIS::Shell* shell = lump ? lump->firstShell() : nullptr;
  return shell ? shell->firstFace() : nullptr;
}

// A region for a planar face, a body for any other; null for a part without a surface.
QvSmartPtr<QvDbEntity> entityOfPart(std::unique_ptr<ACIS::File> part)
{
  const ACIS::Face* face = firstFaceOf(*part);
  const ACIS::ENTITY* surface = face ? face->surface() : nullptr;
  if (!surface)
    return nullptr;
  QvSmartPtr<QvModelerGeometryImpl> geometry = QvModelerGeometryImpl::makeThroughClass();
  if (!geometry)
    throw QvError(eNotInitializedYet);
  geometry->setModel(std::move(part));
  QvSmartPtr<QvDbModelerGeometryEntity> entity;
  if (dynamic_cast<const ACIS::Plane*>(surface))
    entity = instantiateEntity<QvDbRegion>();
  else
    entity = instantiateEntity<QvDbBody>();
  entity->setModelerGeometry(geometry.get());
  return entity;
}

// A line, an ellipse or a spline of the curve; null for other kinds.
QvSmartPtr<QvDbEntity> entityOfCurve(const QvGeCurve3d& curve)
{
  switch (curve.kind()) {
  case kGeLineSeg3d: {
    const auto& segment = static_cast<const QvGeLineSeg3d&>(curve);
    QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    line->putStartPoint(segment.startPoint());
    line->putEndPoint(segment.endPoint());
    return line;
  }
  case kGeEllipArc3d: {
    const auto& arc = static_cast<const QvGeEllipArc3d&>(curve);
    QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::instantiate();
    ellipse->putGeometry(arc.centerPoint(), arc.majorAxis().cross(arc.minorAxis()).unitCopy(),
                         arc.majorAxis().unitCopy() * arc.majorRadius(), arc.minorRadius() / arc.majorRadius(),
                         arc.startAngle(), arc.endAngle());
    return ellipse;
  }
  case kGeNurbCurve3d: {
    const auto& nurbs = static_cast<const QvGeNurbCurve3d&>(curve);
    std::int32_t degree = 0;
    bool rational = false;
    bool periodic = false;
    QvGeKnotSequence knots;
    QvGePoint3dArray points;
    QvGeDoubleArray weights;
    nurbs.getNurbsData(degree, rational, periodic, knots, points, weights);
    QvSmartPtr<QvDbSpline> spline = QvDbSpline::instantiate();
    spline->putNurbsData(degree, rational, nurbs.isClosedCurve(), periodic, points, knots.values(), weights);
    return spline;
  }
  default:
    return nullptr;
  }
}

} // namespace

bool QvModelerGeometryImpl::explodeToEntities(QvArray<QvRxObjectPtr>& pieces)
{
  // A model without a body has nothing to split into.
  if (!m_model || !m_model->firstBody())
    return false;
  try {
    ACIS::File::Models parts;
    ACIS::File::Curves curves;
    if (!m_model->explode(parts, curves))
      return false;
    const std::uint32_t first = pieces.length();
    pieces.reserve(first + std::uint32_t(parts.size() + curves.size()));
    for (std::unique_ptr<ACIS::File>& part : parts) {
      // A part that fails gives no entity; the others still do.
      try {
        if (QvSmartPtr<QvDbEntity> entity = entityOfPart(std::move(part)))
          pieces.append(entity);
      } catch (const QvError&) {
      }
    }
    for (const std::unique_ptr<QvGeCurve3d>& curve : curves)
      if (QvSmartPtr<QvDbEntity> entity = entityOfCurve(*curve))
        pieces.append(entity);
    QvGeMatrix4x4 transform;
    if (getTransformation(transform) && !transform.equalWithin(QvGeMatrix4x4()))
      for (std::uint32_t i = first; i < pieces.length(); ++i)
        static_cast<QvDbEntity*>(pieces[i].get())->transformInPlace(transform);
    pieces.setCapacity(pieces.length());
    return true;
  } catch (const QvError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
