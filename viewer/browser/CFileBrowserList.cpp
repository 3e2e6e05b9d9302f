#include "viewer/browser/CFileBrowserList.h"

#include "viewer/CQuovelApp.h"
#include "viewer/CRenameDlg.h"
#include "viewer/CSortListCtrl.h"
#include "viewer/MailSending.h"
#include "viewer/browser/DrawingThumbnail.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QStringList& drawingPatterns()
{
  static const QStringList patterns{QStringLiteral("*.dwg"), QStringLiteral("*.dxf"), QStringLiteral("*.dwf")};
  return patterns;
}

// The index of the pattern a drawing's file name matches, or -1.
int drawingKind(const QString& fileName)
{
  const QStringList& patterns = drawingPatterns();
  for (int k = 0; k < patterns.size(); ++k)
    if (fileName.endsWith(QStringView(patterns[k]).mid(1), Qt::CaseInsensitive))
      return k;
  return -1;
}

QString modifiedText(const QDateTime& time)
{
  return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yy-MM-dd hh:mm AP"));
}

// The right-click menu in its order, with the status-bar prompts of its items; 0 is a
// separator.
struct MenuEntry
{
  int command;
  const char* text;
  const char* prompt;
};
constexpr MenuEntry kMenu[] = {
    {CFileBrowserList::kCopy, "Copy", ""},
    {CFileBrowserList::kPaste, "Paste", ""},
    {CFileBrowserList::kDelete, "Delete", ""},
    {CFileBrowserList::kRename, "Rename...", ""},
    {CFileBrowserList::kCopyTo, "Copy to...", ""},
    {CFileBrowserList::kMoveTo, "Move to...", ""},
    {0, nullptr, nullptr},
    {CFileBrowserList::kFindText, "Find text in drawings...", ""},
    {0, nullptr, nullptr},
    {CFileBrowserList::kViewThumbnails, "Thumbnails", "查看缩略图"},
    {CFileBrowserList::kViewDetails, "Details", "查看详情"},
    {CFileBrowserList::kViewIcons, "Small icons", "查看图标"},
    {CFileBrowserList::kViewList, "List", "查看列表"},
    {0, nullptr, nullptr},
    {CFileBrowserList::kMailTo, "Mail to...", ""},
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
    {CFileBrowserList::kDetails, CFileBrowserList::kViewDetails},
};

bool needsSelection(int command)
{
  return command == CFileBrowserList::kCopy || command == CFileBrowserList::kDelete ||
         command == CFileBrowserList::kRename || command == CFileBrowserList::kCopyTo ||
         command == CFileBrowserList::kMoveTo || command == CFileBrowserList::kMailTo;
}

// Moves the file to the user's trash, which the desktop's rules put under the data home
// ($XDG_DATA_HOME, else ~/.local/share). The folder is made first: without it the file
// would land in a files folder under the working folder.
bool moveToUserTrash(const QString& path, QString& reason)
{
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!QDir::isAbsolutePath(dataHome)) {
    reason = QStringLiteral("there is no trash folder");
    return false;
  }
  const QString trash = QDir(dataHome).filePath(QStringLiteral("Trash"));
  const bool made = !QFileInfo::exists(trash);
  if (!QDir().mkpath(QDir(trash).filePath(QStringLiteral("files"))) ||
      !QDir().mkpath(QDir(trash).filePath(QStringLiteral("info")))) {
    reason = QStringLiteral("the trash folder %1 cannot be made").arg(QDir::toNativeSeparators(trash));
    return false;
  }
  if (made)
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile file(path);
  if (file.moveToTrash())
    return true;
  reason = file.errorString();
  return false;
}

} // namespace

CFileBrowserList::CFileBrowserList(QWidget* parent)
    : QListWidget(parent)
    , m_details(new CSortListCtrl(kControlId, this))
    , m_thumbnailSize(kThumbnailWidth, kThumbnailHeight)
{
  setObjectName(QString::number(kControlId));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_details->setImageList({QIcon(QPixmap::fromImage(drawingIcon(0))), QIcon(QPixmap::fromImage(drawingIcon(1)))});
  m_details->setHeadings(QString::fromLatin1(kDetailsHeadings));
  m_details->loadState();
  m_details->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_details, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& point) { showContextMenu(m_details->viewport()->mapToGlobal(point)); });
  connect(m_details, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { openRow(m_details->indexOfTopLevelItem(item)); });
  m_details->installEventFilter(this);
  m_details->hide();
  m_chooseFolder = [this](const QString& title, const QString& initial) {
    return QFileDialog::getExistingDirectory(this, title, initial);
  };
}

bool CFileBrowserList::isDrawingName(const QString& fileName)
{
  return drawingKind(fileName) >= 0;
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
  // Without QDir::CaseSensitive the patterns match in any letter case. The folder is
  // listed once by name; every drawing of a kind then comes before those of the next
  // (in the order of the patterns), each kind still by name.
  const QDir dir(m_folder, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Readable);
  QFileInfoList files = dir.entryInfoList(drawingPatterns());
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return drawingKind(a.fileName()) < drawingKind(b.fileName());
  });
  for (const QFileInfo& file : files) {
    m_names.push_back(file.fileName());
    addFileFacts(file);
  }
  // A folder without drawings leaves the folder the frame browses as it was.
  if (!m_names.isEmpty() && m_drawingsFound)
    m_drawingsFound(m_folder);
}

void CFileBrowserList::addFileFacts(const QFileInfo& file)
{
  m_sizes.push_back(sizeText(file.size()));
  m_modified.push_back(modifiedText(file.lastModified()));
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
  // Results have no size or date: their rows show the full path, so that hits of one
  // name in several folders can be told apart.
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
  m_details->deleteAllItems();
  m_details->setVisible(m_viewMode == kDetails);
  if (m_viewMode == kDetails) {
    m_details->raise();
    // A result's path is cut at its start, so that its file name shows whole.
    m_details->setTextElideMode(m_searchResults ? Qt::ElideLeft : Qt::ElideRight);
    // Each row keeps its file's path, so that sorting keeps every row with its file.
    for (qsizetype i = 0; i < m_names.size(); ++i) {
      const QString text = m_searchResults ? m_resultPaths.value(i) : m_names[i];
      const int row = m_details->addItem(drawingIconKind(m_names[i]), {text, m_sizes.value(i), m_modified.value(i)});
      m_details->topLevelItem(row)->setData(0, Qt::UserRole, pathAt(i));
    }
    setUpdatesEnabled(true);
    return;
  }
  const bool thumbnails = m_viewMode == kThumbnails;
  QListView::setViewMode(thumbnails || m_viewMode == kSmallIcons ? QListView::IconMode : QListView::ListMode);
  setFlow(m_viewMode == kList ? QListView::TopToBottom : QListView::LeftToRight);
  setWrapping(true);
  setIconSize(thumbnails ? m_thumbnailSize : QSize(16, 16));
  const QImage icons[] = {drawingIcon(0), drawingIcon(1)};
  for (qsizetype i = 0; i < m_names.size(); ++i) {
    auto* row = new QListWidgetItem(this);
    if (thumbnails) {
      m_thumbnails.push_back(drawingThumbnail(pathAt(i), m_thumbnailSize.width(), m_thumbnailSize.height()));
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
  if (mode == m_viewMode || mode < kThumbnails || mode > kDetails)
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
  if (m_viewMode == kDetails) {
    const QTreeWidgetItem* item = m_details->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toString() : QString();
  }
  return pathAt(row);
}

QString CFileBrowserList::pathAt(qsizetype index) const
{
  return m_searchResults ? m_resultPaths.value(index) : QDir(m_folder).filePath(m_names.value(index));
}

int CFileBrowserList::rowCount() const
{
  return m_viewMode == kDetails ? m_details->rowCount() : count();
}

QString CFileBrowserList::rowText(int row) const
{
  if (m_viewMode == kDetails)
    return m_details->itemText(row, 0);
  const QListWidgetItem* entry = item(row);
  return entry ? entry->text() : QString();
}

int CFileBrowserList::rowOfPath(const QString& path) const
{
  for (int row = 0; row < rowCount(); ++row)
    if (pathOf(row) == path)
      return row;
  return -1;
}

QImage CFileBrowserList::thumbnail(int row) const
{
  return row >= 0 && std::size_t(row) < m_thumbnails.size() ? m_thumbnails[std::size_t(row)] : QImage();
}

int CFileBrowserList::iconKind(int row) const
{
  if (m_viewMode == kDetails)
    return m_details->itemImage(row);
  const QListWidgetItem* entry = item(row);
  return entry && m_viewMode != kThumbnails ? entry->data(Qt::UserRole).toInt() : -1;
}

bool CFileBrowserList::stepTo(int row, QString& path)
{
  if (row < 0 || row >= rowCount())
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
  if (entry)
    openRow(row(entry));
}

void CFileBrowserList::openRow(int row)
{
  if (row < 0 || row >= rowCount())
    return;
  m_position = row;
  if (m_open)
    m_open(pathOf(row));
}

void CFileBrowserList::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    openRowAt(event->position().toPoint());
  else
    QListWidget::mouseDoubleClickEvent(event);
}

std::vector<int> CFileBrowserList::selectedRows() const
{
  std::vector<int> rows;
  for (int row = 0; row < rowCount(); ++row) {
    const bool selected =
        m_viewMode == kDetails ? m_details->topLevelItem(row)->isSelected() : item(row)->isSelected();
    if (selected)
      rows.push_back(row);
  }
  return rows;
}

QStringList CFileBrowserList::selectedPaths() const
{
  QStringList paths;
  for (int row : selectedRows())
    paths.push_back(pathOf(row));
  return paths;
}

void CFileBrowserList::selectPaths(const QStringList& paths)
{
  for (int row = 0; row < rowCount(); ++row) {
    const bool selected = paths.contains(pathOf(row));
    if (m_viewMode == kDetails)
      m_details->topLevelItem(row)->setSelected(selected);
    else
      item(row)->setSelected(selected);
  }
}

bool CFileBrowserList::commandEnabled(int command) const
{
  if (needsSelection(command))
    return !selectedRows().empty();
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
    if (const QStringList paths = selectedPaths(); askDelete(paths))
      deleteFiles(paths);
    return true;
  case kRename:
    renameSelected();
    return true;
  case kMailTo:
    mailFiles(selectedPaths());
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
  showContextMenu(event->globalPos());
}

bool CFileBrowserList::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_details && event->type() == QEvent::KeyPress && runKeyCommand(static_cast<QKeyEvent*>(event)))
    return true;
  return QListWidget::eventFilter(watched, event);
}

void CFileBrowserList::resizeEvent(QResizeEvent* event)
{
  QListWidget::resizeEvent(event);
  m_details->setGeometry(rect());
}

std::unique_ptr<QMenu> CFileBrowserList::contextMenu()
{
  auto menu = std::make_unique<QMenu>(this);
  // A pop-up menu is a window of its own, where prompts stop: the item under the mouse
  // prompts through the list, so that they reach the frame's status bar.
  connect(menu.get(), &QMenu::hovered, this, [this](QAction* action) { action->showStatusText(this); });
  for (const MenuEntry& entry : kMenu) {
    if (entry.command == 0) {
      menu->addSeparator();
      continue;
    }
    if (needsSelection(entry.command) && !commandEnabled(entry.command))
      continue;
    QAction* action = menu->addAction(QString::fromUtf8(entry.text));
    action->setData(entry.command);
    action->setStatusTip(QString::fromUtf8(entry.prompt));
    action->setEnabled(commandEnabled(entry.command));
    for (const ModeEntry& mode : kModes) {
      if (mode.command == entry.command) {
        action->setCheckable(true);
        action->setChecked(mode.mode == m_viewMode);
      }
    }
  }
  return menu;
}

void CFileBrowserList::showContextMenu(const QPoint& globalPoint)
{
  // The menu is held while the command runs: the item chosen is one of its children.
  const std::unique_ptr<QMenu> menu = contextMenu();
  if (const QAction* chosen = menu->exec(globalPoint))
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
  static constexpr const char* kVerbs[] = {"copy", "move", "rename"};
  const char* verb = kVerbs[int(kind)];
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
  // A file pasted into its own folder is copied under a free name.
  for (const QString& path : std::exchange(m_clipboard, QStringList())) {
    const QString target = targetOf(path, m_folder);
    const bool sameFile = QFileInfo(path).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    transfer(path, sameFile ? freeCopyName(path) : target, Transfer::Copy);
  }
  refresh();
}

QString CFileBrowserList::freeCopyName(const QString& path)
{
  const QFileInfo file(path);
  const QString stem = file.completeBaseName();
  const QString extension = file.suffix().isEmpty() ? QString() : QStringLiteral(".") + file.suffix();
  for (int number = 1;; ++number) {
    const QString name = number == 1 ? QStringLiteral("%1 (copy)%2").arg(stem, extension)
                                     : QStringLiteral("%1 (copy %2)%3").arg(stem).arg(number).arg(extension);
    const QString candidate = file.dir().filePath(name);
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
}

bool CFileBrowserList::askDelete(const QStringList& paths)
{
  if (paths.isEmpty())
    return false;
  return askYesNo(paths.size() == 1 ? QStringLiteral("Move \"%1\" to the trash?").arg(QDir::toNativeSeparators(paths[0]))
                                    : QStringLiteral("Move these %1 files to the trash?").arg(paths.size()));
}

void CFileBrowserList::deleteFiles(const QStringList& paths)
{
  QStringList gone;
  for (const QString& path : paths) {
    QString reason;
    if (moveToUserTrash(path, reason))
      gone.push_back(path);
    else
      showMessageBox(QStringLiteral("Cannot delete \"%1\": %2").arg(QDir::toNativeSeparators(path), reason),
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
    if (at >= 0)
      removeEntry(at);
  }
  fill();
}

void CFileBrowserList::removeEntry(qsizetype index)
{
  m_names.removeAt(index);
  if (m_searchResults)
    m_resultPaths.removeAt(index);
  m_sizes.removeAt(index);
  m_modified.removeAt(index);
}

void CFileBrowserList::renameSelected()
{
  const QStringList paths = selectedPaths();
  CRenameDlg dialog(this);
  dialog.currentNames = paths;
  bool accepted = false;
  {
    const DialogOpenScope dialogOpen;
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (accepted)
    renameFiles(paths, dialog.newNames);
}

bool CFileBrowserList::renameFiles(const QStringList& paths, const QStringList& newNames)
{
  bool renamedAll = true;
  for (qsizetype k = 0; k < paths.size() && k < newNames.size(); ++k) {
    const QFileInfo file(paths[k]);
    const QString& name = newNames[k];
    if (name.isEmpty() || name == file.fileName())
      continue;
    // A name only: the file stays in its folder, whatever the name holds.
    const QString target = file.dir().filePath(name);
    if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
      renamedAll = reportFailure("rename", paths[k], target, QStringLiteral("the new name is no file name"));
    else if (transfer(paths[k], target, Transfer::Rename)) {
      renamed(paths[k], target);
      if (m_fileRenamed)
        m_fileRenamed(paths[k], target);
    }
    else
      renamedAll = false;
  }
  return renamedAll;
}

void CFileBrowserList::renamed(const QString& path, const QString& newPath)
{
  const int row = rowOfPath(path);
  if (row < 0)
    return;
  const QString newName = QFileInfo(newPath).fileName();
  const qsizetype at = m_searchResults ? m_resultPaths.indexOf(path) : m_names.indexOf(QFileInfo(path).fileName());
  const qsizetype replaced = m_searchResults ? m_resultPaths.indexOf(newPath) : m_names.indexOf(newName);
  if (at < 0)
    return;
  m_names[at] = newName;
  if (m_searchResults)
    m_resultPaths[at] = newPath;
  if (replaced >= 0) {
    // The file the new name replaced leaves the list.
    removeEntry(replaced);
    fill();
    return;
  }
  if (m_viewMode == kDetails) {
    m_details->setItemText(row, 0, newName);
    m_details->topLevelItem(row)->setData(0, Qt::UserRole, newPath);
  } else {
    item(row)->setText(m_searchResults && m_viewMode != kThumbnails ? newPath : newName);
  }
}

void CFileBrowserList::mailFiles(const QStringList& paths)
{
  const DialogOpenScope dialogOpen;
  sendMailWithMapi(QString(), QString(), paths);
}

void CFileBrowserList::keyPressEvent(QKeyEvent* event)
{
  if (runKeyCommand(event))
    return;
  QListWidget::keyPressEvent(event);
}

bool CFileBrowserList::runKeyCommand(const QKeyEvent* event)
{
  if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
    return false;
  if (event->key() == Qt::Key_Delete)
    return runCommand(kDelete);
  if (event->key() == Qt::Key_F2)
    return runCommand(kRename);
  return false;
}
