#include "viewer/CPQDwgCtrl.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CInplaceEdit.h"
#include "viewer/CMainFrame.h"
#include "viewer/QtColours.h"
#include "viewer/markups/CPQMarkerCirRect.h"
#include "viewer/markups/CPQMarkerCloud.h"
#include "viewer/markups/CPQMarkerEllipse.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/CPQMeasureMark.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupMapping.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The in-place edit's control id.
constexpr int kInplaceEditId = 1010;
// The title tip's inner margin around its text.
constexpr int kTitleTipMargin = 5;

CPQMarker* asNote(const std::unique_ptr<CPQEntity>& markup)
{
  return dynamic_cast<CPQMarker*>(markup.get());
}

bool strictlyInside(const CPQEntity& markup, POINT at)
{
  POINT first{};
  POINT second{};
  markup.getScreenBox(first, second);
  return first.x < at.x && at.x < second.x && second.y < at.y && at.y < first.y;
}

void applyDefaults(CPQMarker& note, const MarkupStyleSettings& defaults)
{
  note.textHeightPixels = defaults.textHeight;
  note.textHeight = pixelsToDrawingUnits(defaults.textHeight);
  note.lineGap = note.textHeight / 10.0;
  note.fontName = defaults.fontName.toUtf8();
  note.textColor = defaults.textColor;
  note.lineColor = defaults.outlineColor;
  note.fillColor = defaults.backColor;
  note.transparent = defaults.transparent;
}

// The note of the shape mode, empty for other modes.
std::unique_ptr<CPQMarker> noteOfMode(int mode)
{
  switch (mode) {
  case PickPointTool::kRectangle:
    return std::make_unique<CPQMarkerRect>();
  case PickPointTool::kRoundRectangle:
    return std::make_unique<CPQMarkerCirRect>();
  case PickPointTool::kEllipse:
    return std::make_unique<CPQMarkerEllipse>();
  case PickPointTool::kCloud:
    return std::make_unique<CPQMarkerCloud>();
  default:
    return nullptr;
  }
}

} // namespace

void CPQDwgCtrl::startShapeMarkup(int mode)
{
  if (!m_database)
    return;
  cancelDimension();
  endMeasuring();
  m_redLineTool.setArmed(false);
  m_services.commandActive = 0;
  m_shapeTool.setMode(mode);
  m_shapeTool.setShapeArmed(true);
  updateCursor();
}

void CPQDwgCtrl::startRectangleMarkup()
{
  startShapeMarkup(PickPointTool::kRectangle);
}

void CPQDwgCtrl::startRoundRectMarkup()
{
  startShapeMarkup(PickPointTool::kRoundRectangle);
}

void CPQDwgCtrl::startEllipseMarkup()
{
  startShapeMarkup(PickPointTool::kEllipse);
}

void CPQDwgCtrl::startCloudMarkup()
{
  startShapeMarkup(PickPointTool::kCloud);
}

void CPQDwgCtrl::startTextBoxMarkup()
{
  startShapeMarkup(PickPointTool::kTextBox);
}

int CPQDwgCtrl::markupMode() const
{
  return m_services.commandActive ? int(PickPointTool::kNone) : m_shapeTool.mode();
}

bool CPQDwgCtrl::markupToolArmed() const
{
  return m_redLineTool.armed() || m_shapeTool.mode() != PickPointTool::kNone;
}

bool CPQDwgCtrl::shapePress(POINT at)
{
  if (!m_database || m_services.commandActive)
    return false;
  const int mode = markupMode();
  if (mode != PickPointTool::kTextBox && startGripDrag(at))
    return true;
  if (mode == PickPointTool::kNone && m_pendingOperation == -1)
    selectMarkupsAt(at);
  if (!m_shapeTool.shapeArmed() || mode < PickPointTool::kRectangle || mode > PickPointTool::kTextBox)
    return false;
  m_shapeTool.buttonDown(at);
  return true;
}

bool CPQDwgCtrl::shapeMove(POINT at)
{
  if (!m_shapeTool.buttonHeld())
    return false;
  const HDC dc = GetDC(m_window);
  m_shapeTool.drawShapeOutline(dc, at);
  ReleaseDC(m_window, dc);
  showSurface();
  return true;
}

bool CPQDwgCtrl::shapeRelease(POINT at)
{
  if (!m_database)
    return false;
  if (!m_shapeTool.buttonHeld()) {
    if (!m_services.commandActive)
      updateSelectionAt(at);
    return false;
  }
  m_shapeTool.buttonUp(at);
  const HDC dc = GetDC(m_window);
  m_shapeTool.eraseShapeOutline(dc);
  ReleaseDC(m_window, dc);
  showSurface();
  if (m_shapeTool.mode() == PickPointTool::kGripDrag) {
    finishGripDrag();
  } else if (m_shapeTool.mode() == PickPointTool::kTextBox) {
    m_shapeTool.setMode(PickPointTool::kNone);
    createTextBoxMarkup(at);
  } else {
    finishMarkupCreation();
  }
  updateSelectionAt(at);
  return true;
}

void CPQDwgCtrl::finishMarkupCreation()
{
  std::unique_ptr<CPQMarker> note = noteOfMode(m_shapeTool.mode());
  if (!note || !m_shapeTool.shapeArmed())
    return;
  m_shapeTool.setShapeArmed(false);
  const POINT down = m_shapeTool.downPoint();
  const POINT current = m_shapeTool.currentPoint();
  note->initFromWindowRect(down.x, down.y, current.x, current.y);
  note->setLayoutName(m_layoutName);
  applyDefaults(*note, m_settings.markup);
  note->content.clear();
  addNote(std::move(note));
}

void CPQDwgCtrl::createTextBoxMarkup(POINT at)
{
  if (!m_database)
    return;
  auto note = std::make_unique<CPQMarkerText>();
  applyDefaults(*note, m_settings.textMarkup);
  note->initFromWindowRect(at.x, at.y, at.x + CPQMarkerText::kNewWidth, at.y + CPQMarkerText::kNewHeight);
  note->setLayoutName(m_layoutName);
  note->author.clear();
  note->isTextMark = 1;
  m_shapeTool.setShapeArmed(false);
  addNote(std::move(note));
}

void CPQDwgCtrl::addNote(std::unique_ptr<CPQMarker> note)
{
  const bool textBox = dynamic_cast<CPQMarkerText*>(note.get()) != nullptr;
  CPQMarker& added = static_cast<CPQMarker&>(m_markups.append(std::move(note)));
  added.resetFont();
  // A text box keeps the title and date it was made with.
  if (!textBox) {
    added.title = "Marker " + std::to_string(added.getEntityId());
    added.stampDate();
  }
  finishInplaceEdit();
  const HDC dc = GetDC(m_window);
  added.draw(dc);
  ReleaseDC(m_window, dc);
  showSurface();
  openInplaceEdit(added);
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
  m_markups.setChanged(true);
}

void CPQDwgCtrl::openInplaceEdit(CPQMarker& note)
{
  if (!note.enabled)
    return;
  const int id = note.getEntityId();
  m_inplaceEdit = new CInplaceEdit(this, note.inplaceEditRect(), kInplaceEditId, QString::fromStdString(note.content),
                                   fontOfLogFont(note.logFont), [this, id](const QString& text) {
                                     for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
                                       if (CPQMarker* found = asNote(markup); found && found->getEntityId() == id)
                                         found->content = text.toStdString();
                                     m_markups.setChanged(true);
                                   });
  QPalette palette = m_inplaceEdit->palette();
  palette.setColor(QPalette::Base, toQColor(note.fillColor));
  m_inplaceEdit->setPalette(palette);
  setDialogOpen(true);
}

CInplaceEdit* CPQDwgCtrl::inplaceEdit() const
{
  return m_inplaceEdit && !m_inplaceEdit->committed() ? m_inplaceEdit.data() : nullptr;
}

void CPQDwgCtrl::finishInplaceEdit()
{
  if (!m_inplaceEdit)
    return;
  if (CInplaceEdit* edit = inplaceEdit())
    edit->commitAndClose();
  m_inplaceEdit = nullptr;
  setDialogOpen(false);
  redrawNow();
}

int CPQDwgCtrl::editTextAt(int x, int y)
{
  finishInplaceEdit();
  if (m_markups.markersCollapsed())
    return 0;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    CPQMarker* note = asNote(markup);
    if (!note || !note->isShownOn(m_layoutName))
      continue;
    const POINT low = markupWorldToWindow(note->textMinPoint);
    const POINT high = markupWorldToWindow(note->textMaxPoint);
    if (std::min(low.x, high.x) <= x && x <= std::max(low.x, high.x) && std::min(low.y, high.y) <= y &&
        y <= std::max(low.y, high.y)) {
      openInplaceEdit(*note);
      m_markups.setChanged(true);
      return 1;
    }
  }
  return 0;
}

int CPQDwgCtrl::hoverDimensionGrip(int x, int y)
{
  CPQMeasureMark* edited = m_dimension.edited;
  if (!edited || m_dimension.gripGrabbed)
    return -1;
  const int before = edited->hotGrip;
  const bool hit = edited->hitGrip(x, y);
  // The grip under the pointer is drawn hot.
  if (edited->hotGrip != before)
    redrawNow();
  return hit ? kDimensionGrip : -1;
}

int CPQDwgCtrl::gripUnderPoint(int x, int y)
{
  int found = hoverDimensionGrip(x, y);
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    if (found >= 0)
      break;
    CPQMarker* note = asNote(markup);
    if (!note || note->isDeleted() || !note->getShowStyle())
      continue;
    if (note->isInsideMarkupBox(x, y)) {
      found = 4;
      break;
    }
    for (std::size_t i = 0; i < note->grips.size() && found < 0; ++i)
      if (note->grips[i].hitTest(x, y))
        found = int(i);
  }
  m_hoveredGrip = found;
  switch (found) {
  case 0:
  case 2:
    setCursor(Qt::SizeBDiagCursor);
    break;
  case 1:
  case 3:
    setCursor(Qt::SizeFDiagCursor);
    break;
  case 4:
  case kDimensionGrip:
    setCursor(Qt::SizeAllCursor);
    break;
  default:
    updateCursor();
    break;
  }
  return found;
}

bool CPQDwgCtrl::startGripDrag(POINT at)
{
  CPQMarker* owner = nullptr;
  int index = -1;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    CPQMarker* note = asNote(markup);
    if (!note || note->isDeleted() || !note->getShowStyle())
      continue;
    // The last grip that qualifies wins.
    for (std::size_t i = 0; i < note->grips.size(); ++i) {
      const bool taken = i == 4 ? note->isInsideMarkupBox(at.x, at.y) : note->grips[i].hitTest(at.x, at.y);
      if (taken) {
        owner = note;
        index = int(i);
      }
    }
  }
  if (!owner)
    return false;
  m_shapeTool.buttonDown(at);
  m_shapeTool.grabGrip(*owner, index);
  const HDC dc = GetDC(m_window);
  owner->drawGrips(dc);
  ReleaseDC(m_window, dc);
  showSurface();
  return true;
}

bool CPQDwgCtrl::finishGripDrag()
{
  RECT oldBox{};
  if (!m_shapeTool.applyGripDrag(oldBox))
    return false;
  m_shapeTool.setMode(PickPointTool::kNone);
  m_markups.setChanged(true);
  redrawNow();
  return true;
}

void CPQDwgCtrl::selectMarkupsAt(POINT at)
{
  bool selected = false;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    if (!markup->isShownOn(m_layoutName))
      continue;
    if (auto* line = dynamic_cast<CPQRedLine*>(markup.get())) {
      line->hitTest(at.x, at.y);
    } else if (asNote(markup) && !markup->isSelected() && strictlyInside(*markup, at)) {
      markup->setSelected(true);
      selected = selected || markup->isSelected();
    }
  }
  // A note shows its grips as the press selects it: the release then finds nothing changed.
  if (selected)
    redrawNow();
}

void CPQDwgCtrl::updateSelectionAt(POINT at)
{
  bool changed = false;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    if (!markup->isShownOn(m_layoutName))
      continue;
    const bool wasSelected = markup->isSelected();
    if (auto* line = dynamic_cast<CPQRedLine*>(markup.get()))
      line->hitTest(at.x, at.y);
    else if (asNote(markup))
      markup->setSelected(strictlyInside(*markup, at));
    changed = changed || markup->isSelected() != wasSelected;
  }
  if (changed)
    redrawNow();
}

bool CPQDwgCtrl::markupTipAt(int x, int y, QString& title, QString& body) const
{
  bool found = false;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    const CPQMarker* note = asNote(markup);
    if (!note || !note->isShownOn(m_layoutName) || !(note->containsWindowPoint(x, y) || note->hitsMarkPoint(x, y)))
      continue;
    title = note->tipTitle();
    body = QString::fromStdString(note->content);
    found = true;
  }
  return found;
}

void CPQDwgCtrl::showMarkupTip(POINT at)
{
  QString title;
  QString body;
  if (!markupTipAt(at.x, at.y, title, body)) {
    // Off every note the tip of the last one goes.
    m_titleTip.Hide();
    return;
  }
  m_titleTip.Show(QRect(at.x, at.y, 100, 20), title, body, kTitleTipMargin);
}

void CPQDwgCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint point = clientPoint(event);
  if (editTextAt(point.x(), point.y()))
    return;
  if (CPQMeasureMark* dimension = pickDimensionMarkupAt(point.x(), point.y()))
    editDimensionProperties(*dimension);
}

std::unique_ptr<QMenu> CPQDwgCtrl::contextMenuAt(POINT at)
{
  if (!m_database)
    return nullptr;
  const auto text = [](const char* source) { return QCoreApplication::translate("CPQDwgCtrl", source); };
  const auto item = [](QMenu& menu, const QString& label, int command, auto run) {
    QAction* action = menu.addAction(label, run);
    action->setData(command);
    return action;
  };
  auto menu = std::make_unique<QMenu>(this);
  if (drawingRedLine()) {
    menu->setObjectName(QStringLiteral("180"));
    item(*menu, text("红线终点"), 32808, [this] { OnRedLineEnd(); });
    return menu;
  }
  m_contextMarkerId = -1;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    const CPQMarker* note = asNote(markup);
    if (note && note->isShownOn(m_layoutName) &&
        (note->containsWindowPoint(at.x, at.y) || note->hitsMarkPoint(at.x, at.y))) {
      m_contextMarkerId = note->getEntityId();
      break;
    }
  }
  if (CPQMeasureMark* dimension = pickDimensionMarkupAt(at.x, at.y)) {
    m_hoveredGrip = -1;
    return dimensionMenu(*dimension);
  }
  const bool redLineSelected =
      std::any_of(m_markups.items().begin(), m_markups.items().end(), [this](const auto& markup) {
        return dynamic_cast<const CPQRedLine*>(markup.get()) && markup->isShownOn(m_layoutName) && markup->isSelected();
      });
  if (m_contextMarkerId >= 0 || redLineSelected) {
    m_hoveredGrip = -1;
    menu->setObjectName(QStringLiteral("171"));
    item(*menu, text("删除"), 32805, [this] { deleteSelectedMarkups(); });
    if (!redLineSelected)
      item(*menu, text("特性"), 32802, [this] { editMarkupProperties(m_contextMarkerId); });
    return menu;
  }
  // The view commands run, enable and check as the frame's menu items do.
  menu->setObjectName(QStringLiteral("211"));
  CMainFrame* frame = getMainWindow();
  const auto viewItem = [&](const char* label, int command, int frameCommand) {
    QAction* action = item(*menu, text(label), command, [frameCommand] {
      if (CMainFrame* owner = getMainWindow())
        owner->runCommand(frameCommand);
    });
    action->setEnabled(frame && frame->commandEnabled(frameCommand));
    return action;
  };
  viewItem("移动\tP or R", 32768, CMainFrame::kPan);
  viewItem("窗口缩放\tW", 32769, CMainFrame::kZoomWindow);
  viewItem("放大\t+", 32770, CMainFrame::kZoomIn);
  viewItem("缩小\t-", 32771, CMainFrame::kZoomOut);
  viewItem("全部显示\tA", 32772, CMainFrame::kZoomExtents);
  menu->addSeparator();
  viewItem("前一个DWG\tPage Up", 32795, CMainFrame::kPreviousDrawing);
  viewItem("下一个DWG\tPage Down", 32796, CMainFrame::kNextDrawing);
  menu->addSeparator();
  QAction* fullScreen = viewItem("全屏\tF", 32773, CMainFrame::kFullScreen);
  fullScreen->setCheckable(true);
  fullScreen->setChecked(frame && frame->isFullScreen());
  return menu;
}

void CPQDwgCtrl::toggleMarkupDisplay()
{
  finishInplaceEdit();
  m_markups.setMarkersCollapsed(!m_markups.markersCollapsed());
  redrawNow();
}

void CPQDwgCtrl::deleteSelectedMarkups()
{
  finishInplaceEdit();
  bool deleted = false;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
    if (!markup->isDeleted() && markup->isSelected()) {
      if (m_shapeTool.gripOwner() == markup.get())
        m_shapeTool.releaseGrip();
      markup->setDeleted(true);
      deleted = true;
    }
  if (deleted) {
    m_markups.setChanged(true);
    redrawNow();
  }
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
}

void CPQDwgCtrl::deselectAllMarkups()
{
  if (m_windowPick)
    endWindowPick();
  const HDC dc = GetDC(m_window);
  // A pan or zoom-window drag in progress: its rubber band goes with the command.
  m_services.eraseRubberBand(dc, m_dragStart.x, m_dragStart.y);
  // A shape or grip drag: its outline goes and the drag with it.
  if (m_shapeTool.buttonHeld()) {
    m_shapeTool.eraseShapeOutline(dc);
    m_shapeTool.buttonUp(m_shapeTool.downPoint());
    m_shapeTool.releaseGrip();
  }
  ReleaseDC(m_window, dc);
  m_services.tracking = 0;
  m_services.commandActive = 0;
  m_services.mode = ViewerServices::kModeNone;
  m_pendingOperation = -1;
  cancelDimension();
  if (m_measure.measuring)
    endMeasuring();
  if (markupToolArmed())
    OnRedLineEnd();
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items())
    if (markup->layoutName().compare(m_layoutName, Qt::CaseInsensitive) == 0)
      markup->setSelected(false);
  redrawNow();
  updateCursor();
}
