#include "graphics/gs/QvGsNode.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/QvGsModel.h"

#include <unordered_set>

QV_DEFINE_RTTI_MEMBERS(QvGsNode, QvRxObject, u"QvGsNode")
QV_DEFINE_RTTI_MEMBERS(QvGsLayerNode, QvGsNode, u"QvGsLayerNode")

namespace {

// The caches alive now; the graphics system runs on one thread.
std::unordered_set<const QvGsCache*>& liveCaches()
{
  static std::unordered_set<const QvGsCache*> caches;
  return caches;
}

}

QvGsCache::QvGsCache()
{
  liveCaches().insert(this);
}

QvGsCache::QvGsCache(const QvGsCache&)
    : QvRxObject()
{
  liveCaches().insert(this);
}

QvGsCache::~QvGsCache()
{
  liveCaches().erase(this);
}

bool QvGsCache::isLive(const QvGsCache* cache)
{
  return cache && liveCaches().count(cache) != 0;
}

QvGsNode::QvGsNode(QvGsBaseModel& model, const QvGiDrawable* drawable)
    : m_model(model)
    , m_drawable(nullptr)
{
  if (drawable->hasDatabaseId() && !drawable->drawableId().isNullId()) {
    m_drawableId = drawable->drawableId();
    m_flags |= kNodeDrawableById;
    // Only a drawable held by id learns its node, which it answers while the node lives
    // (QvGsCache::isLive): a node may go after its drawable's drawing, or its drawable
    // after it, so neither tells the other.
    const_cast<QvGiDrawable*>(drawable)->attachGraphicsNode(this);
  } else {
    m_drawable = drawable;
  }
}

QvGsNode::~QvGsNode() = default;

QvSmartPtr<QvGiDrawable> QvGsNode::underlyingDrawable() const
{
  if (hasFlag(kNodeDrawableById))
    return m_model.openDrawable(m_drawableId);
  return QvSmartPtr<QvGiDrawable>(const_cast<QvGiDrawable*>(m_drawable));
}

QvGsLayerNode::QvGsLayerNode(QvGsBaseModel& model, const QvGiDrawable* layer)
    : QvGsNode(model, layer)
{
}

void QvGsLayerNode::refreshTraits()
{
  if (hasFlag(kNodeValid))
    return;
  m_traits.reset();
  if (const QvSmartPtr<QvGiDrawable> layer = underlyingDrawable())
    m_traits.flags = layer->setDrawableAttributes(&m_traits);
  setFlag(kNodeValid, true);
}

QvGsLayerNode::Change QvGsLayerNode::compareTraits()
{
  QvGiLayerTraitsData fresh;
  if (const QvSmartPtr<QvGiDrawable> layer = underlyingDrawable())
    fresh.flags = layer->setDrawableAttributes(&fresh);
  const bool sameTraits = fresh.color() == m_traits.color() && fresh.lineweight() == m_traits.lineweight() &&
                          fresh.linetypeId() == m_traits.linetypeId() &&
                          fresh.plotStyleType() == m_traits.plotStyleType() &&
                          (fresh.plotStyleType() != 3 || fresh.plotStyleId() == m_traits.plotStyleId());
  if (!sameTraits) {
    // The cached traits stay until the refresh, which follows once the geometry that
    // used them is dropped.
    setFlag(kNodeValid, false);
    return Change::traits;
  }
  if (fresh.flags == m_traits.flags)
    return Change::none;
  const bool frozenChanged = ((fresh.flags ^ m_traits.flags) & kLayerFrozenFlag) != 0;
  m_traits.flags = fresh.flags;
  return frozenChanged ? Change::frozen : Change::flags;
}

bool QvGsLayerNode::shows(bool plotting) const
{
  const std::uint32_t flags = m_traits.flags;
  return !(flags & kLayerOffFlag) && ((flags & kLayerPlottable) || !plotting);
}
