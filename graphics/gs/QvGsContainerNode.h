#pragma once
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsNode.h"
#include "graphics/gs/QvSiSpatialIndex.h"

#include <cstdint>
#include <vector>

class QvGeMatrix4x4;
class QvGsEntityNode;
class QvGsLightNode;

// The node of a block-like drawable: its children in the order it draws them, the
// lights found among and inside them, a spatial index of their extents, and per view
// the union of what the children's geometry depends on, so that a frame in which
// nothing they depend on changed walks no child. Each child has a place, numbered in
// the order children joined, by which the index keys it: a display marks the children
// the view may see in a bit per place without touching them.
class QvGsContainerNode : public QvGsNode
{
  QV_DECLARE_MEMBERS(QvGsContainerNode);

  QvGsContainerNode(QvGsBaseModel& model, const QvGiDrawable* drawable);
  ~QvGsContainerNode() override;

  // view null: forgets the children (they keep their geometry); else makes the next
  // update for the view walk every child, unless the children are settled (see below).
  void invalidate(QvGsContainerNode* container, const QvGsBaseVectorizeView* view, std::uint32_t mask) override;
  // Builds the children when missing, then updates those the view's changes reach. Once
  // the children are settled, a view's changes reach those that keep recordings by view
  // id alone, unless the view's regeneration kind changed or it has frozen layers.
  void update(QvGsBaseVectorizeView& view, QvGsContainerNode* container) override;
  // Displays the children the view volume may see: in drawing order in render mode 0,
  // else in the order the index finds them; in render modes above 2 the lights that
  // are on go to the view first.
  void display(QvGsBaseVectorizeView& view) override;
  bool extents(QvGeExtents3d& out) const override { return index().extents(out); }
  QvGsLayerNode* layersChanged() override;

  // A node already in a container throws eInvalidInput. A light becomes a light node
  // and joins the light list.
  void addChild(const QvGiDrawable* drawable);
  void removeChild(QvGsNode* node);
  // A light met inside a child, under the child's transform; a light that already has
  // a node is left as it is.
  void addLight(const QvGiDrawable* drawable, const QvGeMatrix4x4& transform);
  // Takes every occurrence of the node out of the light list.
  void removeLight(QvGsLightNode* light);
  const std::vector<QvGsLightNode*>& lights() const { return m_lights; }
  QvGsEntityNode* firstChild() const { return m_first; }
  std::uint32_t childCount() const;
  const QvSiSpatialIndex& spatialIndex() const { return index(); }
  // The children the next update records join the index only when it is next asked:
  // the display after that update, for a view fitted to everything they drew, shows
  // them all in list order.
  void deferIndexing() { m_deferNextIndexing = true; }
  // Puts the children waiting for the index into it.
  void indexDeferredChildren() const;

private:
  friend class QvGsEntityNode;
  class Collector;
  class DisplayVisitor;
  class VisibleSet;

  // What a view's last update found.
  struct ViewState
  {
    // The union of what the children's geometry depends on, and of what that of the
    // children keeping recordings by view id depends on.
    std::uint32_t mask = kViewPropAll;
    std::uint32_t viewMask = kViewPropAll;
    // The view's regeneration kind in an update that completed; 0 for none.
    std::int32_t regenKind = 0;
  };

  void forgetChildren();
  // A child changed: the next update of every view walks the children.
  void childrenChanged();
  void setViewState(std::int32_t viewId, const ViewState& state);
  // A child starts or stops keeping recordings by view id.
  void childKeepsViewRecordings(QvGsEntityNode& child, bool byView);
  // Gives the child the next place; when more places are left empty by children that
  // went than are held, the children are numbered again from the first.
  void place(QvGsEntityNode& child);
  void renumber();
  void displayInListOrder(QvGsBaseVectorizeView& view);
  // Puts the recorded child into the index, or among those waiting for it; takes it out.
  void indexChild(QvGsEntityNode& child);
  void unindexChild(QvGsEntityNode& child);
  QvSiSpatialIndex& index() const
  {
    indexDeferredChildren();
    return *m_index;
  }
  void appendLight(QvGsLightNode* light);
  void lightView(QvGsBaseVectorizeView& view) const;

  QvGsEntityNode* m_first = nullptr;
  QvGsEntityNode* m_last = nullptr;
  QvSmartPtr<QvSiSpatialIndex> m_index;
  // How many children wait for the index (kNodeIndexPending).
  mutable std::uint32_t m_unindexed = 0;
  // Asked of the next update; while its walk records.
  bool m_deferNextIndexing = false;
  bool m_deferringIndex = false;
  // Set by an update that deferred, for the display that follows it.
  bool m_displayUnindexed = false;
  std::vector<ViewState> m_views;
  std::vector<QvGsLightNode*> m_lights;
  // A bit per place: the children a display in drawing order finds the view may see.
  std::vector<std::uint64_t> m_visible;
  // Places given, and of them those left by children that went.
  std::uint32_t m_places = 0;
  std::uint32_t m_freedPlaces = 0;
  // The children keeping recordings by view id, in drawing order.
  std::vector<QvGsEntityNode*> m_viewChildren;
  // The union of what the other children's geometry depends on, whatever the view.
  std::uint32_t m_sharedMask = kViewPropAll;
  // Set once an update walked every child, cleared when a child joins or changes: until
  // then each child shares its recordings between views, each view finding them for its
  // regeneration kind, or is one of m_viewChildren.
  bool m_childrenSettled = false;
};
