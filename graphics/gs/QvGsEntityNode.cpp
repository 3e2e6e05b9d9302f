#include "graphics/gs/QvGsEntityNode.h"

#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsContainerNode.h"

QV_DEFINE_RTTI_MEMBERS(QvGsEntityNode, QvGsNode, u"QvGsEntityNode")

namespace {

bool hasFrozenLayers(const QvGsBaseVectorizeView& view)
{
  return view.frozenLayers() && !view.frozenLayers()->empty();
}

bool isValidBox(const QvGeExtents3d& box)
{
  const QvGePoint3d& low = box.minPoint();
  const QvGePoint3d& high = box.maxPoint();
  return low.x <= high.x && low.y <= high.y && low.z <= high.z;
}

// Ends the model's recording however the drawing ends.
class RecordingScope
{
public:
  RecordingScope(QvGsBaseModel& model, QvGsBaseVectorizeView& view, QvGsLayerRecord& first)
      : m_model(model)
  {
    m_model.beginRecording(view, first);
  }
  ~RecordingScope() { m_model.endRecording(); }
  RecordingScope(const RecordingScope&) = delete;
  RecordingScope& operator=(const RecordingScope&) = delete;

private:
  QvGsBaseModel& m_model;
};

// Draws or plays a node marked on a path in render mode 0 with the view's node
// playback flag set, and puts both back however the drawing ends.
class PathMarkScope
{
public:
  PathMarkScope(QvGsBaseVectorizeView& view, bool marked)
      : m_view(view)
      , m_marked(marked)
      , m_mode(view.renderModeQuietly())
  {
    if (!m_marked)
      return;
    if (m_mode != 0)
      m_view.switchRenderMode(0);
    m_view.setNodePlayback(true);
  }
  ~PathMarkScope()
  {
    if (!m_marked)
      return;
    m_view.setNodePlayback(false);
    if (m_mode != 0)
      m_view.switchRenderMode(m_mode);
  }
  PathMarkScope(const PathMarkScope&) = delete;
  PathMarkScope& operator=(const PathMarkScope&) = delete;

private:
  QvGsBaseVectorizeView& m_view;
  bool m_marked;
  std::int32_t m_mode;
};

} // namespace

void QvGsEntityNode::Metafile::play(QvGsBaseVectorizeView& view) const
{
  const QvGiContext* context = view.drawingContext();
  const bool plotting = context && context->isPlotGeneration();
  for (const QvGsLayerRecord* record = &first; record; record = record->next.get()) {
    if (record->geometry && (!record->layerNode || record->layerNode->shows(plotting)))
      view.playDrawableMetafile(record->geometry.get());
  }
}

bool QvGsEntityNode::Metafile::tooCoarseFor(const QvGsBaseVectorizeView& view) const
{
  const std::array<double, 5>& now = view.deviationValues();
  for (std::size_t kind = 0; kind < deviations.size(); ++kind)
    if ((dependencyMask & (kViewPropDeviation << kind)) && deviations[kind] > now[kind])
      return true;
  return false;
}

bool QvGsEntityNode::Metafile::usesChangedLayer() const
{
  for (const QvGsLayerRecord* record = &first; record; record = record->next.get())
    if (record->layerNode && !record->layerNode->hasFlag(kNodeValid))
      return true;
  return false;
}

QvGsEntityNode::QvGsEntityNode(QvGsBaseModel& model, const QvGiDrawable* drawable)
    : QvGsNode(model, drawable)
{
}

QvGsEntityNode::~QvGsEntityNode() = default;

bool QvGsEntityNode::extents(QvGeExtents3d& out) const
{
  if (!hasFlag(kNodeValid))
    return false;
  out = m_extents;
  return true;
}

QvGsEntityNode::Metafile* QvGsEntityNode::metafile(const QvGsBaseVectorizeView& view, bool checkValid)
{
  // Geometry shared between views was recorded without frozen layers: a view with
  // frozen layers records its own.
  if (!hasFlag(kNodeMetafileArray))
    return hasFrozenLayers(view) ? nullptr : m_single.get();
  if (hasFlag(kNodeViewIdIndexed)) {
    const std::size_t id = std::size_t(view.viewId());
    Metafile* entry = id < m_metafiles.size() ? m_metafiles[id].get() : nullptr;
    if (!entry || (checkValid && isStaleFor(view, *entry)))
      return findCompatibleMetafile(view);
    return entry;
  }
  if (hasFrozenLayers(view))
    return nullptr;
  const std::size_t index = std::size_t(view.regenerationKind() - 2);
  return index < m_metafiles.size() ? m_metafiles[index].get() : nullptr;
}

QvGsEntityNode::Metafile* QvGsEntityNode::findCompatibleMetafile(const QvGsBaseVectorizeView& view)
{
  const QvGsBaseModel::ViewProps* own = model().setRecord(view.viewId());
  const QvGsBaseVectorizeDevice* device = view.owningDevice();
  if (!own || !device || !own->frozenLayers->empty())
    return nullptr;
  for (std::uint32_t i = device->viewCount(); i-- > 0;) {
    const QvGsBaseVectorizeView* other = device->viewByIndex(i);
    const std::int32_t otherId = other->viewId();
    if (otherId == view.viewId() || std::size_t(otherId) >= m_metafiles.size() || !m_metafiles[std::size_t(otherId)])
      continue;
    const QvGsBaseModel::ViewProps* record = model().setRecord(otherId);
    Metafile* candidate = m_metafiles[std::size_t(otherId)].get();
    const std::uint32_t depends = candidate->dependencyMask;
    if (!record || (depends & kViewPropFrozenLayers) || !record->frozenLayers->empty() ||
        (own->differenceMask(*record) & depends & ~kViewPropDeviations) != 0 || candidate->tooCoarseFor(view))
      continue;
    const QvSmartPtr<Metafile> shared(candidate);
    storeAt(std::size_t(view.viewId()), shared.get());
    return shared.get();
  }
  return nullptr;
}

bool QvGsEntityNode::isStaleFor(const QvGsBaseVectorizeView& view, const Metafile& recorded) const
{
  return (model().viewChangesOrAll(view.viewId()) & recorded.dependencyMask & ~kViewPropDeviations) != 0 ||
         recorded.tooCoarseFor(view);
}

void QvGsEntityNode::storeAt(std::size_t index, Metafile* metafile)
{
  if (!hasFlag(kNodeMetafileArray)) {
    m_single = nullptr;
    m_metafiles.clear();
    setFlag(kNodeMetafileArray, true);
  }
  if (m_metafiles.size() <= index)
    m_metafiles.resize(index + 1);
  m_metafiles[index] = metafile;
}

void QvGsEntityNode::convertToViewIdIndexing(const QvGsBaseVectorizeView& view)
{
  if (hasFlag(kNodeViewIdIndexed))
    return;
  if (hasFlag(kNodeMetafileArray)) {
    // Each view's entry by regeneration kind moves to the view's id, unless the view
    // has frozen layers.
    const QvGsBaseVectorizeDevice* device = view.owningDevice();
    std::vector<QvSmartPtr<Metafile>> byView(device ? device->viewCount() : 0);
    for (std::uint32_t i = device ? device->viewCount() : 0; i-- > 0;) {
      const QvGsBaseVectorizeView* other = device->viewByIndex(i);
      const std::size_t kindIndex = std::size_t(other->regenerationKind() - 2);
      const QvGsBaseModel::ViewProps* record = model().setRecord(other->viewId());
      if (kindIndex >= m_metafiles.size() || !m_metafiles[kindIndex] || !record || !record->frozenLayers->empty())
        continue;
      const std::size_t id = std::size_t(other->viewId());
      if (byView.size() <= id)
        byView.resize(id + 1);
      byView[id] = m_metafiles[kindIndex];
    }
    m_metafiles = std::move(byView);
  }
  setFlag(kNodeViewIdIndexed, true);
}

void QvGsEntityNode::setMetafile(const QvGsBaseVectorizeView& view, Metafile* metafile)
{
  // What a view with frozen layers recorded lacks their geometry: it depends on the
  // frozen layers, so that thawing them drops it.
  const bool frozen = hasFrozenLayers(view);
  if (frozen)
    metafile->dependencyMask |= kViewPropFrozenLayers;
  const std::uint32_t depends = metafile->dependencyMask;
  if (hasFlag(kNodeViewIdIndexed)) {
    storeAt(std::size_t(view.viewId()), metafile);
  } else if (depends == 0) {
    m_metafiles.clear();
    setFlag(kNodeMetafileArray, false);
    m_single = metafile;
  } else if (depends == kViewPropRegenKind) {
    storeAt(std::size_t(view.regenerationKind() - 2), metafile);
  } else {
    convertToViewIdIndexing(view);
    storeAt(std::size_t(view.viewId()), metafile);
  }
}

std::uint32_t QvGsEntityNode::dependencyFor(std::int32_t viewId) const
{
  if (!hasFlag(kNodeMetafileArray))
    return 0;
  if (!hasFlag(kNodeViewIdIndexed))
    return kViewPropRegenKind;
  const std::size_t id = std::size_t(viewId);
  // A view that has nothing here yet depends on everything.
  return id < m_metafiles.size() && m_metafiles[id] ? m_metafiles[id]->dependencyMask : kViewPropAll;
}

void QvGsEntityNode::updateNodeExtents(const Metafile& recorded)
{
  if (!hasFlag(kNodeMetafileArray) || m_metafiles.size() < 2) {
    m_extents = recorded.extents;
    return;
  }
  QvGeExtents3d all;
  bool first = true;
  for (const QvSmartPtr<Metafile>& entry : m_metafiles) {
    if (!entry)
      continue;
    if (first) {
      all = entry->extents;
      first = false;
    } else if (isValidBox(entry->extents)) {
      all.addPoint(entry->extents.minPoint());
      all.addPoint(entry->extents.maxPoint());
    }
  }
  m_extents = all;
  setFlag(kNodeValid, isValidBox(all));
}

void QvGsEntityNode::update(QvGsBaseVectorizeView& view, QvGsContainerNode* container)
{
  model().refreshChangedLayers();
  if (metafile(view, true)) {
    if (container && !hasFlag(kNodeUpdated)) {
      container->m_index->insert(this);
      setFlag(kNodeUpdated, true);
    }
    return;
  }
  QvGiExtAccum& accumulator = model().extentsAccumulator();
  accumulator.replaceExtents(QvGeExtents3d());
  QvSmartPtr<Metafile> recorded = QvRxObjectImpl<Metafile>::createObject();
  view.setDependencyMask(0);
  bool drawn = true;
  {
    const RecordingScope recording(model(), view, recorded->first);
    if (const QvSmartPtr<QvGiDrawable> drawable = underlyingDrawable()) {
      drawn = view.drawLeavingOutFailure(drawableId(), drawable.get(), [&] {
        const PathMarkScope marked(view, hasFlag(kNodePathMarked));
        view.drawCachedDrawable(drawable.get());
      });
    }
  }
  if (view.isAborted())
    return;
  if (!drawn) {
    // What the drawable recorded before it failed goes: the node keeps an empty
    // recording, which stands until what the drawable asked for changes.
    recorded = QvRxObjectImpl<Metafile>::createObject();
    accumulator.replaceExtents(QvGeExtents3d());
  }
  recorded->dependencyMask = view.dependencyMask();
  recorded->deviations = view.deviationValues();
  if (container) {
    // Out of the index while the extents change.
    if (hasFlag(kNodeUpdated))
      container->m_index->remove(this);
    else
      setFlag(kNodeUpdated, true);
  }
  QvGeExtents3d box;
  const bool hasBox = accumulator.extentsOut(box);
  recorded->extents = box;
  setFlag(kNodeValid, hasBox);
  setMetafile(view, recorded.get());
  updateNodeExtents(*recorded);
  if (container)
    container->m_index->insert(this);
}

void QvGsEntityNode::play(QvGsBaseVectorizeView& view, const Metafile& metafile)
{
  const PathMarkScope marked(view, hasFlag(kNodePathMarked));
  metafile.play(view);
}

void QvGsEntityNode::display(QvGsBaseVectorizeView& view)
{
  if (const Metafile* recorded = metafile(view, false))
    view.drawLeavingOutFailure(drawableId(), transientDrawable(), [&] { play(view, *recorded); });
}

void QvGsEntityNode::invalidate(QvGsContainerNode* container, const QvGsBaseVectorizeView* view, std::uint32_t mask)
{
  if (view) {
    const std::size_t id = std::size_t(view->viewId());
    if (hasFlag(kNodeViewIdIndexed) && id < m_metafiles.size() && m_metafiles[id] &&
        (m_metafiles[id]->dependencyMask & mask))
      m_metafiles[id] = nullptr;
  } else if (hasFlag(kNodeMetafileArray)) {
    m_metafiles.clear();
    setFlag(kNodeViewIdIndexed, false);
  } else {
    m_single = nullptr;
  }
  if (container)
    container->childrenChanged();
}

QvGsLayerNode* QvGsEntityNode::layersChanged()
{
  if (!hasFlag(kNodeMetafileArray)) {
    if (m_single && m_single->usesChangedLayer())
      m_single = nullptr;
    return nullptr;
  }
  for (std::size_t i = 0; i < m_metafiles.size(); ++i) {
    if (!m_metafiles[i] || !m_metafiles[i]->usesChangedLayer())
      continue;
    const QvSmartPtr<Metafile> stale = m_metafiles[i];
    for (std::size_t j = i; j < m_metafiles.size(); ++j)
      if (m_metafiles[j] == stale)
        m_metafiles[j] = nullptr;
  }
  return nullptr;
}
