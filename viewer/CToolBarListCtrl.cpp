#include "viewer/CToolBarListCtrl.h"

#include "viewer/CPQDwgCtrl.h"
#include "viewer/CQuovelApp.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString text(const char* source)
{
  return QCoreApplication::translate("CToolBarListCtrl", source);
}

} // namespace

CMarkupListCtrl::CMarkupListCtrl(CToolBarListCtrl* owner)
    : QTreeWidget(owner)
    , m_owner(owner)
{
  setObjectName(QStringLiteral("123"));
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHeaderLabels({text("标记标题"), text("布局"), text("作者")});
  header()->resizeSection(0, 120);
  header()->resizeSection(1, 100);
  header()->resizeSection(2, 100);
  connect(this, &QTreeWidget::itemClicked, this, [this] {
    pickSelected();
    if (m_currentId >= 0)
      m_owner->enableButtons(true);
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (selectedItems().isEmpty())
      return;
    pickSelected();
    goToMarkup();
  });
}

void CMarkupListCtrl::addRow(const QString& title, const QString& layout, const QString& author, int id)
{
  auto* item = new QTreeWidgetItem(this, {title, layout, author});
  item->setData(0, Qt::UserRole, id);
}

void CMarkupListCtrl::setCurrentRowTexts(const QString& title, const QString& author)
{
  if (QTreeWidgetItem* row = topLevelItem(m_currentItem)) {
    row->setText(0, title);
    row->setText(2, author);
  }
}

void CMarkupListCtrl::pickSelected()
{
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty())
    return;
  m_currentItem = indexOfTopLevelItem(selected.first());
  m_currentId = selected.first()->data(0, Qt::UserRole).toInt();
}

bool CMarkupListCtrl::pickRowAt(QPoint point)
{
  QTreeWidgetItem* item = itemAt(point);
  if (!item)
    return false;
  m_currentItem = indexOfTopLevelItem(item);
  m_currentId = item->data(0, Qt::UserRole).toInt();
  return true;
}

void CMarkupListCtrl::editProperties()
{
  CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  if (m_currentId != -1 && control)
    control->editMarkupProperties(m_currentId, this);
}

void CMarkupListCtrl::goToMarkup()
{
  CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  QTreeWidgetItem* row = topLevelItem(m_currentItem);
  if (m_currentId != -1 && row && control)
    control->goToMarkup(m_currentId, row->text(1));
}

void CMarkupListCtrl::deleteMarkup()
{
  if (m_currentId == -1 || !askYesNo(text("删除标记？")))
    return;
  delete topLevelItem(m_currentItem);
  m_currentItem = -1;
  if (CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl())
    control->deleteMarkupById(m_currentId);
}

std::unique_ptr<QMenu> CMarkupListCtrl::rowMenuAt(QPoint point)
{
  if (!pickRowAt(point))
    return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("206"));
  menu->addAction(text("特性"), this, &CMarkupListCtrl::editProperties)->setData(kProperties);
  menu->addAction(text("移动到"), this, &CMarkupListCtrl::goToMarkup)->setData(kGoTo);
  menu->addAction(text("删除"), this, &CMarkupListCtrl::deleteMarkup)->setData(kDelete);
  return menu;
}

void CMarkupListCtrl::mousePressEvent(QMouseEvent* event)
{
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::RightButton)
    return;
  const QPoint point = event->position().toPoint();
  if (const std::unique_ptr<QMenu> menu = rowMenuAt(point))
    menu->exec(viewport()->mapToGlobal(point));
}

void CMarkupListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::MiddleButton && pickRowAt(event->position().toPoint()))
    editProperties();
}

CToolBarListCtrl::CToolBarListCtrl(QWidget* parent)
    : QWidget(parent)
    , m_toolBar(new QToolBar(this))
    , m_list(new CMarkupListCtrl(this))
{
  setObjectName(QStringLiteral("CToolBarListCtrl"));
  m_toolBar->setIconSize(QSize(16, 16));
  // Each button picks the selected row first, then runs the list's command.
  const auto button = [this](QStyle::StandardPixmap icon, const char* tip, int command) {
    QAction* action = m_toolBar->addAction(style()->standardIcon(icon), text(tip));
    action->setData(command);
    connect(action, &QAction::triggered, m_list, &CMarkupListCtrl::pickSelected);
    return action;
  };
  connect(button(QStyle::SP_FileDialogInfoView, "特性", kProperties), &QAction::triggered, m_list,
          &CMarkupListCtrl::editProperties);
  connect(button(QStyle::SP_ArrowRight, "移动到", kGoTo), &QAction::triggered, m_list, &CMarkupListCtrl::goToMarkup);
  m_toolBar->addSeparator();
  connect(button(QStyle::SP_TrashIcon, "删除", kDelete), &QAction::triggered, m_list, &CMarkupListCtrl::deleteMarkup);
  enableButtons(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolBar);
  layout->addWidget(m_list);
}

void CToolBarListCtrl::enableButtons(bool enable)
{
  for (QAction* action : m_toolBar->actions())
    if (!action->isSeparator())
      action->setEnabled(enable);
}

QAction* CToolBarListCtrl::buttonAction(int command) const
{
  for (QAction* action : m_toolBar->actions())
    if (!action->isSeparator() && action->data().toInt() == command)
      return action;
  return nullptr;
}
