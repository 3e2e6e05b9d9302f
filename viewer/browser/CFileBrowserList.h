#pragma once
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CSortListCtrl;
class QKeyEvent;
class QMenu;

// The list of the drawings (DWG, DXF and DWF, by extension in any letter case) of one
// folder, sorted by name, or of the matches of a find-text search, in one of the view
// modes: thumbnails, small icons, list or details. It keeps the position of the drawing
// last opened from it for the previous and next drawing, and carries the right-click file
// operations. A double click on a row hands the row's path to the open handler. The
// details mode is a sortable report (name, size in KB, modification time) laid over the
// list, its column widths kept in the user's settings; a row sorted there still gives its
// own file.
class CFileBrowserList : public QListWidget
{
public:
  static constexpr int kControlId = 1001;

  // View modes.
  static constexpr int kThumbnails = 0;
  static constexpr int kSmallIcons = 1;
  static constexpr int kList = 2;
  static constexpr int kDetails = 3;
  // The columns of the details mode: name and width in pixels.
  static constexpr const char* kDetailsHeadings = "Name,200;Size(KB),150;Modified,150";

  // The commands of the right-click menu.
  enum Command
  {
    kCopy = 32826,
    kPaste = 32832,
    kDelete = 32828,
    kRename = 32827,
    kCopyTo = 32831,
    kMoveTo = 32829,
    kFindText = 32833,
    kViewThumbnails = 32775,
    kViewDetails = 32776,
    kViewIcons = 33777,
    kViewList = 33778,
    kMailTo = 32830,
  };

  explicit CFileBrowserList(QWidget* parent = nullptr);

  // Whether the file name ends in a drawing extension, in any letter case.
  static bool isDrawingName(const QString& fileName);
  // The size column's text: the size in KB, rounded up and one more for a whole KB, so
  // that 0 bytes give 1 and 1024 bytes give 2.
  static QString sizeText(qint64 bytes);

  // Lists the folder's drawings again and shows them in the current mode; an empty folder
  // shows the current one again. The position is reset when the folder changes. Leaves
  // the search results.
  void showFolder(const QString& folder);
  // The same for the folder shown.
  void refresh() { showFolder(QString()); }
  const QString& folder() const { return m_folder; }
  // The path of the row: a result's full path, or the folder followed by the row's name;
  // empty for no such row. In details mode the row keeps its path, so that sorting keeps
  // every row with its file.
  QString pathOf(int row) const;

  // Shows the matches of a search, parallel full paths and file names, with their sizes
  // and times; true when there is at least one. The position starts afresh. Details show
  // the names, the other modes the full paths.
  bool showSearchResults(const QStringList& paths, const QStringList& names);
  bool searchResults() const { return m_searchResults; }

  // Shows the same rows in another mode; results stay results.
  void setMode(int mode);
  int mode() const { return m_viewMode; }
  // Builds the thumbnails again at a new size.
  void setThumbnailSize(int width, int height);
  QSize thumbnailSize() const { return m_thumbnailSize; }

  const QStringList& names() const { return m_names; }
  const QStringList& sizes() const { return m_sizes; }
  const QStringList& modified() const { return m_modified; }
  // The thumbnail of the row in thumbnail mode; null in the other modes.
  QImage thumbnail(int row) const;
  // The icon kind of the row in the other modes (0 DWG, 1 DXF), -1 in thumbnail mode.
  int iconKind(int row) const;
  // The report of the details mode, shown only in that mode.
  CSortListCtrl& details() const { return *m_details; }
  // The text of the row as the current mode shows it (its first column in details).
  QString rowText(int row) const;

  // The row of the drawing last opened from the list; -1 before any.
  int currentPosition() const { return m_position; }
  void setCurrentPosition(int row) { m_position = row; }
  int rowCount() const;

  // Steps the position forward or back and gives that row's path; false, with the
  // position unchanged, at the end or before the first row.
  bool nextDrawingPath(QString& path);
  bool previousDrawingPath(QString& path);

  void setOpenHandler(std::function<void(const QString& path)> handler) { m_open = std::move(handler); }
  // Receives the folder shown each time it lists at least one drawing: the folder the
  // frame browses.
  void setDrawingsFoundHandler(std::function<void(const QString& folder)> handler)
  {
    m_drawingsFound = std::move(handler);
  }
  // Receives each file the list renamed, with its old and new path.
  void setFileRenamedHandler(std::function<void(const QString& path, const QString& newPath)> handler)
  {
    m_fileRenamed = std::move(handler);
  }
  // Receives find text, and each view command after the mode changed, for the frame.
  void setFrameCommandHandler(std::function<void(int command)> handler) { m_frameCommand = std::move(handler); }
  // Replaces the folder dialog of copy to and move to: the folder picked, or empty when
  // the user cancels.
  using FolderChooser = std::function<QString(const QString& title, const QString& initial)>;
  void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

  // The row under the point, or -1; a double click opens it.
  void openRowAt(const QPoint& point);

  // The full paths of the selected rows, in row order: what the menu's commands work on.
  QStringList selectedPaths() const;
  // Selects exactly the rows of the paths, in the current mode.
  void selectPaths(const QStringList& paths);
  // Runs a command of the right-click menu on the selected rows; false when it may not
  // run now (nothing selected, or nothing to paste). Delete asks first; Delete and F2
  // are its keys for delete and rename.
  bool runCommand(int command);
  bool commandEnabled(int command) const;
  // The right-click menu for the selection: each item's command in its data, the view
  // items with their status-bar prompts, the current mode checked.
  std::unique_ptr<QMenu> contextMenu();
  const QStringList& clipboard() const { return m_clipboard; }

  // The file operations, each on full paths; a file of the same name in the target is
  // replaced only when the user agrees (askYesNo), and each failure is reported with the
  // file and the reason (showMessageBox). Paste copies the copied files into the folder
  // shown, a file into its own folder under a free name ("name (copy).dwg", "name (copy
  // 2).dwg", ...), and empties the copied list; delete
  // moves the files to the user's trash, never elsewhere; move drops only the rows of
  // the files that moved.
  void copyFiles(const QStringList& paths, const QString& targetFolder);
  void paste();
  void deleteFiles(const QStringList& paths);
  void moveFiles(const QStringList& paths, const QString& targetFolder);
  // Gives each file the new file name (a name only, in the file's own folder; an empty or
  // unchanged one is skipped); the rows of the renamed files show their new names in
  // place. False when a file was not renamed.
  bool renameFiles(const QStringList& paths, const QStringList& newNames);
  // Mail to: a new message with every file attached and no subject or note.
  void mailFiles(const QStringList& paths);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The details report's keys.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class Transfer
  {
    Copy,
    Move,
    Rename
  };
  // Copies or moves one file to the target path; false when it did not, with
  // the failure reported.
  bool transfer(const QString& source, const QString& target, Transfer kind);
  static QString targetOf(const QString& source, const QString& targetFolder);
  // A path beside the file that names no file yet, for a copy of it.
  static QString freeCopyName(const QString& path);
  // Whether the user agrees to move the files to the trash.
  static bool askDelete(const QStringList& paths);
  // Delete and F2 run their commands; true when the key was one of them.
  bool runKeyCommand(const QKeyEvent* event);
  static bool reportFailure(const char* verb, const QString& path, const QString& target, const QString& reason);
  // The folder the user picks for copy to and move to, remembered for the next time.
  QString chooseTargetFolder();
  // The rename dialog over the selected files, then renameFiles.
  void renameSelected();
  void showContextMenu(const QPoint& globalPoint);
  void openRow(int row);
  std::vector<int> selectedRows() const;
  int rowOfPath(const QString& path) const;
  // The file of the path is now the other path: its entry and its row follow.
  void renamed(const QString& path, const QString& newPath);
  // Shows the list without the rows of the files that are gone.
  void dropRows(const QStringList& gone);
  // Removes the entry of the index from the names, their results, sizes and times.
  void removeEntry(qsizetype index);
  // The path of the entry of the index, a result's or the folder's file.
  QString pathAt(qsizetype index) const;
  // The size and time columns' texts of the file.
  void addFileFacts(const QFileInfo& file);
  void collect();
  void fill();
  bool stepTo(int row, QString& path);

  QString m_folder;
  QStringList m_names;
  QStringList m_sizes;
  QStringList m_modified;
  QStringList m_resultPaths;
  QStringList m_clipboard;
  QString m_targetFolder;
  CSortListCtrl* m_details;
  std::vector<QImage> m_thumbnails;
  QSize m_thumbnailSize;
  bool m_searchResults = false;
  int m_viewMode = kThumbnails;
  int m_position = -1;
  std::function<void(const QString&)> m_open;
  std::function<void(int)> m_frameCommand;
  std::function<void(const QString&)> m_drawingsFound;
  std::function<void(const QString&, const QString&)> m_fileRenamed;
  FolderChooser m_chooseFolder;
};
