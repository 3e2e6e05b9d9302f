#include "graphics/gs/QvGsModel.h"

#include "geometry/QvGeTolerance.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "runtime/QvError.h"

#include <limits>

QV_DEFINE_RTTI_MEMBERS(QvGsModel, QvRxObject, u"QvGsModel")
QV_DEFINE_RTTI_MEMBERS(QvGsLight, QvRxObject, u"QvGsLight")

namespace {

const std::shared_ptr<const std::vector<QvDbObjectId>>& emptyLayerList()
{
  static const auto empty = std::make_shared<const std::vector<QvDbObjectId>>();
  return empty;
}

bool samePoint2d(const QvGePoint2d& a, const QvGePoint2d& b)
{
  const double bound = geGlobalTolerance.equalPoint;
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) <= bound * bound;
}

bool sameMatrix(const QvGeMatrix4x4& a, const QvGeMatrix4x4& b)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (!scalarIsZero(a(row, column) - b(row, column), geGlobalTolerance.equalVector))
        return false;
  return true;
}

} // namespace

void QvGsBaseModel::ViewProps::clear()
{
  const std::int32_t id = viewId;
  *this = ViewProps();
  viewId = id;
  frozenLayers = emptyLayerList();
}

void QvGsBaseModel::ViewProps::setFromView(const QvGsBaseVectorizeView& view)
{
  // The record reads the view as the cache does, without marking what it asked for.
  auto& source = const_cast<QvGsBaseVectorizeView&>(view);
  const std::uint32_t dependencies = source.dependencyMask();
  viewId = view.viewId();
  regenKind = view.regenerationKind();
  renderMode = view.renderMode();
  modelToEye = source.processor().modelToEyeMatrix();
  cameraPosition = view.cameraPosition();
  cameraTarget = view.cameraTarget();
  cameraUp = view.cameraUp();
  viewDirection = view.eyeDirection();
  view.eyeFieldCorners(fieldLowerLeft, fieldUpperRight);
  QvGePoint3d at;
  if (view.usesPerspective())
    at.applyMatrix(source.processor().eyeToModelMatrix());
  for (std::int32_t kind = 0; kind < 5; ++kind)
    deviations[std::size_t(kind)] = view.deviation(kind, at);
  constexpr double kOff = std::numeric_limits<double>::max();
  frontClip = view.isFrontClipOn() ? view.frontClipDistance() : kOff;
  backClip = view.isBackClipOn() ? view.backClipDistance() : kOff;
  frozenLayers = view.frozenLayers() ? view.frozenLayers() : emptyLayerList();
  source.setDependencyMask(dependencies);
}

std::uint32_t QvGsBaseModel::ViewProps::differenceMask(const ViewProps& other) const
{
  if (!isSet() || !other.isSet())
    return kViewPropAll;
  const std::vector<QvDbObjectId>& layers = frozenLayers ? *frozenLayers : *emptyLayerList();
  const std::vector<QvDbObjectId>& otherLayers = other.frozenLayers ? *other.frozenLayers : *emptyLayerList();
  const struct
  {
    std::uint32_t bit;
    bool same;
  } rows[] = {
      {kViewPropViewId, viewId == other.viewId},
      {kViewPropRegenKind, regenKind == other.regenKind},
      {kViewPropRenderMode, renderMode == other.renderMode},
      {kViewPropTransform, sameMatrix(modelToEye, other.modelToEye)},
      {kViewPropDeviation, deviations[0] == other.deviations[0]},
      {kViewPropCameraPosition, cameraPosition.coincides(other.cameraPosition)},
      {kViewPropCameraTarget, cameraTarget.coincides(other.cameraTarget)},
      {kViewPropCameraUp, cameraUp.isEqualWithin(other.cameraUp)},
      {kViewPropViewDirection, viewDirection.isEqualWithin(other.viewDirection)},
      {kViewPropFieldCorners,
       samePoint2d(fieldLowerLeft, other.fieldLowerLeft) && samePoint2d(fieldUpperRight, other.fieldUpperRight)},
      {kViewPropClipping, frontClip == other.frontClip && backClip == other.backClip},
      {kViewPropFrozenLayers, layers == otherLayers},
  };
  std::uint32_t mask = 0;
  for (const auto& row : rows)
    if (!row.same)
      mask |= row.bit;
  return mask;
}

void QvGsBaseModel::updateViewRecord(const QvGsBaseVectorizeView& view)
{
  const std::int32_t id = view.viewId();
  if (id < 0)
    throw QvError_InvalidIndex();
  if (std::size_t(id) >= m_records.size()) {
    ViewProps cleared;
    cleared.clear();
    m_records.resize(std::size_t(id) + 1, cleared);
  }
  ViewProps& stored = m_records[std::size_t(id)];
  if (!stored.isSet()) {
    stored.setFromView(view);
    stored.changeMask = kViewPropAll;
    return;
  }
  ViewProps fresh;
  fresh.clear();
  fresh.setFromView(view);
  const std::uint32_t mask = fresh.differenceMask(stored);
  if (mask & (kViewPropRegenKind | kViewPropRenderMode)) {
    stored = fresh;
    stored.changeMask = mask;
  } else {
    stored.changeMask = 0;
  }
}

const QvGsBaseModel::ViewProps& QvGsBaseModel::viewRecord(std::int32_t viewId) const
{
  if (viewId < 0 || std::size_t(viewId) >= m_records.size())
    throw QvError_InvalidIndex();
  return m_records[std::size_t(viewId)];
}

void QvGsBaseModel::invalidateView(std::int32_t viewId, std::uint32_t)
{
  if (viewId < 0 || std::size_t(viewId) >= m_records.size())
    return;
  if (std::size_t(viewId) + 1 == m_records.size())
    m_records.pop_back();
  else
    m_records[std::size_t(viewId)].regenKind = 0;
}

void QvGsBaseModel::invalidate(int hint)
{
  if (hint == 1 || hint == 2)
    m_records.clear();
}
