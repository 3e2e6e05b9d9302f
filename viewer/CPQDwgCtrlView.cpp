#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvResult.h"
#include "viewer/CMainFrame.h"
#include "viewer/CQuovelApp.h"
#include "viewer/CRotateDlg.h"
#include "viewer/OpenTiming.h"
#include "viewer/QtStrings.h"
#include "viewer/WaitCursor.h"
#include "viewer/WindowPixels.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvGsLayoutHelper.h"

#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Drags pan live only for drawings whose first fit to extents took less than this.
constexpr double kLivePanSeconds = 0.51;
// A pan drag must move more than this many pixels in x or y.
constexpr int kPanSlack = 5;
// A zoom window narrower or lower than this does nothing.
constexpr int kSmallestZoomWindow = 4;
constexpr double kWheelZoomIn = 1.333;
constexpr double kWheelZoomOut = 0.75;
constexpr int kWheelThreshold = 100;

// Half away from zero; eArithmeticOverflow outside the signed 32-bit range.
std::int32_t roundToInt32(double value)
{
  const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  if (!(rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX)))
    throw QvError(eArithmeticOverflow);
  return std::int32_t(rounded);
}

// Adds 0.5 and truncates, held within the 32-bit range.
int truncatedPixel(double value)
{
  return clampedPixel(value + 0.5);
}

bool livePanTime(double seconds)
{
  return seconds > 0.0 && seconds < kLivePanSeconds;
}

}

QvGsLayoutHelper* CPQDwgCtrl::layoutHelper() const
{
  return m_printing && m_printHelper ? m_printHelper.get() : m_screenHelper.get();
}

QvGsBaseVectorizeView* CPQDwgCtrl::firstView() const
{
  QvGsLayoutHelper* helper = layoutHelper();
  return helper && helper->viewCount() > 0 ? helper->viewByIndex(0) : nullptr;
}

QvGsView* CPQDwgCtrl::activeView() const
{
  return firstView();
}

RECT CPQDwgCtrl::viewWindowRect(QvGsView* view) const
{
  auto* vectorizing = dynamic_cast<QvGsBaseVectorizeView*>(view);
  if (!vectorizing)
    return RECT{};
  QvGePoint2d lowerLeft;
  QvGePoint2d upperRight;
  vectorizing->normalizedRect(lowerLeft, upperRight);
  const QvGeMatrix4x4 toWindow = vectorizing->rectMatrix();
  const QvGePoint3d a = QvGePoint3d(lowerLeft.x, lowerLeft.y, 0.0).applyMatrix(toWindow);
  const QvGePoint3d b = QvGePoint3d(upperRight.x, upperRight.y, 0.0).applyMatrix(toWindow);
  return RECT{roundToInt32(a.x), roundToInt32(b.y), roundToInt32(b.x), roundToInt32(a.y)};
}

QvGePoint3d CPQDwgCtrl::windowToWorld(double x, double y) const
{
  const QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return QvGePoint3d();
  return QvGePoint3d(x, y, 0.0).applyMatrix(view->worldToDeviceMatrix().inverseCopy());
}

POINT CPQDwgCtrl::worldToWindow(const QvGePoint3d& point) const
{
  const QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return POINT{};
  const QvGePoint3d onWindow = QvGePoint3d(point).applyMatrix(view->worldToDeviceMatrix());
  return POINT{truncatedPixel(onWindow.x), truncatedPixel(onWindow.y)};
}

void CPQDwgCtrl::updateSnapTolerance()
{
  if (firstView())
    m_snap.tolerance = windowToWorld(0.0, 3.0).distance(windowToWorld(0.0, 0.0));
}

int CPQDwgCtrl::snapAtCursor(int x, int y)
{
  const QvDbObjectId layout = activeLayoutId();
  if (layout.isNullId())
    return 0;
  const HDC dc = GetDC(m_window);
  const int found = m_snapEngine.snapAt(firstView(), layout, RECT{x - 5, y - 5, x + 5, y + 5}, m_snap, dc);
  ReleaseDC(m_window, dc);
  if (found)
    showSurface();
  return found;
}

int CPQDwgCtrl::snapClickPoint(POINT& point)
{
  if (!snapAtCursor(point.x, point.y))
    return 0;
  point = m_snap.window;
  return 1;
}

int CPQDwgCtrl::fitToExtents()
{
  QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return 0;
  try {
    const auto started = std::chrono::steady_clock::now();
    if (!viewHostAs<QvAbstractViewPE>(view)->zoomToExtents(view, nullptr))
      return 0;
    if (m_justOpened) {
      m_extentsTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      m_justOpened = 0;
    }
    return 1;
  }
  catch (const QvError&) {
    return 0;
  }
}

bool CPQDwgCtrl::fitWhenRecorded()
{
  QvGsBaseVectorizeView* view = firstView();
  // A paper layout places its viewports by the overall view before the frame.
  if (!view || !dynamic_cast<QvGsModelLayoutHelper*>(m_screenHelper.get()))
    return false;
  return view->fitWhenRecorded([this, view](const QvGeExtents3d& box) {
    try {
      viewHostAs<QvAbstractViewPE>(view)->zoomToExtents(view, &box);
      m_recordingFittedAt = std::chrono::steady_clock::now();
    } catch (const QvError&) {
    }
  });
}

void CPQDwgCtrl::zoomExtents()
{
  if (!m_database)
    return;
  m_services.commandActive = 1;
  m_services.pushDrawMode(ViewerServices::kModeExtents);
  fitToExtents();
  invalidate();
  m_services.popDrawMode();
}

void CPQDwgCtrl::zoomByFactor(double factor)
{
  const WaitCursor wait;
  m_services.commandActive = 1;
  // The zoom's own mode is pushed so that popping returns to the armed command.
  m_services.pushDrawMode(factor > 1.0 ? ViewerServices::kModeZoomIn : ViewerServices::kModeZoomOut);
  try {
    if (QvGsBaseVectorizeView* view = firstView())
      view->scaleField(factor);
  }
  catch (const QvError&) {
  }
  invalidate();
  m_services.popDrawMode();
}

void CPQDwgCtrl::zoomIn()
{
  if (!m_database)
    return;
  zoomByFactor(2.0);
}

void CPQDwgCtrl::zoomOut()
{
  if (!m_database)
    return;
  zoomByFactor(0.5);
}

void CPQDwgCtrl::rotateView()
{
  if (!m_database)
    return;
  CRotateDlg dialog(this);
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  rotateViewBy(dialog.angle);
}

void CPQDwgCtrl::rotateViewBy(double degrees)
{
  QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return;
  const double radians = degrees * kGePi / 180.0;
  try {
    view->roll(radians);
    // The markups' window conversions follow the roll, so every markup stays on what it
    // marks; the notes' frames only turn back about their centres to stand upright.
    m_markups.rotateNotes(m_layoutName, radians);
  }
  catch (const QvError&) {
  }
  invalidate();
  repaint();
}

void CPQDwgCtrl::startPan()
{
  if (!m_database)
    return;
  m_services.commandActive = 1;
  m_services.pushDrawMode(ViewerServices::kModePan);
  updateCursor();
}

void CPQDwgCtrl::startZoomWindow()
{
  if (!m_database)
    return;
  m_services.commandActive = 1;
  m_services.pushDrawMode(ViewerServices::kModeZoomWindow);
  updateCursor();
  m_pendingOperation = 4;
}

void CPQDwgCtrl::toggleFullScreen()
{
  CMainFrame* frame = getMainWindow();
  if (!frame)
    return;
  if (frame->isFullScreen())
    frame->leaveFullScreen();
  else
    frame->setViewerLayout(true);
}

int CPQDwgCtrl::zoomToWindowRect(const RECT& rect)
{
  const int left = std::min(rect.left, rect.right);
  const int right = std::max(rect.left, rect.right);
  const int top = std::min(rect.top, rect.bottom);
  const int bottom = std::max(rect.top, rect.bottom);
  if (right - left < kSmallestZoomWindow || bottom - top < kSmallestZoomWindow)
    return 0;
  QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return 0;
  try {
    const RECT shown = viewWindowRect(view);
    const double shownWidth = std::abs(double(shown.right) - shown.left);
    const double shownHeight = std::abs(double(shown.bottom) - shown.top);
    panByPixels(int(std::lround((double(shown.left) + shown.right - left - right) / 2.0)),
                int(std::lround((double(shown.top) + shown.bottom - top - bottom) / 2.0)));
    view->scaleField(std::min(shownWidth / (right - left), shownHeight / (bottom - top)));
  }
  catch (const QvError&) {
  }
  return 1;
}

void CPQDwgCtrl::panByPixels(int dx, int dy)
{
  QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return;
  try {
    QvGeVector3d move(-double(dx), -double(dy), 0.0);
    move.applyMatrix((view->rectMatrix() * view->projectionMatrix()).inverseCopy());
    view->dolly(move.x, move.y, 0.0);
  }
  catch (const QvError&) {
  }
}

void CPQDwgCtrl::zoomByWheel(int screenX, int screenY, int delta)
{
  if (!m_screenHelper)
    return;
  const QPoint cursor = mapFromGlobal(QPoint(screenX, screenY));
  if (!rect().contains(cursor, true))
    return;
  const QvGePoint3d underCursor = windowToWorld(cursor.x(), cursor.y());
  m_wheelBusy = 1;
  double factor = 0.0;
  if (delta > kWheelThreshold)
    factor = kWheelZoomIn;
  else if (delta < -kWheelThreshold)
    factor = kWheelZoomOut;
  if (factor > 0.0) {
    zoomByFactor(factor);
    const POINT moved = worldToWindow(underCursor);
    panByPixels(cursor.x() - moved.x, cursor.y() - moved.y);
  }
  m_wheelBusy = 0;
}

bool CPQDwgCtrl::wheelBusy() const
{
  return m_wheelBusy != 0;
}

void CPQDwgCtrl::dragPanStep()
{
  notePanInput();
  panByPixels(m_dragEnd.x - m_dragStart.x, m_dragEnd.y - m_dragStart.y);
  invalidate();
  m_pendingOperation = -1;
  handViewBackToInput();
}

void CPQDwgCtrl::handViewBackToInput()
{
  // A pan or zoom chosen during a dimension or measuring input ends once it moved the
  // view, so that the input's preview follows the cursor again; the mode before it stays
  // to be restored.
  if (dimensionPending() || m_measure.measuring) {
    m_services.commandActive = 0;
    m_services.pushDrawMode(ViewerServices::kModeNone);
  }
}

void CPQDwgCtrl::switchLayout(const QString& name)
{
  if (!m_database)
    return;
  finishInplaceEdit();
  try {
    m_database->setCurrentLayout(toQvString(name));
    SetupDevice(1);
    fitToExtents();
  }
  catch (const QvError&) {
    return;
  }
  setOutputToClient();
  m_layoutName = name;
  redrawNow();
}

void CPQDwgCtrl::showChosenLayout(const QString& name)
{
  switchLayout(name);
  OnRedLineEnd();
  updateCursor();
}

void CPQDwgCtrl::finishZoomPan()
{
  switch (m_services.mode) {
  case ViewerServices::kModePan:
    if (std::abs(m_dragEnd.x - m_dragStart.x) <= kPanSlack && std::abs(m_dragEnd.y - m_dragStart.y) <= kPanSlack)
      return;
    notePanInput();
    panByPixels(m_dragEnd.x - m_dragStart.x, m_dragEnd.y - m_dragStart.y);
    invalidate();
    break;
  case ViewerServices::kModeZoomWindow:
    if (zoomToWindowRect(RECT{m_dragStart.x, m_dragStart.y, m_dragEnd.x, m_dragEnd.y}))
      invalidate();
    break;
  case ViewerServices::kModeZoomIn:
  case ViewerServices::kModeZoomOut:
    m_services.pushDrawMode(ViewerServices::kModeNone);
    return;
  default:
    return;
  }
  m_pendingOperation = -1;
  handViewBackToInput();
}

void CPQDwgCtrl::updateCursor()
{
  if (m_dimension.pickCursor)
    setCursor(Qt::PointingHandCursor);
  else if ((m_measure.measuring || m_dimension.mode == DimensionInput::kAligned ||
            m_dimension.mode == DimensionInput::kStraight) &&
           !m_services.commandActive)
    setSnapCursor();
  else if (m_services.commandActive && m_services.mode == ViewerServices::kModePan)
    setCursor(Qt::OpenHandCursor);
  else if (m_windowPick || (m_services.commandActive && m_services.mode == ViewerServices::kModeZoomWindow))
    setCursor(Qt::CrossCursor);
  else
    unsetCursor();
}

QPoint CPQDwgCtrl::clientPoint(QMouseEvent* event) const
{
  return event->position().toPoint();
}

void CPQDwgCtrl::mousePressEvent(QMouseEvent* event)
{
  const QPoint point = clientPoint(event);
  const POINT at{point.x(), point.y()};
  if (event->button() == Qt::LeftButton)
    finishInplaceEdit();
  if (windowPickPress(event->button(), at))
    return;
  if (dimensionPending() && event->button() == Qt::RightButton) {
    cancelDimension();
    return;
  }
  if (dimensionPending() && event->button() == Qt::LeftButton) {
    dimensionClick(at);
    return;
  }
  if (event->button() == Qt::RightButton && m_measure.area) {
    finishArea();
    return;
  }
  if (event->button() == Qt::RightButton && m_measure.measuring) {
    endMeasuring();
    return;
  }
  if (event->button() == Qt::LeftButton && m_measure.measuring && !m_services.commandActive) {
    measureClick(at);
    return;
  }
  if (event->button() == Qt::LeftButton && redLinePress(at))
    return;
  if (event->button() == Qt::LeftButton && shapePress(at))
    return;
  if (event->button() == Qt::RightButton) {
    // The view command waits for the time of the menu; a command chosen may set its own.
    const int mode = m_services.mode;
    m_services.mode = ViewerServices::kModeNone;
    const std::unique_ptr<QMenu> menu = contextMenuAt(at);
    if (menu)
      menu->exec(mapToGlobal(point));
    if (m_services.mode == ViewerServices::kModeNone)
      m_services.mode = mode;
    return;
  }
  if (event->button() == Qt::LeftButton && !m_services.commandActive && dimensionPress(at))
    return;
  if (event->button() == Qt::MiddleButton) {
    m_services.mode = ViewerServices::kModePan;
  } else if (event->button() != Qt::LeftButton || !m_services.commandActive) {
    return;
  }
  m_dragStart = m_dragEnd = at;
  m_services.tracking = 1;
  m_services.firstMove = 1;
  updateCursor();
}

void CPQDwgCtrl::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint point = clientPoint(event);
  const POINT at{point.x(), point.y()};
  const Qt::MouseButtons buttons = event->buttons();
  if (windowPickMove(at))
    return;
  if ((buttons & Qt::LeftButton) && (redLineMove(at) || shapeMove(at)))
    return;
  if (buttons == Qt::NoButton && m_database && !m_measure.measuring && !dimensionPending()) {
    gripUnderPoint(at.x, at.y);
    showMarkupTip(at);
  }
  const bool middleOnly = buttons == Qt::MiddleButton;
  const bool leftOnly = buttons == Qt::LeftButton;
  if (livePanTime(m_extentsTime) &&
      (middleOnly || (leftOnly && m_services.mode == ViewerServices::kModePan))) {
    m_dragEnd = at;
    dragPanStep();
    m_dragStart = m_dragEnd = at;
    return;
  }
  if (dimensionPending() && !m_services.commandActive) {
    dimensionMove(at);
    return;
  }
  if (leftOnly && dimensionGripMove(at))
    return;
  if (m_measure.measuring && !m_services.commandActive) {
    measureMove(at);
    return;
  }
  if (!m_services.tracking || !((m_services.commandActive && (buttons & Qt::LeftButton)) ||
                                (buttons & Qt::MiddleButton)))
    return;
  const HDC dc = GetDC(m_window);
  m_services.drawRubberBand(dc, m_dragStart.x, m_dragStart.y, at.x, at.y);
  ReleaseDC(m_window, dc);
  showSurface();
}

void CPQDwgCtrl::mouseReleaseEvent(QMouseEvent* event)
{
  const QPoint point = clientPoint(event);
  if (event->button() == Qt::LeftButton && (redLineRelease() || shapeRelease(POINT{point.x(), point.y()})))
    return;
  if (event->button() == Qt::LeftButton && dimensionGripRelease(POINT{point.x(), point.y()}))
    return;
  const bool middle = event->button() == Qt::MiddleButton;
  if (!m_database || (!middle && event->button() != Qt::LeftButton))
    return;
  if (m_services.tracking && !m_services.firstMove) {
    const HDC dc = GetDC(m_window);
    m_services.eraseRubberBand(dc, m_dragStart.x, m_dragStart.y);
    ReleaseDC(m_window, dc);
    showSurface();
  }
  // A drag that did not pan live pans now, whatever its measured redraw time.
  const bool pannedLive = livePanTime(m_extentsTime) && (middle || m_services.mode == ViewerServices::kModePan);
  if (middle) {
    if (!pannedLive) {
      m_dragEnd = POINT{point.x(), point.y()};
      finishZoomPan();
    }
    m_services.tracking = 0;
    m_services.mode = ViewerServices::kModeNone;
    updateCursor();
    return;
  }
  m_dragEnd = POINT{point.x(), point.y()};
  if (m_services.commandActive && m_services.tracking && !pannedLive)
    finishZoomPan();
  m_services.tracking = 0;
  updateCursor();
}
