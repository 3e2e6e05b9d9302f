#include "viewer/browser/CFindTextDlg.h"

#include "viewer/browser/CFolderTreeBar.h"
#include "viewer/browser/TextFinder.h"
#include "viewer/CQuovelApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

CFindTextDlg::CFindTextDlg(const QString& folder, QWidget* parent)
    : QDialog(parent)
    , m_text(new QLineEdit(this))
    , m_folder(new QLineEdit(folder.isEmpty() ? CFolderTreeBar::loadRememberedFolder() : folder, this))
    , m_wholeText(new QCheckBox(QStringLiteral("Match the whole text"), this))
    , m_subfolders(new QCheckBox(QStringLiteral("Include subfolders"), this))
{
  setWindowTitle(QStringLiteral("Find text in drawings"));
  m_text->setObjectName(QString::number(kTextId));
  m_folder->setObjectName(QString::number(kFolderId));
  m_wholeText->setObjectName(QString::number(kWholeTextId));
  m_subfolders->setObjectName(QString::number(kSubfoldersId));
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setObjectName(QString::number(kBrowseId));
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select the find folder:"), m_folder->text());
    if (!chosen.isEmpty())
      m_folder->setText(chosen);
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(m_folder);
  folderRow->addWidget(browse);
  auto* layout = new QFormLayout(this);
  layout->addRow(QStringLiteral("Text:"), m_text);
  layout->addRow(QStringLiteral("Folder:"), folderRow);
  layout->addRow(m_wholeText);
  layout->addRow(m_subfolders);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CFindTextDlg::accept()
{
  if (m_text->text().isEmpty()) {
    showMessageBox(QStringLiteral("Please enter the text to find."));
    m_text->setFocus();
    return;
  }
  QDialog::accept();
}

QString CFindTextDlg::findFolder() const
{
  return m_folder->text().trimmed();
}

void CFindTextDlg::configure(TextFinder& finder) const
{
  finder.searchText = m_text->text();
  finder.wholeText = m_wholeText->isChecked();
  finder.includeSubfolders = m_subfolders->isChecked();
}
