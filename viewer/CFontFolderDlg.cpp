#include "viewer/CFontFolderDlg.h"

#include "viewer/CPQDwgCtrl.h"
#include "viewer/QtStrings.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CFontFolderDlg", text);
}

constexpr int kColumnWidth = 300;

} // namespace

CFontFolderDlg::CFontFolderDlg(QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 字体路径"));
  m_list->setObjectName(QString::number(kListId));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setHeaderLabels({translated("SHX字体目录")});
  m_list->header()->resizeSection(0, kColumnWidth);
  QvArray<QvString> folders;
  ViewerHostAppServices::readFontFolders(folders);
  for (const QvString& folder : folders)
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{toQString(folder)}));

  m_chooseFolder = [this] { return QFileDialog::getExistingDirectory(this, translated("SHX字体目录")); };

  auto* add = new QPushButton(translated("增加"), this);
  auto* remove = new QPushButton(translated("删除"), this);
  add->setObjectName(QString::number(kAddId));
  remove->setObjectName(QString::number(kDeleteId));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* edit = new QHBoxLayout;
  edit->addWidget(add);
  edit->addWidget(remove);
  edit->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_list);
  layout->addLayout(edit);
  layout->addWidget(buttons);

  connect(add, &QPushButton::clicked, this, [this] { addFolder(); });
  connect(remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CFontFolderDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CFontFolderDlg::reject);
}

void CFontFolderDlg::addFolder()
{
  QString folder = m_chooseFolder ? m_chooseFolder() : QString();
  if (folder.isEmpty())
    return;
  if (!folder.endsWith(u'/'))
    folder.append(u'/');
  m_list->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{folder}));
}

void CFontFolderDlg::deleteSelected()
{
  qDeleteAll(m_list->selectedItems());
}

void CFontFolderDlg::accept()
{
  QvArray<QvString> folders;
  for (int row = 0; row < m_list->topLevelItemCount(); ++row)
    folders.append(toQvString(m_list->topLevelItem(row)->text(0)));
  ViewerHostAppServices::writeFontFolders(folders);
  if (CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl())
    control->services().hostServices().fontFolders() = folders;
  QDialog::accept();
}
