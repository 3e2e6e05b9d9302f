#include "graphics/gs/QvGsModel.h"

#include "geometry/QvGeTolerance.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsEntityNode.h"
#include "graphics/gs/QvGsLightNode.h"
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

std::uint32_t QvGsBaseModel::viewChangesOrAll(std::int32_t viewId) const
{
  const ViewProps* record = setRecord(viewId);
  return record ? record->changeMask : std::uint32_t(kViewPropAll);
}

const QvGsBaseModel::ViewProps* QvGsBaseModel::setRecord(std::int32_t viewId) const
{
  if (viewId < 0 || std::size_t(viewId) >= m_records.size() || !m_records[std::size_t(viewId)].isSet())
    return nullptr;
  return &m_records[std::size_t(viewId)];
}

void QvGsBaseModel::invalidateView(QvGsView* view)
{
  const auto* vectorizeView = dynamic_cast<const QvGsBaseVectorizeView*>(view);
  if (!vectorizeView)
    throw QvError_NotThatKindOfClass(view ? view->classOf() : nullptr, QvGsView::classDescriptor());
  invalidateView(*vectorizeView, kViewPropAll);
}

void QvGsBaseModel::invalidateView(const QvGsBaseVectorizeView& view, std::uint32_t changed)
{
  // Recordings made with changed layers go first: the walk below reads the layers.
  refreshChangedLayers();
  // An entity node that keeps no recording by view id has nothing a view's change reaches.
  for (QvGsNode* head : {m_otherNodes, m_viewEntities})
    for (QvGsNode* node = head; node; node = node->m_next)
      node->invalidate(nullptr, &view, changed);
  const std::int32_t viewId = view.viewId();
  if (viewId < 0 || std::size_t(viewId) >= m_records.size())
    return;
  if (std::size_t(viewId) + 1 == m_records.size())
    m_records.pop_back();
  else
    m_records[std::size_t(viewId)].regenKind = 0;
}

template <class Visit> void QvGsBaseModel::forEachNode(Visit&& visit) const
{
  // The shared entity list before the view one: an entity node the visit moves from the
  // latter to the former is not met again.
  for (QvGsNode* head : {m_otherNodes, m_sharedEntities, m_viewEntities}) {
    for (QvGsNode* node = head; node;) {
      QvGsNode* next = node->m_next;
      visit(node);
      node = next;
    }
  }
}

void QvGsBaseModel::invalidateAllNodes()
{
  forEachNode([](QvGsNode* node) { node->invalidate(nullptr, nullptr, 0); });
}

void QvGsBaseModel::invalidate(int hint)
{
  if (hint < 0 || hint > 2)
    throw QvError(eInvalidInput);
  if (hint == 2) {
    invalidateAllNodes();
    m_changedLayerCount = 0;
  }
  if (hint != 0)
    m_records.clear();
}

namespace {

// The traits a drawable is given when the model only wants its attribute flags.
class SubEntityTraitsStub final : public QvGiSubEntityTraits
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  void setColorIndex(std::int16_t) override {}
  void setPackedColor(std::uint32_t) override {}
  void setLayerId(const QvDbObjectId&) override {}
  void setLinetypeId(const QvDbObjectId&) override {}
  void setSubentMarker(std::int32_t) override {}
  void setFillKind(int) override {}
  void setLwValue(std::int32_t) override {}
  void setDashScale(double) override {}
  void setExtrusionDepth(double) override {}
  void setPlotStyleRef(int, const QvDbObjectId&) override {}
  void setMaterialId(const QvDbObjectId&) override {}
  std::int16_t colorIndex() const override { return 0; }
  std::uint32_t packedColor() const override { return 0; }
  QvDbObjectId layerId() const override { return QvDbObjectId(); }
  QvDbObjectId linetypeId() const override { return QvDbObjectId(); }
  std::int32_t lwValue() const override { return 0; }
  double dashScale() const override { return 1.0; }
  double extrusionDepth() const override { return 0.0; }
  int plotStyleType() const override { return 0; }
  QvDbObjectId plotStyleRefId() const override { return QvDbObjectId(); }
  int fillKind() const override { return kFillNever; }
  QvDbObjectId materialId() const override { return QvDbObjectId(); }
};

bool heldById(const QvGiDrawable* drawable)
{
  return drawable->hasDatabaseId() && !drawable->drawableId().isNullId();
}

} // namespace

QvGsBaseModel::QvGsBaseModel()
    : m_extents(QvRxObjectImpl<QvGiExtAccum>::createObject())
{
}

QvGsBaseModel::~QvGsBaseModel()
{
  // Everything goes at once: the containers first, which let go of their children and
  // lights, then every other node; no list, map or index is kept up to date meanwhile.
  QvGsNode* rest = nullptr;
  while (QvGsNode* node = m_otherNodes) {
    m_otherNodes = node->m_next;
    if (node->hasFlag(kNodeContainer)) {
      delete node;
    } else {
      node->m_next = rest;
      rest = node;
    }
  }
  for (QvGsNode* head : {rest, m_sharedEntities, m_viewEntities}) {
    while (QvGsNode* node = head) {
      head = node->m_next;
      delete node;
    }
  }
}

QvSmartPtr<QvGiDrawable> QvGsBaseModel::openDrawable(const QvDbObjectId& id) const
{
  if (!m_openDrawable || id.isNullId())
    return nullptr;
  return m_openDrawable(id);
}

void QvGsBaseModel::link(QvGsNode* node, QvGsNode*& head)
{
  node->m_previous = nullptr;
  node->m_next = head;
  if (head)
    head->m_previous = node;
  head = node;
}

void QvGsBaseModel::unlink(QvGsNode* node)
{
  QvGsNode*& head = node == m_otherNodes ? m_otherNodes : node == m_sharedEntities ? m_sharedEntities : m_viewEntities;
  (node->m_previous ? node->m_previous->m_next : head) = node->m_next;
  if (node->m_next)
    node->m_next->m_previous = node->m_previous;
  node->m_previous = node->m_next = nullptr;
}

void QvGsBaseModel::setKeepsViewRecordings(QvGsEntityNode& node, bool byView)
{
  unlink(&node);
  link(&node, byView ? m_viewEntities : m_sharedEntities);
}

void QvGsBaseModel::adopt(QvGsNode* node, QvGsNode*& head)
{
  link(node, head);
  if (node->hasFlag(kNodeDrawableById))
    m_byId.insert(node);
  else
    m_byPointer[node->transientDrawable()] = node;
}

void QvGsBaseModel::forget(QvGsNode* node)
{
  unlink(node);
  if (node->hasFlag(kNodeDrawableById)) {
    m_byId.erase(node);
  } else {
    const auto found = m_byPointer.find(node->transientDrawable());
    if (found != m_byPointer.end() && found->second == node)
      m_byPointer.erase(found);
  }
}

QvGsNode* QvGsBaseModel::findNode(const QvDbObjectId& id) const
{
  return m_byId.find(id);
}

QvGsNode* QvGsBaseModel::findNode(const QvGiDrawable* drawable) const
{
  if (!drawable)
    return nullptr;
  if (heldById(drawable))
    return findNode(drawable->drawableId());
  const auto found = m_byPointer.find(drawable);
  return found == m_byPointer.end() ? nullptr : found->second;
}

void QvGsBaseModel::prefetchNode(const QvGiDrawable* drawable) const
{
  if (drawable && heldById(drawable))
    m_byId.prefetch(drawable->drawableId());
}

QvGsNode* QvGsBaseModel::makeEntityNode(const QvGiDrawable* drawable)
{
  auto node = std::make_unique<QvGsEntityNode>(*this, drawable);
  adopt(node.get(), m_sharedEntities);
  return node.release();
}

QvGsNode* QvGsBaseModel::makeLightNode(const QvGiDrawable* drawable)
{
  auto node = std::make_unique<QvGsLightNode>(*this, drawable);
  adopt(node.get(), m_otherNodes);
  return node.release();
}

QvGsNode* QvGsBaseModel::nodeFor(const QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  if (QvGsNode* node = findNode(drawable))
    return node;
  SubEntityTraitsStub stub;
  if (!(drawable->setDrawableAttributes(&stub) & 0x2))
    return isLightKind(drawable->drawableKind()) ? makeLightNode(drawable) : makeEntityNode(drawable);
  auto node = std::make_unique<QvGsContainerNode>(*this, drawable);
  adopt(node.get(), m_otherNodes);
  return node.release();
}

void QvGsBaseModel::detachNode(QvGsNode* node)
{
  if (!node)
    return;
  if (auto* entity = dynamic_cast<QvGsEntityNode*>(node); entity && entity->container())
    entity->container()->removeChild(entity);
  if (dynamic_cast<QvGsLayerNode*>(node)) {
    --m_layerNodeCount;
    // Recordings point at their layers' nodes.
    invalidateAllNodes();
  }
  forget(node);
  delete node;
}

QvGsContainerNode* QvGsBaseModel::containerOf(const QvGiDrawable* parent) const
{
  return dynamic_cast<QvGsContainerNode*>(findNode(parent));
}

void QvGsBaseModel::onAdded(const QvGiDrawable* drawable, const QvGiDrawable* parent)
{
  QvGsContainerNode* container = containerOf(parent);
  if (drawable && container && container->hasFlag(kNodeValid))
    container->addChild(drawable);
}

void QvGsBaseModel::onAddedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId)
{
  onAdded(drawable, openDrawable(parentId).get());
}

void QvGsBaseModel::onModified(const QvGiDrawable* drawable, const QvGiDrawable* parent)
{
  QvGsNode* node = findNode(drawable);
  if (!node)
    return;
  if (auto* layer = dynamic_cast<QvGsLayerNode*>(node)) {
    if (!layer->hasFlag(kNodeValid))
      return;
    switch (layer->compareTraits()) {
    case QvGsLayerNode::Change::traits:
      ++m_changedLayerCount;
      break;
    case QvGsLayerNode::Change::frozen:
      // Frozen geometry was never recorded: everything records again.
      invalidateAllNodes();
      break;
    default:
      break;
    }
    return;
  }
  node->invalidate(containerOf(parent), nullptr, 0);
}

void QvGsBaseModel::onModifiedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId)
{
  onModified(drawable, openDrawable(parentId).get());
}

void QvGsBaseModel::onErased(const QvGiDrawable* drawable, const QvGiDrawable* parent)
{
  QvGsNode* node = findNode(drawable);
  if (!node)
    return;
  if (QvGsContainerNode* container = containerOf(parent); container && container->hasFlag(kNodeValid))
    container->removeChild(node);
  if (drawable->graphicsNode() == node)
    const_cast<QvGiDrawable*>(drawable)->attachGraphicsNode(nullptr);
  detachNode(node);
}

void QvGsBaseModel::onErasedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId)
{
  onErased(drawable, openDrawable(parentId).get());
}

void QvGsBaseModel::markPath(const QvGiPathNode* path, bool on)
{
  for (const QvGiPathNode* element = path; element; element = element->parentNode()) {
    QvSmartPtr<QvGiDrawable> drawable(const_cast<QvGiDrawable*>(element->transientDrawable()));
    if (!drawable)
      drawable = openDrawable(element->persistentId());
    if (!drawable)
      continue;
    QvGsNode* node = nodeFor(drawable.get());
    const QvGiPathNode* parent = element->parentNode();
    QvSmartPtr<QvGiDrawable> parentDrawable;
    if (parent) {
      parentDrawable = const_cast<QvGiDrawable*>(parent->transientDrawable());
      if (!parentDrawable)
        parentDrawable = openDrawable(parent->persistentId());
    }
    onModified(drawable.get(), parentDrawable.get());
    node->setFlag(kNodePathMarked | kNodePathMarkedToo, on);
  }
}

QvGsLayerNode* QvGsBaseModel::layerNodeFor(const QvDbObjectId& layerId)
{
  if (auto* node = castToClassFirst<QvGsLayerNode>(findNode(layerId)))
    return node;
  const QvSmartPtr<QvGiDrawable> layer = openDrawable(layerId);
  if (!layer)
    return nullptr;
  if (findNode(layer.get()))
    return nullptr;
  auto node = std::make_unique<QvGsLayerNode>(*this, layer.get());
  adopt(node.get(), m_otherNodes);
  node->refreshTraits();
  ++m_layerNodeCount;
  return node.release();
}

void QvGsBaseModel::refreshLayers()
{
  std::vector<QvGsLayerNode*> stale;
  forEachNode([&stale](QvGsNode* node) {
    if (QvGsLayerNode* layer = node->layersChanged())
      stale.push_back(layer);
  });
  for (auto it = stale.rbegin(); it != stale.rend(); ++it)
    (*it)->refreshTraits();
  m_changedLayerCount = 0;
}

void QvGsBaseModel::refreshChangedLayers()
{
  if (m_changedLayerCount != 0)
    refreshLayers();
}

void QvGsBaseModel::beginRecording(QvGsBaseVectorizeView& view, QvGsLayerRecord& first)
{
  m_recordingView = &view;
  m_currentRecord = &first;
}

void QvGsBaseModel::onLayerChange(const QvDbObjectId& layerId)
{
  QvGsLayerRecord* record = m_currentRecord;
  if (!record)
    return;
  // Geometry on the same layer goes on into the same record.
  if (record->geometry && m_currentLayerId == layerId)
    return;
  if (record->geometry) {
    m_recordingView->endDrawableMetafile(record->geometry.get());
    record->next = std::make_unique<QvGsLayerRecord>();
    record = m_currentRecord = record->next.get();
  }
  record->geometry = m_recordingView->createDrawableMetafile();
  if (record->geometry)
    m_recordingView->beginDrawableMetafile(record->geometry.get());
  m_currentLayerId = layerId;
  record->layerNode = layerNodeFor(layerId);
}

void QvGsBaseModel::endRecording()
{
  if (m_currentRecord && m_currentRecord->geometry)
    m_recordingView->endDrawableMetafile(m_currentRecord->geometry.get());
  m_recordingView = nullptr;
  m_currentRecord = nullptr;
}
