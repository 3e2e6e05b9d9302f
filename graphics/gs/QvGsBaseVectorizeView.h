#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiConveyorEmbranchment.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiLightTraits.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gi/QvGiModelToViewProc.h"
#include "graphics/gi/QvGiOrthoClipper.h"
#include "graphics/gi/QvGiSelectProc.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsModule.h"
#include "graphics/gs/QvSiBBox.h"
#include "graphics/gs/QvSiSpatialIndex.h"
#include "runtime/QvError.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <vector>

class QvGiSelfGdiDrawable;
class QvGiViewport;
class QvGsContainerNode;
class QvGsNode;

// State bits of a view.
enum QvGsViewFlags : std::uint32_t
{
  kViewFrontClip = 0x40,
  kViewBackClip = 0x80,
  kViewPerspective = 0x400,
  kViewBorderVisible = 0x800,
  // The drawable being drawn comes from a cache node.
  kViewCachedDraw = 0x2000,
  kViewNeedsRedraw = 0x4000,
  kViewHidden = 0x8000,
  kViewCameraModeZero = 0x10000,
  kViewCameraModeOne = 0x20000,
  kViewNodePlayback = 0x40000,
};

// A view ties itself to its device and client: the device hands it an id that goes back
// when the view dies.
class QvGsViewImpl : public QvGsView
{
  QV_DECLARE_MEMBERS(QvGsViewImpl);

  ~QvGsViewImpl() override;

  QvGsBaseVectorizeDevice* owningDevice() const { return m_device; }
  // Stores the device and takes an id from it (0 without one).
  void initView(QvGsBaseVectorizeDevice* device, const GsClientViewInfo* info);
  const GsClientViewInfo& clientViewInfo() const { return m_clientInfo; }
  std::int32_t viewId() const { return m_viewId; }
  QvGsBaseModule* module() const { return m_module.get(); }
  void setModule(QvGsBaseModule* module) { m_module = module; }
  // The device is going away: the view keeps no pointer to it.
  void forgetDevice() { m_device = nullptr; }

private:
  QvSmartPtr<QvGsBaseModule> m_module;
  QvGsBaseVectorizeDevice* m_device = nullptr;
  GsClientViewInfo m_clientInfo;
  std::int32_t m_viewId = 0;
};

// One window onto a drawing: a camera, a place on the device, clipping, a render mode,
// layers frozen in it and the drawables it shows, which it draws through its own
// vectorizer. World geometry leaves the vectorizer into a stage that takes it to eye
// coordinates and on through the eye-to-output matrix (identity: the output receives eye
// coordinates) to the view's output port, where a device attaches its geometry. Xlines
// and rays go to eye coordinates first and through a clipper that keeps the part in the
// view's field and clip planes.
// Eye coordinates: origin at the target, x the eye x axis, y up, z toward the camera.
class QvGsBaseVectorizeView : public QvGsViewImpl
{
public:
  // A drawable the view shows: by id when it lives in a database, else held. The root
  // node belongs to the node cache; it is looked up in the model before each use, so a
  // node the model dropped is never reached through it.
  struct DrawableHolder
  {
    QvDbObjectId drawableId;
    QvSmartPtr<QvGiDrawable> drawable;
    QvSmartPtr<QvGsModel> model;
    void* rootNode = nullptr;
  };

  QvGsBaseVectorizeView();
  ~QvGsBaseVectorizeView() override;

  QvGiContext* drawingContext() const { return m_vectorizer.drawContext(); }
  void setDrawingContext(QvGiContext* context);
  QvGiBaseVectorizer& vectorizer() { return m_vectorizer; }
  // What the view answers to drawables about itself.
  QvGiViewport& viewport() const;
  QvGiModelToViewProc& processor() { return m_processor; }
  // Where the device attaches its geometry.
  QvGiConveyorOutput& outputPort() { return m_output; }
  // A second output that sees the world geometry leaving the vectorizer; the node
  // cache attaches its extents accumulator here while children record.
  QvGiConveyorOutput& extentsTap() { return m_worldTap.secondOutputSide(); }
  // What the output receives: identity gives eye coordinates, rectMatrix × projectionMatrix
  // device pixels.
  void setEyeToOutputMatrix(const QvGeMatrix4x4& matrix);
  const QvGeMatrix4x4& eyeToOutputMatrix() const { return m_processor.eyeToOutputMatrix(); }

  // Lineweights.
  double lineweightScale() const { return m_lineweightScale; }
  void setLineweightScale(double scale);
  void setLineweightTable(std::uint32_t count, const std::uint8_t* widths);
  const std::vector<std::uint8_t>& lineweightTable() const { return m_lineweightTable; }
  // Through the table when there is one (QvError_InvalidIndex past its end), else by the
  // scale, held within [0, 1024] pixels (0 where the product is not a number).
  std::int32_t lineweightToPixels(std::int32_t lineweight) const;
  double lineweightToDeviceUnits(double value) const { return value * m_lineweightScale * 100.0; }
  double linetypeScaleMultiplier() const { return m_linetypeScaleMultiplier; }
  void setLinetypeScaleMultiplier(double value);

  // Place on the device; neither invalidates.
  void setDeviceRect(const GsDeviceRect& rect);
  const GsDeviceRect& deviceRect() const { return m_deviceRect; }
  void setNormalizedRect(const QvGePoint2d& lowerLeft, const QvGePoint2d& upperRight);
  void normalizedRect(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const;
  // The view's pixel rectangle: the normalized corners through rectMatrix, rounded.
  void viewDeviceRect(QvGePoint2d& corner1, QvGePoint2d& corner2) const;
  // Loops of device points, one size per loop.
  void setClipRegion(std::uint32_t loopCount, const std::int32_t* loopSizes, const QvGePoint2d* points);
  const std::vector<std::int32_t>& clipLoopSizes() const { return m_clipSizes; }
  const std::vector<QvGePoint2d>& clipPoints() const { return m_clipPoints; }
  void setBorderProperties(std::uint32_t color, std::int32_t width);
  void borderProperties(std::uint32_t& color, std::int32_t& width) const;
  void setBorderVisible(bool visible);
  bool isBorderVisible() const { return (m_flags & kViewBorderVisible) != 0; }

  // Camera: eInvalidInput when both field sizes are 0; projection 1 is perspective.
  void setCamera(const QvGePoint3d& position, const QvGePoint3d& target, const QvGeVector3d& up, double fieldWidth,
                 double fieldHeight, int projection);
  const QvGePoint3d& cameraPosition() const { return m_position; }
  const QvGePoint3d& cameraTarget() const { return m_target; }
  const QvGeVector3d& cameraUp() const { return m_up; }
  const QvGeVector3d& eyeDirection() const { return m_direction; }
  const QvGeVector3d& eyeXAxis() const { return m_xAxis; }
  double focalLength() const { return m_focalLength; }
  void setFocalLength(double length)
  {
    m_focalLength = length;
    clearViewCaches();
  }
  bool usesPerspective() const { return (m_flags & kViewPerspective) != 0; }
  // The field widened in one direction to the view's aspect.
  double viewFieldWidth() const;
  double viewFieldHeight() const;
  // Clip distances are eye z values from the target toward the camera.
  void setFrontClipOn(bool on) { setClipFlag(kViewFrontClip, on); }
  bool isFrontClipOn() const { return (m_flags & kViewFrontClip) != 0; }
  void setFrontClipDistance(double distance) { setClipDistance(m_frontClip, distance); }
  double frontClipDistance() const { return m_frontClip; }
  void setBackClipOn(bool on) { setClipFlag(kViewBackClip, on); }
  bool isBackClipOn() const { return (m_flags & kViewBackClip) != 0; }
  void setBackClipDistance(double distance) { setClipDistance(m_backClip, distance); }
  double backClipDistance() const { return m_backClip; }

  // Matrices: world to eye, eye to normalized, normalized to device, and their product.
  QvGeMatrix4x4 worldToEyeMatrix() const { return m_processor.worldToEyeMatrix(); }
  QvGeMatrix4x4 projectionMatrix() const;
  QvGeMatrix4x4 rectMatrix() const;
  QvGeMatrix4x4 worldToDeviceMatrix() const;
  QvGeMatrix4x4 modelToDeviceMatrix() const;
  // The eye distance at which perspective divides by zero.
  double perspectiveFocalDistance() const;
  // A view that knows the eye depth range of its scene answers true; this one does not.
  virtual bool sceneDepthLimits(double& lowest, double& highest) const;
  // The eye z range of the last extents pass; false without one.
  bool depthRange(double& front, double& back) const;

  // Camera moves, in eye axes.
  void dolly(double x, double y, double z);
  void dollyByVector(const QvGeVector3d& v) { dolly(v.x, v.y, v.z); }
  void roll(double angle);
  // Moves the camera around the target.
  void orbit(double xAngle, double yAngle);
  // Turns the target around the camera.
  void turnCamera(double xAngle, double yAngle);
  // A factor above 1 zooms in; factors not above 0 do nothing.
  void scaleField(double factor);
  // Fits the field to the view's extents, keeping the eye direction; false when the
  // view has nothing with extents.
  bool zoomExtents();
  // The next frame fits the view to what it draws with one walk of the drawing instead of
  // two: it records the cached drawables first, measuring meanwhile the world box of
  // what they draw on layers that show (undashed, curves tessellated to the recording's
  // deviation), hands that box in eye coordinates to fit, which sets the view, and then
  // draws. False, asking nothing, where the box would not be what viewExtents measures
  // but for dashes: a drawable is drawn uncached, is a layout or holds recordings
  // already, or the view looks other than straight down the world's z axis unturned,
  // or in perspective.
  using ExtentsFit = std::function<void(const QvGeExtents3d& eyeBox)>;
  bool fitWhenRecorded(ExtentsFit fit);
  bool fitsWhenRecorded() const { return bool(m_fitWhenRecorded); }
  void withdrawFit() { m_fitWhenRecorded = nullptr; }
  // The fit asked for, which the device brackets with beginViewDrawing and
  // endViewDrawing before the frame draws the view. Fits nothing when the recording was
  // aborted or found no extents (or a single point). The children recorded join their
  // containers' spatial indexes when first asked: the frame after the fit draws them
  // all without one.
  void recordAndFit();
  // Builds the spatial indexes that recordAndFit left to be asked for, so that no later
  // frame waits for them.
  void indexRecordedChildren();

  // Viewport answers to drawables; each sets its dependency bit.
  void pixelsPerUnit(const QvGePoint3d& point, double& x, double& y) const;
  double twoPixelLength() const;
  void eyeFieldCorners(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const;
  bool applyPerspective(QvGePoint3d& point) const;
  bool applyInversePerspective(QvGePoint3d& point) const;
  bool clipValues(bool& frontOn, bool& backOn, double& front, double& back) const;
  bool layerVisible(const QvDbObjectId& layerId) const;
  // True while the view draws for dragging; the base view never does.
  virtual bool draggingActive() const { return false; }
  // An object that draws itself on a DC into the parallelogram at origin, in model
  // coordinates; nothing in a view without a DC.
  virtual void ownerDrawDc(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiSelfGdiDrawable&,
                           bool, bool)
  {
  }
  // A text in a text style, as every drawable draws one; a view that sets its device
  // around the text overrides it.
  virtual void drawStyledText(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                              const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style);
  // Half a pixel in eye units at the point (1e100 for a view without area).
  double deviation(std::int32_t kind, const QvGePoint3d& point) const;
  std::uint32_t dependencyMask() const { return m_dependencyMask; }
  void setDependencyMask(std::uint32_t mask) { m_dependencyMask = mask; }
  std::int32_t regenerationKind() const { return m_regenKind; }
  const std::array<double, 5>& deviationValues() const { return m_deviations; }

  std::int32_t renderMode() const override;
  void setRenderMode(std::int32_t mode) override;
  // The render mode without marking it as asked for, and a switch of the mode (with its
  // regeneration kind) for the time of one drawing, which invalidates nothing. Dashes are
  // drawn in render mode 0 only: the switch turns the linetype stage off outside it.
  std::int32_t renderModeQuietly() const { return m_renderMode; }
  virtual void switchRenderMode(std::int32_t mode);

  // Drawables: a null one throws eNullObjectPointer.
  bool addDrawable(QvGiDrawable* drawable, QvGsModel* model);
  bool removeDrawable(QvGiDrawable* drawable);
  void removeAllDrawables();
  const std::vector<DrawableHolder>& drawables() const { return m_drawables; }
  std::int32_t cachedDrawableCount() const { return m_cachedCount; }
  // The entry's node in its model, made when missing; null for an entry without a
  // model or whose drawable does not open.
  QvGsNode* rootNodeOf(DrawableHolder& holder);
  // The node the holder's model has for its drawable; null when none was made yet.
  static QvGsNode* foundRootNode(const DrawableHolder& holder);

  // The node cache's side of the view: the model whose node is drawn, the drawing of a
  // drawable for recording (geometry on layers that are off is recorded too, since
  // playback decides by layer), and recorded geometry, which a view that can record
  // makes, fills and plays back; this view records nothing.
  QvGsBaseModel* currentModel() const { return m_currentModel; }
  bool drawCachedDrawable(const QvGiDrawable* drawable);
  // Asked for every child a container walks: the view's vectorizer answers as its base
  // does, called without dispatch.
  bool isAborted() const { return m_vectorizer.QvGiBaseVectorizer::abortRequested(); }
  virtual QvSmartPtr<QvRxObject> createDrawableMetafile() { return nullptr; }
  virtual void beginDrawableMetafile(QvRxObject*) {}
  virtual void endDrawableMetafile(QvRxObject*) {}
  virtual void playDrawableMetafile(const QvRxObject*) {}
  // Draws the pixel at the point, in world coordinates, in the traits the recording starts
  // with; false when the view draws no such pixel or the recording sets no traits.
  virtual bool playDrawableMetafileAsPixel(const QvRxObject*, const QvGePoint3d&) { return false; }
  // Whether a box in world coordinates spans under a pixel each way, in a parallel view
  // of render mode 0.
  bool coversUnderAPixel(const QvGeExtents3d& box) const;
  bool isNodePlayback() const { return (m_flags & kViewNodePlayback) != 0; }
  void setNodePlayback(bool on) { m_flags = on ? m_flags | kViewNodePlayback : m_flags & ~kViewNodePlayback; }
  // Runs draw, which draws the drawable (by its id, or the drawable itself outside a
  // database). A QvError or a standard exception thrown in it ends there and is
  // reported: one drawable that fails is left out and the rest of the frame draws.
  // False after a failure.
  template <class Draw> bool drawLeavingOutFailure(const QvDbObjectId& id, const QvGiDrawable* drawable, Draw&& draw)
  {
    try {
      draw();
      return true;
    } catch (const QvError& error) {
      reportDrawingFailure(id, drawable, error);
    } catch (const std::bad_alloc&) {
      reportDrawingFailure(id, drawable, QvError(eOutOfMemory));
    } catch (const std::exception&) {
      reportDrawingFailure(id, drawable, QvError(eExtendedError));
    }
    return false;
  }
  // Hands the first failure of each drawable to the drawing context; later ones, in
  // later frames, are not reported again.
  void reportDrawingFailure(const QvDbObjectId& id, const QvGiDrawable* drawable, const QvError& error);
  // The traits the next primitive is drawn with are current: during a cached draw the
  // model learns the layer; a device turns them into its own settings (calling this first).
  virtual void onTraitsModified();

  // Lights a container hands over in render modes above 2, their positions and
  // directions in world coordinates; this view does not shade and keeps none.
  virtual void addDistantLight(const QvGiDistantLightTraitsData&) {}
  virtual void addPointLight(const QvGiPointLightTraitsData&) {}
  virtual void addSpotLight(const QvGiSpotLightTraitsData&) {}
  // While it lives, lights drawn inside the drawables the view draws join the
  // container's light list, under the transform they are drawn with.
  class LightSearch
  {
  public:
    LightSearch(QvGsBaseVectorizeView& view, QvGsContainerNode& container)
        : m_view(view)
        , m_previous(view.m_lightContainer)
    {
      m_view.m_lightContainer = &container;
    }
    ~LightSearch() { m_view.m_lightContainer = m_previous; }
    LightSearch(const LightSearch&) = delete;
    LightSearch& operator=(const LightSearch&) = delete;

  private:
    QvGsBaseVectorizeView& m_view;
    QvGsContainerNode* m_previous;
  };

  // Validity: invalidating one view invalidates every view of its device.
  void markRectInvalid(const GsDeviceRect&) { markInvalid(); }
  void markInvalid();
  bool isUpToDate() const { return (m_flags & kViewNeedsRedraw) == 0; }
  void hide() { m_flags |= kViewHidden; }
  void show() { m_flags &= ~kViewHidden; }
  bool isVisible() const { return (m_flags & kViewHidden) == 0; }

  // Frozen layers; a change invalidates the view and drops its recorded geometry.
  void hideLayerInView(const QvDbObjectId& layerId);
  void unhideLayerInView(const QvDbObjectId& layerId);
  void unhideAllLayersInView();
  const std::shared_ptr<const std::vector<QvDbObjectId>>& frozenLayers() const { return m_frozenLayers; }
  // Tells the model of every cached entry to drop what it recorded for this view that
  // depends on the changed properties.
  void invalidateViewDependentGeometry(std::uint32_t changed = kViewPropAll);

  // 0 invalidates nothing else after a camera change, 1 the whole device, 2 this view.
  void setCameraChangeMode(int mode);
  int cameraChangeMode() const;

  // True when the device point lies in the view: in an odd number of clip loops, or
  // without loops within the view's pixel rectangle, edges included.
  bool pointInView(const QvGePoint2d& devicePoint) const;
  // Copies the settings, not the drawables, models, device or client information.
  void copyViewTo(QvGsBaseVectorizeView& other) const;

  // The shape a container queries its spatial index with for this view, for index
  // extents in world coordinates: the whole space for empty extents or in perspective,
  // nothing when the clip planes and the extents' depth leave no room, else the field
  // (or the window of the device points) over that depth.
  const QvSiShape& viewVolumeShape(const QvGeExtents3d& extents, std::uint32_t pointCount, const QvGePoint2d* points);
  // Reports to the sink each drawable whose geometry, as drawn in this view, passes
  // through the device points' area: one point picks through its pixel, two span a
  // rectangle, more a polygon. A perspective view picks nothing. A cached container
  // draws only the children its spatial index finds in the area's volume, and those
  // not indexed yet.
  void selectAt(const QvGePoint2d* devicePoints, std::uint32_t pointCount, QvGiSelectionReactor& reactor,
                std::int32_t mode = 1);
  // The select stage of the selection under way, null outside one.
  const QvGiSelectProc* currentSelector() const { return m_selector; }
  QvGiLinetyper& linetyper() { return m_linetyper; }

  // Colours of the device (0x00BBGGRR): the palette's entry (QvError_InvalidIndex past
  // its end or without a device; entry 0 is the background), and a packed colour, an
  // index colour through the palette, a true colour by its red, green and blue.
  std::uint32_t paletteEntry(int index) const;
  std::uint32_t deviceColorOf(std::uint32_t packedColor) const;

  // Plot styles: the kind the drawing context gave at the start of the drawing (0 none,
  // 1 by colour, 2 named).
  std::int32_t plotStyleType() const { return m_plotStyleType; }
  // The plot style of the current traits as the output draws it: the style's colour,
  // one equal to the background turned white on black and black on white, or the
  // traits' own where the style keeps the object's (white); screened toward the
  // background and greyed as the style asks; the traits' lineweight, in millimetres,
  // where the style keeps the object's; no fill for unfilled geometry, solid for filled
  // geometry where the style keeps the object's fill. The style is asked of the drawing
  // context only when its name or colour index changes.
  const QvPlotStyleData& computeEffectivePlotStyle();

  // The update cycle: the device brackets redraw with begin and end.
  virtual void beginViewDrawing();
  virtual void endViewDrawing();
  virtual void redraw();
  virtual void configureStages() {}
  virtual void drawDrawables(bool regenerate);
  // The border, when visible, in its colour and exactly its width in pixels, round the
  // clip loops or else the field; recorded and played back in a view that draws through
  // the cache.
  virtual void drawViewportFrame();
  // Extents of the drawables (layouts left out) in eye coordinates; false when none or a
  // single point.
  virtual bool viewExtents(QvGeExtents3d& box);
  bool isLayout(const DrawableHolder& holder) const;
  void accumulateExtents(bool regenerate);

  std::uint32_t flags() const { return m_flags; }

protected:
  // Stores the render mode and its regeneration kind and nothing else: the linetype
  // stage stays as it is.
  void storeRenderMode(std::int32_t mode, std::int32_t regenKind);

private:
  class Vectorizer;
  class Deviation;
  class ViewportPort;
  friend class Vectorizer;

  // What is worked out from the camera, the view's place, the lens and the render mode.
  void clearViewCaches()
  {
    m_worldToDeviceValid = m_modelToDeviceValid = false;
    forgetLinetypeResolution();
  }
  // A new frame: the linetypes and layers of the drawing are looked up again, as it may
  // have changed since the last.
  void forgetDrawingRecords();
  void updateCamera();
  void effectiveField(double& width, double& height) const;
  void orbitOrTurn(double xAngle, double yAngle, bool moveCamera);
  void cameraChanged();
  void clipChanged();
  // A clip change invalidates the view only when it changes something.
  void setClipFlag(std::uint32_t bit, bool on);
  void setClipDistance(double& stored, double distance);
  void setupDeviation();
  // Eye and device primitives of the vectorizer come out, as the rest, in world
  // coordinates, and curves it clips are cut within the view's deviation.
  void setupVectorizerInputs();
  void setupLineClipper();
  // Sends an infinite line given in model coordinates through the clipper.
  void drawInfiniteLine(const QvGePoint3d& first, const QvGePoint3d& second, bool ray);
  QvGeMatrix4x4 perspectiveMatrix() const;
  void eyeFieldCornersNoMask(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const;
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const;
  QvSmartPtr<QvGiDrawable> openDrawable(const DrawableHolder& holder) const;
  void setFrozenLayers(std::vector<QvDbObjectId> layers);
  // Device pixels back to eye coordinates, through the view's rectangle and projection.
  QvGeMatrix4x4 deviceToEyeMatrix() const { return (rectMatrix() * projectionMatrix()).inverseCopy(); }
  // Draws each entry into the selection, stopping after an entry at which the
  // vectorizer reports abort; corners are the device points of the selection area.
  void drawEntriesForSelection(const std::vector<QvGePoint2d>& corners);
  // Filled geometry with a fill plane is filled, in render mode 0, only where the plane
  // faces the viewer.
  void resolveFill(SubEntityTraitsRecord& traits) const;
  // What the traits ask of the linetype stage, beside the frame, the view and the drawing
  // context: their linetype and scale, and the linetypes of the enclosing drawable and of
  // the layer, which by-block and by-layer linetypes stand for.
  struct LinetypeRequest
  {
    QvDbObjectId linetypeId;
    double linetypeScale = 0.0;
    QvDbObjectId byBlockLinetypeId;
    QvDbObjectId layerLinetypeId;
    bool operator==(const LinetypeRequest&) const = default;
  };
  // The linetype drawn (null for solid) and its scale, and the request they answer.
  struct LinetypeResolution
  {
    LinetypeRequest request;
    QvDbObjectId linetypeId;
    double linetypeScale = 0.0;
  };
  LinetypeRequest linetypeRequest(const SubEntityTraitsRecord* byBlock, const SubEntityTraitsRecord& traits) const;
  // The linetype stage takes the request's linetype: the last resolution when it answered
  // the same request, as the stage still holds its linetype, else applyLinetype.
  const LinetypeResolution& resolveLinetype(const LinetypeRequest& request);
  LinetypeResolution applyLinetype(const LinetypeRequest& request);
  // Drops the last linetype resolution: the frame, the view, the drawing context or the
  // linetype scale multiplier changed.
  void forgetLinetypeResolution() { m_linetypeResolution.reset(); }
  // The models of the drawables, each once, in the order they first appear.
  std::vector<QvGsBaseModel*> distinctModels() const;

  class CachedDraw;
  class SelectedContainer;

  std::unique_ptr<Vectorizer> m_vectorizerPtr;
  QvGiBaseVectorizer& m_vectorizer;
  QvStaticRxObject<QvGiModelToViewProc> m_processor;
  std::unique_ptr<Deviation> m_deviationSource;
  std::unique_ptr<ViewportPort> m_viewportPort;
  QvStaticRxObject<QvGiConveyorEmbranchment> m_worldTap;
  QvStaticRxObject<QvGiLinetyper> m_linetyper;
  QvStaticRxObject<QvGiXform> m_eyeStage;
  // Infinite lines: eye points into the clipper, then eye to output.
  QvGiConveyorEntryPoint m_lineEntry;
  QvStaticRxObject<QvGiOrthoClipper> m_lineClipper;
  QvStaticRxObject<QvGiXform> m_lineOutput;
  QvGiConveyorConnector m_output;
  // While measuring for zoom, infinite lines add nothing.
  bool m_skipInfiniteLines = false;
  QvStaticRxObject<QvGiExtAccum> m_extents;
  bool m_hasExtents = false;
  QvSi::BBox m_volume;

  mutable QvGeMatrix4x4 m_worldToDevice;
  mutable bool m_worldToDeviceValid = false;
  mutable QvGeMatrix4x4 m_modelToDevice;
  mutable bool m_modelToDeviceValid = false;
  // twoPixelLength, asked at every linetype an entity draws with, and what it was worked
  // out from: the view members it reads, bit for bit.
  using PixelSizeInputs = std::array<double, 19>;
  PixelSizeInputs pixelSizeInputs() const;
  mutable PixelSizeInputs m_twoPixelInputs{};
  mutable double m_twoPixelLength = 0.0;
  mutable bool m_twoPixelKept = false;
  std::optional<LinetypeResolution> m_linetypeResolution;
  std::int32_t m_plotStyleType = 0;
  // The record of the current traits' style and what it was asked for, -1 and null when
  // it is the default one.
  QvPlotStyleData m_plotStyle;
  std::int32_t m_plotStyleIndex = -1;
  std::optional<QvDbObjectId> m_plotStyleNameId;
  QvPlotStyleData m_effectivePlotStyle;
  std::uint32_t m_borderColor = 0;
  std::int32_t m_borderWidth = 0;
  std::vector<DrawableHolder> m_drawables;
  std::int32_t m_cachedCount = 0;
  ExtentsFit m_fitWhenRecorded;
  // While recordAndFit records: the models' accumulators count what shows.
  bool m_measuringFit = false;
  std::shared_ptr<const std::vector<QvDbObjectId>> m_frozenLayers;
  std::vector<std::int32_t> m_clipSizes;
  std::vector<QvGePoint2d> m_clipPoints;
  std::vector<std::uint8_t> m_lineweightTable;
  double m_linetypeScaleMultiplier = 1.0;
  double m_lineweightScale = 1.0;
  std::array<double, 5> m_deviations{};

  QvGePoint3d m_position{0, 0, -1};
  QvGePoint3d m_target;
  QvGeVector3d m_up{0, 1, 0};
  QvGeVector3d m_xAxis{1, 0, 0};
  QvGeVector3d m_direction{0, 0, 1};
  double m_frontClip = 1.0;
  double m_backClip = 0.0;
  double m_focalLength = 50.0;
  double m_focalDistance = 1.0;
  double m_fieldWidth = 0.0;
  double m_fieldHeight = 0.0;
  GsDeviceRect m_deviceRect;
  QvGePoint2d m_lowerLeft{0, 0};
  QvGePoint2d m_upperRight{1, 1};
  std::int32_t m_renderMode = 0;
  mutable std::uint32_t m_dependencyMask = 0;
  std::int32_t m_regenKind = 2;
  std::uint32_t m_flags = kViewNeedsRedraw;
  QvGsBaseModel* m_currentModel = nullptr;
  QvGsContainerNode* m_lightContainer = nullptr;
  QvGiSelectProc* m_selector = nullptr;
  // The drawables whose failure was reported: their id stubs, or the drawables.
  std::set<const void*> m_reportedFailures;
};
