#include "graphics/gs/QvGsEntityNode.h"

#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsContainerNode.h"

QV_DEFINE_RTTI_MEMBERS(QvGsEntityNode, QvGsNode, u"QvGsEntityNode")

namespace {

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

// A recording that depends on the regeneration kind, with the kind it was made in.
class QvGsEntityNode::KindMetafile : public Metafile
{
public:
  explicit KindMetafile(std::int32_t regenKind)
      : m_regenKind(regenKind)
  {
  }
  std::int32_t regenKind() const override { return m_regenKind; }

private:
  std::int32_t m_regenKind;
};

// A recording that depends on a deviation, with the view's deviations it was made at.
class QvGsEntityNode::DeviationMetafile : public KindMetafile
{
public:
  DeviationMetafile(std::int32_t regenKind, const std::array<double, 5>& deviations)
      : KindMetafile(regenKind)
      , m_deviations(deviations)
  {
  }

protected:
  const std::array<double, 5>* deviations() const override { return &m_deviations; }

private:
  std::array<double, 5> m_deviations;
};

QvSmartPtr<QvGsEntityNode::Metafile> QvGsEntityNode::Metafile::make(QvGsLayerRecord&& records,
                                                                    std::uint32_t dependencyMask,
                                                                    std::int32_t regenKind,
                                                                    const std::array<double, 5>& deviations)
{
  const std::int32_t kind = (dependencyMask & kViewPropRegenKind) ? regenKind : 0;
  QvSmartPtr<Metafile> made;
  // One per entity, as the node: from the graphics block pool.
  if (dependencyMask & kViewPropDeviations)
    made = QvGiPooledObject<DeviationMetafile>::createObject(kind, deviations);
  else if (kind != 0)
    made = QvGiPooledObject<KindMetafile>::createObject(kind);
  else
    made = QvGiPooledObject<Metafile>::createObject();
  made->first = std::move(records);
  made->dependencyMask = dependencyMask;
  return made;
}

void QvGsEntityNode::Metafile::play(QvGsBaseVectorizeView& view) const
{
  const QvGiContext* context = view.drawingContext();
  const bool plotting = context && context->isPlotGeneration();
  for (const QvGsLayerRecord* record = &first; record; record = record->next.get()) {
    if (record->geometry && (!record->layerNode || record->layerNode->shows(plotting)))
      view.playDrawableMetafile(record->geometry.get());
  }
}

bool QvGsEntityNode::Metafile::playAsPixel(QvGsBaseVectorizeView& view, const QvGePoint3d& point) const
{
  const QvGiContext* context = view.drawingContext();
  const bool plotting = context && context->isPlotGeneration();
  for (const QvGsLayerRecord* record = &first; record; record = record->next.get()) {
    if (record->geometry && (!record->layerNode || record->layerNode->shows(plotting)))
      return view.playDrawableMetafileAsPixel(record->geometry.get(), point);
  }
  // Nothing shows: nothing to draw either way.
  return true;
}

bool QvGsEntityNode::Metafile::tooCoarseFor(const QvGsBaseVectorizeView& view) const
{
  const std::array<double, 5>* recorded = deviations();
  if (!recorded)
    return false;
  const std::array<double, 5>& now = view.deviationValues();
  for (std::size_t kind = 0; kind < now.size(); ++kind)
    if ((dependencyMask & (kViewPropDeviation << kind)) && (*recorded)[kind] > now[kind])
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

// A node's recordings kept per regeneration kind or view.
class QvGsEntityNode::SlotArray : public QvRxObject
{
public:
  std::vector<Slot> slots;
};

QvGsEntityNode::Metafile* QvGsEntityNode::single() const
{
  return hasFlag(kNodeMetafileArray) ? nullptr : static_cast<Metafile*>(m_recorded.get());
}

std::vector<QvGsEntityNode::Slot>& QvGsEntityNode::slots() const
{
  return static_cast<SlotArray&>(*m_recorded).slots;
}

QvGsEntityNode::Slot* QvGsEntityNode::slotAt(std::size_t index) const
{
  if (!hasFlag(kNodeMetafileArray) || index >= slots().size() || !slots()[index].metafile)
    return nullptr;
  return &slots()[index];
}

bool QvGsEntityNode::usesSharedRecordings(const QvGsBaseVectorizeView& view)
{
  return !view.frozenLayers() || view.frozenLayers()->empty();
}

QvGsEntityNode::Metafile* QvGsEntityNode::metafile(const QvGsBaseVectorizeView& view, bool checkValid)
{
  if (!hasFlag(kNodeMetafileArray)) {
    Metafile* one = usesSharedRecordings(view) ? single() : nullptr;
    return one && (one->regenKind() == 0 || one->regenKind() == view.regenerationKind()) ? one : nullptr;
  }
  if (hasFlag(kNodeViewIdIndexed)) {
    const Slot* slot = slotAt(std::size_t(view.viewId()));
    if (!slot || (checkValid && isStaleFor(view, *slot->metafile)))
      return findCompatibleMetafile(view);
    return slot->metafile.get();
  }
  if (!usesSharedRecordings(view))
    return nullptr;
  const Slot* slot = slotAt(std::size_t(view.regenerationKind() - 2));
  return slot ? slot->metafile.get() : nullptr;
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
    const Slot* candidate = otherId == view.viewId() ? nullptr : slotAt(std::size_t(otherId));
    if (!candidate)
      continue;
    const QvGsBaseModel::ViewProps* record = model().setRecord(otherId);
    const std::uint32_t depends = candidate->metafile->dependencyMask;
    if (!record || (depends & kViewPropFrozenLayers) || !record->frozenLayers->empty() ||
        (own->differenceMask(*record) & depends & ~kViewPropDeviations) != 0 ||
        candidate->metafile->tooCoarseFor(view))
      continue;
    const Slot shared = *candidate;
    storeAt(std::size_t(view.viewId()), shared);
    return shared.metafile.get();
  }
  return nullptr;
}

bool QvGsEntityNode::isStaleFor(const QvGsBaseVectorizeView& view, const Metafile& recorded) const
{
  // A recording that depends on the regeneration kind keeps the kind it was made for,
  // and is measured against that: a view whose record was dropped by a camera change
  // still has its kind.
  const std::int32_t kind = recorded.regenKind();
  if (kind != 0 && kind != view.regenerationKind())
    return true;
  const std::uint32_t compared = kind != 0 ? kViewPropDeviations | kViewPropRegenKind : kViewPropDeviations;
  return (model().viewChangesOrAll(view.viewId()) & recorded.dependencyMask & ~compared) != 0 ||
         recorded.tooCoarseFor(view);
}

void QvGsEntityNode::storeAt(std::size_t index, const Slot& slot)
{
  if (!hasFlag(kNodeMetafileArray)) {
    m_recorded = QvRxObjectImpl<SlotArray>::createObject();
    setFlag(kNodeMetafileArray, true);
  }
  std::vector<Slot>& all = slots();
  if (all.size() <= index)
    all.resize(index + 1);
  all[index] = slot;
}

bool QvGsEntityNode::keepsAsSingle(const Metafile& metafile) const
{
  if (hasFlag(kNodeMetafileArray))
    return false;
  const Metafile* one = single();
  return !one || one->regenKind() == 0 || one->regenKind() == metafile.regenKind();
}

void QvGsEntityNode::moveSingleToSlot()
{
  const Metafile* one = single();
  if (!one || one->dependencyMask != kViewPropRegenKind)
    return;
  const Slot moved{QvSmartPtr<Metafile>(const_cast<Metafile*>(one)), m_extents};
  storeAt(std::size_t(one->regenKind() - 2), moved);
}

void QvGsEntityNode::convertToViewIdIndexing(const QvGsBaseVectorizeView& view)
{
  if (hasFlag(kNodeViewIdIndexed))
    return;
  moveSingleToSlot();
  if (hasFlag(kNodeMetafileArray)) {
    // Each view's entry by regeneration kind moves to the view's id, unless the view
    // has frozen layers.
    const QvGsBaseVectorizeDevice* device = view.owningDevice();
    std::vector<Slot> byView(device ? device->viewCount() : 0);
    for (std::uint32_t i = device ? device->viewCount() : 0; i-- > 0;) {
      const QvGsBaseVectorizeView* other = device->viewByIndex(i);
      const Slot* byKind = slotAt(std::size_t(other->regenerationKind() - 2));
      const QvGsBaseModel::ViewProps* record = model().setRecord(other->viewId());
      if (!byKind || !record || !record->frozenLayers->empty())
        continue;
      const std::size_t id = std::size_t(other->viewId());
      if (byView.size() <= id)
        byView.resize(id + 1);
      byView[id] = *byKind;
    }
    slots() = std::move(byView);
  }
  setViewIdIndexed(true);
}

void QvGsEntityNode::setViewIdIndexed(bool on)
{
  setFlag(kNodeViewIdIndexed, on);
  model().setKeepsViewRecordings(*this, on);
  if (m_container)
    m_container->childKeepsViewRecordings(*this, on);
}

void QvGsEntityNode::setMetafile(const QvGsBaseVectorizeView& view, Metafile* metafile, const QvGeExtents3d& extents)
{
  // What a view with frozen layers recorded lacks their geometry: it depends on the
  // frozen layers, so that thawing them drops it.
  const bool frozen = !usesSharedRecordings(view);
  if (frozen)
    metafile->dependencyMask |= kViewPropFrozenLayers;
  const std::uint32_t depends = metafile->dependencyMask;
  const Slot slot{QvSmartPtr<Metafile>(metafile), extents};
  if (hasFlag(kNodeViewIdIndexed)) {
    storeAt(std::size_t(view.viewId()), slot);
  } else if (depends == 0 || (depends == kViewPropRegenKind && keepsAsSingle(*metafile))) {
    m_recorded = metafile;
    setFlag(kNodeMetafileArray, false);
  } else if (depends == kViewPropRegenKind) {
    moveSingleToSlot();
    storeAt(std::size_t(view.regenerationKind() - 2), slot);
  } else {
    convertToViewIdIndexing(view);
    storeAt(std::size_t(view.viewId()), slot);
  }
  updateNodeExtents(extents);
}

std::uint32_t QvGsEntityNode::dependencyFor(std::int32_t viewId) const
{
  if (!hasFlag(kNodeMetafileArray))
    return single() ? single()->dependencyMask & kViewPropRegenKind : 0;
  if (!hasFlag(kNodeViewIdIndexed))
    return kViewPropRegenKind;
  // A view that has nothing here yet depends on everything.
  const Slot* slot = slotAt(std::size_t(viewId));
  return slot ? slot->metafile->dependencyMask : kViewPropAll;
}

void QvGsEntityNode::updateNodeExtents(const QvGeExtents3d& recorded)
{
  if (!hasFlag(kNodeMetafileArray) || slots().size() < 2) {
    m_extents = recorded;
    return;
  }
  QvGeExtents3d all;
  bool first = true;
  for (const Slot& slot : slots()) {
    if (!slot.metafile)
      continue;
    if (first) {
      all = slot.extents;
      first = false;
    } else if (isValidBox(slot.extents)) {
      all.addPoint(slot.extents.minPoint());
      all.addPoint(slot.extents.maxPoint());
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
      container->indexChild(*this);
      setFlag(kNodeUpdated, true);
    }
    return;
  }
  QvGiExtAccum& accumulator = model().extentsAccumulator();
  accumulator.replaceExtents(QvGeExtents3d());
  QvGsLayerRecord records;
  view.setDependencyMask(0);
  bool drawn = true;
  {
    const RecordingScope recording(model(), view, records);
    if (const QvSmartPtr<QvGiDrawable> drawable = underlyingDrawable()) {
      setFlag(kNodeTinyAsPixel, drawable->drawsAsPixelWhenTiny());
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
    records = QvGsLayerRecord();
    accumulator.replaceExtents(QvGeExtents3d());
  }
  const QvSmartPtr<Metafile> recorded =
      Metafile::make(std::move(records), view.dependencyMask(), view.regenerationKind(), view.deviationValues());
  if (container) {
    // Out of the index while the extents change.
    if (hasFlag(kNodeUpdated))
      container->unindexChild(*this);
    else
      setFlag(kNodeUpdated, true);
  }
  QvGeExtents3d box;
  const bool hasBox = accumulator.extentsOut(box);
  setFlag(kNodeValid, hasBox);
  setMetafile(view, recorded.get(), box);
  if (container)
    container->indexChild(*this);
}

void QvGsEntityNode::play(QvGsBaseVectorizeView& view, const Metafile& metafile)
{
  const PathMarkScope marked(view, hasFlag(kNodePathMarked));
  if (hasFlag(kNodeTinyAsPixel) && hasFlag(kNodeValid) && view.coversUnderAPixel(m_extents) &&
      metafile.playAsPixel(view, m_extents.minPoint() + (m_extents.maxPoint() - m_extents.minPoint()) * 0.5))
    return;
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
    Slot* slot = hasFlag(kNodeViewIdIndexed) ? slotAt(std::size_t(view->viewId())) : nullptr;
    if (slot && (slot->metafile->dependencyMask & mask))
      slot->metafile = nullptr;
  } else if (hasFlag(kNodeMetafileArray)) {
    slots().clear();
    if (hasFlag(kNodeViewIdIndexed))
      setViewIdIndexed(false);
  } else {
    m_recorded = nullptr;
  }
  if (container)
    container->childrenChanged();
  // Its own container walks it again, whichever container the caller named.
  if (!view && m_container && m_container != container)
    m_container->childrenChanged();
}

QvGsLayerNode* QvGsEntityNode::layersChanged()
{
  if (!hasFlag(kNodeMetafileArray)) {
    if (single() && single()->usesChangedLayer())
      m_recorded = nullptr;
    return nullptr;
  }
  std::vector<Slot>& all = slots();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].metafile || !all[i].metafile->usesChangedLayer())
      continue;
    const QvSmartPtr<Metafile> stale = all[i].metafile;
    for (std::size_t j = i; j < all.size(); ++j)
      if (all[j].metafile == stale)
        all[j].metafile = nullptr;
  }
  return nullptr;
}
