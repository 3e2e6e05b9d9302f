#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "graphics/gs/QvGsNodeTable.h"
#include "runtime/QvRxClass.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QvGiDrawable;
class QvGiExtAccum;
class QvGiPathNode;
class QvGsBaseVectorizeView;
class QvGsContainerNode;
class QvGsEntityNode;
class QvGsLayerNode;
class QvGsNode;
class QvGsView;

// How a model opens a drawable it holds by id: a counted reference, null when it
// cannot be opened.
using QvGsOpenDrawableFn = QvSmartPtr<QvGiDrawable> (*)(const QvDbObjectId& id);

// The cached graphics of a set of drawables, and the lights drawn with them. Its owner
// reports drawables added, modified and erased (parent: the drawable's container, or
// null), and the model drops what they cached.
class QvGsModel : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsModel);

  // Set before any drawable held by id is drawn through the model.
  virtual void setOpenDrawableFn(QvGsOpenDrawableFn fn) = 0;
  virtual void onAddedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) = 0;
  virtual void onAdded(const QvGiDrawable* drawable, const QvGiDrawable* parent) = 0;
  virtual void onModifiedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) = 0;
  virtual void onModified(const QvGiDrawable* drawable, const QvGiDrawable* parent) = 0;
  virtual void onErasedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) = 0;
  virtual void onErased(const QvGiDrawable* drawable, const QvGiDrawable* parent) = 0;
  // Drops what was recorded for the view that depends on any view property.
  virtual void invalidateView(QvGsView* view) = 0;
  // 0 nothing; 1 every view's record; 2 also everything cached.
  virtual void invalidate(int hint) = 0;
  virtual void setTransform(const QvGeMatrix4x4& matrix) = 0;
  virtual QvGeMatrix4x4 transform() const = 0;
  // Marks (or unmarks) every drawable of the path, innermost first, and drops what
  // they cached.
  virtual void markPath(const QvGiPathNode* path, bool on) = 0;
  // 7: none; else the render mode a view draws this model's drawables in.
  virtual void setRenderModeOverride(std::int32_t mode) = 0;
  // The drawable's node in this model, made when missing.
  virtual QvGsNode* nodeFor(const QvGiDrawable* drawable) = 0;
  // Unlinks and deletes the node.
  virtual void detachNode(QvGsNode* node) = 0;
};

class QvGsLight : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsLight);
};

// The view properties recorded geometry may depend on; one bit each, the same in a
// view's change mask and in a recording's dependency mask.
enum QvGsViewPropBits : std::uint32_t
{
  kViewPropViewId = 0x1,
  kViewPropRegenKind = 0x2,
  kViewPropRenderMode = 0x4,
  kViewPropTransform = 0x8,
  kViewPropPerspective = 0x10,
  // Deviation of kind k: kViewPropDeviation << k.
  kViewPropDeviation = 0x40,
  // The deviations of all five kinds. A recording that depends on them stays while
  // the view's deviations are not finer than those it was made with.
  kViewPropDeviations = 0x7c0,
  kViewPropCameraPosition = 0x800,
  kViewPropCameraTarget = 0x1000,
  kViewPropCameraUp = 0x2000,
  kViewPropViewDirection = 0x4000,
  kViewPropFieldCorners = 0x8000,
  kViewPropClipping = 0x10000,
  kViewPropFrozenLayers = 0x20000,
  kViewPropAll = 0x3ffff,
};

// One run of recorded geometry on one layer: the layer's node (null when the layer
// cannot be opened) and what the view recorded.
struct QvGsLayerRecord
{
  QvGsLayerRecord() = default;
  QvGsLayerRecord(QvGsLayerRecord&& other) noexcept
      : layerNode(other.layerNode)
      , geometry(std::move(other.geometry))
      , next(std::move(other.next))
  {
  }
  QvGsLayerRecord& operator=(QvGsLayerRecord&& other) noexcept
  {
    layerNode = other.layerNode;
    geometry = std::move(other.geometry);
    next = std::move(other.next);
    return *this;
  }
  // One record at a time, so a long chain does not recurse through its links.
  ~QvGsLayerRecord()
  {
    while (next)
      next = std::move(next->next);
  }
  QvGsLayerRecord(const QvGsLayerRecord&) = delete;
  QvGsLayerRecord& operator=(const QvGsLayerRecord&) = delete;

  QvGsLayerNode* layerNode = nullptr;
  QvSmartPtr<QvRxObject> geometry;
  std::unique_ptr<QvGsLayerRecord> next;
};

// The model every cache model of the system is: one node per drawable it caches,
// the layers their geometry was recorded on, and, per view id, the view properties
// the recorded geometry was made for and what changed in them since the view's
// previous frame.
class QvGsBaseModel : public QvGsModel
{
public:
  QvGsBaseModel();
  ~QvGsBaseModel() override;

  struct ViewProps
  {
    std::int32_t viewId = 0;
    // 0: the record is unset.
    std::int32_t regenKind = 0;
    std::int32_t renderMode = 0;
    QvGeMatrix4x4 modelToEye;
    QvGePoint3d cameraPosition;
    QvGePoint3d cameraTarget;
    QvGeVector3d cameraUp;
    QvGeVector3d viewDirection;
    QvGePoint2d fieldLowerLeft;
    QvGePoint2d fieldUpperRight;
    std::array<double, 5> deviations{};
    double frontClip = 0.0;
    double backClip = 0.0;
    // Shared with the view's own list, never copied.
    std::shared_ptr<const std::vector<QvDbObjectId>> frozenLayers;
    std::uint32_t changeMask = 0;

    bool isSet() const { return regenKind != 0; }
    void clear();
    void setFromView(const QvGsBaseVectorizeView& view);
    // The bits of the properties that differ; everything when either record is unset.
    std::uint32_t differenceMask(const ViewProps& other) const;
  };

  // Refreshes the view's record once per frame: a new record changes everything; a
  // change of regeneration kind or render mode replaces it; anything else leaves the
  // record and a change mask of 0 (such changes arrive through invalidateView).
  void updateViewRecord(const QvGsBaseVectorizeView& view);
  // QvError_InvalidIndex past the records.
  const ViewProps& viewRecord(std::int32_t viewId) const;
  std::uint32_t viewChanges(std::int32_t viewId) const { return viewRecord(viewId).changeMask; }
  std::uint32_t viewRecordCount() const { return std::uint32_t(m_records.size()); }
  // The view's change mask, everything when the model keeps no record of it.
  std::uint32_t viewChangesOrAll(std::int32_t viewId) const;
  // The view's record, null when the model keeps none that is set.
  const ViewProps* setRecord(std::int32_t viewId) const;
  // Also unsets the view's record, so the next refresh changes everything. A view that
  // is not a vectorize view throws eNotThatKindOfClass.
  void invalidateView(QvGsView* view) override;
  // As invalidateView, but drops only what depends on the changed properties.
  void invalidateView(const QvGsBaseVectorizeView& view, std::uint32_t changed);
  // Another hint throws eInvalidInput.
  void invalidate(int hint) override;

  void setOpenDrawableFn(QvGsOpenDrawableFn fn) override { m_openDrawable = fn; }
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const;
  void setTransform(const QvGeMatrix4x4& matrix) override { m_transform = matrix; }
  QvGeMatrix4x4 transform() const override { return m_transform; }
  void setRenderModeOverride(std::int32_t mode) override { m_renderModeOverride = mode; }
  std::int32_t renderModeOverride() const { return m_renderModeOverride; }

  void onAddedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) override;
  void onAdded(const QvGiDrawable* drawable, const QvGiDrawable* parent) override;
  void onModifiedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) override;
  void onModified(const QvGiDrawable* drawable, const QvGiDrawable* parent) override;
  void onErasedById(const QvGiDrawable* drawable, const QvDbObjectId& parentId) override;
  void onErased(const QvGiDrawable* drawable, const QvGiDrawable* parent) override;
  void markPath(const QvGiPathNode* path, bool on) override;

  // A container for block-like drawables, a light node for lights, else an entity node.
  QvGsNode* nodeFor(const QvGiDrawable* drawable) override;
  // The drawable's node, null when it has none here.
  QvGsNode* findNode(const QvGiDrawable* drawable) const;
  QvGsNode* findNode(const QvDbObjectId& id) const;
  // Asks the processor to bring what findNode reads first for the drawable into its cache.
  void prefetchNode(const QvGiDrawable* drawable) const;
  // An entity node, or a light node, for a drawable that has none here.
  QvGsNode* makeEntityNode(const QvGiDrawable* drawable);
  QvGsNode* makeLightNode(const QvGiDrawable* drawable);
  // Takes the node out of its container first.
  void detachNode(QvGsNode* node) override;
  // An entity node starts or stops keeping recordings by view id: only such nodes are
  // reached by a change of a view's properties.
  void setKeepsViewRecordings(QvGsEntityNode& node, bool byView);
  std::uint32_t nodeCount() const { return std::uint32_t(m_byId.size() + m_byPointer.size()); }

  // The layer's node, made and read when missing; null when the layer does not open.
  QvGsLayerNode* layerNodeFor(const QvDbObjectId& layerId);
  std::int32_t layerNodeCount() const { return m_layerNodeCount; }
  std::int32_t changedLayerCount() const { return m_changedLayerCount; }
  // Drops the geometry recorded with stale layers, then reads those layers again.
  void refreshChangedLayers();

  // The accumulator that learns the extents of what is recorded.
  QvGiExtAccum& extentsAccumulator() const { return *m_extents; }

  // Told as a root container brings its children up to date for a view: how many of
  // how many, each hundredth of the way and at the end. Through it a first frame of a
  // large drawing moves a progress display.
  using UpdateProgressFn = std::function<void(std::uint32_t done, std::uint32_t count)>;
  void setUpdateProgress(UpdateProgressFn progress) { m_updateProgress = std::move(progress); }
  const UpdateProgressFn& updateProgress() const { return m_updateProgress; }

  // Recording by layer: each run of geometry on one layer gets a record of its own.
  void beginRecording(QvGsBaseVectorizeView& view, QvGsLayerRecord& first);
  void onLayerChange(const QvDbObjectId& layerId);
  void endRecording();

private:
  void adopt(QvGsNode* node, QvGsNode*& head);
  void link(QvGsNode* node, QvGsNode*& head);
  void unlink(QvGsNode* node);
  void forget(QvGsNode* node);
  template <class Visit> void forEachNode(Visit&& visit) const;
  QvGsContainerNode* containerOf(const QvGiDrawable* parent) const;
  // Runs layersChanged on every node, then refreshes the layers it returned, last
  // found first.
  void refreshLayers();
  void invalidateAllNodes();

  QvGsOpenDrawableFn m_openDrawable = nullptr;
  UpdateProgressFn m_updateProgress;
  // Every node is in one of three lists: entity nodes keeping recordings by view id,
  // the other entity nodes, whose recordings no view's properties reach, and the rest.
  QvGsNode* m_viewEntities = nullptr;
  QvGsNode* m_sharedEntities = nullptr;
  QvGsNode* m_otherNodes = nullptr;
  QvGsNodeTable m_byId;
  std::unordered_map<const QvGiDrawable*, QvGsNode*> m_byPointer;
  QvSmartPtr<QvGiExtAccum> m_extents;
  std::vector<ViewProps> m_records;
  std::int32_t m_layerNodeCount = 0;
  std::int32_t m_changedLayerCount = 0;
  QvGsLayerRecord* m_currentRecord = nullptr;
  // The layer of the current record.
  QvDbObjectId m_currentLayerId;
  QvGsBaseVectorizeView* m_recordingView = nullptr;
  std::int32_t m_renderModeOverride = 7;
  QvGeMatrix4x4 m_transform;
};
