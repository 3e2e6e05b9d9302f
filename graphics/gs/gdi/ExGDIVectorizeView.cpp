#include "graphics/gs/gdi/ExGDIVectorizeView.h"

#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/gdi/RecOwnerDrawDc.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kHighlightLinetype = 32;
constexpr int kFillSolid = 64;
constexpr int kFillHighlight = 74;
constexpr int kFillNone = 73;

// A plot style's lineweight in millimetres as a pen width in pixels, rounded half away
// from zero; eArithmeticOverflow beyond 32 bits.
int penWidthOf(double deviceUnits)
{
  const double rounded = std::round(deviceUnits);
  if (!(rounded >= double(std::numeric_limits<std::int32_t>::min()) &&
        rounded <= double(std::numeric_limits<std::int32_t>::max())))
    throw QvError(eArithmeticOverflow);
  return std::max(0, int(rounded));
}

// What receives device pixels tessellates to half a pixel of chord deviation.
QvArray<double> halfPixelDeviations()
{
  QvArray<double> deviations;
  deviations.setLengthFill(5, 0.5);
  return deviations;
}

} // namespace

ExGDIVectorizeView::ExGDIVectorizeView()
{
  m_firstTransform.inputSide().attachSource(m_connector);
  m_outputSwitch.inputSide().attachSource(outputPort());
  attachOutputTo(m_clipper.inputSide());
  m_clipper.inputSide().attachSource(m_firstTransform.outputSide());
  m_perspective.setDeviation(&processor());
  m_perspective.inputSide().attachSource(m_clipper.outputSide());
  m_secondTransform.inputSide().attachSource(m_perspective.outputSide());
  m_hiddenLines.setDeviationTable(halfPixelDeviations());
  m_hiddenLines.inputSide().attachSource(m_secondTransform.outputSide());
}

ExGDIVectorizeView::~ExGDIVectorizeView()
{
  if (m_outputInput)
    m_outputInput->detachSource(m_outputSwitch.outputSide());
  m_outputSwitch.inputSide().detachSource(outputPort());
  m_firstTransform.inputSide().detachSource(m_connector);
  m_clipper.inputSide().detachSource(m_firstTransform.outputSide());
  m_perspective.inputSide().detachSource(m_clipper.outputSide());
  m_secondTransform.inputSide().detachSource(m_perspective.outputSide());
  m_hiddenLines.inputSide().detachSource(m_secondTransform.outputSide());
}

bool ExGDIVectorizeView::removesHiddenLines() const
{
  const ExGsGDIVectorizeDevice* device = gdiDevice();
  return device && device->softwareHLR() && renderMode() == 2;
}

void ExGDIVectorizeView::castDevice() const
{
  // Asked for every entity drawn: the casts are made again only when the device changes.
  QvGsBaseVectorizeDevice* device = owningDevice();
  if (device != m_castDevice) {
    m_castDevice = device;
    m_gdiDevice = dynamic_cast<ExGsGDIVectorizeDevice*>(device);
    m_deviceProperties = dynamic_cast<const QvCommonDeviceProps*>(device);
  }
}

ExGsGDIVectorizeDevice* ExGDIVectorizeView::gdiDevice() const
{
  castDevice();
  return m_gdiDevice;
}

const QvCommonDeviceProps* ExGDIVectorizeView::deviceProperties() const
{
  castDevice();
  return m_deviceProperties;
}

bool ExGDIVectorizeView::draggingActive() const
{
  const QvCommonDeviceProps* properties = deviceProperties();
  return properties && properties->drawDragging();
}

bool ExGDIVectorizeView::selectionActive() const
{
  const QvCommonDeviceProps* properties = deviceProperties();
  return properties && properties->drawSelection();
}

ExGiGDIGeometry* ExGDIVectorizeView::targetGeometry() const
{
  ExGsGDIVectorizeDevice* device = gdiDevice();
  return device ? &device->geometry() : nullptr;
}

void ExGDIVectorizeView::attachOutputTo(QvGiConveyorInput& input)
{
  if (m_outputInput)
    m_outputInput->detachSource(m_outputSwitch.outputSide());
  input.attachSource(m_outputSwitch.outputSide());
  m_outputInput = &input;
}

void ExGDIVectorizeView::setRenderMode(std::int32_t mode)
{
  switchRenderMode(mode);
}

void ExGDIVectorizeView::switchRenderMode(std::int32_t mode)
{
  const ExGsGDIVectorizeDevice* device = gdiDevice();
  if (mode == -1)
    storeRenderMode(mode, kGiForExtents);
  else if (mode == 2 && device && device->softwareHLR())
    storeRenderMode(mode, kGiHideOrShadeCommand);
  else
    storeRenderMode(mode == 0 ? 0 : 1, kGiStandardDisplay);
}

void ExGDIVectorizeView::drawStyledText(const QvGePoint3d& position, const QvGeVector3d& normal,
                                        const QvGeVector3d& direction, const char16_t* characters, std::int32_t length,
                                        bool raw, const QvGiTextStyle& style)
{
  ExGsGDIVectorizeDevice* device = gdiDevice();
  if (device)
    device->geometry().setSolidFillsOnly(!(style.flags & kTextStyleShxFont));
  struct ClearFlag
  {
    ExGsGDIVectorizeDevice* device;
    ~ClearFlag()
    {
      if (device)
        device->geometry().setSolidFillsOnly(false);
    }
  } clear{device};
  QvGsBaseVectorizeView::drawStyledText(position, normal, direction, characters, length, raw, style);
}

void ExGDIVectorizeView::configureStages()
{
  bool front = isFrontClipOn();
  const bool back = isBackClipOn();
  double frontDistance = frontClipDistance();
  if (usesPerspective()) {
    // Nothing may reach the plane where perspective divides by zero.
    const double limit = 0.9 * perspectiveFocalDistance();
    if (!(front && frontDistance < limit))
      frontDistance = limit;
    front = true;
    m_perspective.enable(true);
  } else {
    m_perspective.enable(false);
  }
  m_clipper.setBoundary(0, nullptr, back, backClipDistance(), front, frontDistance);
  m_clipper.attachContext(&vectorizer());
  m_clipper.setDeviation(&processor());

  const QvGeMatrix4x4 eyeToDevice = rectMatrix() * projectionMatrix();
  if (cachedDrawableCount() != 0) {
    m_recorder.setDeviation(processor().currentDeviation());
    m_recorder.attachContext(&vectorizer());
    setEyeToOutputMatrix(worldToEyeMatrix().inverseCopy());
    attachOutputTo(m_firstTransform.inputSide());
    m_firstTransform.setTransform(worldToEyeMatrix());
    m_secondTransform.setTransform(eyeToDevice);
  } else if (front || back) {
    setEyeToOutputMatrix(QvGeMatrix4x4());
    m_firstTransform.setTransform(QvGeMatrix4x4());
    m_secondTransform.setTransform(eyeToDevice);
    attachOutputTo(m_clipper.inputSide());
  } else {
    setEyeToOutputMatrix(eyeToDevice);
    m_firstTransform.setTransform(QvGeMatrix4x4());
    m_secondTransform.setTransform(QvGeMatrix4x4());
    attachOutputTo(m_clipper.inputSide());
  }
  m_perspective.attachContext(&vectorizer());
  m_hiddenLines.enable(removesHiddenLines());
  m_hiddenLines.attachContext(&vectorizer());
}

void ExGDIVectorizeView::beginViewDrawing()
{
  QvGsBaseVectorizeView::beginViewDrawing();
  // Outside a frame (measuring extents) there is no DC to clip or clear.
  ExGiGDIGeometry* geometry = targetGeometry();
  if (!geometry || !geometry->dc())
    return;
  geometry->attachContext(&vectorizer());
  geometry->setDeviationTable(halfPixelDeviations());
  m_recorder.attachContext(&vectorizer());
  m_hiddenLines.outputSide().setTarget(*geometry);
  m_clipPushed = pushViewClip(*geometry);

  ExGsGDIVectorizeDevice* device = gdiDevice();
  const int mode = cameraChangeMode();
  if (device && device->clearScreen() && mode != 0) {
    POINT lowerLeft;
    POINT upperRight;
    viewClipCorners(lowerLeft, upperRight);
    const COLORREF color = mode == 1 ? device->background() : paletteEntry(0);
    geometry->setColor(color);
    geometry->setFillStyle(kFillSolid);
    geometry->applyPenAndBrush(false);
    Rectangle(device->drawingDc(), lowerLeft.x, upperRight.y, upperRight.x, lowerLeft.y);
  }
}

void ExGDIVectorizeView::viewClipCorners(POINT& lowerLeft, POINT& upperRight) const
{
  QvGePoint2d corner1;
  QvGePoint2d corner2;
  viewDeviceRect(corner1, corner2);
  lowerLeft = POINT{gdiRound(std::min(corner1.x, corner2.x)), gdiRound(std::max(corner1.y, corner2.y))};
  upperRight = POINT{gdiRound(std::max(corner1.x, corner2.x)), gdiRound(std::min(corner1.y, corner2.y))};
}

void ExGDIVectorizeView::viewClipLoops(std::vector<POINT>& points, std::vector<int>& counts) const
{
  points.clear();
  for (const QvGePoint2d& point : clipPoints())
    points.push_back(POINT{gdiRound(point.x), gdiRound(point.y)});
  const std::vector<std::int32_t>& sizes = clipLoopSizes();
  counts.assign(sizes.begin(), sizes.end());
}

bool ExGDIVectorizeView::pushViewClip(ExGiGDIGeometry& geometry)
{
  if (!clipPoints().empty()) {
    std::vector<POINT> points;
    std::vector<int> counts;
    viewClipLoops(points, counts);
    geometry.pushClipPolygons(points.data(), counts.data(), int(counts.size()));
  } else {
    POINT lowerLeft;
    POINT upperRight;
    viewClipCorners(lowerLeft, upperRight);
    geometry.pushClipRect(lowerLeft, upperRight);
  }
  return true;
}

void ExGDIVectorizeView::endViewDrawing()
{
  if (removesHiddenLines() && m_hiddenLines.isEnabled())
    m_hiddenLines.process();
  if (ExGiGDIGeometry* geometry = targetGeometry(); geometry && m_clipPushed)
    geometry->popClip();
  m_clipPushed = false;
  QvGsBaseVectorizeView::endViewDrawing();
}

void ExGDIVectorizeView::onTraitsModified()
{
  QvGsBaseVectorizeView::onTraitsModified();
  // Any GDI stage the view ends in, the PDF device's too: its images and the text its
  // objects draw take the colour.
  ExGiGDIGeometry* target = targetGeometry();
  const QvCommonDeviceProps* device = deviceProperties();
  if (!target || !device || !target->dc())
    return;
  const SubEntityTraitsRecord& traits = vectorizer().currentEffectiveTraits();
  m_recorder.addTraits(traits);
  // A recording draws nothing on the device: the pen and brush are made as it plays.
  if (m_recorder.metafile())
    return;
  ExGiGDIGeometry& geometry = *target;
  const QvCommonDeviceProps& properties = *device;
  const bool filled = traits.fillKind == kFillAlways;
  if (properties.drawSelection()) {
    geometry.setBackgroundMode(OPAQUE);
    geometry.setLineWidth(0);
    geometry.setEntityColor(traits.color);
    geometry.setLinetypeIndex(kHighlightLinetype);
    geometry.setFillStyle(filled ? kFillHighlight : kFillNone);
    geometry.applyPenAndBrush(true);
    return;
  }
  // A drag draws the entity's own colour, which a second drawing takes away.
  if (plotStyleType() != 0 && renderModeQuietly() == 0 && !properties.drawDragging() &&
      !(flags() & kViewNodePlayback)) {
    // The pen and brush of the plot style.
    const QvPlotStyleData& style = computeEffectivePlotStyle();
    geometry.setColor(deviceColorOf(style.color));
    geometry.setLineWidth(penWidthOf(lineweightToDeviceUnits(style.lineweight)));
    geometry.setLinetypeIndex(style.settings[QvPlotStyleData::kLinetype]);
    geometry.setLineEndStyle(style.settings[QvPlotStyleData::kLineEnd]);
    geometry.setLineJoinStyle(style.settings[QvPlotStyleData::kLineJoin]);
    geometry.setFillStyle(style.settings[QvPlotStyleData::kFillStyle]);
    geometry.applyPenAndBrush(false);
    return;
  }
  if (properties.drawDragging()) {
    geometry.setColor(deviceColorOf(traits.color) ^ paletteEntry(0));
  } else {
    geometry.setEntityColor(traits.color);
  }
  geometry.setLineWidth(std::max(0, lineweightToPixels(traits.lineweight)));
  if (flags() & kViewNodePlayback) {
    geometry.setLinetypeIndex(kHighlightLinetype);
    geometry.setFillStyle(filled ? kFillHighlight : kFillNone);
    geometry.applyPenAndBrush(true);
  } else {
    geometry.setLinetypeIndex(0);
    geometry.setFillStyle(filled ? kFillSolid : kFillNone);
    geometry.applyPenAndBrush(false);
  }
}

QvSmartPtr<QvRxObject> ExGDIVectorizeView::createDrawableMetafile()
{
  return QvGiGeometryMetafile::createObject();
}

void ExGDIVectorizeView::beginDrawableMetafile(QvRxObject* metafile)
{
  // Its own recordings, known by their class at once.
  auto* recording = castToClassFirst<QvGiGeometryMetafile>(metafile);
  if (recording)
    recording->clear();
  attachOutputTo(m_recorder.inputSide());
  m_recorder.setMetafile(recording);
}

void ExGDIVectorizeView::endDrawableMetafile(QvRxObject*)
{
  m_recorder.setMetafile(nullptr);
  attachOutputTo(m_firstTransform.inputSide());
}

void ExGDIVectorizeView::playDrawableMetafile(const QvRxObject* metafile)
{
  if (const QvGiGeometryMetafile* recording = castToClassFirst<QvGiGeometryMetafile>(metafile))
    recording->play(*m_connector.target(), &vectorizer());
}

bool ExGDIVectorizeView::playDrawableMetafileAsPixel(const QvRxObject* metafile, const QvGePoint3d& point)
{
  // Asked for each tiny drawable: the device found once, as for the traits.
  ExGsGDIVectorizeDevice* device = gdiDevice();
  if (!device)
    return false;
  const QvCommonDeviceProps& properties = *device;
  if (properties.drawSelection() || properties.drawDragging())
    return false;
  const QvGiGeometryMetafile* recording = castToClassFirst<QvGiGeometryMetafile>(metafile);
  // A pen wider than a pixel paints a dot of its width: the whole is played for it.
  if (!recording || !recording->playFirstTraits(&vectorizer()) || device->geometry().lineWidth() > 1)
    return false;
  m_connector.target()->emitPolyline(1, &point, nullptr, nullptr, -1);
  return true;
}

void ExGDIVectorizeView::ownerDrawDc(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed)
{
  if (!targetGeometry() || selectionActive())
    return;
  // The object takes the current traits as any primitive does: a cached draw then
  // records it with its layer's geometry.
  onTraitsModified();
  // Recorded as the recorded geometry is, through the eye-to-output matrix, which the
  // playback takes to device pixels; drawn at once straight in device pixels, whatever
  // route the other geometry takes.
  QvGiGeometryMetafile* metafile = m_recorder.metafile();
  const QvGeMatrix4x4 toTarget = metafile ? eyeToOutputMatrix() * worldToEyeMatrix() * vectorizer().modelToWorldMatrix()
                                          : worldToDeviceMatrix() * vectorizer().modelToWorldMatrix();
  QvGePoint3d mappedOrigin = origin;
  QvGeVector3d mappedU = u;
  QvGeVector3d mappedV = v;
  RecOwnerDrawDc::mapParallelogram(toTarget, mappedOrigin, mappedU, mappedV);
  if (metafile)
    metafile->appendRecord(
        std::make_unique<RecOwnerDrawDc>(mappedOrigin, mappedU, mappedV, &drawable, dcAligned, clippingAllowed));
  else
    drawOwnerDcOnDevice(mappedOrigin, mappedU, mappedV, drawable, dcAligned, clippingAllowed);
}

void ExGDIVectorizeView::drawOwnerDcOnDevice(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                             const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed)
{
  if (ExGiGDIGeometry* geometry = targetGeometry())
    geometry->ownerDraw(&vectorizer(), origin, u, v, drawable, dcAligned, clippingAllowed);
}
