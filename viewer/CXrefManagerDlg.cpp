#include "viewer/CXrefManagerDlg.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbXrefLoading.h"
#include "runtime/QvError.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CQuovelApp.h"
#include "viewer/QtStrings.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CXrefManagerDlg", text);
}

const QString kUnloadMark = QStringLiteral("Unload");
const QString kReloadMark = QStringLiteral("Reload");
const QString kOverlayText = QStringLiteral("Overlay");
const QString kAttachText = QStringLiteral("Attach");
// The room a cell takes beside its text.
constexpr int kCellPadding = 16;

// The state texts by the node status of the xref graph.
const char* const kStateTexts[] = {"Loaded", "Unloaded", "Unreferenced", "Not Found", "Unresolved"};
constexpr int kUnloadedStatus = 2;

constexpr struct
{
  const char* title;
  int width;
} kColumns[] = {
    {"参照名", 100}, {"状态", 50}, {"大小", 50}, {"类型", 50}, {"日期", 50}, {"保存路径", 119},
};

QPushButton* namedButton(const char* text, int id, QWidget* parent)
{
  auto* button = new QPushButton(translated(text), parent);
  button->setObjectName(QString::number(id));
  return button;
}

} // namespace

CXrefManagerDlg::CXrefManagerDlg(CPQDwgCtrl* control, QWidget* parent)
    : QDialog(parent)
    , m_control(control)
    , m_list(new QTreeWidget(this))
    , m_path(new QLineEdit(this))
    , m_unloadButton(namedButton("卸载", kUnloadId, this))
    , m_reloadButton(namedButton("重装", kReloadId, this))
    , m_browseButton(namedButton("浏览...", kBrowseId, this))
    , m_savePathButton(namedButton("保存路径", kSavePathId, this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 外部引用管理"));
  m_list->setObjectName(QString::number(kListId));
  m_path->setObjectName(QString::number(kPathId));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  QStringList titles;
  for (const auto& column : kColumns)
    titles.append(translated(column.title));
  m_list->setHeaderLabels(titles);
  for (int column = 0; column < int(std::size(kColumns)); ++column)
    m_list->header()->resizeSection(column, kColumns[column].width);
  // The state and type columns are as wide as the longest text they can show.
  const auto widenFor = [this](int column, const QStringList& texts) {
    int width = m_list->header()->sectionSize(column);
    for (const QString& text : texts)
      width = std::max(width, m_list->fontMetrics().horizontalAdvance(text) + kCellPadding);
    m_list->header()->resizeSection(column, width);
  };
  QStringList states{kUnloadMark, kReloadMark};
  for (const char* state : kStateTexts)
    states.append(QString::fromLatin1(state));
  widenFor(kStateColumn, states);
  widenFor(kTypeColumn, {kOverlayText, kAttachText});
  for (QWidget* widget :
       {static_cast<QWidget*>(m_unloadButton), static_cast<QWidget*>(m_reloadButton), static_cast<QWidget*>(m_path),
        static_cast<QWidget*>(m_browseButton), static_cast<QWidget*>(m_savePathButton)})
    widget->setEnabled(false);

  m_chooseFile = [this] {
    return QFileDialog::getOpenFileName(
        this, QString(), QStringLiteral("*.dwg"),
        QStringLiteral("DWG Files (*.DWG *.dwg);;DXF Files (*.DXF *.dxf);;All Files (*)"));
  };

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* controls = new QGridLayout;
  controls->addWidget(m_unloadButton, 0, 0);
  controls->addWidget(m_reloadButton, 0, 1);
  controls->addWidget(m_path, 1, 0, 1, 2);
  controls->addWidget(m_browseButton, 1, 2);
  controls->addWidget(m_savePathButton, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(controls);
  layout->addWidget(buttons);
  resize(520, 360);

  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { rowClicked(); });
  connect(m_unloadButton, &QPushButton::clicked, this, [this] { markSelected(kUnloadMark); });
  connect(m_reloadButton, &QPushButton::clicked, this, [this] { markSelected(kReloadMark); });
  connect(m_browseButton, &QPushButton::clicked, this, [this] { browse(); });
  connect(m_savePathButton, &QPushButton::clicked, this, [this] { savePath(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CXrefManagerDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CXrefManagerDlg::reject);

  if (m_control && m_control->database())
    fill();
}

QString CXrefManagerDlg::stateText(int status)
{
  return status >= 1 && status <= int(std::size(kStateTexts)) ? QString::fromLatin1(kStateTexts[status - 1])
                                                              : QStringLiteral("Unknown");
}

QPushButton* CXrefManagerDlg::button(int id) const
{
  for (QPushButton* button : {m_unloadButton, m_reloadButton, m_browseButton, m_savePathButton})
    if (button->objectName() == QString::number(id))
      return button;
  return nullptr;
}

void CXrefManagerDlg::fill()
{
  QvDbXrefGraph::buildXrefGraph(m_control->database(), m_graph);
  for (std::size_t index = 1; index < m_graph.nodeCount(); ++index) {
    const auto* node = static_cast<const QvDbXrefGraphNode*>(m_graph.nodeAt(index));
    auto* row = new QTreeWidgetItem;
    row->setText(0, toQString(node->nodeName()));
    row->setText(kStateColumn, stateText(node->status()));
    row->setData(0, Qt::UserRole, qulonglong(index));
    if (!node->blockRecordId().isNullId()) {
      const QvSmartPtr<QvDbBlockTableRecord> block(node->blockRecordId().openObjectOrThrow(kForRead));
      row->setText(kTypeColumn, block->isFromOverlayReference() ? kOverlayText : kAttachText);
      row->setText(kSavedPathColumn, toQString(block->xrefPathName()));
    }
    m_list->addTopLevelItem(row);
  }
}

QvDbXrefGraphNode* CXrefManagerDlg::nodeOf(int row) const
{
  const QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
  return item ? static_cast<QvDbXrefGraphNode*>(m_graph.nodeAt(item->data(0, Qt::UserRole).toULongLong())) : nullptr;
}

int CXrefManagerDlg::selectedRow() const
{
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void CXrefManagerDlg::rowClicked()
{
  const int row = selectedRow();
  showNode(nodeOf(row));
  const bool notFound = row >= 0 && m_list->topLevelItem(row)->text(kStateColumn) == stateText(4);
  m_savePathButton->setEnabled(notFound);
  m_browseButton->setEnabled(notFound);
}

void CXrefManagerDlg::showNode(QvDbXrefGraphNode* node)
{
  if (node == m_shownNode)
    return;
  m_shownNode = node;
  if (!node || node->blockRecordId().isNullId()) {
    for (QWidget* widget : {static_cast<QWidget*>(m_unloadButton), static_cast<QWidget*>(m_reloadButton),
                            static_cast<QWidget*>(m_path), static_cast<QWidget*>(m_browseButton)})
      widget->setEnabled(false);
    m_path->clear();
    return;
  }
  m_unloadButton->setEnabled(node->status() != kUnloadedStatus);
  m_reloadButton->setEnabled(true);
  m_path->setEnabled(true);
  QvDbDatabase* database = m_control->database();
  const QvSmartPtr<QvDbBlockTableRecord> block(node->blockRecordId().openObjectOrThrow(kForRead));
  m_path->setText(toQString(database->hostServices()->locateFile(block->xrefPathName(), database, kFindXrefDrawing)));
  m_browseButton->setEnabled(true);
}

void CXrefManagerDlg::markSelected(const QString& mark)
{
  if (QTreeWidgetItem* row = m_list->topLevelItem(selectedRow()))
    row->setText(kStateColumn, mark);
}

void CXrefManagerDlg::browse()
{
  const QString path = m_chooseFile ? m_chooseFile() : QString();
  if (!path.isEmpty())
    m_path->setText(path);
}

void CXrefManagerDlg::savePath()
{
  const int index = selectedRow();
  const QvDbXrefGraphNode* node = nodeOf(index);
  if (!node || node->blockRecordId().isNullId())
    return;
  const QvSmartPtr<QvDbBlockTableRecord> block(node->blockRecordId().openObjectOrThrow(kForWrite));
  block->setXrefPathName(toQvString(m_path->text()));
  QTreeWidgetItem* row = m_list->topLevelItem(index);
  row->setText(kStateColumn, stateText(1));
  row->setText(kSavedPathColumn, m_path->text());
}

void CXrefManagerDlg::accept()
{
  m_unload.clear();
  m_reload.clear();
  for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
    const QString state = m_list->topLevelItem(row)->text(kStateColumn);
    if (state == kReloadMark)
      m_reload.append(nodeOf(row)->blockRecordId());
    else if (state == kUnloadMark)
      m_unload.append(nodeOf(row)->blockRecordId());
  }
  QDialog::accept();
}

bool manageXrefs(CPQDwgCtrl& control, QWidget* parent)
{
  if (!control.database())
    return false;
  CXrefManagerDlg dialog(&control, parent);
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return false;
  }
  // A block that fails keeps its failed state, which the redraw shows.
  try {
    unloadXrefBlocks(dialog.unloadIds());
  } catch (const QvError&) {
  }
  try {
    loadXrefBlocks(dialog.reloadIds());
  } catch (const QvError&) {
  }
  control.rebuildDeviceKeepingView(1);
  control.update();
  return true;
}
