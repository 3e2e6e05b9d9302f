#pragma once
#include <QDialog>
#include <QWidget>

class ColorIndexValues;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;

// The swatch of one colour index, painted in the index's colour (nothing for -1).
class CColourIndexSwatch : public QWidget
{
public:
  explicit CColourIndexSwatch(QWidget* parent = nullptr);
  void setColourIndex(int index);
  int colourIndex() const { return m_index; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int m_index = -1;
};

// The pen width of every colour index, in millimetres, for printing: a list of the 256
// indexes with their widths, a swatch of the selected index, a box of the standard
// widths and a button that gives the selected row the box's width; or the drawing's own
// lineweights instead. It reads the table when shown and stores it on OK; without a
// table it lists the names only and stores nothing.
class CEntityColourDlg : public QDialog
{
public:
  static constexpr int kDialogId = 103;

  explicit CEntityColourDlg(QWidget* parent = nullptr);

  void setPenWidths(ColorIndexValues* widths);
  // The rows and controls from the table.
  void fill();
  // The rows' widths (read in the C locale; a text that is no number gives 0) and the
  // flag into the table.
  void store();
  void accept() override;

  bool useDefaultWidths() const { return m_useDefault; }

private:
  void rowChanged();
  void modify();

  ColorIndexValues* m_widths = nullptr;
  bool m_useDefault = false;
  QTreeWidget* m_list;
  QComboBox* m_widthBox;
  QPushButton* m_modify;
  QCheckBox* m_default;
  CColourIndexSwatch* m_swatch;
};
