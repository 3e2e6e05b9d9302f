#include "viewer/CPQDwgViewCtrl.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "import/dwf/DwfImporter.h"
#include "runtime/QvError.h"
#include "viewer/CQuovelApp.h"
#include "viewer/QtStrings.h"
#include "viewer/WaitCursor.h"
#include "views/QvDbLayout.h"

#include <algorithm>

namespace {

const QString kModelTab = QStringLiteral("Model");

}

CPQDwgViewCtrl::CPQDwgViewCtrl(QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("CPQDwgViewCtrl"));
  const int stripHeight = std::min(std::max(height(), 0), int(kTabStripHeight));
  m_tabs.Create(0, RECT{0, height() - stripHeight, width(), height()}, this, kTabStripId);
  m_tabHeight = stripHeight;
  m_tabs.InsertItem(0, kModelTab, 0);
  m_tabs.SetItemData(0, 4);
  m_tabs.SetCurSel(0);
  m_control.setParent(this);
  m_control.setGeometry(0, 0, width(), std::max(0, height() - m_tabHeight));
  m_control.show();
}

CPQDwgViewCtrl::~CPQDwgViewCtrl() = default;

bool CPQDwgViewCtrl::isDwfPackage(const QString& path)
{
  return isDwfFileName(toQvString(path));
}

bool CPQDwgViewCtrl::openDrawing(const QString& path)
{
  const WaitCursor wait;
  // One that fails leaves the drawing shown, and its tabs, as they were.
  if (!(isDwfPackage(path) ? m_control.ImportDwf(path) : m_control.OpenDwg(path)))
    return false;
  buildLayoutTabs();
  m_loaded = 1;
  return true;
}

void forEachTabbedLayout(QvDbDatabase& database, const std::function<void(const QString& name, bool active)>& visit)
{
  const QvDbObjectId activeBlock = database.activeLayoutBlockId();
  const QvSmartPtr<QvDbDictionary> layouts(database.layoutDictionaryId(false).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(true); !it->done(); it->next()) {
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(it->getObject(kForRead).get());
    if (!layout)
      continue;
    const QvString name = layout->getLayoutName();
    if (name.compareNoCase(u"Model") == 0 || layout->firstViewportId().wasErased())
      continue;
    visit(toQString(name), layout->ownedBlockId() == activeBlock);
  }
}

void CPQDwgViewCtrl::buildLayoutTabs()
{
  m_tabs.DeleteAllItems();
  QvDbDatabase* database = m_control.database();
  if (!database)
    return;
  m_tabs.InsertItem(0, kModelTab, 0);
  int count = 1;
  // Only a layout that has a tab can be the selected one.
  int selected = 0;
  try {
    forEachTabbedLayout(*database, [&](const QString& name, bool active) {
      if (active)
        selected = count;
      m_tabs.InsertItem(count, name, 0);
      ++count;
    });
  }
  catch (const QvError&) {
    showMessageBox(QStringLiteral("选择错误"));
  }
  m_tabs.SetCurSel(selected);
}

void CPQDwgViewCtrl::setTabsHidden(bool hidden)
{
  m_tabsHidden = hidden ? 1 : 0;
  m_tabs.setVisible(!hidden);
  layoutChildren();
}

bool CPQDwgViewCtrl::loaded() const
{
  return m_loaded != 0;
}

CPQDwgCtrl& CPQDwgViewCtrl::drawingControl()
{
  return m_control;
}

CCustomTabCtrl& CPQDwgViewCtrl::tabStrip()
{
  return m_tabs;
}

bool CPQDwgViewCtrl::event(QEvent* event)
{
  if (event->type() != TabStripNotifyEvent::eventType())
    return QWidget::event(event);
  auto* notify = static_cast<TabStripNotifyEvent*>(event);
  if (notify->record.code == kTabStripSelectionChanged && notify->record.controlId == kTabStripId) {
    QString name;
    m_tabs.GetItemText(m_tabs.GetCurSel(), name);
    m_control.showChosenLayout(name);
    m_control.setLayoutName(name);
  }
  return true;
}

void CPQDwgViewCtrl::resizeEvent(QResizeEvent*)
{
  layoutChildren();
}

void CPQDwgViewCtrl::layoutChildren()
{
  const int fullWidth = width();
  const int fullHeight = height();
  if (m_tabsHidden) {
    m_control.setGeometry(0, 0, fullWidth, fullHeight);
    m_tabs.hide();
  } else {
    m_tabHeight = std::min(fullHeight, int(kTabStripHeight));
    m_tabs.setGeometry(0, fullHeight - m_tabHeight, fullWidth, m_tabHeight);
    m_control.hide();
    // A new size reaches the device through the control's resize; the same one keeps
    // the frame drawn.
    m_control.setGeometry(0, 0, fullWidth, fullHeight - m_tabHeight);
    m_tabs.show();
  }
  m_control.show();
}
