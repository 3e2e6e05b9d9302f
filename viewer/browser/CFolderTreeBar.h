#pragma once
#include <QDockWidget>
#include <QString>

class CFileBrowserList;
class QFileSystemModel;
class QTreeView;

// The dockable bar of the folder tree: the file system's folders from its root, filled
// as they are opened. Selecting a folder shows its drawings in the browser list. The
// bar's width comes from and goes back to the profile's "FileBar" size.
class CFolderTreeBar : public QDockWidget
{
public:
  // Reads the remembered folder.
  explicit CFolderTreeBar(QWidget* parent = nullptr);
  // Writes the remembered folder and the bar's size.
  ~CFolderTreeBar() override;

  void setBrowserList(CFileBrowserList* list) { m_browserList = list; }

  // Selects and reveals the folder of the path, component by component: a component is
  // matched by its exact name first, then without regard to letter case; where none
  // matches, the deepest folder found stays selected. Gives the folder selected, empty
  // when not even the root exists.
  QString selectPath(const QString& path);
  // The selected folder; empty before any.
  const QString& currentFolder() const { return m_currentFolder; }

  // The "Folder" value under the user's "SOFTWARE\Parlinq\QUOVEL", the folder selected
  // last; the home folder when it is missing or empty.
  static QString loadRememberedFolder();
  static void saveRememberedFolder(const QString& folder);
  const QString& rememberedFolder() const { return m_rememberedFolder; }
  void setRememberedFolder(const QString& folder) { m_rememberedFolder = folder; }

  QTreeView* tree() const { return m_tree; }
  QSize sizeHint() const override;

private:
  void folderSelected(const QString& folder);

  QFileSystemModel* m_model;
  QTreeView* m_tree;
  CFileBrowserList* m_browserList = nullptr;
  QString m_currentFolder;
  QString m_rememberedFolder;
};
