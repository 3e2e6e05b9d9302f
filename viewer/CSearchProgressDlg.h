#pragma once
#include <QDialog>
#include <QString>

class FrameAnimationWnd;
class QLabel;
class QPushButton;

// The dialog shown while find text works on the user-interface thread: an animation,
// the line of what is being searched and Cancel. The work calls step between drawings,
// which shows the line and lets the dialog paint and take Cancel; Cancel, Esc and the
// close box only ask the work to stop, and the dialog closes when the work calls finish.
class CSearchProgressDlg : public QDialog
{
public:
  static constexpr int kStatusId = 1009;
  static constexpr int kAnimationId = 1013;
  static constexpr int kCancelId = 1039;

  explicit CSearchProgressDlg(QWidget* parent = nullptr);

  // Shows the dialog, modal to its window.
  void begin();
  // Shows the line and handles what waits (painting, Cancel); false once Cancel was asked.
  bool step(const QString& status);
  bool cancelRequested() const { return m_cancelRequested; }
  // Closes the dialog.
  void finish();

  QString statusText() const;
  QPushButton* cancelButton() const { return m_cancel; }

  // Only asks the work to stop.
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QLabel* m_status;
  QPushButton* m_cancel;
  FrameAnimationWnd* m_animation;
  bool m_cancelRequested = false;
  bool m_finishing = false;
};
