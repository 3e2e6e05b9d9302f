#include "viewer/browser/CFolderTreeBar.h"

#include "platform/win32/RegistryKey.h"
#include "runtime/QvString.h"
#include "viewer/QtStrings.h"
#include "viewer/RegistrySettings.h"
#include "viewer/browser/CFileBrowserList.h"

#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>

#include <array>

namespace {

constexpr const char16_t* kFolderValue = u"Folder";

// The entry of the folder named as the component: the exact name when it is there, else
// the first folder whose name matches without regard to letter case; empty for none.
QString childFolder(const QDir& folder, const QString& component)
{
  const QFileInfo exact(folder.filePath(component));
  if (exact.isDir())
    return exact.fileName();
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& name : names)
    if (name.compare(component, Qt::CaseInsensitive) == 0)
      return name;
  return QString();
}

} // namespace

CFolderTreeBar::CFolderTreeBar(QWidget* parent)
    : QDockWidget(QStringLiteral("Dwg File"), parent)
    , m_model(new QFileSystemModel(this))
    , m_tree(new QTreeView(this))
    , m_rememberedFolder(loadRememberedFolder())
{
  setObjectName(QStringLiteral("FolderTreeBar"));
  m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath(QDir::rootPath());
  m_tree->setModel(m_model);
  for (int column = 1; column < m_model->columnCount(); ++column)
    m_tree->hideColumn(column);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setDragEnabled(false);
  setWidget(m_tree);
  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { folderSelected(m_model->filePath(current)); });
}

CFolderTreeBar::~CFolderTreeBar()
{
  saveRememberedFolder(m_rememberedFolder);
  // A bar never shown has no size of its own to keep.
  if (!isHidden())
    saveFileBarSize({width(), height()});
}

QSize CFolderTreeBar::sizeHint() const
{
  const BarSize size = loadFileBarSize();
  return QSize(size.cx, size.cy > 0 ? size.cy : QDockWidget::sizeHint().height());
}

QString CFolderTreeBar::loadRememberedFolder()
{
  RegistryKey key;
  std::array<char16_t, 512> buffer{};
  DWORD byteCount = sizeof buffer;
  if (key.open(HKEY_CURRENT_USER, kProductKey, KEY_READ) != ERROR_SUCCESS ||
      key.queryValue(buffer.data(), kFolderValue, &byteCount) != ERROR_SUCCESS)
    return QDir::homePath();
  buffer.back() = 0;
  const QString folder = toQString(QvString(buffer.data())).trimmed();
  return folder.isEmpty() ? QDir::homePath() : folder;
}

void CFolderTreeBar::saveRememberedFolder(const QString& folder)
{
  RegistryKey key;
  if (key.create(HKEY_CURRENT_USER, kProductKey) == ERROR_SUCCESS)
    key.setStringValue(kFolderValue, toQvString(folder).text());
}

QString CFolderTreeBar::selectPath(const QString& path)
{
  const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
  QString reached = QDir::rootPath();
  if (!QFileInfo(reached).isDir())
    return QString();
  for (const QString& component : absolute.split(u'/', Qt::SkipEmptyParts)) {
    const QString name = childFolder(QDir(reached), component);
    if (name.isEmpty())
      break;
    reached = QDir(reached).filePath(name);
  }
  const QModelIndex index = m_model->index(reached);
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index);
  // The same folder selected again still shows it.
  if (m_currentFolder != reached)
    folderSelected(reached);
  return reached;
}

void CFolderTreeBar::folderSelected(const QString& folder)
{
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return;
  m_currentFolder = folder;
  m_rememberedFolder = folder;
  // The folder the list shows already is not listed again.
  if (m_browserList && (m_browserList->folder().isEmpty() || QDir(m_browserList->folder()) != QDir(folder)))
    m_browserList->showFolder(folder);
}
