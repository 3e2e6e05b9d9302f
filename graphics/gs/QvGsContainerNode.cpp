#include "graphics/gs/QvGsContainerNode.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsEntityNode.h"
#include "graphics/gs/QvGsLightNode.h"

#include <algorithm>
#include <utility>

QV_DEFINE_RTTI_MEMBERS(QvGsContainerNode, QvGsNode, u"QvGsContainerNode")

// The world draw a container's drawable draws into to tell its children: each drawable
// drawn at the top becomes a child, every primitive is dropped, and the questions of
// drawing go to the view's vectorizer.
class QvGsContainerNode::Collector final : public QvGiWorldDraw, public QvGiWorldGeometry
{
public:
  Collector(QvGiWorldDraw& wrapped, QvGsContainerNode& container)
      : m_wrapped(wrapped)
      , m_container(container)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int regenKind() const override { return m_wrapped.regenKind(); }
  bool abortRequested() const override { return m_wrapped.abortRequested(); }
  QvGiSubEntityTraits& traitsInterface() const override { return m_wrapped.traitsInterface(); }
  QvGiContext* drawContext() const override { return m_wrapped.drawContext(); }
  QvGiGeometry& geometryInterface() const override { return const_cast<Collector&>(*this); }
  QvGiWorldGeometry& worldGeometry() const override { return const_cast<Collector&>(*this); }
  bool draggingActive() const override { return m_wrapped.draggingActive(); }
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_wrapped.deviationAt(kind, point);
  }
  std::int32_t contextSetting() const override { return m_wrapped.contextSetting(); }

  QvGeMatrix4x4 modelToWorldMatrix() const override { return m_transforms.empty() ? QvGeMatrix4x4() : m_transforms.back(); }
  QvGeMatrix4x4 worldToModelMatrix() const override { return modelToWorldMatrix().inverseCopy(); }
  void pushModelMatrix(const QvGeMatrix4x4& matrix) override { m_transforms.push_back(modelToWorldMatrix() * matrix); }
  void pushModelNormal(const QvGeVector3d& normal) override
  {
    m_transforms.push_back(modelToWorldMatrix() * QvGeMatrix4x4::frameOfNormal(normal));
  }
  void popModelMatrix() override
  {
    if (m_transforms.empty())
      throw QvError(eInvalidInput);
    m_transforms.pop_back();
  }
  void drawCircle(const QvGePoint3d&, double, const QvGeVector3d&) override {}
  void drawCircle3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&) override {}
  void drawArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, int) override {}
  void drawArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, int) override {}
  void drawPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, std::int32_t) override {}
  void drawPolygon(std::int32_t, const QvGePoint3d*) override {}
  void drawLwPolyline(const QvGiPolyline&, std::uint32_t, std::uint32_t) override {}
  void drawMesh(std::uint32_t, std::uint32_t, const QvGePoint3d*, const EdgeAttributes*, const FaceAttributes*,
                const VertexAttributes*) override
  {
  }
  void drawShell(std::int32_t, const QvGePoint3d*, std::int32_t, const std::int32_t*, const EdgeAttributes*,
                 const FaceAttributes*, const VertexAttributes*) override
  {
  }
  void drawTextStyled(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const char16_t*, std::int32_t,
                      bool, const QvGiTextStyle&) override
  {
  }
  void drawTextScaled(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, double, double, double,
                      const QvString&) override
  {
  }
  void drawXline(const QvGePoint3d&, const QvGePoint3d&) override {}
  void drawRay(const QvGePoint3d&, const QvGePoint3d&) override {}
  void drawNurbs(const QvGeNurbCurve3d&) override {}
  void drawEllipticArc(const QvGeEllipArc3d&, const QvGePoint3d*, int) override {}
  void drawWorldLine(const QvGePoint3d&, const QvGePoint3d&) override {}
  void beginClipBoundary(const QvGiClipBoundary&) override {}
  void endClipBoundary() override {}
  void reportExtents(const QvGePoint3d&, const QvGePoint3d&) override {}
  const QvGiPathNode* currentDrawableDesc() const override { return nullptr; }
  // Children are what the drawable draws at the top; what they draw in turn is theirs.
  // Each becomes a child a few drawables later, its place in the model's node table asked
  // into the cache meanwhile: in a large drawing that place is seldom there.
  bool drawNested(const QvGiDrawable* drawable) override
  {
    if (!drawable)
      throw QvError(eNullObjectPointer);
    m_container.model().prefetchNode(drawable);
    if (m_waiting.size() == kWaiting)
      m_container.addChild(m_waiting[m_nextWaiting].get());
    else
      m_waiting.emplace_back();
    m_waiting[m_nextWaiting] = QvSmartPtr<const QvGiDrawable>(drawable);
    m_nextWaiting = (m_nextWaiting + 1) % kWaiting;
    return true;
  }
  // Adds the drawables still waiting, in the order drawn; called once the drawable drew.
  void addWaiting()
  {
    const std::size_t count = m_waiting.size();
    const std::size_t oldest = count == kWaiting ? m_nextWaiting : 0;
    for (std::size_t i = 0; i < count; ++i)
      m_container.addChild(m_waiting[(oldest + i) % kWaiting].get());
    m_waiting.clear();
    m_nextWaiting = 0;
  }

private:
  static constexpr std::size_t kWaiting = 8;

  QvGiWorldDraw& m_wrapped;
  QvGsContainerNode& m_container;
  std::vector<QvGeMatrix4x4> m_transforms;
  // The drawables not yet added, a ring of at most kWaiting whose oldest is at
  // m_nextWaiting once full.
  // Held as given: a drawable needs no protocol query to be held.
  std::vector<QvSmartPtr<const QvGiDrawable>> m_waiting;
  std::size_t m_nextWaiting = 0;
};

// Displays each child the query finds, in the order found.
class QvGsContainerNode::DisplayVisitor final : public QvSiVisitor
{
public:
  DisplayVisitor(const QvSiShape& shape, QvGsBaseVectorizeView& view)
      : m_shape(shape)
      , m_view(view)
  {
  }
  void visit(QvSiEntity* entity, bool completelyInside) override
  {
    auto& child = static_cast<QvGsEntityNode&>(*entity);
    if (!m_view.isAborted() && child.mayMeet(m_shape, completelyInside))
      child.display(m_view);
  }

private:
  const QvSiShape& m_shape;
  QvGsBaseVectorizeView& m_view;
};

// Sets the bit of the place of each child the query finds: those are the ones to display.
class QvGsContainerNode::VisibleSet final : public QvSiVisitor
{
public:
  VisibleSet(const QvSiShape& shape, std::vector<std::uint64_t>& bits)
      : m_shape(shape)
      , m_bits(bits)
  {
  }
  void visit(QvSiEntity* entity, bool completelyInside) override
  {
    auto& child = static_cast<QvGsEntityNode&>(*entity);
    if (child.mayMeet(m_shape, completelyInside))
      set(child.m_place);
  }
  // Every child of a run wholly inside may meet the shape; the keys are their places.
  void visitInside(const QvSiEntry* entries, std::uint32_t count) override
  {
    for (std::uint32_t i = 0; i < count; ++i)
      set(entries[i].key);
  }

private:
  void set(std::uint32_t place) { m_bits[place / 64] |= std::uint64_t(1) << (place % 64); }

  const QvSiShape& m_shape;
  std::vector<std::uint64_t>& m_bits;
};

QvGsContainerNode::QvGsContainerNode(QvGsBaseModel& model, const QvGiDrawable* drawable)
    : QvGsNode(model, drawable)
    , m_index(QvSiSpatialIndex::create(false, 30, 20))
{
  setFlag(kNodeContainer, true);
}

QvGsContainerNode::~QvGsContainerNode()
{
  // The children stay with the model, free to join another container.
  forgetChildren();
  for (QvGsLightNode* light : m_lights)
    light->m_lightOwner = nullptr;
}

std::uint32_t QvGsContainerNode::childCount() const
{
  std::uint32_t count = 0;
  for (const QvGsEntityNode* child = m_first; child; child = child->m_nextSibling)
    ++count;
  return count;
}

void QvGsContainerNode::addChild(const QvGiDrawable* drawable)
{
  auto* child = dynamic_cast<QvGsEntityNode*>(model().findNode(drawable));
  if (child) {
    if (child->hasFlag(kNodeChildOfContainer))
      throw QvError(eInvalidInput);
    // A light whose node was made before (drawn on its own, say) is lit here too.
    if (auto* light = dynamic_cast<QvGsLightNode*>(child); light && !light->m_lightOwner)
      appendLight(light);
  } else if (isLightKind(drawable->drawableKind())) {
    auto* light = static_cast<QvGsLightNode*>(model().makeLightNode(drawable));
    appendLight(light);
    child = light;
  } else {
    // A nested block-like drawable is an entity here: its geometry records as one.
    child = static_cast<QvGsEntityNode*>(model().makeEntityNode(drawable));
  }
  child->setFlag(kNodeChildOfContainer, true);
  child->m_container = this;
  place(*child);
  if (child->hasFlag(kNodeViewIdIndexed))
    childKeepsViewRecordings(*child, true);
  child->m_previousSibling = m_last;
  child->m_nextSibling = nullptr;
  if (m_last)
    m_last->m_nextSibling = child;
  else
    m_first = child;
  m_last = child;
  childrenChanged();
}

void QvGsContainerNode::childrenChanged()
{
  // Every view walks the children again: a mask kept for a view that has not walked
  // since would let it skip the change.
  setFlag(kNodeUpdated, false);
  m_views.clear();
  m_childrenSettled = false;
}

void QvGsContainerNode::childKeepsViewRecordings(QvGsEntityNode& child, bool byView)
{
  const auto at = std::lower_bound(
      m_viewChildren.begin(), m_viewChildren.end(), child.m_place,
      [](const QvGsEntityNode* held, std::uint32_t place) { return held->m_place < place; });
  if (!byView) {
    if (at != m_viewChildren.end() && *at == &child)
      m_viewChildren.erase(at);
    return;
  }
  m_viewChildren.insert(at, &child);
  // Each view's next update walks it, as the views that last walked knew it not.
  for (ViewState& state : m_views)
    state.viewMask = kViewPropAll;
}

void QvGsContainerNode::place(QvGsEntityNode& child)
{
  child.m_place = m_places++;
}

void QvGsContainerNode::renumber()
{
  std::uint32_t place = 0;
  for (QvGsEntityNode* child = m_first; child; child = child->m_nextSibling)
    child->m_place = place++;
  m_places = place;
  m_freedPlaces = 0;
  index().refreshKeys();
}

void QvGsContainerNode::appendLight(QvGsLightNode* light)
{
  // A light joins one list, which it leaves when its node goes.
  light->m_lightOwner = this;
  m_lights.push_back(light);
}

void QvGsContainerNode::addLight(const QvGiDrawable* drawable, const QvGeMatrix4x4& transform)
{
  if (!drawable || model().findNode(drawable))
    return;
  auto* light = static_cast<QvGsLightNode*>(model().makeLightNode(drawable));
  light->setTransform(transform);
  appendLight(light);
}

void QvGsContainerNode::removeLight(QvGsLightNode* light)
{
  m_lights.erase(std::remove(m_lights.begin(), m_lights.end(), light), m_lights.end());
  if (light && light->m_lightOwner == this)
    light->m_lightOwner = nullptr;
}

void QvGsContainerNode::removeChild(QvGsNode* node)
{
  if (auto* light = dynamic_cast<QvGsLightNode*>(node))
    removeLight(light);
  auto* child = dynamic_cast<QvGsEntityNode*>(node);
  if (!child || child->m_container != this)
    return;
  (child->m_previousSibling ? child->m_previousSibling->m_nextSibling : m_first) = child->m_nextSibling;
  (child->m_nextSibling ? child->m_nextSibling->m_previousSibling : m_last) = child->m_previousSibling;
  child->m_previousSibling = child->m_nextSibling = nullptr;
  if (child->hasFlag(kNodeViewIdIndexed))
    childKeepsViewRecordings(*child, false);
  child->m_container = nullptr;
  child->setFlag(kNodeChildOfContainer, false);
  if (child->hasFlag(kNodeUpdated)) {
    unindexChild(*child);
    child->setFlag(kNodeUpdated, false);
  }
  if (++m_freedPlaces > m_places / 2)
    renumber();
}

void QvGsContainerNode::forgetChildren()
{
  for (QvGsEntityNode* child = m_first; child;) {
    QvGsEntityNode* next = child->m_nextSibling;
    child->setFlag(kNodeUpdated | kNodeChildOfContainer | kNodeIndexPending, false);
    child->m_previousSibling = child->m_nextSibling = nullptr;
    child->m_container = nullptr;
    child = next;
  }
  m_first = m_last = nullptr;
  m_viewChildren.clear();
  m_places = m_freedPlaces = 0;
  m_unindexed = 0;
  m_index->clear();
}

void QvGsContainerNode::setViewState(std::int32_t viewId, const ViewState& state)
{
  const std::size_t id = std::size_t(viewId);
  if (m_views.size() <= id)
    m_views.resize(id + 1);
  m_views[id] = state;
}

void QvGsContainerNode::invalidate(QvGsContainerNode*, const QvGsBaseVectorizeView* view, std::uint32_t)
{
  if (view) {
    // Recordings shared between views depend on no view property but the regeneration
    // kind and frozen layers, which the next update compares; the model reaches the
    // children that keep recordings by view id.
    if (m_childrenSettled)
      return;
    setFlag(kNodeUpdated, false);
    setViewState(view->viewId(), ViewState());
    return;
  }
  m_views.clear();
  m_childrenSettled = false;
  setFlag(kNodeValid | kNodeUpdated, false);
  forgetChildren();
}

QvGsLayerNode* QvGsContainerNode::layersChanged()
{
  childrenChanged();
  return nullptr;
}

void QvGsContainerNode::update(QvGsBaseVectorizeView& view, QvGsContainerNode* parent)
{
  const bool deferIndexing = std::exchange(m_deferNextIndexing, false);
  model().refreshChangedLayers();
  if (!hasFlag(kNodeValid)) {
    if (const QvSmartPtr<QvGiDrawable> drawable = underlyingDrawable()) {
      Collector collector(view.vectorizer(), *this);
      try {
        drawable->drawInWorld(&collector);
        collector.addWaiting();
      } catch (...) {
        // Half a child list would refuse its children the next time.
        invalidate(nullptr, nullptr, 0);
        throw;
      }
    }
    if (view.isAborted()) {
      invalidate(nullptr, nullptr, 0);
      return;
    }
    setFlag(kNodeValid, true);
  }
  const std::int32_t id = view.viewId();
  const std::uint32_t changes = model().viewChangesOrAll(id);
  // With settled children, those sharing their recordings between views are passed by a
  // view's changes: each found its recording for the view's regeneration kind at the
  // view's last update, and finds it still (another view's recordings move it at most
  // to the kind's slot), unless the view has frozen layers now.
  bool viewChildrenOnly = false;
  if (hasFlag(kNodeUpdated)) {
    const ViewState state = std::size_t(id) < m_views.size() ? m_views[std::size_t(id)] : ViewState();
    const bool unchanged = !(state.mask & changes);
    if (m_childrenSettled && QvGsEntityNode::usesSharedRecordings(view) &&
        (unchanged || state.regenKind == view.regenerationKind())) {
      if (!(state.viewMask & changes))
        return;
      viewChildrenOnly = true;
    } else if (!m_childrenSettled && unchanged) {
      return;
    }
  }
  // Until the walk completes, the children are not known to be settled.
  m_childrenSettled = false;
  m_deferringIndex = deferIndexing;
  struct StopDeferring
  {
    QvGsContainerNode& container;
    ~StopDeferring()
    {
      container.m_displayUnindexed |= container.m_deferringIndex;
      container.m_deferringIndex = false;
    }
  } stopDeferring{*this};
  // The accumulator learns the extents of what the children record.
  QvGiExtAccum& accumulator = model().extentsAccumulator();
  accumulator.attachContext(&view.vectorizer());
  view.extentsTap().setTarget(accumulator);
  struct Disconnect
  {
    QvGsBaseVectorizeView& view;
    QvGiExtAccum& accumulator;
    ~Disconnect()
    {
      view.extentsTap().setTarget(*sharedEmptyGeometry);
      accumulator.attachContext(nullptr);
    }
  } disconnect{view, accumulator};
  // Lights drawn inside a child while it records join the light list.
  const QvGsBaseVectorizeView::LightSearch search(view, *this);
  const QvGsBaseModel::UpdateProgressFn* progress =
      !parent && !viewChildrenOnly && model().updateProgress() ? &model().updateProgress() : nullptr;
  const std::uint32_t count = progress ? childCount() : 0;
  const std::uint32_t hundredth = std::max<std::uint32_t>(count / 100, 1);
  std::uint32_t done = 0;
  // Every child in drawing order, or those keeping recordings by view id.
  std::size_t index = 0;
  const auto following = [&](QvGsEntityNode* child) {
    if (!viewChildrenOnly)
      return child->m_nextSibling;
    return ++index < m_viewChildren.size() ? m_viewChildren[index] : nullptr;
  };
  QvGsEntityNode* first = !viewChildrenOnly ? m_first : m_viewChildren.empty() ? nullptr : m_viewChildren.front();
  std::uint32_t sharedMask = 0;
  std::uint32_t viewMask = 0;
  // A few children ahead of the one updated in a walk of them all, whose drawables are
  // asked into the cache.
  constexpr int kAhead = 8;
  QvGsEntityNode* ahead = viewChildrenOnly ? nullptr : first;
  for (int i = 0; i < kAhead && ahead; ++i)
    ahead = ahead->m_nextSibling;
  for (QvGsEntityNode* child = first; child; child = following(child)) {
    if (ahead) {
      ahead->prefetchDrawable();
      ahead = ahead->m_nextSibling;
    }
    child->update(view, this);
    if (progress && (++done % hundredth == 0 || done == count))
      (*progress)(done, count);
    if (view.isAborted()) {
      // What was not updated stays to be updated for this view.
      for (QvGsEntityNode* rest = child; rest; rest = following(rest))
        rest->invalidate(nullptr, &view, changes);
      setViewState(id, ViewState());
      return;
    }
    (child->hasFlag(kNodeViewIdIndexed) ? viewMask : sharedMask) |= child->dependencyFor(id);
  }
  if (!viewChildrenOnly) {
    m_sharedMask = sharedMask;
    setFlag(kNodeUpdated, true);
  }
  m_childrenSettled = true;
  setViewState(id, ViewState{m_sharedMask | viewMask, viewMask, view.regenerationKind()});
}

void QvGsContainerNode::displayInListOrder(QvGsBaseVectorizeView& view)
{
  for (QvGsEntityNode* child = m_first; child && !view.isAborted(); child = child->m_nextSibling)
    child->display(view);
}

void QvGsContainerNode::indexChild(QvGsEntityNode& child)
{
  if (!m_deferringIndex) {
    index().insert(&child);
    return;
  }
  child.setFlag(kNodeIndexPending, true);
  ++m_unindexed;
}

void QvGsContainerNode::unindexChild(QvGsEntityNode& child)
{
  if (!child.hasFlag(kNodeIndexPending)) {
    m_index->remove(&child);
    return;
  }
  child.setFlag(kNodeIndexPending, false);
  --m_unindexed;
}

void QvGsContainerNode::indexDeferredChildren() const
{
  // In list order, the order they were recorded in.
  for (QvGsEntityNode* child = m_first; child && m_unindexed != 0; child = child->m_nextSibling) {
    if (!child->hasFlag(kNodeIndexPending))
      continue;
    child->setFlag(kNodeIndexPending, false);
    --m_unindexed;
    m_index->insert(child);
  }
}

void QvGsContainerNode::lightView(QvGsBaseVectorizeView& view) const
{
  for (const QvGsLightNode* light : m_lights) {
    if (!light->isOn())
      continue;
    const QvGsLightNode::LightData data = light->transformedLight();
    if (const auto* distant = std::get_if<QvGiDistantLightTraitsData>(&data))
      view.addDistantLight(*distant);
    else if (const auto* point = std::get_if<QvGiPointLightTraitsData>(&data))
      view.addPointLight(*point);
    else if (const auto* spot = std::get_if<QvGiSpotLightTraitsData>(&data))
      view.addSpotLight(*spot);
  }
}

void QvGsContainerNode::display(QvGsBaseVectorizeView& view)
{
  if (view.renderModeQuietly() > 2)
    lightView(view);
  // The frame after the fit, which sees every child, needs no index.
  if (std::exchange(m_displayUnindexed, false) && m_unindexed != 0 && view.renderModeQuietly() == 0) {
    displayInListOrder(view);
    return;
  }
  QvGeExtents3d box;
  if (!index().extents(box)) {
    displayInListOrder(view);
    return;
  }
  const QvSiShape& shape = view.viewVolumeShape(box, 0, nullptr);
  if (view.renderModeQuietly() != 0) {
    DisplayVisitor visitor(shape, view);
    index().query(shape, visitor);
    return;
  }
  // Drawing order: the query sets the places of the children the view may see, then
  // those are displayed in list order. A display cut short starts again from the first
  // child the next time.
  if (view.isAborted())
    return;
  m_visible.assign((std::size_t(m_places) + 63) / 64, 0);
  VisibleSet visible(shape, m_visible);
  index().query(shape, visible);
  for (QvGsEntityNode* child = m_first; child && !view.isAborted(); child = child->m_nextSibling) {
    if ((m_visible[child->m_place / 64] >> (child->m_place % 64)) & 1)
      child->display(view);
  }
}
