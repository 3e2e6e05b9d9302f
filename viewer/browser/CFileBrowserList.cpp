#include "viewer/browser/CFileBrowserList.h"

#include "viewer/CQuovelApp.h"
#include "viewer/browser/DrawingThumbnail.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace {

const QStringList& drawingPatterns()
{
  static const QStringList patterns{QStringLiteral("*.dwg"), QStringLiteral("*.dxf"), QStringLiteral("*.dwf")};
  return patterns;
}

QString modifiedText(const QDateTime& time)
{
  return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yy-MM-dd hh:mm AP"));
}

// The right-click menu in its order; 0 is a separator.
struct MenuEntry
{
  int command;
  const char* text;
};
constexpr MenuEntry kMenu[] = {
    {CFileBrowserList::kCopy, "Copy"},
    {CFileBrowserList::kPaste, "Paste"},
    {CFileBrowserList::kDelete, "Delete"},
    {CFileBrowserList::kCopyTo, "Copy to..."},
    {CFileBrowserList::kMoveTo, "Move to..."},
    {0, nullptr},
    {CFileBrowserList::kFindText, "Find text in drawings..."},
    {0, nullptr},
    {CFileBrowserList::kViewThumbnails, "Thumbnails"},
    {CFileBrowserList::kViewIcons, "Small icons"},
    {CFileBrowserList::kViewList, "List"},
};

struct ModeEntry
{
  int mode;
  int command;
};
constexpr ModeEntry kModes[] = {
    {CFileBrowserList::kThumbnails, CFileBrowserList::kViewThumbnails},
    {CFileBrowserList::kSmallIcons, CFileBrowserList::kViewIcons},
    {CFileBrowserList::kList, CFileBrowserList::kViewList},
};

bool needsSelection(int command)
{
  return command == CFileBrowserList::kCopy || command == CFileBrowserList::kDelete ||
         command == CFileBrowserList::kCopyTo || command == CFileBrowserList::kMoveTo;
}

} // namespace

CFileBrowserList::CFileBrowserList(QWidget* parent)
    : QListWidget(parent)
    , m_thumbnailSize(kThumbnailWidth, kThumbnailHeight)
{
  setObjectName(QString::number(kControlId));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  m_chooseFolder = [this](const QString& title, const QString& initial) {
    return QFileDialog::getExistingDirectory(this, title, initial);
  };
}

bool CFileBrowserList::isDrawingName(const QString& fileName)
{
  for (const QString& pattern : drawingPatterns())
    if (fileName.endsWith(QStringView(pattern).mid(1), Qt::CaseInsensitive))
      return true;
  return false;
}

QString CFileBrowserList::sizeText(qint64 bytes)
{
  return QString::number((bytes + 1024) >> 10);
}

void CFileBrowserList::collect()
{
  m_searchResults = false;
  m_names.clear();
  m_sizes.clear();
  m_modified.clear();
  // Without QDir::CaseSensitive the patterns match in any letter case.
  const QDir dir(m_folder, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Readable);
  for (const QFileInfo& file : dir.entryInfoList(drawingPatterns())) {
    m_names.push_back(file.fileName());
    m_sizes.push_back(sizeText(file.size()));
    m_modified.push_back(modifiedText(file.lastModified()));
  }
}

void CFileBrowserList::showFolder(const QString& folder)
{
  const QString shown = folder.isEmpty() ? m_folder : QDir::cleanPath(folder);
  if (shown != m_folder)
    m_position = -1;
  m_folder = shown;
  if (m_folder.isEmpty()) {
    clear();
    return;
  }
  collect();
  fill();
}

bool CFileBrowserList::showSearchResults(const QStringList& paths, const QStringList& names)
{
  m_searchResults = true;
  m_resultPaths = paths;
  m_names = names;
  m_sizes.clear();
  m_modified.clear();
  m_position = -1;
  fill();
  return !m_names.isEmpty();
}

void CFileBrowserList::fill()
{
  setUpdatesEnabled(false);
  clear();
  m_thumbnails.clear();
  const bool thumbnails = m_viewMode == kThumbnails;
  QListView::setViewMode(thumbnails || m_viewMode == kSmallIcons ? QListView::IconMode : QListView::ListMode);
  setFlow(m_viewMode == kList ? QListView::TopToBottom : QListView::LeftToRight);
  setWrapping(true);
  setIconSize(thumbnails ? m_thumbnailSize : QSize(16, 16));
  const QImage icons[] = {drawingIcon(0), drawingIcon(1)};
  for (qsizetype i = 0; i < m_names.size(); ++i) {
    auto* row = new QListWidgetItem(this);
    if (thumbnails) {
      m_thumbnails.push_back(drawingThumbnail(pathOf(int(i)), m_thumbnailSize.width(), m_thumbnailSize.height()));
      row->setText(m_names[i]);
      row->setIcon(QIcon(QPixmap::fromImage(m_thumbnails.back())));
    } else {
      // Results show their full paths.
      row->setText(m_searchResults ? m_resultPaths.value(i) : m_names[i]);
      const int kind = drawingIconKind(m_names[i]);
      row->setData(Qt::UserRole, kind);
      row->setIcon(QIcon(QPixmap::fromImage(icons[kind])));
    }
  }
  setUpdatesEnabled(true);
}

void CFileBrowserList::setMode(int mode)
{
  if (mode == m_viewMode || mode < kThumbnails || mode > kList)
    return;
  m_viewMode = mode;
  fill();
}

void CFileBrowserList::setThumbnailSize(int width, int height)
{
  if (QSize(width, height) == m_thumbnailSize)
    return;
  m_thumbnailSize = QSize(width, height);
  if (m_viewMode == kThumbnails)
    fill();
}

QString CFileBrowserList::pathOf(int row) const
{
  if (row < 0 || row >= m_names.size())
    return QString();
  return m_searchResults ? m_resultPaths.value(row) : QDir(m_folder).filePath(m_names[row]);
}

QImage CFileBrowserList::thumbnail(int row) const
{
  return row >= 0 && std::size_t(row) < m_thumbnails.size() ? m_thumbnails[std::size_t(row)] : QImage();
}

int CFileBrowserList::iconKind(int row) const
{
  const QListWidgetItem* entry = item(row);
  return entry && m_viewMode != kThumbnails ? entry->data(Qt::UserRole).toInt() : -1;
}

bool CFileBrowserList::stepTo(int row, QString& path)
{
  if (row < 0 || row >= count())
    return false;
  m_position = row;
  path = pathOf(row);
  return true;
}

bool CFileBrowserList::nextDrawingPath(QString& path)
{
  return stepTo(m_position + 1, path);
}

bool CFileBrowserList::previousDrawingPath(QString& path)
{
  return m_position > 0 && stepTo(m_position - 1, path);
}

void CFileBrowserList::openRowAt(const QPoint& point)
{
  const QListWidgetItem* entry = itemAt(point);
  if (!entry)
    return;
  m_position = row(entry);
  if (m_open)
    m_open(pathOf(m_position));
}

void CFileBrowserList::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    openRowAt(event->position().toPoint());
  else
    QListWidget::mouseDoubleClickEvent(event);
}

QStringList CFileBrowserList::selectedPaths() const
{
  QStringList paths;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected())
      paths.push_back(pathOf(row));
  return paths;
}

bool CFileBrowserList::commandEnabled(int command) const
{
  if (needsSelection(command))
    return !selectedItems().isEmpty();
  if (command == kPaste)
    return !m_clipboard.isEmpty() && !m_searchResults && !m_folder.isEmpty();
  return true;
}

bool CFileBrowserList::runCommand(int command)
{
  if (!commandEnabled(command))
    return false;
  for (const ModeEntry& entry : kModes) {
    if (entry.command == command) {
      setMode(entry.mode);
      if (m_frameCommand)
        m_frameCommand(command);
      return true;
    }
  }
  switch (command) {
  case kCopy:
    m_clipboard = selectedPaths();
    return true;
  case kPaste:
    paste();
    return true;
  case kDelete:
    deleteFiles(selectedPaths());
    return true;
  case kCopyTo:
  case kMoveTo: {
    const QStringList paths = selectedPaths();
    const QString target = chooseTargetFolder();
    if (target.isEmpty())
      return true;
    if (command == kCopyTo)
      copyFiles(paths, target);
    else
      moveFiles(paths, target);
    return true;
  }
  case kFindText:
    if (m_frameCommand)
      m_frameCommand(command);
    return true;
  default:
    return false;
  }
}

void CFileBrowserList::contextMenuEvent(QContextMenuEvent* event)
{
  QMenu menu(this);
  for (const MenuEntry& entry : kMenu) {
    if (entry.command == 0) {
      menu.addSeparator();
      continue;
    }
    if (needsSelection(entry.command) && !commandEnabled(entry.command))
      continue;
    QAction* action = menu.addAction(QString::fromUtf8(entry.text));
    action->setData(entry.command);
    action->setEnabled(commandEnabled(entry.command));
    for (const ModeEntry& mode : kModes) {
      if (mode.command == entry.command) {
        action->setCheckable(true);
        action->setChecked(mode.mode == m_viewMode);
      }
    }
  }
  if (const QAction* chosen = menu.exec(event->globalPos()))
    runCommand(chosen->data().toInt());
}

QString CFileBrowserList::chooseTargetFolder()
{
  const QString chosen = m_chooseFolder(QStringLiteral("Copy Files"), m_targetFolder).trimmed();
  if (!chosen.isEmpty())
    m_targetFolder = chosen;
  return chosen;
}

bool CFileBrowserList::reportFailure(const char* verb, const QString& path, const QString& target,
                                     const QString& reason)
{
  showMessageBox(
      QStringLiteral("Cannot %1 \"%2\" to \"%3\": %4")
          .arg(QLatin1String(verb), QDir::toNativeSeparators(path), QDir::toNativeSeparators(target), reason),
      QStringLiteral("Error"));
  return false;
}

bool CFileBrowserList::transfer(const QString& source, const QString& target, Transfer kind)
{
  const char* verb = kind == Transfer::Copy ? "copy" : "move";
  if (QFileInfo::exists(target)) {
    // Replacing the file by itself would lose it.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
      return reportFailure(verb, source, target, QStringLiteral("the source and the target are the same file"));
    if (!askYesNo(QStringLiteral("\"%1\" already exists. Replace it?").arg(QDir::toNativeSeparators(target))))
      return false;
    QFile existing(target);
    if (!existing.remove())
      return reportFailure(verb, source, target, existing.errorString());
  }
  QFile file(source);
  const bool done = kind == Transfer::Copy ? file.copy(target) : file.rename(target);
  return done || reportFailure(verb, source, target, file.errorString());
}

QString CFileBrowserList::targetOf(const QString& source, const QString& targetFolder)
{
  return QDir(targetFolder).filePath(QFileInfo(source).fileName());
}

void CFileBrowserList::copyFiles(const QStringList& paths, const QString& targetFolder)
{
  for (const QString& path : paths)
    transfer(path, targetOf(path, targetFolder), Transfer::Copy);
  if (!m_searchResults && QDir(targetFolder) == QDir(m_folder))
    refresh();
}

void CFileBrowserList::paste()
{
  if (m_folder.isEmpty() || m_searchResults)
    return;
  const QStringList copied = std::exchange(m_clipboard, QStringList());
  copyFiles(copied, m_folder);
  refresh();
}

void CFileBrowserList::deleteFiles(const QStringList& paths)
{
  QStringList gone;
  for (const QString& path : paths) {
    QFile file(path);
    if (file.moveToTrash())
      gone.push_back(path);
    else
      showMessageBox(QStringLiteral("Cannot delete \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()),
                     QStringLiteral("Error"));
  }
  dropRows(gone);
}

void CFileBrowserList::moveFiles(const QStringList& paths, const QString& targetFolder)
{
  QStringList gone;
  for (const QString& path : paths)
    if (transfer(path, targetOf(path, targetFolder), Transfer::Move))
      gone.push_back(path);
  dropRows(gone);
}

void CFileBrowserList::dropRows(const QStringList& gone)
{
  // A folder is listed again, so that what failed stays and what else changed shows.
  if (!m_searchResults) {
    refresh();
    return;
  }
  for (const QString& path : gone) {
    const qsizetype at = m_resultPaths.indexOf(path);
    if (at >= 0) {
      m_resultPaths.removeAt(at);
      m_names.removeAt(at);
    }
  }
  fill();
}
