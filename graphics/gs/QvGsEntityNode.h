#pragma once
#include "graphics/gi/QvGiBlockPool.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsNode.h"
#include "graphics/gs/QvSiSpatialIndex.h"

#include <array>
#include <cstdint>
#include <vector>

// What one drawable drew, recorded per layer, with its extents and the view properties
// it asked for. Geometry that asked for nothing is kept once for every view; geometry
// that asked only for the regeneration kind once per kind; anything else per view, a
// view borrowing another's recording when the properties it depends on are equal.
// Entity nodes are the entries of their container's spatial index.
class QvGsEntityNode : public QvGsNode, public QvSiEntity
{
  QV_DECLARE_MEMBERS(QvGsEntityNode);

  // One recording: a record per run of geometry on one layer, and the view properties
  // the drawable asked for while it was recorded.
  class Metafile : public QvRxObject
  {
  public:
    // Takes over the records; the view's regeneration kind and deviations are kept only
    // when the drawable asked for them.
    static QvSmartPtr<Metafile> make(QvGsLayerRecord&& records, std::uint32_t dependencyMask,
                                     std::int32_t regenKind, const std::array<double, 5>& deviations);

    QvGsLayerRecord first;
    std::uint32_t dependencyMask = 0;

    // True when a deviation it depends on was coarser than the view's is now.
    bool tooCoarseFor(const QvGsBaseVectorizeView& view) const;

    // Plays each record whose layer shows.
    void play(QvGsBaseVectorizeView& view) const;
    // Draws the pixel at the point in the traits the first record whose layer shows starts
    // with; false when the view draws no such pixel, to play the whole instead.
    bool playAsPixel(QvGsBaseVectorizeView& view, const QvGePoint3d& point) const;
    // True when a record's layer node is stale.
    bool usesChangedLayer() const;
    // The regeneration kind it was recorded in; 0 when it does not depend on it.
    virtual std::int32_t regenKind() const { return 0; }

  protected:
    // The view's deviations when it was recorded; null when it depends on none.
    virtual const std::array<double, 5>* deviations() const { return nullptr; }
  };

  QvGsEntityNode(QvGsBaseModel& model, const QvGiDrawable* drawable);
  ~QvGsEntityNode() override;

  // A drawing has a node per entity: nodes come from the graphics block pool.
  static void* operator new(std::size_t size) { return QvGiBlockPool::allocate(size); }
  static void operator delete(void* block, std::size_t size) { QvGiBlockPool::release(block, size); }

  void invalidate(QvGsContainerNode* container, const QvGsBaseVectorizeView* view, std::uint32_t mask) override;
  // Records when no valid recording exists for the view, and keeps the node in the
  // container's spatial index; an aborted recording leaves the node as it was.
  void update(QvGsBaseVectorizeView& view, QvGsContainerNode* container) override;
  void display(QvGsBaseVectorizeView& view) override;
  bool extents(QvGeExtents3d& out) const override;
  // Its container's index keys it by its place among the children.
  std::uint32_t indexKey() const override { return m_place; }
  // Whether the node may meet a query shape that found it, wholly inside or not.
  bool mayMeet(const QvSiShape& shape, bool completelyInside) const
  {
    QvGeExtents3d box;
    return completelyInside || !extents(box) || shape.intersects(box, false);
  }
  QvGsLayerNode* layersChanged() override;

  // The recording to use for the view, null when there is none (or, with checkValid,
  // when the view's changes make its own stale and no other view's fits).
  Metafile* metafile(const QvGsBaseVectorizeView& view, bool checkValid);
  // Another view's recording that this view may share; it is stored for this view too.
  Metafile* findCompatibleMetafile(const QvGsBaseVectorizeView& view);
  // Stores the recording for the view; extents are what it drew.
  void setMetafile(const QvGsBaseVectorizeView& view, Metafile* metafile, const QvGeExtents3d& extents);
  // What the node's geometry depends on for the view, for its container's union.
  std::uint32_t dependencyFor(std::int32_t viewId) const;
  std::uint32_t metafileSlotCount() const { return hasFlag(kNodeMetafileArray) ? std::uint32_t(slots().size()) : 0; }
  // Recordings shared between views were made without frozen layers: a view with frozen
  // layers uses none of them.
  static bool usesSharedRecordings(const QvGsBaseVectorizeView& view);

  QvGsEntityNode* nextSibling() const { return m_nextSibling; }
  QvGsContainerNode* container() const { return m_container; }

private:
  friend class QvGsContainerNode;
  class KindMetafile;
  class DeviationMetafile;
  class SlotArray;

  // A recording kept per regeneration kind or view, with the extents of what it drew.
  struct Slot
  {
    QvSmartPtr<Metafile> metafile;
    QvGeExtents3d extents;
  };

  // Whether the view's changes since its last frame, or a finer deviation, make the
  // recording unfit for it.
  bool isStaleFor(const QvGsBaseVectorizeView& view, const Metafile& recorded) const;
  // The one recording for every view, null with kNodeMetafileArray.
  Metafile* single() const;
  // With kNodeMetafileArray: by view id (kNodeViewIdIndexed), else by regeneration kind.
  std::vector<Slot>& slots() const;
  void storeAt(std::size_t index, const Slot& slot);
  // The slot at index, null when there is none or it holds no recording.
  Slot* slotAt(std::size_t index) const;
  // Whether the recording, which depends on the regeneration kind alone, may be the one
  // recording: there is none yet, or the one there is was made in the same kind.
  bool keepsAsSingle(const Metafile& metafile) const;
  // The one recording, when it depends on the regeneration kind, goes to its kind's slot.
  void moveSingleToSlot();
  void convertToViewIdIndexing(const QvGsBaseVectorizeView& view);
  // Sets or clears kNodeViewIdIndexed, and tells the model and the container.
  void setViewIdIndexed(bool on);
  void updateNodeExtents(const QvGeExtents3d& recorded);
  void play(QvGsBaseVectorizeView& view, const Metafile& metafile);

  // The container's children are linked both ways, so any child leaves in constant time.
  QvGsEntityNode* m_previousSibling = nullptr;
  QvGsEntityNode* m_nextSibling = nullptr;
  QvGsContainerNode* m_container = nullptr;
  QvGeExtents3d m_extents;
  // The one recording, or with kNodeMetafileArray the slot array: one field keeps the
  // node small, as a drawing has a node per entity.
  QvSmartPtr<QvRxObject> m_recorded;
};
