#include "viewer/CRenameDlg.h"

#include "viewer/CQuovelApp.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CRenameDlg", text);
}

constexpr int kCurrentWidth = 200;
constexpr int kNewWidth = 300;

// The text after the last folder separator, blanks trimmed at both ends.
QString fileNameOf(const QString& path)
{
  const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(separator + 1).trimmed();
}

QString withoutLeadingBlanks(const QString& text)
{
  qsizetype first = 0;
  while (first < text.size() && text[first].isSpace())
    ++first;
  return text.mid(first);
}

// A stem that would name no file of its own in the same folder.
bool refusedStem(const QString& stem)
{
  return stem.isEmpty() || stem.contains(u'/') || stem.contains(u'\\') || stem == u"." || stem == u"..";
}

} // namespace

CRenameDlg::CRenameDlg(QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
    , m_newName(new QLineEdit(this))
    , m_rename(new QPushButton(translated("重命名"), this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 重命名"));
  m_list->setObjectName(QString::number(kListId));
  m_newName->setObjectName(QString::number(kNewNameId));
  m_rename->setObjectName(QString::number(kRenameId));
  m_list->setRootIsDecorated(false);
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({translated("Current Name"), translated("New Name")});
  m_list->header()->resizeSection(0, kCurrentWidth);
  m_list->header()->resizeSection(1, kNewWidth);
  // Both columns show whole, their headings included.
  m_list->setMinimumWidth(kCurrentWidth + kNewWidth + 2 * m_list->frameWidth() +
                          m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* edit = new QHBoxLayout;
  edit->addWidget(m_newName);
  edit->addWidget(m_rename);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(edit);
  layout->addWidget(buttons);

  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
  connect(m_rename, &QPushButton::clicked, this, [this] { renameSelected(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CRenameDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRenameDlg::reject);
}

QString CRenameDlg::composeNewName(const QString& currentName, const QString& typed)
{
  const QString stem = withoutLeadingBlanks(typed);
  if (refusedStem(stem))
    return QString();
  const qsizetype dot = currentName.lastIndexOf(u'.');
  if (dot < 0)
    return stem;
  // A typed name that already ends in the extension does not get it twice.
  const QString extension = currentName.mid(dot);
  return stem.endsWith(extension, Qt::CaseInsensitive) && stem.size() > extension.size() ? stem : stem + extension;
}

void CRenameDlg::showEvent(QShowEvent* event)
{
  if (!m_filled)
    fillRows();
  QDialog::showEvent(event);
}

void CRenameDlg::fillRows()
{
  m_filled = true;
  for (const QString& path : currentNames) {
    const QString name = fileNameOf(path);
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, name}));
  }
  // A single file is the one to rename: its row starts selected.
  if (m_list->topLevelItemCount() == 1)
    m_list->topLevelItem(0)->setSelected(true);
}

void CRenameDlg::selectionChanged()
{
  m_selected = -1;
  for (int row = 0; row < m_list->topLevelItemCount() && m_selected < 0; ++row) {
    if (m_list->topLevelItem(row)->isSelected())
      m_selected = row;
  }
  if (m_selected < 0)
    return;
  const QString newName = m_list->topLevelItem(m_selected)->text(1);
  const qsizetype dot = newName.lastIndexOf(u'.');
  if (dot >= 0)
    m_newName->setText(newName.left(dot));
}

void CRenameDlg::renameSelected()
{
  QTreeWidgetItem* row = m_selected >= 0 ? m_list->topLevelItem(m_selected) : nullptr;
  if (!row)
    return;
  const QString newName = composeNewName(row->text(0), m_newName->text());
  if (newName.isEmpty()) {
    showMessageBox(translated("新文件名不能为空，不能是 \".\" 或 \"..\"，也不能含有 \"/\" 或 \"\\\"。"));
    return;
  }
  row->setText(1, newName);
}

void CRenameDlg::accept()
{
  currentNames.clear();
  newNames.clear();
  for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
    currentNames.append(m_list->topLevelItem(row)->text(0));
    newNames.append(m_list->topLevelItem(row)->text(1));
  }
  QDialog::accept();
}
