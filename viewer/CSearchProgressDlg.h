#pragma once
#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>

class FrameAnimationWnd;
class QLabel;
class QPushButton;
class QTimer;

// The dialog shown while find text works on the user-interface thread: an animation,
// the line of what is being searched and Cancel. The work calls step between drawings,
// which shows the line and lets the dialog paint and take Cancel; Cancel, Esc and the
// close box only ask the work to stop, and the dialog closes when the work calls finish,
// not before kLinger has passed since the line last changed, so that it never flashes.
class CSearchProgressDlg : public QDialog
{
public:
  static constexpr int kStatusId = 1009;
  static constexpr int kAnimationId = 1013;
  static constexpr int kCancelId = 1039;
  static constexpr std::chrono::milliseconds kLinger{500};
  // The time of the status changes and of finish; the steady clock unless given.
  using Clock = std::function<std::chrono::milliseconds()>;

  explicit CSearchProgressDlg(QWidget* parent = nullptr, Clock clock = {});

  // Shows the dialog, modal to its window; showing it counts as the first status change.
  void begin();
  // Shows the line and handles what waits (painting, Cancel); false once Cancel was asked.
  bool step(const QString& status);
  bool cancelRequested() const { return m_cancelRequested; }
  // Closes the dialog kLinger after the last status change, at once when that has passed;
  // the work goes on meanwhile.
  void finish();

  // The whole line; the dialog shows it shortened in the middle when it is too long.
  const QString& statusText() const { return m_statusText; }
  QPushButton* cancelButton() const { return m_cancel; }

  // Only asks the work to stop.
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QLabel* m_status;
  QPushButton* m_cancel;
  FrameAnimationWnd* m_animation;
  QTimer* m_closeTimer;
  Clock m_clock;
  QString m_statusText;
  std::chrono::milliseconds m_lastChange{0};
  bool m_cancelRequested = false;
  bool m_finishing = false;
};
