#pragma once
#include <QTreeWidget>
#include <QWidget>

#include <memory>

class QMenu;
class QToolBar;
class CToolBarListCtrl;

// The markup manager's report list: one row per markup with its title, layout and
// author; each row's data is the markup's id. Its commands act on the current row.
class CMarkupListCtrl : public QTreeWidget
{
public:
  enum Command
  {
    kDelete = 32841,
    kProperties = 32842,
    kGoTo = 32843,
  };

  explicit CMarkupListCtrl(CToolBarListCtrl* owner);

  // Appends a row; the markup is found again by the id.
  void addRow(const QString& title, const QString& layout, const QString& author, int id);
  // Current item and markup id from the first selected row; unchanged without one.
  void pickSelected();
  int currentRow() const { return m_currentItem; }
  // The current row's title and author columns.
  void setCurrentRowTexts(const QString& title, const QString& author);
  int currentMarkupId() const { return m_currentId; }

  // The commands of the tool bar and of menu 206; nothing happens without a current markup.
  void editProperties();
  void goToMarkup();
  // Asks first; on Yes the row goes and the drawing control deletes the markup.
  void deleteMarkup();
  // Menu 206 of the row under the point; null outside every row (the current row stays).
  std::unique_ptr<QMenu> rowMenuAt(QPoint point);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  bool pickRowAt(QPoint point);

  CToolBarListCtrl* m_owner;
  int m_currentItem = -1;
  int m_currentId = -1;
};

// The markup manager bar's content: a tool bar of properties, go to and delete over the
// markup list. The buttons wait for a row to be clicked.
class CToolBarListCtrl : public QWidget
{
public:
  enum Command
  {
    kProperties = 1195,
    kGoTo = 1196,
    kDelete = 1197,
  };

  explicit CToolBarListCtrl(QWidget* parent = nullptr);

  void enableButtons(bool enable);
  QToolBar* toolBar() const { return m_toolBar; }
  CMarkupListCtrl& list() const { return *m_list; }
  // The tool bar's action of the command, or null.
  QAction* buttonAction(int command) const;

private:
  QToolBar* m_toolBar;
  CMarkupListCtrl* m_list;
};
