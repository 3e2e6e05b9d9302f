#pragma once
#include <QByteArray>
#include <QHeaderView>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

// The heading of a sortable list: draws the sort column's heading itself with a small
// raised arrow, up for ascending and down for descending order, and saves and restores
// the column widths.
class CSortHeaderCtrl : public QHeaderView
{
public:
  explicit CSortHeaderCtrl(QWidget* parent = nullptr);

  int sortColumn() const { return m_sortColumn; }
  bool sortAscending() const { return m_sortAscending; }
  // Stores both and repaints the heading.
  void setSortArrow(int column, bool ascending);

  // The widths as stored: a 32-bit column count, then one 32-bit width per column,
  // little-endian.
  QByteArray columnState() const;
  // Applies stored widths; false, with nothing changed, when the bytes are malformed or
  // hold another column count than the heading has.
  bool restoreColumnState(const QByteArray& bytes);

  // Called when the user has changed a column's width by dragging.
  void setWidthsChangedHandler(std::function<void()> handler) { m_widthsChanged = std::move(handler); }

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int m_sortColumn = -1;
  bool m_sortAscending = true;
  QByteArray m_stateAtPress;
  std::function<void()> m_widthsChanged;
};

// A report list that sorts its rows when a column heading is clicked. Every row keeps
// its own copies of its cell texts and the comparison reads those, so sorting does not
// depend on what the cells show. The column widths persist in the user's settings
// (group "ListCtrls", entry the control id) once the user drags a column border.
class CSortListCtrl : public QTreeWidget
{
public:
  explicit CSortListCtrl(int controlId, QWidget* parent = nullptr);

  int controlId() const { return m_controlId; }
  CSortHeaderCtrl& sortHeader() const { return *m_header; }
  int columnCount() const { return m_columnCount; }
  int sortColumn() const { return m_sortColumn; }
  bool sortAscending() const { return m_sortAscending; }

  // Adds one left-aligned column per pair of "name,width" in the semicolon-separated
  // text ("Name,200;Size(KB),150"); a pair without a comma ends the columns. True when
  // every pair made a column.
  bool setHeadings(const QString& headings);
  // The images rows may show in their first cell, by index.
  void setImageList(const QList<QIcon>& images) { m_images = images; }

  // Appends a row with the image and one text per column (missing texts are empty) and
  // returns its index.
  int addItem(int image, const QStringList& texts);
  // Sets a cell's text and the row's copy of it; false outside the rows and columns.
  bool setItemText(int row, int column, const QString& text);
  QString itemText(int row, int column) const;
  bool setItemImage(int row, int image);
  int itemImage(int row) const;
  void deleteItem(int row);
  void deleteAllItems() { clear(); }
  int rowCount() const { return topLevelItemCount(); }
  // The first selected row, or -1.
  int firstSelectedRow() const;

  // What a click on the column's heading does: ascending for a new column or after
  // descending, else descending; then sorts the rows.
  void sortByHeading(int column);

  // The comparison of two cell texts, chosen by the first: digits only (or empty) compare
  // as decimal numbers, a date "dd/mm/yyyy" as a date, anything else as locale strings
  // with case. -1, 0 or 1.
  static int compareTexts(const QString& first, const QString& second);

  // Restores the stored column widths unless they were stored for another column count.
  void loadState();
  void saveState() const;

private:
  class Row;
  Row* rowAt(int row) const;

  int m_controlId;
  CSortHeaderCtrl* m_header;
  int m_columnCount = 0;
  int m_sortColumn = -1;
  bool m_sortAscending = true;
  QList<QIcon> m_images;
};
