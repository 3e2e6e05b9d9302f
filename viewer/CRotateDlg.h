#pragma once
#include <QDialog>

class QComboBox;

// Asks for the angle the drawing control's rotate command turns the view by: 90, 180 or
// 270 degrees, 90 selected at first.
class CRotateDlg : public QDialog
{
public:
  static constexpr int kDialogId = 105;
  static constexpr int kAngleId = 208;

  explicit CRotateDlg(QWidget* parent = nullptr);

  // Degrees; 0 until OK.
  double angle = 0.0;

  QComboBox* angleCombo() const { return m_angles; }
  void accept() override;

private:
  QComboBox* m_angles;
};
