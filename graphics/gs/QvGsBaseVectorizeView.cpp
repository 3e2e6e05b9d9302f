#include "graphics/gs/QvGsBaseVectorizeView.h"

#include "graphics/gi/QvGiModule.h"

#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiViewport.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsEntityNode.h"
#include "graphics/gs/QvGsLightNode.h"
#include "graphics/gs/QvGsNode.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNoDeviation = 1e100;
constexpr double kTolerance = 1e-10;

// Extents worth fitting a view to: more than a single point.
bool spansMoreThanAPoint(const QvGeExtents3d& box)
{
  return !box.minPoint().coincides(box.maxPoint(), QvGeTolerance(kTolerance, kTolerance));
}

const std::shared_ptr<const std::vector<QvDbObjectId>>& noLayers()
{
  static const auto empty = std::make_shared<const std::vector<QvDbObjectId>>();
  return empty;
}

// A divisor that is zero or not finite stands for 1, so that a view without a field or
// without area still has defined matrices.
double usableDivisor(double value)
{
  return value != 0.0 && std::isfinite(value) ? value : 1.0;
}

// What moving the camera or the view's place on the device changes for recorded
// geometry. The deviations are left out: the node cache compares a recording's own
// deviations with the view's when it uses it, so that a recording stays until a zoom
// needs finer chords. A move changes neither the regeneration kind nor the render mode.
constexpr std::uint32_t kViewPropMoved = kViewPropAll & ~(kViewPropDeviations | kViewPropRegenKind | kViewPropRenderMode);

// The largest power of two not above the value.
double powerOfTwoBelow(double value)
{
  if (!(value > 0.0) || !std::isfinite(value))
    return value;
  return std::exp2(std::floor(std::log2(value)));
}

QvGePoint3d transformed(const QvGeMatrix4x4& matrix, const QvGePoint3d& point)
{
  QvGePoint3d result = point;
  return result.applyMatrix(matrix);
}

// The regeneration kind of a render mode.
std::int32_t regenKindOf(std::int32_t mode)
{
  return mode == -1 ? 7 : mode == 2 ? 3 : (mode >= 3 && mode <= 6) ? 4 : 2;
}

// The widest pen a lineweight draws with by the scale, in pixels.
constexpr double kMaxLineweightPixels = 1024.0;

// Lineweights in hundredths of a millimetre that have a table entry, by index from 1.
constexpr std::int32_t kTableLineweights[] = {5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50, 53,
                                              60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// The red, green and blue of a device colour (0x00BBGGRR).
struct Rgb
{
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb rgbOf(std::uint32_t deviceColor)
{
  return Rgb{int(deviceColor & 0xFF), int(deviceColor >> 8 & 0xFF), int(deviceColor >> 16 & 0xFF)};
}

std::uint32_t trueColorOf(const Rgb& color)
{
  return std::uint32_t(kColorByColor) << 24 | std::uint32_t(color.red) << 16 | std::uint32_t(color.green) << 8 |
         std::uint32_t(color.blue);
}

constexpr Rgb kWhiteRgb{255, 255, 255};
constexpr Rgb kBlackRgb{0, 0, 0};

// Each channel moved from the background toward the colour by the percentage, rounded
// half up.
Rgb screened(const Rgb& color, const Rgb& background, int percent)
{
  const auto channel = [percent](int value, int behind) {
    return (behind * 100 + (value - behind) * percent + 50) / 100;
  };
  return Rgb{channel(color.red, background.red), channel(color.green, background.green),
             channel(color.blue, background.blue)};
}

} // namespace

// The vectorizer of a view: it asks the view for the regeneration kind and for the
// layers frozen in it, and gives the view as the owning view of its stages.
class QvGsBaseVectorizeView::Vectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  explicit Vectorizer(QvGsBaseVectorizeView& view)
      : m_view(view)
  {
  }
  int regenKind() const override
  {
    m_view.m_dependencyMask |= kViewPropRegenKind;
    return m_view.m_regenKind;
  }
  QvGsView* owningView() const override { return &m_view; }
  QvGiViewport* viewportInterface() const override { return &m_view.viewport(); }
  QvDbObjectId viewportObjectId() const override { return m_view.clientViewInfo().viewportObjectId; }
  bool isValidViewportId(std::int32_t id) const override
  {
    const QvGsBaseVectorizeDevice* device = m_view.owningDevice();
    return device && device->isValidViewId(id);
  }
  bool draggingActive() const override { return m_view.draggingActive(); }
  // Half a pixel of the view at the point, as every tessellation of the view uses.
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_view.deviation(kind, point);
  }
  void onViewDependentGeometry() override { m_view.m_dependencyMask |= kViewPropTransform; }
  void viewOwnerDraw(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                     const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed) override
  {
    if (passesGate())
      m_view.ownerDrawDc(origin, u, v, drawable, dcAligned, clippingAllowed);
  }
  // Styled text goes through the view, which may set its device around it.
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override
  {
    m_view.drawStyledText(position, normal, direction, characters, length, raw, style);
  }
  void drawTextAsVectorizer(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                            const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style)
  {
    QvGiBaseVectorizer::drawTextStyled(position, normal, direction, characters, length, raw, style);
  }
  // Drawn directly or for a selection, a drawable that fails is left out here; while a
  // cache node records, the node leaves out the whole of its drawable.
  bool drawNested(const QvGiDrawable* drawable) override
  {
    const QvGiLinetyper::EntityDashBudget dashBudget(m_view.m_linetyper);
    if (m_view.m_lightContainer && drawable && isLightKind(drawable->drawableKind()))
      m_view.m_lightContainer->addLight(drawable, modelToWorldMatrix());
    if (!drawable || ((m_view.m_flags & kViewCachedDraw) && !m_view.m_selector))
      return QvGiBaseVectorizer::drawNested(drawable);
    bool result = true;
    m_view.drawLeavingOutFailure(drawable->hasDatabaseId() ? drawable->drawableId() : QvDbObjectId(), drawable,
                                 [&] { result = QvGiBaseVectorizer::drawNested(drawable); });
    return result;
  }
  // A selection decides on each drawable once it is drawn, its descriptor still current.
  bool drawDrawable(std::uint32_t attributes, const QvGiDrawable* drawable) override
  {
    const bool done = QvGiBaseVectorizer::drawDrawable(attributes, drawable);
    if (m_view.m_selector)
      m_view.m_selector->checkDrawable();
    return done;
  }
  void applyEffectiveTraits() override { m_view.onTraitsModified(); }
  // Hidden-line and shaded modes fill every drawable unless it says otherwise, so that
  // faces hide what lies behind them. For the modes -1 to 6 the fill follows the mode
  // as the regeneration kind does, so what a drawable records depends on the kind alone
  // and stays shared among the views of one kind.
  std::uint32_t applyDrawableTraits(const QvGiDrawable* drawable) override
  {
    const std::uint32_t attributes = QvGiBaseVectorizer::applyDrawableTraits(drawable);
    const std::int32_t mode = m_view.m_renderMode;
    m_view.m_dependencyMask |= mode >= -1 && mode <= 6 ? kViewPropRegenKind : kViewPropRenderMode;
    setFillKind(mode < 2 ? kFillNever : kFillAlways);
    return attributes;
  }
  bool layerShownInView(const QvDbObjectId& layerId) const override { return m_view.layerVisible(layerId); }
  void resolveTraits(const SubEntityTraitsRecord* byBlock, SubEntityTraitsRecord& traits) const override
  {
    QvGiBaseVectorizer::resolveTraits(byBlock, traits);
    if ((m_view.m_flags & kViewCachedDraw) || m_view.m_renderMode == 0) {
      m_view.resolveFill(traits);
      const LinetypeResolution& linetype = m_view.resolveLinetype(m_view.linetypeRequest(byBlock, traits));
      traits.linetypeId = linetype.linetypeId;
      traits.linetypeScale = linetype.linetypeScale;
    }
  }
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override
  {
    if (passesGate())
      m_view.drawInfiniteLine(first, second, false);
  }
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override
  {
    if (passesGate())
      m_view.drawInfiniteLine(base, through, true);
  }
  // During a cached draw the layer's node is made and kept fresh first: recordings
  // are played by the layers they were made on.
  QvDbObjectId layerTraitsFor(const QvDbObjectId& layerId) const override
  {
    if (QvGsBaseModel* model = m_view.m_currentModel)
      if (QvGsLayerNode* node = model->layerNodeFor(layerId))
        node->refreshTraits();
    return QvGiBaseVectorizer::layerTraitsFor(layerId);
  }

private:
  QvGsBaseVectorizeView& m_view;
};

// The view as the processor's deviation source: half a pixel at the point asked.
class QvGsBaseVectorizeView::Deviation : public QvGiDeviation
{
public:
  explicit Deviation(const QvGsBaseVectorizeView& view)
      : m_view(view)
  {
  }
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_view.deviation(kind, point);
  }

private:
  const QvGsBaseVectorizeView& m_view;
};

// The view as drawables ask about it; each answer that depends on a view setting marks
// that setting as one the drawing depends on.
class QvGsBaseVectorizeView::ViewportPort final : public QvGiViewport
{
public:
  explicit ViewportPort(QvGsBaseVectorizeView& view)
      : m_view(view)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  QvGeMatrix4x4 modelToEyeTransform() const override
  {
    return worldToEyeTransform() * m_view.m_vectorizer.modelToWorldMatrix();
  }
  QvGeMatrix4x4 eyeToModelTransform() const override { return modelToEyeTransform().inverseCopy(); }
  QvGeMatrix4x4 worldToEyeTransform() const override
  {
    m_view.m_dependencyMask |= kViewPropTransform;
    return m_view.m_processor.worldToEyeMatrix();
  }
  QvGeMatrix4x4 eyeToWorldTransform() const override { return worldToEyeTransform().inverseCopy(); }
  bool isPerspective() const override { return m_view.usesPerspective(); }
  bool applyPerspective(QvGePoint3d& point) const override { return m_view.applyPerspective(point); }
  bool applyInversePerspective(QvGePoint3d& point) const override { return m_view.applyInversePerspective(point); }
  void pixelsPerUnit(const QvGePoint3d& point, double& x, double& y) const override
  {
    m_view.pixelsPerUnit(point, x, y);
  }
  QvGePoint3d cameraLocation() const override
  {
    m_view.m_dependencyMask |= kViewPropCameraPosition;
    return m_view.cameraPosition();
  }
  QvGePoint3d cameraTarget() const override
  {
    m_view.m_dependencyMask |= kViewPropCameraTarget;
    return m_view.cameraTarget();
  }
  QvGeVector3d cameraUpVector() const override
  {
    m_view.m_dependencyMask |= kViewPropCameraUp;
    return m_view.cameraUp();
  }
  QvGeVector3d viewDirection() const override
  {
    m_view.m_dependencyMask |= kViewPropViewDirection;
    return m_view.eyeDirection();
  }
  std::int32_t viewportId() const override { return m_view.viewId(); }
  std::int32_t windowId() const override { return m_view.clientViewInfo().windowNumber & 0xFFFF; }
  void eyeFieldCorners(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const override
  {
    m_view.eyeFieldCorners(lowerLeft, upperRight);
  }
  bool frontAndBackClipValues(bool& frontOn, bool& backOn, double& front, double& back) const override
  {
    return m_view.clipValues(frontOn, backOn, front, back);
  }
  double linetypeScaleMultiplier() const override { return m_view.linetypeScaleMultiplier(); }
  double twoPixelLength() const override { return m_view.twoPixelLength(); }
  bool layerVisible(const QvDbObjectId& layerId) const override { return m_view.layerVisible(layerId); }

private:
  QvGsBaseVectorizeView& m_view;
};

// Made through its class, a view is a plain vectorize view.
QV_DEFINE_MEMBERS_WITH(QvGsViewImpl, QvGsView, u"QvGsViewImpl", &qvdetail::pseudoConstruct<QvGsBaseVectorizeView>,
                       QvClassFilingData{})

QvGsViewImpl::~QvGsViewImpl()
{
  if (m_device)
    m_device->giveBackViewId(m_viewId);
}

void QvGsViewImpl::initView(QvGsBaseVectorizeDevice* device, const GsClientViewInfo* info)
{
  m_device = device;
  m_viewId = device ? device->takeViewId() : 0;
  if (info)
    m_clientInfo = *info;
}

QvGsBaseVectorizeView::QvGsBaseVectorizeView()
    : m_vectorizerPtr(std::make_unique<Vectorizer>(*this))
    , m_vectorizer(*m_vectorizerPtr)
    , m_deviationSource(std::make_unique<Deviation>(*this))
    , m_viewportPort(std::make_unique<ViewportPort>(*this))
    , m_frozenLayers(noLayers())
{
  // World geometry is tapped for extents before it is dashed, and dashed before it goes
  // to eye coordinates: the world-to-eye matrix keeps lengths, so the pattern lengths
  // hold in either.
  m_worldTap.inputSide().attachSource(m_vectorizer.outputPort());
  m_linetyper.inputSide().attachSource(m_worldTap.outputSide());
  m_eyeStage.inputSide().attachSource(m_linetyper.outputSide());
  m_linetyper.setConveyorContext(&m_vectorizer);
  m_linetyper.setDeviation(m_deviationSource.get());
  m_lineClipper.inputSide().attachSource(m_lineEntry);
  m_lineOutput.inputSide().attachSource(m_lineClipper.outputSide());
  m_output.attachSource(m_eyeStage.outputSide());
  m_output.attachSource(m_lineOutput.outputSide());
  m_lineClipper.attachContext(&m_vectorizer);
  m_extents.attachContext(&m_vectorizer);
  // A view has a viewport: drawables draw for it too.
  m_vectorizer.setModeFlags(m_vectorizer.modeFlags() & ~kModeNoViewportDraw);
  setCameraChangeMode(2);
  updateCamera();
  m_flags |= kViewNeedsRedraw;
}

QvGsBaseVectorizeView::~QvGsBaseVectorizeView()
{
  // A later view may take this view's id: what the models recorded for this one, and
  // their record of it, go.
  invalidateViewDependentGeometry();
  m_worldTap.inputSide().detachSource(m_vectorizer.outputPort());
  m_linetyper.inputSide().detachSource(m_worldTap.outputSide());
  m_eyeStage.inputSide().detachSource(m_linetyper.outputSide());
  m_lineClipper.inputSide().detachSource(m_lineEntry);
  m_lineOutput.inputSide().detachSource(m_lineClipper.outputSide());
  m_output.detachSource(m_eyeStage.outputSide());
  m_output.detachSource(m_lineOutput.outputSide());
}

void QvGsBaseVectorizeView::setupLineClipper()
{
  // The field about the target, and the clip planes, which are eye z values already.
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  QvGePoint2dArray corners;
  corners.append(QvGePoint2d(-width / 2.0, -height / 2.0));
  corners.append(QvGePoint2d(width / 2.0, height / 2.0));
  m_lineClipper.setBoundaryPoints(corners, isBackClipOn(), m_backClip, isFrontClipOn(), m_frontClip);
  m_lineOutput.setTransform(m_processor.eyeToOutputMatrix());
}

void QvGsBaseVectorizeView::drawInfiniteLine(const QvGePoint3d& first, const QvGePoint3d& second, bool ray)
{
  // Cut to the field in eye coordinates: the result depends on the field and on the
  // camera's transform.
  m_dependencyMask |= kViewPropFieldCorners | kViewPropTransform;
  if (m_skipInfiniteLines)
    return;
  setupLineClipper();
  const QvGeMatrix4x4 toEye = m_processor.worldToEyeMatrix() * m_vectorizer.modelToWorldMatrix();
  const QvGePoint3d a = transformed(toEye, first);
  const QvGePoint3d b = transformed(toEye, second);
  if (ray)
    m_lineEntry.geometry().emitRay(a, b);
  else
    m_lineEntry.geometry().emitXline(a, b);
}

QvGiViewport& QvGsBaseVectorizeView::viewport() const
{
  return *m_viewportPort;
}

void QvGsBaseVectorizeView::setDrawingContext(QvGiContext* context)
{
  m_vectorizer.setDrawContext(context);
  forgetLinetypeResolution();
  markInvalid();
}

void QvGsBaseVectorizeView::setEyeToOutputMatrix(const QvGeMatrix4x4& matrix)
{
  m_processor.setEyeToOutputMatrix(matrix);
  m_eyeStage.setTransform(matrix * m_processor.worldToEyeMatrix());
}

void QvGsBaseVectorizeView::setLineweightScale(double scale)
{
  if (m_lineweightTable.empty() && scale == m_lineweightScale)
    return;
  m_lineweightTable.clear();
  m_lineweightScale = scale;
  markInvalid();
}

void QvGsBaseVectorizeView::setLineweightTable(std::uint32_t count, const std::uint8_t* widths)
{
  m_lineweightTable.assign(widths, widths + (widths ? count : 0));
  markInvalid();
}

std::int32_t QvGsBaseVectorizeView::lineweightToPixels(std::int32_t lineweight) const
{
  if (m_lineweightTable.empty()) {
    // A scale that is not a number or out of all proportion still gives a pen width.
    const double pixels = lineweight * m_lineweightScale;
    return pixels > 0.0 ? std::int32_t(std::min(pixels, kMaxLineweightPixels)) : 0;
  }
  const auto* found = std::find(std::begin(kTableLineweights), std::end(kTableLineweights), lineweight);
  const std::size_t index = found == std::end(kTableLineweights) ? 0 : std::size_t(found - kTableLineweights) + 1;
  if (index >= m_lineweightTable.size())
    throw QvError_InvalidIndex();
  return m_lineweightTable[index];
}

void QvGsBaseVectorizeView::setLinetypeScaleMultiplier(double value)
{
  if (value == m_linetypeScaleMultiplier)
    return;
  m_linetypeScaleMultiplier = value;
  forgetLinetypeResolution();
  markInvalid();
}

void QvGsBaseVectorizeView::setDeviceRect(const GsDeviceRect& rect)
{
  const bool changed = rect.x1 != m_deviceRect.x1 || rect.y1 != m_deviceRect.y1 || rect.x2 != m_deviceRect.x2 ||
                       rect.y2 != m_deviceRect.y2;
  m_deviceRect = rect;
  clearViewCaches();
  // The field's aspect and the pixel size follow the rectangle: what was recorded for
  // the old ones is dropped.
  if (changed)
    invalidateViewDependentGeometry(kViewPropMoved);
}

void QvGsBaseVectorizeView::setNormalizedRect(const QvGePoint2d& lowerLeft, const QvGePoint2d& upperRight)
{
  const bool changed = lowerLeft.x != m_lowerLeft.x || lowerLeft.y != m_lowerLeft.y || upperRight.x != m_upperRight.x ||
                       upperRight.y != m_upperRight.y;
  m_lowerLeft = lowerLeft;
  m_upperRight = upperRight;
  clearViewCaches();
  if (changed)
    invalidateViewDependentGeometry(kViewPropMoved);
}

void QvGsBaseVectorizeView::normalizedRect(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const
{
  lowerLeft = m_lowerLeft;
  upperRight = m_upperRight;
}

void QvGsBaseVectorizeView::viewDeviceRect(QvGePoint2d& corner1, QvGePoint2d& corner2) const
{
  const QvGeMatrix4x4 rect = rectMatrix();
  const auto corner = [&rect](const QvGePoint2d& normalized) {
    const QvGePoint3d point = transformed(rect, QvGePoint3d(normalized.x, normalized.y, 0.0));
    return QvGePoint2d(std::trunc(point.x + 0.5), std::trunc(point.y + 0.5));
  };
  corner1 = corner(m_lowerLeft);
  corner2 = corner(m_upperRight);
}

void QvGsBaseVectorizeView::setClipRegion(std::uint32_t loopCount, const std::int32_t* loopSizes,
                                          const QvGePoint2d* points)
{
  std::vector<std::int32_t> sizes;
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < loopCount; ++i) {
    if (loopSizes[i] < 0)
      throw QvError(eInvalidInput);
    sizes.push_back(loopSizes[i]);
    total += std::size_t(loopSizes[i]);
  }
  m_clipSizes = std::move(sizes);
  m_clipPoints.assign(points, points + (points ? total : 0));
  if (m_clipPoints.size() != total)
    throw QvError(eInvalidInput);
}

void QvGsBaseVectorizeView::setBorderProperties(std::uint32_t color, std::int32_t width)
{
  m_borderColor = color;
  m_borderWidth = width;
}

void QvGsBaseVectorizeView::borderProperties(std::uint32_t& color, std::int32_t& width) const
{
  color = m_borderColor;
  width = m_borderWidth;
}

void QvGsBaseVectorizeView::setBorderVisible(bool visible)
{
  m_flags = visible ? m_flags | kViewBorderVisible : m_flags & ~kViewBorderVisible;
}

// Camera.

void QvGsBaseVectorizeView::setCamera(const QvGePoint3d& position, const QvGePoint3d& target, const QvGeVector3d& up,
                                      double fieldWidth, double fieldHeight, int projection)
{
  if (fieldWidth == 0.0 && fieldHeight == 0.0)
    throw QvError(eInvalidInput);
  clearViewCaches();
  m_position = position;
  m_target = target;
  m_up = up;
  const QvGeVector3d direction = position - target;
  m_focalDistance = direction.norm();
  // A camera on its target keeps the direction it had.
  if (m_focalDistance > kTolerance)
    m_direction = direction / m_focalDistance;
  m_xAxis = up.cross(m_direction);
  m_fieldWidth = fieldWidth;
  m_fieldHeight = fieldHeight;
  m_flags = projection == 1 ? m_flags | kViewPerspective : m_flags & ~kViewPerspective;
  updateCamera();
  cameraChanged();
}

void QvGsBaseVectorizeView::updateCamera()
{
  // The eye frame is orthonormal: x across, y the up vector made square to the
  // direction, z the direction. An up vector along the direction gives any square x.
  QvGeVector3d x = m_up.cross(m_direction);
  if (x.norm() <= kTolerance)
    x = m_direction.orthogonalVector();
  x /= x.norm();
  const QvGeVector3d y = m_direction.cross(x);
  m_processor.setEyeAxes(m_target, x, y, m_direction);
  m_eyeStage.setTransform(m_processor.eyeToOutputMatrix() * m_processor.worldToEyeMatrix());
}

void QvGsBaseVectorizeView::cameraChanged()
{
  if (cameraChangeMode() == 1 && owningDevice())
    owningDevice()->invalidateAll();
  else
    markInvalid();
  invalidateViewDependentGeometry(kViewPropMoved);
}

void QvGsBaseVectorizeView::clipChanged()
{
  markInvalid();
  invalidateViewDependentGeometry();
}

double QvGsBaseVectorizeView::viewFieldWidth() const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  return width;
}

double QvGsBaseVectorizeView::viewFieldHeight() const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  return height;
}

void QvGsBaseVectorizeView::effectiveField(double& width, double& height) const
{
  double w = m_fieldWidth;
  double h = m_fieldHeight;
  if (m_renderMode == 0 && usesPerspective()) {
    // The lens: the field's diagonal becomes distance × 42 / focal length.
    const double diagonal = std::hypot(w, h) * m_focalLength;
    if (diagonal != 0.0) {
      const double scale = (m_target - m_position).norm() * 42.0 / diagonal;
      w *= scale;
      h *= scale;
    }
  }
  double a = (m_upperRight.y - m_lowerLeft.y) * (double(m_deviceRect.y2) - m_deviceRect.y1);
  double b = (m_upperRight.x - m_lowerLeft.x) * (double(m_deviceRect.x2) - m_deviceRect.x1);
  if (std::abs(a) <= 0.5)
    a = 0.5;
  if (std::abs(b) <= 0.5)
    b = 0.5;
  const double ratio = std::abs(b / a);
  width = std::max(w, h * ratio);
  height = std::max(h, w / ratio);
}

void QvGsBaseVectorizeView::setClipFlag(std::uint32_t bit, bool on)
{
  if (on == ((m_flags & bit) != 0))
    return;
  m_flags ^= bit;
  clipChanged();
}

void QvGsBaseVectorizeView::setClipDistance(double& stored, double distance)
{
  if (distance == stored)
    return;
  stored = distance;
  clipChanged();
}

double QvGsBaseVectorizeView::perspectiveFocalDistance() const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  return std::hypot(width, height) * m_focalLength / 42.0;
}

QvGeMatrix4x4 QvGsBaseVectorizeView::perspectiveMatrix() const
{
  QvGeMatrix4x4 matrix;
  matrix(3, 2) = -1.0 / usableDivisor(perspectiveFocalDistance());
  return matrix;
}

bool QvGsBaseVectorizeView::sceneDepthLimits(double&, double&) const
{
  return false;
}

bool QvGsBaseVectorizeView::depthRange(double& front, double& back) const
{
  QvGeExtents3d box;
  if (!m_hasExtents || !m_extents.extentsOut(box))
    return false;
  front = box.maxPoint().z;
  back = box.minPoint().z;
  return true;
}

QvGeMatrix4x4 QvGsBaseVectorizeView::projectionMatrix() const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  QvGeMatrix4x4 matrix;
  matrix(0, 0) = (m_upperRight.x - m_lowerLeft.x) / usableDivisor(width);
  matrix(1, 1) = (m_upperRight.y - m_lowerLeft.y) / usableDivisor(height);
  double front = 0.0;
  double back = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  if (!sceneDepthLimits(lowest, highest)) {
    // Depth is scaled as y.
    double t = matrix(1, 1);
    if (matrix(0, 0) < 0 && t > 0)
      t = -t;
    back = 1.0 / usableDivisor(t);
  } else if (!depthRange(front, back)) {
    front = 1.0;
    back = 0.0;
  } else {
    if (std::abs(front - back) <= kTolerance) {
      front += 1.0;
      back -= 1.0;
    }
    if (isBackClipOn() && m_backClip > back)
      back = m_backClip;
    if (isFrontClipOn() && m_frontClip < front)
      front = m_frontClip;
    if (usesPerspective()) {
      front = std::min(front, perspectiveFocalDistance());
      QvGePoint3d frontPoint(0, 0, front);
      QvGePoint3d backPoint(0, 0, back);
      applyPerspective(frontPoint);
      applyPerspective(backPoint);
      front = frontPoint.z;
      back = backPoint.z;
    }
    front = std::min(front, highest);
    back = std::max(back, lowest);
    front = std::max(front, lowest);
    back = std::min(back, highest);
  }
  const double depth = usableDivisor(back - front);
  matrix(2, 2) = 1.0 / depth;
  matrix(2, 3) = -front / depth;
  matrix(0, 3) = (m_lowerLeft.x + m_upperRight.x) / 2.0;
  matrix(1, 3) = (m_lowerLeft.y + m_upperRight.y) / 2.0;
  if (usesPerspective())
    matrix.postMultiply(perspectiveMatrix());
  return matrix;
}

QvGeMatrix4x4 QvGsBaseVectorizeView::rectMatrix() const
{
  QvGeMatrix4x4 matrix;
  matrix(0, 0) = double(m_deviceRect.x2) - m_deviceRect.x1;
  matrix(1, 1) = double(m_deviceRect.y2) - m_deviceRect.y1;
  matrix(0, 3) = m_deviceRect.x1;
  matrix(1, 3) = m_deviceRect.y1;
  double lowest = 0.0;
  double highest = 0.0;
  if (!sceneDepthLimits(lowest, highest))
    matrix(2, 2) = matrix(0, 0) < 0 && matrix(1, 1) > 0 ? -matrix(1, 1) : matrix(1, 1);
  return matrix;
}

QvGeMatrix4x4 QvGsBaseVectorizeView::worldToDeviceMatrix() const
{
  if (!m_worldToDeviceValid) {
    m_worldToDevice = rectMatrix() * projectionMatrix() * worldToEyeMatrix();
    m_worldToDeviceValid = true;
  }
  return m_worldToDevice;
}

bool QvGsBaseVectorizeView::coversUnderAPixel(const QvGeExtents3d& box) const
{
  if (usesPerspective() || m_renderMode != 0)
    return false;
  const QvGeMatrix4x4 toDevice = worldToDeviceMatrix();
  const QvGeVector3d size = box.maxPoint() - box.minPoint();
  // The device box of a box under an affine map: each row's weights, taken whole.
  const auto span = [&](int row) {
    return std::fabs(toDevice(row, 0)) * size.x + std::fabs(toDevice(row, 1)) * size.y +
           std::fabs(toDevice(row, 2)) * size.z;
  };
  return span(0) < 1.0 && span(1) < 1.0;
}

QvGeMatrix4x4 QvGsBaseVectorizeView::modelToDeviceMatrix() const
{
  if (!m_modelToDeviceValid) {
    m_modelToDevice = worldToDeviceMatrix() * m_vectorizer.modelToWorldMatrix();
    m_modelToDeviceValid = true;
  }
  return m_modelToDevice;
}

void QvGsBaseVectorizeView::dolly(double x, double y, double z)
{
  clearViewCaches();
  const QvGeVector3d move = m_xAxis * x + m_up * y + m_direction * z;
  m_position += move;
  m_target += move;
  updateCamera();
  cameraChanged();
}

void QvGsBaseVectorizeView::roll(double angle)
{
  clearViewCaches();
  m_up.rotateAbout(angle, m_direction);
  m_xAxis.rotateAbout(angle, m_direction);
  updateCamera();
  cameraChanged();
}

void QvGsBaseVectorizeView::orbitOrTurn(double xAngle, double yAngle, bool moveCamera)
{
  if (xAngle == 0.0 && yAngle == 0.0)
    return;
  const QvGeVector3d axisX = m_xAxis;
  QvGeVector3d v = m_position - m_target;
  if (xAngle != 0.0) {
    v.rotateAbout(xAngle, axisX);
    m_up.rotateAbout(xAngle, axisX);
  }
  if (yAngle != 0.0)
    v.rotateAbout(yAngle, m_up);
  m_direction = v.unitCopy();
  m_xAxis = yAngle != 0.0 ? m_up.cross(m_direction) : m_xAxis;
  if (moveCamera)
    m_position = m_target + v;
  else
    m_target = m_position - v;
  clearViewCaches();
  updateCamera();
  cameraChanged();
}

void QvGsBaseVectorizeView::orbit(double xAngle, double yAngle)
{
  orbitOrTurn(xAngle, yAngle, true);
}

void QvGsBaseVectorizeView::turnCamera(double xAngle, double yAngle)
{
  orbitOrTurn(xAngle, yAngle, false);
}

void QvGsBaseVectorizeView::scaleField(double factor)
{
  if (!(factor > 0.0) || (m_renderMode == 0 && usesPerspective()))
    return;
  m_fieldWidth /= factor;
  m_fieldHeight /= factor;
  clearViewCaches();
  updateCamera();
  cameraChanged();
}

bool QvGsBaseVectorizeView::zoomExtents()
{
  QvGeExtents3d box;
  if (!viewExtents(box))
    return false;
  const double width = box.maxPoint().x - box.minPoint().x;
  const double height = box.maxPoint().y - box.minPoint().y;
  if (!(width > 0.0) && !(height > 0.0))
    return false;
  // The eye-space centre of the box becomes the target, at the same distance.
  const QvGePoint3d centre((box.minPoint().x + box.maxPoint().x) / 2.0, (box.minPoint().y + box.maxPoint().y) / 2.0,
                           0.0);
  const QvGePoint3d target = transformed(m_processor.eyeToWorldMatrix(), centre);
  const QvGeVector3d shift = target - m_target;
  setCamera(m_position + shift, target, m_up, std::max(width, 0.0), std::max(height, 0.0), usesPerspective() ? 1 : 0);
  return true;
}

// Viewport answers.

void QvGsBaseVectorizeView::pixelsPerUnit(const QvGePoint3d&, double& x, double& y) const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  x = width != 0.0 ? std::abs((double(m_deviceRect.x2) - m_deviceRect.x1) / width * (m_upperRight.x - m_lowerLeft.x))
                   : 0.0;
  y = height != 0.0 ? std::abs((double(m_deviceRect.y2) - m_deviceRect.y1) / height * (m_upperRight.y - m_lowerLeft.y))
                    : 0.0;
}

QvGsBaseVectorizeView::PixelSizeInputs QvGsBaseVectorizeView::pixelSizeInputs() const
{
  return {m_fieldWidth,
          m_fieldHeight,
          double(m_renderMode),
          usesPerspective() ? 1.0 : 0.0,
          m_focalLength,
          m_target.x,
          m_target.y,
          m_target.z,
          m_position.x,
          m_position.y,
          m_position.z,
          m_lowerLeft.x,
          m_lowerLeft.y,
          m_upperRight.x,
          m_upperRight.y,
          double(m_deviceRect.x1),
          double(m_deviceRect.y1),
          double(m_deviceRect.x2),
          double(m_deviceRect.y2)};
}

double QvGsBaseVectorizeView::twoPixelLength() const
{
  const PixelSizeInputs inputs = pixelSizeInputs();
  if (m_twoPixelKept && std::memcmp(inputs.data(), m_twoPixelInputs.data(), sizeof inputs) == 0)
    return m_twoPixelLength;
  double x = 0.0;
  double y = 0.0;
  pixelsPerUnit(QvGePoint3d(), x, y);
  const double most = std::max(std::abs(x), std::abs(y));
  m_twoPixelLength = most > 0.0 ? 2.0 / most : kNoDeviation;
  m_twoPixelInputs = inputs;
  m_twoPixelKept = true;
  return m_twoPixelLength;
}

void QvGsBaseVectorizeView::eyeFieldCornersNoMask(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const
{
  double width = 0.0;
  double height = 0.0;
  effectiveField(width, height);
  const QvGePoint3d target = transformed(m_processor.worldToEyeMatrix(), m_target);
  lowerLeft = QvGePoint2d(target.x - width / 2.0, target.y - height / 2.0);
  upperRight = QvGePoint2d(target.x + width / 2.0, target.y + height / 2.0);
}

void QvGsBaseVectorizeView::eyeFieldCorners(QvGePoint2d& lowerLeft, QvGePoint2d& upperRight) const
{
  m_dependencyMask |= kViewPropFieldCorners;
  eyeFieldCornersNoMask(lowerLeft, upperRight);
}

bool QvGsBaseVectorizeView::applyPerspective(QvGePoint3d& point) const
{
  if (!usesPerspective())
    return false;
  m_dependencyMask |= kViewPropPerspective;
  const double f = perspectiveFocalDistance();
  if (!(f > point.z))
    return false;
  const double w = 1.0 - point.z / f;
  point = QvGePoint3d(point.x / w, point.y / w, point.z / w);
  return true;
}

bool QvGsBaseVectorizeView::applyInversePerspective(QvGePoint3d& point) const
{
  if (!usesPerspective())
    return false;
  m_dependencyMask |= kViewPropPerspective;
  const double f = perspectiveFocalDistance();
  if (std::abs(f + point.z) <= kTolerance)
    return false;
  const double g = f * point.z / (f + point.z);
  const double k = 1.0 - g / f;
  point = QvGePoint3d(point.x * k, point.y * k, g);
  return true;
}

bool QvGsBaseVectorizeView::clipValues(bool& frontOn, bool& backOn, double& front, double& back) const
{
  m_dependencyMask |= kViewPropClipping;
  frontOn = isFrontClipOn();
  backOn = isBackClipOn();
  front = m_frontClip;
  back = m_backClip;
  return frontOn || backOn;
}

bool QvGsBaseVectorizeView::layerVisible(const QvDbObjectId& layerId) const
{
  // Asked at every new set of traits, mostly with no layer frozen.
  const std::vector<QvDbObjectId>& frozenLayers = *m_frozenLayers;
  const bool frozen =
      !frozenLayers.empty() && std::find(frozenLayers.begin(), frozenLayers.end(), layerId) != frozenLayers.end();
  m_dependencyMask = frozen ? m_dependencyMask | kViewPropFrozenLayers : m_dependencyMask & ~kViewPropFrozenLayers;
  return !frozen;
}

double QvGsBaseVectorizeView::deviationAt(std::int32_t, const QvGePoint3d& point) const
{
  if (m_deviceRect.width() == 0 || m_deviceRect.height() == 0)
    return kNoDeviation;
  double x = 0.0;
  double y = 0.0;
  pixelsPerUnit(point, x, y);
  const double most = std::max(std::abs(x), std::abs(y));
  if (!(most > 0.0))
    return kNoDeviation;
  double value = 0.5 / most;
  if (usesPerspective()) {
    const double f = usableDivisor(perspectiveFocalDistance());
    value *= 1.0 - transformed(m_processor.worldToEyeMatrix(), point).z / f;
  }
  return value;
}

void QvGsBaseVectorizeView::drawStyledText(const QvGePoint3d& position, const QvGeVector3d& normal,
                                           const QvGeVector3d& direction, const char16_t* characters,
                                           std::int32_t length, bool raw, const QvGiTextStyle& style)
{
  m_vectorizerPtr->drawTextAsVectorizer(position, normal, direction, characters, length, raw, style);
}

double QvGsBaseVectorizeView::deviation(std::int32_t kind, const QvGePoint3d& point) const
{
  if (kind < 0 || kind > 4)
    throw QvError_InvalidIndex();
  m_dependencyMask |= kViewPropDeviation << kind;
  if ((m_flags & kViewCachedDraw) && m_cachedCount != 0)
    return m_deviations[std::size_t(kind)];
  return deviationAt(kind, point);
}

void QvGsBaseVectorizeView::setupDeviation()
{
  if (m_cachedCount != 0) {
    // Powers of two keep cached tessellations valid over small zoom changes.
    const QvGePoint3d at = usesPerspective() ? m_target : QvGePoint3d();
    for (std::int32_t kind = 0; kind < 5; ++kind)
      m_deviations[std::size_t(kind)] = powerOfTwoBelow(deviationAt(kind, at));
    m_processor.setDeviation(m_deviationSource.get());
  } else if (usesPerspective()) {
    m_processor.setDeviation(m_deviationSource.get());
  } else {
    QvArray<double> table;
    for (std::int32_t kind = 0; kind < 5; ++kind)
      table.append(deviationAt(kind, QvGePoint3d()));
    m_processor.setDeviationTable(table);
  }
}

std::int32_t QvGsBaseVectorizeView::renderMode() const
{
  m_dependencyMask |= kViewPropRenderMode;
  return m_renderMode;
}

void QvGsBaseVectorizeView::setRenderMode(std::int32_t mode)
{
  if (mode == m_renderMode)
    return;
  switchRenderMode(mode);
  markInvalid();
}

void QvGsBaseVectorizeView::switchRenderMode(std::int32_t mode)
{
  // Dashes are drawn in render mode 0 only.
  if (m_renderMode == 0 && mode != 0)
    m_linetyper.disable();
  else if (m_renderMode != 0 && mode == 0)
    m_linetyper.enable();
  storeRenderMode(mode, regenKindOf(mode));
}

void QvGsBaseVectorizeView::storeRenderMode(std::int32_t mode, std::int32_t regenKind)
{
  m_renderMode = mode;
  m_regenKind = regenKind;
  clearViewCaches();
}

// Drawables.

bool QvGsBaseVectorizeView::addDrawable(QvGiDrawable* drawable, QvGsModel* model)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  DrawableHolder holder;
  if (drawable->hasDatabaseId() && !drawable->drawableId().isNullId())
    holder.drawableId = drawable->drawableId();
  else
    holder.drawable = drawable;
  holder.model = model;
  if (model)
    ++m_cachedCount;
  m_drawables.push_back(std::move(holder));
  return true;
}

QvSmartPtr<QvGiDrawable> QvGsBaseVectorizeView::openDrawable(const DrawableHolder& holder) const
{
  if (holder.drawable)
    return holder.drawable;
  QvGiContext* context = drawingContext();
  return context ? context->openDrawable(holder.drawableId) : nullptr;
}

bool QvGsBaseVectorizeView::removeDrawable(QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  for (std::size_t i = m_drawables.size(); i-- > 0;) {
    if (openDrawable(m_drawables[i]).get() != drawable)
      continue;
    if (m_drawables[i].model)
      --m_cachedCount;
    m_drawables.erase(m_drawables.begin() + std::ptrdiff_t(i));
    markInvalid();
    return true;
  }
  return false;
}

void QvGsBaseVectorizeView::removeAllDrawables()
{
  m_drawables.clear();
  m_cachedCount = 0;
  markInvalid();
}

void QvGsBaseVectorizeView::markInvalid()
{
  QvGsBaseVectorizeDevice* device = owningDevice();
  if (!device) {
    m_flags |= kViewNeedsRedraw;
    return;
  }
  for (std::uint32_t i = 0; i < device->viewCount(); ++i)
    device->viewByIndex(i)->m_flags |= kViewNeedsRedraw;
  // A view not yet appended is out of date too.
  m_flags |= kViewNeedsRedraw;
}

void QvGsBaseVectorizeView::setFrozenLayers(std::vector<QvDbObjectId> layers)
{
  // A new list each time: records of the models share the old one. What the view
  // shows changes, so it is redrawn and its recorded geometry dropped.
  m_frozenLayers = std::make_shared<const std::vector<QvDbObjectId>>(std::move(layers));
  markInvalid();
  invalidateViewDependentGeometry();
}

void QvGsBaseVectorizeView::hideLayerInView(const QvDbObjectId& layerId)
{
  if (layerId.isNullId() || std::find(m_frozenLayers->begin(), m_frozenLayers->end(), layerId) != m_frozenLayers->end())
    return;
  std::vector<QvDbObjectId> layers = *m_frozenLayers;
  layers.push_back(layerId);
  setFrozenLayers(std::move(layers));
}

void QvGsBaseVectorizeView::unhideLayerInView(const QvDbObjectId& layerId)
{
  const auto found = std::find(m_frozenLayers->begin(), m_frozenLayers->end(), layerId);
  if (found == m_frozenLayers->end())
    return;
  std::vector<QvDbObjectId> layers = *m_frozenLayers;
  layers.erase(layers.begin() + (found - m_frozenLayers->begin()));
  setFrozenLayers(std::move(layers));
}

void QvGsBaseVectorizeView::unhideAllLayersInView()
{
  if (!m_frozenLayers->empty())
    setFrozenLayers({});
}

void QvGsBaseVectorizeView::invalidateViewDependentGeometry(std::uint32_t changed)
{
  if (m_cachedCount == 0)
    return;
  // Once per model: the invalidation walks every node of it.
  for (QvGsBaseModel* model : distinctModels())
    model->invalidateView(*this, changed);
}

std::vector<QvGsBaseModel*> QvGsBaseVectorizeView::distinctModels() const
{
  std::vector<QvGsBaseModel*> models;
  for (const DrawableHolder& holder : m_drawables) {
    auto* model = dynamic_cast<QvGsBaseModel*>(holder.model.get());
    if (model && std::find(models.begin(), models.end(), model) == models.end())
      models.push_back(model);
  }
  return models;
}

QvGsNode* QvGsBaseVectorizeView::foundRootNode(const DrawableHolder& holder)
{
  const auto* model = dynamic_cast<const QvGsBaseModel*>(holder.model.get());
  if (!model)
    return nullptr;
  return holder.drawable ? model->findNode(holder.drawable.get()) : model->findNode(holder.drawableId);
}

QvGsNode* QvGsBaseVectorizeView::rootNodeOf(DrawableHolder& holder)
{
  QvGsNode* node = foundRootNode(holder);
  if (auto* model = dynamic_cast<QvGsBaseModel*>(holder.model.get()); model && !node)
    if (const QvSmartPtr<QvGiDrawable> drawable = openDrawable(holder))
      node = model->nodeFor(drawable.get());
  holder.rootNode = node;
  return node;
}

// A cached draw of one root node: the view knows the drawable comes from the cache and
// which model it belongs to, and takes the model's render mode; all is put back however
// the drawing ends.
class QvGsBaseVectorizeView::CachedDraw
{
public:
  CachedDraw(QvGsBaseVectorizeView& view, QvGsBaseModel& model)
      : m_view(view)
      , m_previousModel(view.m_currentModel)
      , m_mode(view.m_renderMode)
  {
    m_view.m_flags |= kViewCachedDraw;
    // Another model has layer nodes of its own to make and refresh.
    if (m_previousModel != &model)
      m_view.m_vectorizer.forgetLayerTraits();
    m_view.m_currentModel = &model;
    const std::int32_t override = model.renderModeOverride();
    if (override != 7 && override != m_mode)
      m_view.switchRenderMode(override);
  }
  ~CachedDraw()
  {
    if (m_view.m_renderMode != m_mode)
      m_view.switchRenderMode(m_mode);
    m_view.m_currentModel = m_previousModel;
    m_view.m_flags &= ~kViewCachedDraw;
  }
  CachedDraw(const CachedDraw&) = delete;
  CachedDraw& operator=(const CachedDraw&) = delete;

private:
  QvGsBaseVectorizeView& m_view;
  QvGsBaseModel* m_previousModel;
  std::int32_t m_mode;
};

bool QvGsBaseVectorizeView::drawCachedDrawable(const QvGiDrawable* drawable)
{
  // Layers that are off or not plotted are recorded; playback leaves them out.
  const std::uint32_t mode = m_vectorizer.modeFlags();
  m_vectorizer.setModeFlags(mode | kModeDrawHidden);
  struct Restore
  {
    QvGiBaseVectorizer& vectorizer;
    std::uint32_t mode;
    ~Restore() { vectorizer.setModeFlags(mode); }
  } restore{m_vectorizer, mode};
  return m_vectorizer.drawNested(drawable);
}

void QvGsBaseVectorizeView::reportDrawingFailure(const QvDbObjectId& id, const QvGiDrawable* drawable,
                                                 const QvError& error)
{
  const void* key = id.isNullId() ? static_cast<const void*>(drawable) : id.stub();
  if (!m_reportedFailures.insert(key).second)
    return;
  if (const QvGiContext* context = drawingContext())
    context->reportDrawingFailure(id, error);
}

void QvGsBaseVectorizeView::onTraitsModified()
{
  if (!m_currentModel)
    return;
  const SubEntityTraitsRecord& traits = m_vectorizer.currentEffectiveTraits();
  // The recording keeps what is on layers that are off; a fit leaves it out.
  if (m_measuringFit)
    m_currentModel->extentsAccumulator().setCountsShown(!traits.hidden());
  m_currentModel->onLayerChange(traits.layerId);
}

void QvGsBaseVectorizeView::setCameraChangeMode(int mode)
{
  m_flags &= ~(kViewCameraModeZero | kViewCameraModeOne);
  if (mode == 0)
    m_flags |= kViewCameraModeZero;
  else if (mode == 1)
    m_flags |= kViewCameraModeOne;
}

int QvGsBaseVectorizeView::cameraChangeMode() const
{
  if (m_flags & kViewCameraModeZero)
    return 0;
  return (m_flags & kViewCameraModeOne) ? 1 : 2;
}

bool QvGsBaseVectorizeView::pointInView(const QvGePoint2d& point) const
{
  if (m_clipSizes.empty()) {
    QvGePoint2d a;
    QvGePoint2d b;
    viewDeviceRect(a, b);
    return std::min(a.x, b.x) <= point.x && point.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= point.y &&
           point.y <= std::max(a.y, b.y);
  }
  // Even-odd per loop along the ray toward +x; the point is in when an odd number of
  // loops hold it.
  std::size_t first = 0;
  int containing = 0;
  for (const std::int32_t size : m_clipSizes) {
    bool inside = false;
    for (std::size_t i = 0; i < std::size_t(size); ++i) {
      const QvGePoint2d& a = m_clipPoints[first + i];
      const QvGePoint2d& b = m_clipPoints[first + (i + 1) % std::size_t(size)];
      if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
        inside = !inside;
    }
    containing += inside ? 1 : 0;
    first += std::size_t(size);
  }
  return containing % 2 == 1;
}

void QvGsBaseVectorizeView::copyViewTo(QvGsBaseVectorizeView& other) const
{
  other.setRenderMode(m_renderMode);
  if (m_fieldWidth != 0.0 || m_fieldHeight != 0.0)
    other.setCamera(m_position, m_target, m_up, m_fieldWidth, m_fieldHeight, usesPerspective() ? 1 : 0);
  other.setNormalizedRect(m_lowerLeft, m_upperRight);
  other.setDeviceRect(m_deviceRect);
  other.setFrontClipOn(isFrontClipOn());
  other.setFrontClipDistance(m_frontClip);
  other.setBackClipOn(isBackClipOn());
  other.setBackClipDistance(m_backClip);
  other.setClipRegion(std::uint32_t(m_clipSizes.size()), m_clipSizes.data(), m_clipPoints.data());
  other.setBorderVisible(isBorderVisible());
  other.setFocalLength(m_focalLength);
  other.setBorderProperties(m_borderColor, m_borderWidth);
  other.unhideAllLayersInView();
  for (const QvDbObjectId& layer : *m_frozenLayers)
    other.hideLayerInView(layer);
  if (!m_lineweightTable.empty())
    other.setLineweightTable(std::uint32_t(m_lineweightTable.size()), m_lineweightTable.data());
  else
    other.setLineweightScale(m_lineweightScale);
  other.setLinetypeScaleMultiplier(m_linetypeScaleMultiplier);
}

void QvGsBaseVectorizeView::resolveFill(SubEntityTraitsRecord& traits) const
{
  if (m_renderMode != 0 || traits.fillKind != kFillAlways)
    return;
  QvGePlane plane;
  if (!m_vectorizer.fillBasePlane(plane))
    return;
  m_dependencyMask |= kViewPropViewDirection;
  QvGePoint3d origin;
  QvGeVector3d axis;
  QvGeVector3d normal;
  plane.getOriginAxisNormal(origin, axis, normal);
  normal = multiplyMatrixVector(m_vectorizer.modelToWorldMatrix(), normal);
  const bool facing = normal.cross(m_direction).norm() <= kTolerance * normal.norm();
  traits.fillKind = facing ? kFillAlways : kFillNever;
}

QvGsBaseVectorizeView::LinetypeRequest QvGsBaseVectorizeView::linetypeRequest(const SubEntityTraitsRecord* byBlock,
                                                                             const SubEntityTraitsRecord& traits) const
{
  return LinetypeRequest{traits.linetypeId, traits.linetypeScale, byBlock ? byBlock->linetypeId : QvDbObjectId(),
                         m_vectorizer.layerTraitsRecord().linetypeId()};
}

const QvGsBaseVectorizeView::LinetypeResolution& QvGsBaseVectorizeView::resolveLinetype(const LinetypeRequest& request)
{
  if (m_linetypeResolution && m_linetypeResolution->request == request)
    return *m_linetypeResolution;
  // Not kept while the stage changes: a failure may leave it half set.
  m_linetypeResolution.reset();
  m_linetypeResolution = applyLinetype(request);
  return *m_linetypeResolution;
}

QvGsBaseVectorizeView::LinetypeResolution QvGsBaseVectorizeView::applyLinetype(const LinetypeRequest& request)
{
  LinetypeResolution resolution{request, request.linetypeId, request.linetypeScale};
  const QvGiContext* context = drawingContext();
  const double scale = request.linetypeScale * (context ? context->globalLinetypeScale() : 1.0);
  if (std::abs(scale) <= kTolerance) {
    // No scale at all: drawn solid.
    resolution.linetypeId = QvDbObjectId();
    m_linetyper.setLinetype(resolution.linetypeId, 1.0, 0.0);
    return resolution;
  }
  resolution.linetypeScale = scale * m_linetypeScaleMultiplier;
  const double shortest = twoPixelLength();
  std::uint32_t flags = m_linetyper.setLinetype(resolution.linetypeId, resolution.linetypeScale, shortest);
  if (!(flags & kLinetypeFlagContinuous) && m_renderMode == 0 && m_linetyper.isEnabled()) {
    // A linetype that stands for another: the enclosing drawable's or the layer's.
    if (flags & kLinetypeFlagByBlock)
      resolution.linetypeId = request.byBlockLinetypeId;
    else if (flags & kLinetypeFlagByLayer)
      resolution.linetypeId = request.layerLinetypeId;
    else
      return resolution;
    flags = m_linetyper.setLinetype(resolution.linetypeId, resolution.linetypeScale, shortest);
  }
  if (flags & kLinetypeFlagContinuous)
    resolution.linetypeId = QvDbObjectId();
  return resolution;
}

const QvSiShape& QvGsBaseVectorizeView::viewVolumeShape(const QvGeExtents3d& extents, std::uint32_t pointCount,
                                                        const QvGePoint2d* points)
{
  const QvGePoint3d& low = extents.minPoint();
  const QvGePoint3d& high = extents.maxPoint();
  if (!(low.x <= high.x && low.y <= high.y && low.z <= high.z))
    return QvSi::overallSpace();
  // The depth the clip planes leave, in eye z; either end may be open.
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  if (isFrontClipOn())
    upper = usesPerspective() ? std::min(m_frontClip, perspectiveFocalDistance()) : m_frontClip;
  if (isBackClipOn())
    lower = m_backClip;
  if (isFrontClipOn() && isBackClipOn() && !(upper > lower))
    return QvSi::noSpace();
  // The extents' own depth: their corners in eye z.
  const QvGeMatrix4x4 toEye = m_processor.worldToEyeMatrix();
  double nearest = std::numeric_limits<double>::infinity();
  double farthest = -std::numeric_limits<double>::infinity();
  for (int corner = 0; corner < 8; ++corner) {
    const QvGePoint3d point((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                            (corner & 4) ? high.z : low.z);
    const double z = transformed(toEye, point).z;
    nearest = std::min(nearest, z);
    farthest = std::max(farthest, z);
  }
  lower = std::max(lower, nearest);
  upper = std::min(upper, farthest);
  if (!(lower <= upper))
    return QvSi::noSpace();
  if (usesPerspective())
    return QvSi::overallSpace();
  // An eye box taken to the world: the eye axes are square, so its sides keep their lengths.
  QvGePoint3d eyeLow;
  QvGePoint3d eyeHigh;
  if (pointCount > 0 && points) {
    const QvGeMatrix4x4 deviceToEye = deviceToEyeMatrix();
    QvGeExtents3d window;
    for (std::uint32_t i = 0; i < pointCount; ++i)
      window.addPoint(transformed(deviceToEye, QvGePoint3d(points[i].x, points[i].y, 0.0)));
    eyeLow = QvGePoint3d(window.minPoint().x, window.minPoint().y, lower);
    eyeHigh = QvGePoint3d(window.maxPoint().x, window.maxPoint().y, upper);
  } else {
    double width = 0.0;
    double height = 0.0;
    effectiveField(width, height);
    eyeLow = QvGePoint3d(-width / 2.0, -height / 2.0, lower);
    eyeHigh = QvGePoint3d(width / 2.0, height / 2.0, upper);
  }
  m_volume.assignTransformed(eyeLow, eyeHigh, m_processor.eyeToWorldMatrix());
  return m_volume;
}

// A cached container as a selection draws it: the vectorizer pushes a descriptor for
// the container, with its attributes and traits, as when the container draws itself,
// so what is found is reported under it; but its children come from its spatial index,
// each drawn when the selection volume may meet it, and those not indexed yet. A
// container whose children are not built, or changed since its last update, draws
// itself: its index may not hold them where they now are.
class QvGsBaseVectorizeView::SelectedContainer final : public QvStaticRxObject<QvGiDrawable>
{
public:
  SelectedContainer(QvGsBaseVectorizeView& view, QvGsContainerNode& node, const QvGiDrawable& drawable,
                    const std::vector<QvGePoint2d>& corners)
      : m_view(view)
      , m_node(node)
      , m_drawable(drawable)
      , m_corners(corners)
  {
  }
  std::uint32_t drawableKind() const override { return m_drawable.drawableKind(); }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    return m_drawable.setDrawableAttributes(traits);
  }
  bool hasDatabaseId() const override { return m_drawable.hasDatabaseId(); }
  QvDbObjectId drawableId() const override { return m_drawable.drawableId(); }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    // The descriptor names the container itself, not this stand-in.
    if (const auto* desc = dynamic_cast<const QvGiLocalDrawableDesc*>(m_view.m_vectorizer.currentDrawableDesc()))
      const_cast<QvGiLocalDrawableDesc*>(desc)->drawable = &m_drawable;
    if (!m_node.hasFlag(kNodeValid) || !m_node.hasFlag(kNodeUpdated))
      return m_drawable.drawInWorld(worldDraw);
    QvGeExtents3d box;
    m_node.extents(box);
    const QvSiShape& shape = m_view.viewVolumeShape(box, std::uint32_t(m_corners.size()), m_corners.data());
    Visitor visitor(*this, shape);
    m_node.spatialIndex().query(shape, visitor);
    for (QvGsEntityNode* child = m_node.firstChild(); child && !m_view.isAborted(); child = child->nextSibling())
      if (!child->hasFlag(kNodeUpdated))
        draw(*child);
    return true;
  }

private:
  class Visitor final : public QvSiVisitor
  {
  public:
    Visitor(const SelectedContainer& owner, const QvSiShape& shape)
        : m_owner(owner)
        , m_shape(shape)
    {
    }
    void visit(QvSiEntity* entity, bool completelyInside) override
    {
      auto& child = static_cast<QvGsEntityNode&>(*entity);
      if (!m_owner.m_view.isAborted() && child.mayMeet(m_shape, completelyInside))
        m_owner.draw(child);
    }

  private:
    const SelectedContainer& m_owner;
    const QvSiShape& m_shape;
  };

  void draw(const QvGsEntityNode& child) const
  {
    if (const QvSmartPtr<QvGiDrawable> drawable = child.underlyingDrawable())
      m_view.m_vectorizer.drawNested(drawable.get());
  }

  QvGsBaseVectorizeView& m_view;
  QvGsContainerNode& m_node;
  const QvGiDrawable& m_drawable;
  const std::vector<QvGePoint2d>& m_corners;
};

void QvGsBaseVectorizeView::selectAt(const QvGePoint2d* devicePoints, std::uint32_t pointCount,
                                     QvGiSelectionReactor& reactor, std::int32_t mode)
{
  if (usesPerspective() || pointCount == 0 || !devicePoints)
    return;
  beginViewDrawing();
  // The selection works in eye coordinates, cut only at the view's clip planes; the
  // select stage tests what reaches it against the area in x and y.
  const QvGeMatrix4x4 eyeToOutput = m_processor.eyeToOutputMatrix();
  setEyeToOutputMatrix(QvGeMatrix4x4());
  const QvGeMatrix4x4 deviceToEye = deviceToEyeMatrix();
  // One point picks through its pixel.
  std::vector<QvGePoint2d> corners;
  if (pointCount == 1) {
    corners = {QvGePoint2d(devicePoints[0].x - 0.5, devicePoints[0].y - 0.5),
               QvGePoint2d(devicePoints[0].x + 0.5, devicePoints[0].y + 0.5)};
  } else {
    corners.assign(devicePoints, devicePoints + pointCount);
  }
  std::vector<QvGePoint2d> area;
  for (const QvGePoint2d& corner : corners) {
    const QvGePoint3d eye = transformed(deviceToEye, QvGePoint3d(corner.x, corner.y, 0.0));
    area.emplace_back(eye.x, eye.y);
  }
  QvStaticRxObject<QvGiOrthoClipper> planes;
  planes.attachContext(&m_vectorizer);
  planes.setDeviation(m_deviationSource.get());
  planes.setBoundary(0, nullptr, isBackClipOn(), m_backClip, isFrontClipOn(), m_frontClip);
  // The stage comes through the graphics-interface module, held while it is in use.
  giModuleInstance();
  const struct ModuleHold
  {
    ~ModuleHold() { releaseGiModule(); }
  } hold;
  const QvSmartPtr<QvGiSelectProc> selection = QvGiSelectProc::makeThroughClass();
  selection->setSelection(area.data(), std::uint32_t(area.size()), mode, &reactor);
  selection->setDeviation(m_deviationSource.get());
  selection->attachContext(&m_vectorizer);
  selection->inputSide().attachSource(planes.outputSide());
  QvGiConveyorGeometry* output = m_output.target();
  planes.inputSide().attachSource(m_output);
  QvGiSelectProc* previousSelector = m_selector;
  m_selector = selection.get();
  const auto restore = [&] {
    planes.inputSide().detachSource(m_output);
    selection->inputSide().detachSource(planes.outputSide());
    m_output.setTarget(*output);
    m_selector = previousSelector;
    m_flags &= ~kViewCachedDraw;
    endViewDrawing();
    setEyeToOutputMatrix(eyeToOutput);
  };
  try {
    if (!m_vectorizer.abortRequested())
      drawEntriesForSelection(corners);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void QvGsBaseVectorizeView::drawEntriesForSelection(const std::vector<QvGePoint2d>& corners)
{
  for (const DrawableHolder& holder : m_drawables) {
    QvGsContainerNode* container = nullptr;
    if (auto* model = dynamic_cast<QvGsBaseModel*>(holder.model.get()))
      container = dynamic_cast<QvGsContainerNode*>(holder.drawable ? model->findNode(holder.drawable.get())
                                                                   : model->findNode(holder.drawableId));
    if (const QvSmartPtr<QvGiDrawable> drawable = openDrawable(holder)) {
      if (container) {
        m_flags |= kViewCachedDraw;
        const SelectedContainer indexed(*this, *container, *drawable, corners);
        m_vectorizer.drawNested(&indexed);
      } else {
        m_flags &= ~kViewCachedDraw;
        m_vectorizer.drawNested(drawable.get());
      }
    }
    m_flags &= ~kViewCachedDraw;
    if (m_vectorizer.abortRequested())
      break;
  }
}

// The update cycle.

void QvGsBaseVectorizeView::beginViewDrawing()
{
  forgetDrawingRecords();
  m_eyeStage.setTransform(m_processor.eyeToOutputMatrix() * m_processor.worldToEyeMatrix());
  setupDeviation();
  setupVectorizerInputs();
  const QvGiContext* context = drawingContext();
  m_plotStyleType = context ? context->plotStyleKind() : 0;
}

std::uint32_t QvGsBaseVectorizeView::paletteEntry(int index) const
{
  const QvGsBaseVectorizeDevice* device = owningDevice();
  if (!device || index < 0 || std::size_t(index) >= device->palette().size())
    throw QvError_InvalidIndex();
  return device->palette()[std::size_t(index)];
}

std::uint32_t QvGsBaseVectorizeView::deviceColorOf(std::uint32_t packedColor) const
{
  if (const int index = paletteIndexOf(packedColor); index >= 0)
    return paletteEntry(index);
  return (packedColor >> 16 & 0xFF) | (packedColor & 0xFF00) | (packedColor & 0xFF) << 16;
}

const QvPlotStyleData& QvGsBaseVectorizeView::computeEffectivePlotStyle()
{
  const SubEntityTraitsRecord& traits = m_vectorizer.currentEffectiveTraits();
  const QvGiContext* context = drawingContext();
  const int index = paletteIndexOf(traits.color);
  if (context && m_renderMode == 0 && m_plotStyleType == 2) {
    m_plotStyleIndex = -1;
    if (m_plotStyleNameId != traits.plotStyleId) {
      m_plotStyleNameId = traits.plotStyleId;
      context->plotStyleByName(traits.plotStyleId, m_plotStyle);
    }
  } else if (context && m_renderMode == 0 && m_plotStyleType == 1 && index >= 0) {
    m_plotStyleNameId.reset();
    if (m_plotStyleIndex != index) {
      m_plotStyleIndex = index;
      context->plotStyleByColorIndex(index, m_plotStyle);
    }
  } else {
    // The default record: neither cache holds what it was asked for.
    m_plotStyle = QvPlotStyleData();
    m_plotStyleIndex = -1;
    m_plotStyleNameId.reset();
  }

  QvPlotStyleData& style = m_effectivePlotStyle;
  style = m_plotStyle;
  const Rgb background = rgbOf(paletteEntry(0));
  const Rgb own = rgbOf(deviceColorOf(m_plotStyle.color));
  Rgb color = own;
  if (own == kWhiteRgb)
    color = rgbOf(deviceColorOf(traits.color));
  else if (own == background && background == kBlackRgb)
    color = kWhiteRgb;
  else if (own == background && background == kWhiteRgb)
    color = kBlackRgb;
  const int screening = m_plotStyle.settings[QvPlotStyleData::kScreening];
  if (screening == 0)
    color = background;
  else if (screening > 0 && screening < 100)
    color = screened(color, background, screening);
  if (style.flags[QvPlotStyleData::kGrayscale]) {
    const int grey = greyLevel(std::uint8_t(color.red), std::uint8_t(color.green), std::uint8_t(color.blue));
    color = Rgb{grey, grey, grey};
  }
  style.color = trueColorOf(color);
  style.flags[QvPlotStyleData::kNotWhite] = color != kWhiteRgb;
  if (style.lineweight < 0.0)
    style.lineweight = traits.lineweight * 0.01;
  std::int16_t& fill = style.settings[QvPlotStyleData::kFillStyle];
  if (traits.fillKind != kFillAlways)
    fill = QvPlotStyleData::kOwnFill;
  else if (fill == QvPlotStyleData::kOwnFill)
    fill = QvPlotStyleData::kFillSolid;
  return style;
}

void QvGsBaseVectorizeView::setupVectorizerInputs()
{
  m_vectorizer.setEyeInputTransform(m_processor.eyeToWorldMatrix());
  m_vectorizer.setDeviceInputTransform(worldToDeviceMatrix().inverseCopy());
  m_vectorizer.setClipDeviation(m_deviationSource.get());
}

void QvGsBaseVectorizeView::endViewDrawing() {}

void QvGsBaseVectorizeView::forgetDrawingRecords()
{
  m_linetyper.forgetLinetypes();
  m_vectorizer.forgetLayerTraits();
  forgetLinetypeResolution();
}

void QvGsBaseVectorizeView::redraw()
{
  // Also when redrawn outside the device's begin and end.
  forgetDrawingRecords();
  if (m_cachedCount != 0) {
    // Each model refreshes its record of this view once per frame.
    for (QvGsBaseModel* model : distinctModels())
      model->updateViewRecord(*this);
  }
  double lowest = 0.0;
  double highest = 0.0;
  bool regenerate = true;
  if (sceneDepthLimits(lowest, highest)) {
    accumulateExtents(true);
    regenerate = false;
  }
  configureStages();
  drawDrawables(regenerate);
  drawViewportFrame();
  if (m_vectorizer.abortRequested())
    m_flags |= kViewNeedsRedraw;
  else
    m_flags &= ~kViewNeedsRedraw;
}

void QvGsBaseVectorizeView::drawDrawables(bool regenerate)
{
  // Cached entries record what is missing and play back; the others draw directly. No
  // abort check inside the pass.
  for (DrawableHolder& holder : m_drawables) {
    if (QvGsNode* node = rootNodeOf(holder)) {
      const CachedDraw cached(*this, node->model());
      if (regenerate)
        node->update(*this, nullptr);
      node->display(*this);
      continue;
    }
    m_flags &= ~kViewCachedDraw;
    if (const QvSmartPtr<QvGiDrawable> drawable = openDrawable(holder))
      m_vectorizer.drawNested(drawable.get());
  }
}

void QvGsBaseVectorizeView::drawViewportFrame()
{
  if (!isBorderVisible())
    return;
  // The frame is no drawable's: it starts from plain traits in the border colour, and its
  // lineweight 0 draws with the lineweight table's first entry, the border width, for
  // as long as it draws.
  m_vectorizer.resetTraits();
  m_vectorizer.setPackedColor(trueColorOf(rgbOf(m_borderColor)));
  m_vectorizer.setLwValue(0);
  struct TableEntry
  {
    std::vector<std::uint8_t>& table;
    bool wasEmpty = table.empty();
    std::uint8_t previous = wasEmpty ? 0 : table.front();
    ~TableEntry()
    {
      if (wasEmpty)
        table.clear();
      else
        table.front() = previous;
    }
  } entry{m_lineweightTable};
  if (entry.wasEmpty)
    m_lineweightTable.push_back(0);
  m_lineweightTable.front() = std::uint8_t(std::clamp(m_borderWidth, 0, 255));

  std::vector<QvGePoint3d> loop;
  // A view drawing through the cache records the loop and plays it back, as it does the
  // cached drawables.
  const auto send = [&] {
    loop.push_back(loop.front());
    const QvSmartPtr<QvRxObject> recording = m_cachedCount != 0 ? createDrawableMetafile() : nullptr;
    if (recording)
      beginDrawableMetafile(recording.get());
    m_vectorizer.viewPolylineA(std::int32_t(loop.size()), loop.data());
    if (recording) {
      endDrawableMetafile(recording.get());
      playDrawableMetafile(recording.get());
    }
    loop.clear();
  };
  if (m_clipSizes.empty()) {
    QvGePoint2d lower;
    QvGePoint2d upper;
    eyeFieldCornersNoMask(lower, upper);
    loop = {QvGePoint3d(lower.x, lower.y, 0), QvGePoint3d(lower.x, upper.y, 0), QvGePoint3d(upper.x, upper.y, 0),
            QvGePoint3d(upper.x, lower.y, 0)};
    send();
    return;
  }
  // Device points back to the eye plane, through the projection without perspective.
  const std::uint32_t flags = m_flags;
  m_flags &= ~kViewPerspective;
  const QvGeMatrix4x4 deviceToEye = deviceToEyeMatrix();
  m_flags = flags;
  std::size_t first = 0;
  for (const std::int32_t size : m_clipSizes) {
    for (std::size_t i = 0; i < std::size_t(size); ++i) {
      QvGePoint3d point =
          transformed(deviceToEye, QvGePoint3d(m_clipPoints[first + i].x, m_clipPoints[first + i].y, 0.0));
      point.z = 0.0;
      applyInversePerspective(point);
      loop.push_back(point);
    }
    first += std::size_t(size);
    if (!loop.empty())
      send();
  }
}

void QvGsBaseVectorizeView::accumulateExtents(bool)
{
  m_extents.replaceExtents(QvGeExtents3d());
  m_hasExtents = true;
  for (DrawableHolder& holder : m_drawables) {
    if (m_vectorizer.abortRequested())
      return;
    if (QvGsNode* node = rootNodeOf(holder)) {
      // The node records as in a draw pass; its extents are world ones.
      const CachedDraw cached(*this, node->model());
      node->update(*this, nullptr);
      QvGeExtents3d world;
      if (node->extents(world)) {
        const QvGeMatrix4x4 toEye = m_processor.worldToEyeMatrix();
        QvGeExtents3d eye;
        for (int corner = 0; corner < 8; ++corner)
          eye.addPoint(transformed(toEye, QvGePoint3d((corner & 1) ? world.maxPoint().x : world.minPoint().x,
                                                      (corner & 2) ? world.maxPoint().y : world.minPoint().y,
                                                      (corner & 4) ? world.maxPoint().z : world.minPoint().z)));
        m_extents.addExtents(eye);
      }
      continue;
    }
    m_flags &= ~kViewCachedDraw;
    const QvSmartPtr<QvGiDrawable> drawable = openDrawable(holder);
    if (!drawable)
      continue;
    // The drawable's geometry goes to the accumulator alone, in eye coordinates.
    QvGiConveyorGeometry* output = m_output.target();
    const QvGeMatrix4x4 eyeToOutput = m_processor.eyeToOutputMatrix();
    setEyeToOutputMatrix(QvGeMatrix4x4());
    m_output.setTarget(m_extents);
    struct Restore
    {
      QvGsBaseVectorizeView& view;
      QvGiConveyorGeometry& output;
      QvGeMatrix4x4 eyeToOutput;
      ~Restore()
      {
        view.m_output.setTarget(output);
        view.setEyeToOutputMatrix(eyeToOutput);
      }
    } restore{*this, *output, eyeToOutput};
    m_vectorizer.drawNested(drawable.get());
  }
}

bool QvGsBaseVectorizeView::isLayout(const DrawableHolder& holder) const
{
  const QvSmartPtr<QvGiDrawable> drawable = openDrawable(holder);
  const QvRxClass* rxClass = drawable ? drawable->classOf() : nullptr;
  return rxClass && rxClass->className() == QvString(u"AcDbLayout");
}

bool QvGsBaseVectorizeView::viewExtents(QvGeExtents3d& box)
{
  // Layouts are left out and nothing is drawn through the cache.
  std::vector<DrawableHolder> kept;
  for (const DrawableHolder& holder : m_drawables) {
    if (isLayout(holder))
      continue;
    DrawableHolder plain = holder;
    plain.model = nullptr;
    plain.rootNode = nullptr;
    kept.push_back(std::move(plain));
  }
  std::swap(kept, m_drawables);
  const std::int32_t cachedCount = m_cachedCount;
  m_cachedCount = 0;
  m_skipInfiniteLines = true;
  const auto restore = [&] {
    std::swap(kept, m_drawables);
    m_cachedCount = cachedCount;
    m_skipInfiniteLines = false;
  };
  try {
    beginViewDrawing();
    accumulateExtents(false);
    endViewDrawing();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  QvGeExtents3d eyeBox;
  if (!m_extents.extentsOut(eyeBox))
    return false;
  box = eyeBox;
  return spansMoreThanAPoint(box);
}

void QvGsBaseVectorizeView::indexRecordedChildren()
{
  // Only the nodes there are: a drawable not drawn yet has nothing to index.
  for (const DrawableHolder& holder : m_drawables)
    if (const auto* container = dynamic_cast<const QvGsContainerNode*>(foundRootNode(holder)))
      container->indexDeferredChildren();
}

bool QvGsBaseVectorizeView::fitWhenRecorded(ExtentsFit fit)
{
  // World boxes are eye boxes moved, as the world-to-eye matrix only moves.
  const QvGeMatrix4x4 toEye = m_processor.worldToEyeMatrix();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      if (toEye(row, column) != (row == column ? 1.0 : 0.0))
        return false;
  if (usesPerspective() || m_drawables.empty())
    return false;
  for (DrawableHolder& holder : m_drawables) {
    const auto* container = dynamic_cast<const QvGsContainerNode*>(rootNodeOf(holder));
    if (!container || container->firstChild() || isLayout(holder))
      return false;
  }
  m_fitWhenRecorded = std::move(fit);
  return true;
}

void QvGsBaseVectorizeView::recordAndFit()
{
  const ExtentsFit fit = std::move(m_fitWhenRecorded);
  m_fitWhenRecorded = nullptr;
  const std::vector<QvGsBaseModel*> models = distinctModels();
  for (QvGsBaseModel* model : models) {
    model->updateViewRecord(*this);
    model->extentsAccumulator().clearShownExtents();
  }
  configureStages();
  struct Measuring
  {
    QvGsBaseVectorizeView& view;
    const std::vector<QvGsBaseModel*>& models;
    ~Measuring()
    {
      view.m_measuringFit = false;
      for (QvGsBaseModel* model : models)
        model->extentsAccumulator().setCountsShown(false);
    }
  } measuring{*this, models};
  m_measuringFit = true;
  for (DrawableHolder& holder : m_drawables) {
    if (m_vectorizer.abortRequested())
      return;
    if (QvGsNode* node = rootNodeOf(holder)) {
      if (auto* container = dynamic_cast<QvGsContainerNode*>(node))
        container->deferIndexing();
      const CachedDraw cached(*this, node->model());
      node->update(*this, nullptr);
    }
  }
  if (m_vectorizer.abortRequested())
    return;
  const QvGeMatrix4x4 toEye = m_processor.worldToEyeMatrix();
  QvGeExtents3d box;
  for (QvGsBaseModel* model : models) {
    QvGeExtents3d world;
    if (model->extentsAccumulator().shownExtentsOut(world)) {
      box.addPoint(transformed(toEye, world.minPoint()));
      box.addPoint(transformed(toEye, world.maxPoint()));
    }
  }
  if (box.isValidExtents() && spansMoreThanAPoint(box))
    fit(box);
}
