#include "solids/brep/QvBrEntity.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeSurface.h"
#include "runtime/EntityColor.h"
#include "runtime/QvString.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"

#include <typeinfo>

namespace {

class QvBrErrorContext : public QvErrorContext
{
public:
  explicit QvBrErrorContext(std::int32_t status)
      : m_status(status)
  {
  }
  QvString description() const override { return QvString::format(u"BREP error %d", int(m_status)); }
  int resultCode() const override { return eInvalidInput; }

private:
  std::int32_t m_status;
};

// The packed colour of a face's or an edge's attributes: a true colour as stored, else
// an index (0 ByBlock, 256 ByLayer); false for none or an index beyond 256.
bool colorOf(const ACIS::ColoredEntity& entity, bool trueColorFirst, std::uint32_t& color)
{
  std::uint32_t packed = 0;
  if (trueColorFirst && entity.getTrueColor(packed)) {
    color = packed;
    return true;
  }
  std::uint16_t index = 0;
  if (!entity.getColorIndex(index) || index > kColorIndexByLayer)
    return false;
  EntityColor result;
  result.assignIndex(index);
  color = result.word();
  return true;
}

} // namespace

QvBrException::QvBrException(std::int32_t status)
    : QvError(QvRxObjectImpl<QvBrErrorContext>::createObject(status).get())
    , m_status(status)
{
}

// --- QvBrEntity ---

QvBrEntity::QvBrEntity()
    : m_imp(std::make_shared<QvBrImpEntity>())
{
}

QvBrImpEntity::~QvBrImpEntity()
{
  if (attachedTo)
    attachedTo->detachSink(this);
}

void QvBrImpEntity::refer(const std::shared_ptr<ACIS::File>& newModel, ACIS::ENTITY* newEntity, bool attach)
{
  if (attach && newEntity && newModel != attachedTo) {
    if (attachedTo)
      attachedTo->detachSink(this);
    attachedTo = newModel;
    if (attachedTo)
      attachedTo->attachSink(this);
  }
  model = newModel;
  entity = newEntity;
}

bool QvBrEntity::isEqualTo(const QvBrEntity& other) const
{
  return typeid(*this) == typeid(other) && m_imp->refersToSame(*other.m_imp);
}

void QvBrEntity::setEntity(const std::shared_ptr<ACIS::File>& model, ACIS::ENTITY* entity)
{
  m_imp->refer(model, entity, true);
}

template <class T> T* QvBrEntity::entityAs(std::int32_t status) const
{
  T* entity = dynamic_cast<T*>(m_imp->entity);
  if (!entity)
    throw QvBrException(status);
  return entity;
}

// --- QvBrBrep ---

bool QvBrBrep::isNull() const
{
  return !imp().model || !imp().entity;
}

void QvBrBrep::set(const std::shared_ptr<ACIS::File>& model)
{
  if (!model || model->hasSeveralBodies())
    throw QvBrException(kBrWrongArgument);
  mutableImp().refer(model, model->firstBody(), false);
}

ACIS::File* QvBrBrep::model() const
{
  return imp().model.get();
}

ACIS::Body* QvBrBrep::body() const
{
  return static_cast<ACIS::Body*>(imp().entity);
}

bool QvBrBrep::getTransformation(QvGeMatrix4x4& matrix) const
{
  return body() && body()->transformMatrix(matrix);
}

// --- QvBrFace ---

QvGeSurface* QvBrFace::getSurface() const
{
  return entityAs<ACIS::Face>(kBrNoGeometry)->surfaceGeometry();
}

std::int32_t QvBrFace::getSurfaceType(std::int32_t& kind) const
{
  kind = kBrNoSurfaceKind;
  const auto* face = dynamic_cast<const ACIS::Face*>(imp().entity);
  const auto* surface = face ? dynamic_cast<const ACIS::Surface*>(face->surface()) : nullptr;
  if (!surface)
    return kBrNoGeometry;
  kind = surface->definition().geKind();
  return kind == kBrNoSurfaceKind ? kBrNoGeometry : kBrOk;
}

bool QvBrFace::getOrientToSurface() const
{
  return entityAs<ACIS::Face>(kBrNoGeometry)->isForward();
}

bool QvBrFace::getColor(std::uint32_t& color) const
{
  return colorOf(*entityAs<ACIS::Face>(kBrNoEntity), true, color);
}

// --- QvBrVertex ---

void QvBrVertex::getPoint(QvGePoint3d& point) const
{
  point = entityAs<ACIS::Vertex>(kBrNoGeometry)->position();
}

// --- QvBrEdge ---

QvGeCurve3d* QvBrEdge::getCurve() const
{
  return entityAs<ACIS::Edge>(kBrNoGeometry)->curveGeometry();
}

std::int32_t QvBrEdge::getCurveType() const
{
  static constexpr std::int32_t kKinds[] = {kGeLineSeg3d, kGeEllipArc3d, kGeNurbCurve3d};
  const auto* curve = dynamic_cast<const ACIS::Curve*>(entityAs<ACIS::Edge>(kBrNoGeometry)->curve());
  const int kind = curve ? curve->curveKind() : -1;
  return kind >= 0 && kind < 3 ? kKinds[kind] : kBrNoCurveKind;
}

bool QvBrEdge::getOrientToCurve() const
{
  return entityAs<ACIS::Edge>(kBrNoGeometry)->isForwardSense();
}

bool QvBrEdge::getVertex1(QvBrVertex& vertex) const
{
  ACIS::Vertex* start = entityAs<ACIS::Edge>(kBrNoGeometry)->start();
  if (start)
    vertex.setEntity(imp().model, start);
  return start != nullptr;
}

bool QvBrEdge::getVertex2(QvBrVertex& vertex) const
{
  ACIS::Vertex* end = entityAs<ACIS::Edge>(kBrNoGeometry)->end();
  if (end)
    vertex.setEntity(imp().model, end);
  return end != nullptr;
}

bool QvBrEdge::getColor(std::uint32_t& color) const
{
  const auto* edge = entityAs<ACIS::Edge>(kBrNoEntity);
  // The edge's own index is not hidden by its face's true colour.
  const bool ownIndexOnly = edge->hasColor(ACIS::kColorIndex) && !edge->hasColor(ACIS::kColorTrue);
  return colorOf(*edge, !ownIndexOnly, color);
}

// --- QvBrLoop ---

QvBrFace QvBrLoop::getFace() const
{
  return brHandleOn<QvBrFace>(imp().model, entityAs<ACIS::Loop>(kBrNoEntity)->face());
}
