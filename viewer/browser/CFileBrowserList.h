#pragma once
#include <QListWidget>
#include <QString>

#include <functional>

// The list of the drawings (DWG, DXF and DWF, by extension in any letter case) of one
// folder, sorted by name, with the position of the drawing last opened from it. A double
// click on a row hands the row's path to the open handler.
class CFileBrowserList : public QListWidget
{
public:
  static constexpr int kControlId = 1001;

  explicit CFileBrowserList(QWidget* parent = nullptr);

  // Whether the file name ends in a drawing extension, in any letter case.
  static bool isDrawingName(const QString& fileName);

  // Shows the drawings of the folder; an empty folder shows the current one again. The
  // position is reset when the folder changes.
  void showFolder(const QString& folder);
  const QString& folder() const { return m_folder; }
  // The folder followed by the row's name.
  QString pathOf(int row) const;

  // The row of the drawing last opened from the list; -1 before any.
  int currentPosition() const { return m_position; }
  void setCurrentPosition(int row) { m_position = row; }
  int rowCount() const { return count(); }

  // Steps the position forward or back and gives that row's path; false, with the
  // position unchanged, at the end or before the first row.
  bool nextDrawingPath(QString& path);
  bool previousDrawingPath(QString& path);

  void setOpenHandler(std::function<void(const QString& path)> handler) { m_open = std::move(handler); }

  // The row under the point, or -1; a double click opens it.
  void openRowAt(const QPoint& point);

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  bool stepTo(int row, QString& path);

  QString m_folder;
  int m_position = -1;
  std::function<void(const QString&)> m_open;
};
