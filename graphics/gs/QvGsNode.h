#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGiDrawable;
class QvGsBaseModel;
class QvGsBaseVectorizeView;
class QvGsContainerNode;
class QvGsLayerNode;

// Bits of a node's flags.
enum QvGsNodeFlags : std::uint32_t
{
  // The drawable is held by its object id and opened through the model when needed.
  kNodeDrawableById = 0x1,
  kNodeContainer = 0x2,
  // Marked by the model's markPath; 0x8 is set and cleared with it.
  kNodePathMarked = 0x4,
  kNodePathMarkedToo = 0x8,
  // Container: children built; entity: extents valid; layer: traits read.
  kNodeValid = 0x10,
  // Entity: in its container's spatial index; container: its per-view masks hold.
  kNodeUpdated = 0x20,
  // Entity: an array of metafiles instead of one.
  kNodeMetafileArray = 0x80,
  // Entity: the array is indexed by view id, else by regeneration kind.
  kNodeViewIdIndexed = 0x100,
  kNodeChildOfContainer = 0x200,
  // Entity: recorded, waiting to join its container's index.
  kNodeIndexPending = 0x400,
  // Entity: its drawable may draw as a pixel on a screen when its box is under one.
  kNodeTinyAsPixel = 0x800,
};

// What the graphics system caches; not counted: the model owns it. A drawable keeps a
// pointer to its cache, which may go first: isLive tells whether it still exists.
class QvGsCache : public QvRxObject
{
public:
  QvGsCache();
  QvGsCache(const QvGsCache&);
  ~QvGsCache() override;
  static bool isLive(const QvGsCache* cache);

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
};

// The cache of one drawable in one model, linked in the model's list of nodes.
class QvGsNode : public QvGsCache
{
  QV_DECLARE_MEMBERS(QvGsNode);

  ~QvGsNode() override;
  QvGsNode(const QvGsNode&) = delete;
  QvGsNode& operator=(const QvGsNode&) = delete;

  QvGsBaseModel& model() const { return m_model; }
  // Drops cached geometry: of every view when view is null, else what depends on the
  // mask's view properties. container is the parent container node or null.
  virtual void invalidate(QvGsContainerNode* container, const QvGsBaseVectorizeView* view, std::uint32_t mask) = 0;
  // Records what is missing for the view.
  virtual void update(QvGsBaseVectorizeView& view, QvGsContainerNode* container) = 0;
  // Plays the cached geometry into the view.
  virtual void display(QvGsBaseVectorizeView& view) = 0;
  // False when the node has no valid extents.
  virtual bool extents(QvGeExtents3d& out) const = 0;
  // Run on every node after layers changed: a stale layer node returns itself, the
  // other nodes drop what used a changed layer and return null.
  virtual QvGsLayerNode* layersChanged() = 0;

  // The drawable, opened through the model when held by id; null when it cannot be.
  QvSmartPtr<QvGiDrawable> underlyingDrawable() const;
  // The null id for a drawable held by pointer; null for one held by id.
  const QvDbObjectId& drawableId() const { return hasFlag(kNodeDrawableById) ? m_drawableId : QvDbObjectId::kNull; }
  const QvGiDrawable* transientDrawable() const { return hasFlag(kNodeDrawableById) ? nullptr : m_drawable; }
  // Asks the drawable's memory into the processor's cache, for a walk that reaches it soon.
  void prefetchDrawable() const
  {
    if (hasFlag(kNodeDrawableById))
      m_drawableId.prefetchObject();
    else
      __builtin_prefetch(m_drawable);
  }
  std::uint32_t flags() const { return m_flags; }
  bool hasFlag(std::uint32_t bit) const { return (m_flags & bit) != 0; }
  void setFlag(std::uint32_t bit, bool on) { m_flags = on ? m_flags | bit : m_flags & ~bit; }
  QvGsNode* nextNode() const { return m_next; }

protected:
  QvGsNode(QvGsBaseModel& model, const QvGiDrawable* drawable);

private:
  friend class QvGsBaseModel;

  QvGsNode* m_previous = nullptr;
  QvGsNode* m_next = nullptr;
  QvGsBaseModel& m_model;
  // kNodeDrawableById tells which one the node holds.
  union
  {
    QvDbObjectId m_drawableId;
    const QvGiDrawable* m_drawable;
  };
  std::uint32_t m_flags = 0;

protected:
  // An entity node's place among its container's children, beside the flags, where the
  // node has room for it.
  std::uint32_t m_place = 0;
};

// One layer's traits as geometry was recorded with them: recording and playback go by
// layer, so a layer switched off or on needs no new recording.
class QvGsLayerNode : public QvGsNode
{
  QV_DECLARE_MEMBERS(QvGsLayerNode);

  QvGsLayerNode(QvGsBaseModel& model, const QvGiDrawable* layer);

  const QvGiLayerTraitsData& traits() const { return m_traits; }
  // Reads the layer's traits unless they are valid; a layer that does not open gets
  // the defaults.
  void refreshTraits();
  // What compareTraits found.
  enum class Change
  {
    none,
    // On, off or plottable: taken at once, playback reads them.
    flags,
    // Frozen or thawed: what was recorded lacks or holds the layer's geometry.
    frozen,
    // Colour, lineweight, linetype or plot style: the node is stale until refreshed.
    traits,
  };
  // After the layer changed: reads its traits again and compares them with the cached
  // ones.
  Change compareTraits();
  // Whether geometry recorded on this layer is played: not off, and plottable unless
  // no plot is made.
  bool shows(bool plotting) const;

  void invalidate(QvGsContainerNode*, const QvGsBaseVectorizeView*, std::uint32_t) override { refreshTraits(); }
  void update(QvGsBaseVectorizeView&, QvGsContainerNode*) override {}
  void display(QvGsBaseVectorizeView&) override {}
  bool extents(QvGeExtents3d&) const override { return false; }
  QvGsLayerNode* layersChanged() override { return hasFlag(kNodeValid) ? nullptr : this; }

private:
  QvGiLayerTraitsData m_traits;
};
