#pragma once
#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiHLRemover.h"
#include "graphics/gi/QvGiOrthoClipper.h"
#include "graphics/gi/QvGiPerspPreprocessor.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvGiXform.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <vector>

class ExGiGDIGeometry;
class ExGsGDIVectorizeDevice;
class QvCommonDeviceProps;

// The view of the GDI devices. Its output runs through stages of its own before the
// device's GDI geometry: a clipper at the front and back planes, the perspective
// preprocessor, a transform from eye coordinates to device pixels and, last, the
// hidden-line stage, on only in render mode 2 with "EnableSoftwareHLR"; a transform from
// world to eye coordinates in front of them serves geometry the view records or plays
// back. Each drawing clips the device to the view and clears the view's rectangle, and
// every change of the traits becomes the geometry's pen and brush, through the plot style
// of the traits in render mode 0 when the drawing has plot styles.
class ExGDIVectorizeView : public QvGsBaseVectorizeView
{
public:
  ExGDIVectorizeView();
  ~ExGDIVectorizeView() override;

  // Render mode 2 (hidden lines removed) only with the device's "EnableSoftwareHLR";
  // every mode but -1, 0 and that one is drawn as 1. Nothing is invalidated and the
  // linetype stage is left on, so dashes draw in every mode.
  void setRenderMode(std::int32_t mode) override;
  void switchRenderMode(std::int32_t mode) override;
  // Chooses the route of the coming draw pass: world coordinates through the first
  // transform while cached drawables exist, eye coordinates into the clipper while a clip
  // plane is on, else device pixels straight from the vectorizer. In every branch the
  // view's output ends up attached to a stage that leads to the geometry.
  void configureStages() override;
  void beginViewDrawing() override;
  void endViewDrawing() override;
  void onTraitsModified() override;

  // Drawable metafiles: recorded in world coordinates, played back through the first
  // transform.
  QvSmartPtr<QvRxObject> createDrawableMetafile() override;
  void beginDrawableMetafile(QvRxObject* metafile) override;
  void endDrawableMetafile(QvRxObject* metafile) override;
  void playDrawableMetafile(const QvRxObject* metafile) override;
  // The pixel through the first transform, as the recording's geometry would go; not for
  // a selection's highlight, a drag or a pen wider than a pixel.
  bool playDrawableMetafileAsPixel(const QvRxObject* metafile, const QvGePoint3d& point) override;

  // An object that draws itself on a DC into the parallelogram at origin, in model
  // coordinates: recorded while the view records a drawable, else drawn at once; nothing
  // while the device draws for highlighting.
  void ownerDrawDc(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                   const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed) override;
  // Draws the object into the parallelogram given in device pixels.
  virtual void drawOwnerDcOnDevice(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                   const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed);

  // A text in a typeface fills its glyphs solid, whatever pattern the plot style fills
  // with: a hatched glyph is unreadable. Shape-font glyphs take the pattern.
  void drawStyledText(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override;

  // The device's "DrawDragging" value, of any GDI device.
  bool draggingActive() const override;
  // The device's "DrawSelection" value, of any GDI device.
  bool selectionActive() const;
  // The GDI device the view draws on; null without one.
  ExGsGDIVectorizeDevice* gdiDevice() const;
  // The properties of the device the view draws on, of either GDI module; null without one.
  const QvCommonDeviceProps* deviceProperties() const;
  // The GDI stage the view's stages end in: its device's; null without one.
  virtual ExGiGDIGeometry* targetGeometry() const;

  const QvGiOrthoClipper& clipper() const { return m_clipper; }
  const QvGiPerspectivePreprocessor& perspectiveStage() const { return m_perspective; }
  const QvGiHLRemover& hiddenLineStage() const { return m_hiddenLines; }

protected:
  // Clips the device to the view at the start of a drawing: to its clip loops when it has
  // them, else to its pixel rectangle. Answers whether a clip was pushed for the end to pop.
  virtual bool pushViewClip(ExGiGDIGeometry& geometry);
  // The view's pixel rectangle as the lower-left and upper-right GDI points.
  void viewClipCorners(POINT& lowerLeft, POINT& upperRight) const;
  // The clip loops in GDI points, and the size of each loop.
  void viewClipLoops(std::vector<POINT>& points, std::vector<int>& counts) const;

private:
  void attachOutputTo(QvGiConveyorInput& input);
  void castDevice() const;
  bool removesHiddenLines() const;

  QvGiConveyorConnector m_connector;
  QvStaticRxObject<QvGiXform> m_firstTransform;
  QvStaticRxObject<QvGiOrthoClipper> m_clipper;
  QvStaticRxObject<QvGiXform> m_secondTransform;
  QvStaticRxObject<QvGiPerspectivePreprocessor> m_perspective;
  QvStaticRxObject<QvGiHLRemover> m_hiddenLines;
  QvStaticRxObject<QvGiMetafiler> m_recorder;
  // The view's output passes through this stage, which only passes on: recording and
  // drawing switch it alone, not every stage before it, once per entity.
  QvStaticRxObject<QvGiConveyorStage> m_outputSwitch;
  // Where the switch is attached: the clipper, the first transform or the recorder.
  QvGiConveyorInput* m_outputInput = nullptr;
  // The owning device and the same as a GDI device and as a device with properties, each
  // null when it is not one.
  mutable QvGsBaseVectorizeDevice* m_castDevice = nullptr;
  mutable ExGsGDIVectorizeDevice* m_gdiDevice = nullptr;
  mutable const QvCommonDeviceProps* m_deviceProperties = nullptr;
  // Whether the drawing pushed a clip on the geometry that its end pops.
  bool m_clipPushed = false;
};
