#pragma once
#include <QImage>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The list of the drawings (DWG, DXF and DWF, by extension in any letter case) of one
// folder, sorted by name, or of the matches of a find-text search, in one of the view
// modes: thumbnails, small icons, list or details. It keeps the position of the drawing
// last opened from it for the previous and next drawing, and carries the right-click file
// operations. A double click on a row hands the row's path to the open handler.
class CFileBrowserList : public QListWidget
{
public:
  static constexpr int kControlId = 1001;

  // View modes.
  static constexpr int kThumbnails = 0;
  static constexpr int kSmallIcons = 1;
  static constexpr int kList = 2;

  // The commands of the right-click menu.
  enum Command
  {
    kCopy = 32826,
    kPaste = 32832,
    kDelete = 32828,
    kCopyTo = 32831,
    kMoveTo = 32829,
    kFindText = 32833,
    kViewThumbnails = 32775,
    kViewIcons = 33777,
    kViewList = 33778,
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
  // empty for no such row.
  QString pathOf(int row) const;

  // Shows the matches of a search, parallel full paths and file names; true when there
  // is at least one. The position starts afresh.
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

  // The row of the drawing last opened from the list; -1 before any.
  int currentPosition() const { return m_position; }
  void setCurrentPosition(int row) { m_position = row; }
  int rowCount() const { return count(); }

  // Steps the position forward or back and gives that row's path; false, with the
  // position unchanged, at the end or before the first row.
  bool nextDrawingPath(QString& path);
  bool previousDrawingPath(QString& path);

  void setOpenHandler(std::function<void(const QString& path)> handler) { m_open = std::move(handler); }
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
  // Runs a command of the right-click menu on the selected rows; false when it may not
  // run now (nothing selected, or nothing to paste).
  bool runCommand(int command);
  bool commandEnabled(int command) const;
  const QStringList& clipboard() const { return m_clipboard; }

  // The file operations, each on full paths; a file of the same name in the target is
  // replaced only when the user agrees (askYesNo), and each failure is reported with the
  // file and the reason (showMessageBox). Paste copies the copied files into the folder shown and empties the
  // copied list; delete moves the files to the trash; move drops only the rows of the
  // files that moved.
  void copyFiles(const QStringList& paths, const QString& targetFolder);
  void paste();
  void deleteFiles(const QStringList& paths);
  void moveFiles(const QStringList& paths, const QString& targetFolder);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  enum class Transfer
  {
    Copy,
    Move
  };
  // Copies or moves one file to the target path; false when it did not, with
  // the failure reported.
  bool transfer(const QString& source, const QString& target, Transfer kind);
  static QString targetOf(const QString& source, const QString& targetFolder);
  static bool reportFailure(const char* verb, const QString& path, const QString& target, const QString& reason);
  // The folder the user picks for copy to and move to, remembered for the next time.
  QString chooseTargetFolder();
  // Shows the list without the rows of the files that are gone.
  void dropRows(const QStringList& gone);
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
  std::vector<QImage> m_thumbnails;
  QSize m_thumbnailSize;
  bool m_searchResults = false;
  int m_viewMode = kThumbnails;
  int m_position = -1;
  std::function<void(const QString&)> m_open;
  std::function<void(int)> m_frameCommand;
  FolderChooser m_chooseFolder;
};
