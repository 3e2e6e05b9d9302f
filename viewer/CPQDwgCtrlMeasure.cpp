#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "platform/win32/WinGdi.h"
#include "viewer/BitmapCursor.h"
#include "viewer/CMainFrame.h"
#include "viewer/CMeasureDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/QtStrings.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/CPQMDAngler.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/CPQMDRadius.h"
#include "viewer/markups/MarkupMapping.h"

#include <QCoreApplication>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CPQDwgCtrl", text);
}

// The names of the insertion units by their INSUNITS value.
const char* const kUnitNames[] = {
    "UnitsUndefined", "Inches",      "Feet",        "Miles",      "Millimeters",  "Centimeters", "Meters",
    "Kilometers",     "Microinches", "Mils",        "Yards",      "Angstroms",    "Nanometers",  "Microns",
    "Decimeters",     "Dekameters",  "Hectometers", "Gigameters", "Astronomical", "LightYears",  "Parsecs",
};

// Strokes the points with a pen of the style, width and colour under the raster
// operation, which is set back afterwards.
void strokeWith(HDC dc, int style, int width, COLORREF colour, int rop, const std::vector<POINT>& points)
{
  const ScopedPen pen(dc, style, width, colour, rop);
  Polyline(dc, points.data(), int(points.size()));
}

// The rubber band: dotted green in exclusive-or mode, so that drawing it twice removes it.
void drawMeasureBand(HDC dc, POINT from, POINT to)
{
  strokeWith(dc, int(PS_DOT), 1, RGB(0, 255, 0), R2_XORPEN, {from, to});
}

std::unique_ptr<CPQMeasureMark> newDimensionMarkup(int mode)
{
  switch (mode) {
  case DimensionInput::kAngular:
    return std::make_unique<CPQMDAngler>();
  case DimensionInput::kRadius:
    return std::make_unique<CPQMDRadius>();
  default:
    auto linear = std::make_unique<CPQMDLinear>();
    linear->linerType = mode == DimensionInput::kStraight ? 1 : 0;
    return linear;
  }
}

// The fixed edges of the area polygon, drawn over the pixels.
void drawAreaEdges(HDC dc, const std::vector<POINT>& points)
{
  strokeWith(dc, int(PS_DOT), 4, RGB(255, 0, 0), R2_COPYPEN, points);
}

} // namespace

void CPQDwgCtrl::setSnapCursor()
{
  const int cursor = m_snap.kind == 0 ? 0 : m_snap.kind == 2 ? 1 : m_snap.kind == 1 ? 2 : -1;
  if (cursor >= 0 && m_snapCursors[cursor])
    setCursor(*m_snapCursors[cursor]);
  else
    setCursor(Qt::CrossCursor);
}

QString CPQDwgCtrl::drawingUnitsName() const
{
  if (!m_database)
    return QString();
  // A value out of the table, negative ones included, names no unit.
  const auto value = std::uint32_t(m_database->currentINSUNITS());
  return QString::fromLatin1(value < std::size(kUnitNames) ? kUnitNames[value] : "UnitsMax");
}

QString CPQDwgCtrl::measureLabel() const
{
  return m_measure.unitText.isEmpty() ? drawingUnitsName() : m_measure.unitText;
}

void CPQDwgCtrl::startDistanceMeasure()
{
  cancelDimension();
  endMeasuring();
  if (markupToolArmed())
    OnRedLineEnd();
  m_measure.measuring = 1;
  m_services.commandActive = 0;
  m_services.measureMode = ViewerServices::kModeMeasureDistance;
  setSnapCursor();
}

void CPQDwgCtrl::startAreaMeasure()
{
  cancelDimension();
  endMeasuring();
  if (markupToolArmed())
    OnRedLineEnd();
  m_measure.polygon.clear();
  m_measure.measuring = 1;
  m_measure.area = 1;
  m_services.commandActive = 0;
  m_services.measureMode = ViewerServices::kModeMeasureArea;
  setSnapCursor();
}

void CPQDwgCtrl::endMeasuring()
{
  const HDC dc = GetDC(m_window);
  if (m_measure.clickCount)
    drawMeasureBand(dc, m_measure.firstWindow, m_measure.bandEnd);
  m_snapEngine.clearMarker(dc);
  m_snapEngine.forgetMarker();
  ReleaseDC(m_window, dc);
  m_snap.kind = -1;
  m_measure.measuring = 0;
  m_measure.area = 0;
  m_measure.clickCount = 0;
  m_services.measureMode = ViewerServices::kModeNone;
  showSurface();
  updateCursor();
}

void CPQDwgCtrl::measureMove(POINT at)
{
  if (!snapAtCursor(at.x, at.y)) {
    m_snap.window = at;
    m_snap.kind = -1;
  }
  if (m_measure.clickCount == 1) {
    const HDC dc = GetDC(m_window);
    drawMeasureBand(dc, m_measure.firstWindow, m_measure.bandEnd);
    drawMeasureBand(dc, m_measure.firstWindow, m_snap.window);
    ReleaseDC(m_window, dc);
    m_measure.bandEnd = m_snap.window;
    showSurface();
  }
  setSnapCursor();
}

void CPQDwgCtrl::measureClick(POINT at)
{
  POINT window = at;
  // A snapped point is taken exactly, not as its pixel converted back.
  const QvGePoint3d point = snapClickPoint(window) ? m_snap.point : windowToWorld(window.x, window.y);
  if (m_measure.area)
    m_measure.polygon.append(point);
  if (m_measure.clickCount == 0) {
    startMeasureBand(window, point);
    m_measure.clickCount = 1;
    return;
  }
  m_measure.secondPoint = point;
  m_measure.secondWindow = window;
  if (m_measure.area)
    fixAreaEdge();
  else
    showDistance();
}

void CPQDwgCtrl::startMeasureBand(POINT window, const QvGePoint3d& point)
{
  m_measure.firstPoint = point;
  m_measure.firstWindow = m_measure.bandEnd = window;
}

void CPQDwgCtrl::showDistance()
{
  CMeasureDlg dialog(this);
  dialog.unitText = measureLabel().trimmed();
  dialog.distance = m_measure.firstPoint.distance(m_measure.secondPoint) * m_measure.scale;
  dialog.startX = m_measure.firstPoint.x;
  dialog.startY = m_measure.firstPoint.y;
  dialog.startZ = m_measure.firstPoint.z;
  dialog.endX = m_measure.secondPoint.x;
  dialog.endY = m_measure.secondPoint.y;
  dialog.endZ = m_measure.secondPoint.z;
  {
    const DialogOpenScope dialogOpen;
    dialog.exec();
  }
  // One measurement a command.
  endMeasuring();
}

void CPQDwgCtrl::fixAreaEdge()
{
  // The marker and the band go before the edge is drawn over their pixels.
  const HDC dc = GetDC(m_window);
  m_snapEngine.clearMarker(dc);
  m_snapEngine.forgetMarker();
  drawMeasureBand(dc, m_measure.firstWindow, m_measure.bandEnd);
  drawAreaEdges(dc, {m_measure.firstWindow, m_measure.secondWindow});
  ReleaseDC(m_window, dc);
  // The band starts again at the new vertex.
  startMeasureBand(m_measure.secondWindow, m_measure.secondPoint);
  showSurface();
}

void CPQDwgCtrl::finishArea()
{
  endMeasuring();
  const std::vector<QvGePoint3d>& vertices = m_measure.polygon.points();
  if (vertices.size() > 2) {
    std::vector<POINT> outline;
    for (const QvGePoint3d& vertex : vertices)
      outline.push_back(worldToWindow(vertex));
    outline.push_back(outline.front());
    const HDC dc = GetDC(m_window);
    drawAreaEdges(dc, outline);
    ReleaseDC(m_window, dc);
    showSurface();
  }
  double area = 0.0;
  double perimeter = 0.0;
  if (!m_measure.polygon.computeAreaAndPerimeter(area, perimeter)) {
    showMessageBox(QStringLiteral("Input point error"), QStringLiteral("calculate Area"));
  } else {
    const double scale = m_measure.scale;
    showMessageBox(QStringLiteral("%1 \n%2\t %3\n%4\t %5")
                       .arg(QStringLiteral("The drawing units : ") + measureLabel(), translated("面积"),
                            QString::asprintf("%f", area * scale * scale), translated("周长"),
                            QString::asprintf("%f", perimeter * scale)),
                   translated("计算面积"));
  }
  // The edges show while the message does; with it closed the drawing is shown without them.
  redrawNow();
}

void CPQDwgCtrl::beginAlignedDimension()
{
  startDimension(DimensionInput::kAligned);
}

void CPQDwgCtrl::beginLinearDimension()
{
  startDimension(DimensionInput::kStraight);
}

void CPQDwgCtrl::beginAngularDimension()
{
  startDimension(DimensionInput::kAngular);
}

void CPQDwgCtrl::beginRadiusDimension()
{
  startDimension(DimensionInput::kRadius);
}

void CPQDwgCtrl::startDimension(int mode)
{
  if (!m_database)
    return;
  endMeasuring();
  if (markupToolArmed())
    OnRedLineEnd();
  cancelDimension();
  m_services.commandActive = 0;
  m_dimension.mode = mode;
  m_dimension.horizontal = true;
  deriveDefaultSizes(m_settings.dimension,
                     [this](int pixels) { return windowToWorld(0, 0).distance(windowToWorld(pixels, 0)); });
  std::unique_ptr<CPQMeasureMark> markup = newDimensionMarkup(mode);
  markup->sizes = {m_settings.dimension.arrowSize, m_settings.dimension.extend, m_settings.dimension.textHeight};
  markup->fontName = toQString(m_settings.dimension.fontName).toStdString();
  m_dimension.markup = std::move(markup);
  m_dimension.pickCursor = mode == DimensionInput::kAngular || mode == DimensionInput::kRadius;
  showPrompt(QString::fromLatin1(mode == DimensionInput::kAngular  ? "Select first line:"
                                 : mode == DimensionInput::kRadius ? "Select circle or arc object:"
                                                                   : "First extension line origin:"));
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
  updateCursor();
}

void CPQDwgCtrl::cancelDimension()
{
  if (m_dimension.mode == DimensionInput::kIdle)
    return;
  const HDC dc = GetDC(m_window);
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  if (m_dimension.previewShown)
    m_dimension.target()->drawInteractive(dc);
  m_snapEngine.clearMarker(dc);
  m_snapEngine.forgetMarker();
  ReleaseDC(m_window, dc);
  m_snap.kind = -1;
  // An unfinished dimension goes; an edited one stays in the list.
  if (m_dimension.edited) {
    m_dimension.edited->hotGrip = -1;
    m_dimension.edited->setSelected(false);
  }
  const bool edited = m_dimension.editing();
  m_dimension = DimensionInput();
  showPrompt(QString());
  if (edited)
    redrawNow();
  else
    showSurface();
  updateCursor();
}

CPQMeasureMark* CPQDwgCtrl::pickDimensionMarkupAt(int x, int y)
{
  if (m_measure.measuring || !m_database)
    return nullptr;
  // While the marker last found under the pointer is hidden, no dimension is found.
  if (const CPQEntity* current = m_markups.liveById(m_contextMarkerId); current && current->getShowStyle() == 0)
    return nullptr;
  const double tolerance = windowToWorld(0, 0).distance(windowToWorld(5, 0));
  const CPQGePoint point(windowToWorld(x, y));
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
    if (auto* mark = dynamic_cast<CPQMeasureMark*>(markup.get()))
      if (mark->isShownOn(m_layoutName) && mark->hitTest(point, tolerance))
        return mark;
  return nullptr;
}

QvDbObjectId CPQDwgCtrl::activeLayoutId() const
{
  if (!m_database || !firstView())
    return QvDbObjectId();
  try {
    return m_database->findLayoutNamed(m_database->findActiveLayoutName(true));
  } catch (const QvError&) {
    return QvDbObjectId();
  }
}

int CPQDwgCtrl::pickLineAt(int x, int y, QvGePoint3d& start, QvGePoint3d& end)
{
  const QvDbObjectId layout = activeLayoutId();
  if (layout.isNullId())
    return 0;
  const HDC dc = GetDC(m_window);
  const int found = m_snapEngine.pickLine(firstView(), layout, RECT{x - 5, y - 5, x + 5, y + 5}, start, end, dc);
  ReleaseDC(m_window, dc);
  if (found)
    showSurface();
  return found;
}

int CPQDwgCtrl::pickCircleOrArcAt(int x, int y, CircleTarget& target)
{
  const QvDbObjectId layout = activeLayoutId();
  if (layout.isNullId())
    return 0;
  return m_snapEngine.pickCircleOrArc(firstView(), layout, RECT{x - 5, y - 5, x + 5, y + 5}, m_snap.tolerance, target);
}

void CPQDwgCtrl::showPrompt(const QString& text)
{
  if (CMainFrame* frame = getMainWindow())
    frame->setStatusText(text);
}

void CPQDwgCtrl::placeDimension(POINT at)
{
  auto& markup = static_cast<CPQMDLinear&>(*m_dimension.markup);
  if (m_dimension.mode == DimensionInput::kAligned) {
    markup.placeByOffset(markup.dimensionLineOffset(at.x, at.y));
    return;
  }
  POINT first = worldToWindow(markup.leadFirPoint.toPoint3d()), second = worldToWindow(markup.leadSecPoint.toPoint3d());
  chooseOrientation(m_dimension.horizontal, at, first, second);
  markup.placeDimensionLine(CPQGePoint(windowToWorld(first.x, first.y)), CPQGePoint(windowToWorld(second.x, second.y)));
}

void CPQDwgCtrl::movePreview(const std::function<void(CPQMeasureMark&)>& place)
{
  CPQMeasureMark& markup = *m_dimension.target();
  const HDC dc = GetDC(m_window);
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  m_dimension.bandShown = false;
  if (m_dimension.previewShown)
    markup.drawInteractive(dc);
  place(markup);
  markup.drawInteractive(dc);
  m_dimension.previewShown = true;
  ReleaseDC(m_window, dc);
  showSurface();
}

void CPQDwgCtrl::dimensionMove(POINT at)
{
  const CPQGePoint point(windowToWorld(at.x, at.y));
  switch (m_dimension.mode) {
  case DimensionInput::kAngular:
    if (m_dimension.clickCount == 2)
      movePreview([&](CPQMeasureMark& markup) { static_cast<CPQMDAngler&>(markup).placeArc(at.x, at.y); });
    return;
  case DimensionInput::kRadius:
    if (m_dimension.clickCount == 1)
      movePreview([&](CPQMeasureMark& markup) { static_cast<CPQMDRadius&>(markup).placeText(point, true); });
    return;
  default:
    linearMove(at);
  }
}

void CPQDwgCtrl::linearMove(POINT at)
{
  if (m_dimension.clickCount == 2) {
    movePreview([&](CPQMeasureMark&) { placeDimension(at); });
    return;
  }
  if (!snapAtCursor(at.x, at.y))
    m_snap.kind = -1;
  setSnapCursor();
  if (m_dimension.clickCount == 1) {
    const HDC dc = GetDC(m_window);
    if (m_dimension.bandShown)
      drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
    drawMeasureBand(dc, m_dimension.firstWindow, at);
    ReleaseDC(m_window, dc);
    m_dimension.bandEnd = at;
    m_dimension.bandShown = true;
  }
  showSurface();
}

void CPQDwgCtrl::dimensionClick(POINT at)
{
  switch (m_dimension.mode) {
  case DimensionInput::kAngular:
    angularClick(at);
    return;
  case DimensionInput::kRadius:
    radiusClick(at);
    return;
  default:
    linearClick(at);
  }
}

void CPQDwgCtrl::linearClick(POINT at)
{
  auto& markup = static_cast<CPQMDLinear&>(*m_dimension.markup);
  if (m_dimension.clickCount == 2) {
    finishDimension([&](CPQMeasureMark&) { placeDimension(at); });
    return;
  }
  POINT window = at;
  const CPQGePoint point(snapClickPoint(window) ? m_snap.point : windowToWorld(window.x, window.y));
  if (m_dimension.clickCount == 0) {
    markup.leadFirPoint = point;
    m_dimension.firstWindow = window;
    showPrompt(QStringLiteral("Second extension line origin:"));
  } else {
    markup.leadSecPoint = point;
    markup.posFirPoint = markup.leadFirPoint;
    markup.posSecPoint = markup.leadSecPoint;
    markup.textContent = measureText(markup.leadFirPoint.distanceTo(markup.leadSecPoint) * m_measure.scale,
                                     m_measure.decimals, m_measure.unitText);
    clearSnapMarker();
    showPrompt(QStringLiteral("Dimension line location:"));
  }
  ++m_dimension.clickCount;
}

void CPQDwgCtrl::angularClick(POINT at)
{
  auto& markup = static_cast<CPQMDAngler&>(*m_dimension.markup);
  if (m_dimension.clickCount == 2) {
    finishDimension([&](CPQMeasureMark&) { markup.placeArc(at.x, at.y); });
    return;
  }
  QvGePoint3d start, end;
  if (!pickLineAt(at.x, at.y, start, end))
    return;
  CPQGePoint first(start), second(end);
  orderLineEnds(first, second, CPQGePoint(windowToWorld(at.x, at.y)));
  if (m_dimension.clickCount == 0) {
    markup.firEdgeStart = first;
    markup.firEdgeEnd = second;
    m_dimension.clickCount = 1;
    showPrompt(QStringLiteral("Select second line:"));
    return;
  }
  markup.secEdgeStart = first;
  markup.secEdgeEnd = second;
  clearSnapMarker();
  if (!markup.computeAngle()) {
    cancelDimension();
    showMessageBox(QStringLiteral("Lines are parallel."));
    return;
  }
  m_dimension.clickCount = 2;
  m_dimension.pickCursor = false;
  showPrompt(QStringLiteral("Dimension arc line location:"));
  updateCursor();
}

void CPQDwgCtrl::radiusClick(POINT at)
{
  auto& markup = static_cast<CPQMDRadius&>(*m_dimension.markup);
  const CPQGePoint point(windowToWorld(at.x, at.y));
  if (m_dimension.clickCount == 1) {
    finishDimension([&](CPQMeasureMark&) { markup.placeText(point, true); });
    return;
  }
  CircleTarget target;
  if (!pickCircleOrArcAt(at.x, at.y, target))
    return;
  markup.centerPt = CPQGePoint(target.centre);
  markup.radius = target.radius;
  markup.startAngle = target.startAngle;
  markup.endAngle = target.endAngle;
  m_dimension.clickCount = 1;
  m_dimension.pickCursor = false;
  showPrompt(QStringLiteral("Text location"));
  updateCursor();
}

void CPQDwgCtrl::finishDimension(const std::function<void(CPQMeasureMark&)>& place)
{
  CPQMeasureMark& markup = *m_dimension.markup;
  const HDC dc = GetDC(m_window);
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  if (m_dimension.previewShown)
    markup.drawInteractive(dc);
  m_dimension.bandShown = m_dimension.previewShown = false;
  place(markup);
  markup.setLayoutName(m_layoutName);
  markup.updateBox();
  markup.draw(dc);
  ReleaseDC(m_window, dc);
  m_markups.append(std::move(m_dimension.markup));
  m_markups.setChanged(true);
  m_dimension = DimensionInput();
  showPrompt(QString());
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
  showSurface();
  updateCursor();
}

void CPQDwgCtrl::clearSnapMarker()
{
  const HDC dc = GetDC(m_window);
  m_snapEngine.clearMarker(dc);
  m_snapEngine.forgetMarker();
  ReleaseDC(m_window, dc);
  showSurface();
}

bool CPQDwgCtrl::dimensionPress(POINT at)
{
  CPQMeasureMark* edited = m_dimension.edited;
  if (edited && edited->hitGrip(at.x, at.y)) {
    m_dimension.gripGrabbed = true;
    redrawNow();
    return true;
  }
  CPQMeasureMark* picked = pickDimensionMarkupAt(at.x, at.y);
  if (picked == edited)
    return picked != nullptr;
  cancelDimension();
  if (!picked)
    return false;
  picked->setSelected(true);
  m_dimension.edited = picked;
  m_dimension.mode = dynamic_cast<CPQMDLinear*>(picked)   ? DimensionInput::kGripLinear
                     : dynamic_cast<CPQMDAngler*>(picked) ? DimensionInput::kGripAngular
                                                          : DimensionInput::kGripRadius;
  redrawNow();
  return true;
}

bool CPQDwgCtrl::dimensionGripMove(POINT at)
{
  if (!m_dimension.gripGrabbed)
    return false;
  const CPQGePoint point(windowToWorld(at.x, at.y));
  movePreview([&](CPQMeasureMark& markup) { markup.dragGrip(point); });
  return true;
}

bool CPQDwgCtrl::dimensionGripRelease(POINT at)
{
  if (!m_dimension.gripGrabbed)
    return false;
  CPQMeasureMark& markup = *m_dimension.edited;
  m_dimension.gripGrabbed = false;
  m_dimension.previewShown = false;
  markup.endGripDrag(CPQGePoint(windowToWorld(at.x, at.y)));
  markup.updateBox();
  m_markups.setChanged(true);
  redrawNow();
  return true;
}
