#pragma once
#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;

// Shows the result of a distance measurement: the distance beside its unit text and the
// coordinates of the start and end points. The fields go into the edits when the dialog
// is shown; OK takes back what the edits hold, a text that is no number keeping the
// dialog open.
class CMeasureDlg : public QDialog
{
public:
  static constexpr int kDialogId = 201;

  explicit CMeasureDlg(QWidget* parent = nullptr);

  QString unitText;
  double distance = 0.0;
  double startX = 0.0;
  double startY = 0.0;
  double startZ = 0.0;
  double endX = 0.0;
  double endY = 0.0;
  double endZ = 0.0;

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The reals and their edits, in the order the edits are checked.
  struct Exchange
  {
    double* value;
    QLineEdit* edit;
  };
  std::array<Exchange, 7> exchanges();

  QLabel* m_unitLabel;
  QLineEdit* m_distance;
  QLineEdit* m_start[3];
  QLineEdit* m_end[3];
};
