#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "platform/win32/WinGdi.h"
#include "viewer/BitmapCursor.h"
#include "viewer/CMainFrame.h"
#include "viewer/CMeasureDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/QtStrings.h"
#include "viewer/ScopedPen.h"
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
  if (m_redLineTool.armed())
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
  if (m_redLineTool.armed())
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
    return;
  }
  const double scale = m_measure.scale;
  showMessageBox(QStringLiteral("%1 \n%2\t %3\n%4\t %5")
                     .arg(QStringLiteral("The drawing units : ") + measureLabel(), translated("面积"),
                          QString::asprintf("%f", area * scale * scale), translated("周长"),
                          QString::asprintf("%f", perimeter * scale)),
                 translated("计算面积"));
}

void CPQDwgCtrl::beginAlignedDimension()
{
  startDimension(DimensionInput::kAligned);
}

void CPQDwgCtrl::beginLinearDimension()
{
  startDimension(DimensionInput::kStraight);
}

void CPQDwgCtrl::startDimension(int mode)
{
  if (!m_database)
    return;
  endMeasuring();
  if (m_redLineTool.armed())
    OnRedLineEnd();
  cancelDimension();
  m_services.commandActive = 0;
  m_dimension.mode = mode;
  m_dimension.horizontal = true;
  deriveDefaultSizes(m_settings.dimension,
                     [this](int pixels) { return windowToWorld(0, 0).distance(windowToWorld(pixels, 0)); });
  auto markup = std::make_unique<CPQMDLinear>();
  markup->sizes = {m_settings.dimension.arrowSize, m_settings.dimension.extend, m_settings.dimension.textHeight};
  markup->fontName = toQString(m_settings.dimension.fontName).toStdString();
  markup->linerType = mode == DimensionInput::kStraight ? 1 : 0;
  m_dimension.markup = std::move(markup);
  showPrompt(QStringLiteral("First extension line origin:"));
  setSnapCursor();
}

void CPQDwgCtrl::cancelDimension()
{
  if (!dimensionPending())
    return;
  const HDC dc = GetDC(m_window);
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  if (m_dimension.previewShown)
    m_dimension.markup->drawInteractive(dc);
  m_snapEngine.clearMarker(dc);
  m_snapEngine.forgetMarker();
  ReleaseDC(m_window, dc);
  m_snap.kind = -1;
  m_dimension = DimensionInput();
  showPrompt(QString());
  showSurface();
  updateCursor();
}

CPQMeasureMark* CPQDwgCtrl::pickDimensionMarkupAt(int x, int y)
{
  if (m_measure.measuring || !m_database)
    return nullptr;
  const double tolerance = windowToWorld(0, 0).distance(windowToWorld(5, 0));
  const CPQGePoint point(windowToWorld(x, y));
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
    if (auto* mark = dynamic_cast<CPQMeasureMark*>(markup.get()))
      if (mark->isShownOn(m_layoutName) && mark->hitTest(point, tolerance))
        return mark;
  return nullptr;
}

void CPQDwgCtrl::showPrompt(const QString& text)
{
  if (CMainFrame* frame = getMainWindow())
    frame->setStatusText(text);
}

void CPQDwgCtrl::placeDimension(POINT at)
{
  CPQMDLinear& markup = *m_dimension.markup;
  if (m_dimension.mode == DimensionInput::kAligned) {
    markup.placeByOffset(markup.dimensionLineOffset(at.x, at.y));
    return;
  }
  POINT first = worldToWindow(markup.leadFirPoint.toPoint3d()), second = worldToWindow(markup.leadSecPoint.toPoint3d());
  chooseOrientation(m_dimension.horizontal, at, first, second);
  markup.placeDimensionLine(CPQGePoint(windowToWorld(first.x, first.y)), CPQGePoint(windowToWorld(second.x, second.y)));
}

void CPQDwgCtrl::dimensionMove(POINT at)
{
  const HDC dc = GetDC(m_window);
  if (m_dimension.clickCount < 2) {
    ReleaseDC(m_window, dc);
    if (!snapAtCursor(at.x, at.y))
      m_snap.kind = -1;
    setSnapCursor();
    if (m_dimension.clickCount == 0) {
      showSurface();
      return;
    }
    const HDC bandDc = GetDC(m_window);
    if (m_dimension.bandShown)
      drawMeasureBand(bandDc, m_dimension.firstWindow, m_dimension.bandEnd);
    drawMeasureBand(bandDc, m_dimension.firstWindow, at);
    ReleaseDC(m_window, bandDc);
    m_dimension.bandEnd = at;
    m_dimension.bandShown = true;
    showSurface();
    return;
  }
  CPQMDLinear& markup = *m_dimension.markup;
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  m_dimension.bandShown = false;
  if (m_dimension.previewShown)
    markup.drawInteractive(dc);
  placeDimension(at);
  markup.drawInteractive(dc);
  m_dimension.previewShown = true;
  ReleaseDC(m_window, dc);
  showSurface();
}

void CPQDwgCtrl::dimensionClick(POINT at)
{
  CPQMDLinear& markup = *m_dimension.markup;
  if (m_dimension.clickCount < 2) {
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
      const HDC dc = GetDC(m_window);
      m_snapEngine.clearMarker(dc);
      m_snapEngine.forgetMarker();
      ReleaseDC(m_window, dc);
      showPrompt(QStringLiteral("Dimension line location:"));
    }
    ++m_dimension.clickCount;
    return;
  }
  const HDC dc = GetDC(m_window);
  if (m_dimension.bandShown)
    drawMeasureBand(dc, m_dimension.firstWindow, m_dimension.bandEnd);
  if (m_dimension.previewShown)
    markup.drawInteractive(dc);
  m_dimension.bandShown = m_dimension.previewShown = false;
  placeDimension(at);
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
