#pragma once
#include <QRect>
#include <QStatusBar>

#include <array>

class QLabel;
class QProgressBar;

// The main window's status bar with a progress bar in its first pane: loading and
// searches show their progress there, and when it ends the pane shows the idle message.
// The caps, num and scroll lock panes follow those keys as the program sees them pressed;
// a pane shows its text while its lock is on.
class CProgStatusBar : public QStatusBar
{
public:
  // The pane's message while nothing is going on.
  static const QString& idleMessage();

  explicit CProgStatusBar(QWidget* parent = nullptr);

  // A non-zero percent shows the progress bar at that position; 0 hides it and shows
  // the idle message. The pane's text is cleared whenever the bar appears or goes. The
  // bar is painted with the next events let through, not at once.
  void showProgress(int percent);

  const QProgressBar* progressBar() const { return m_progress; }
  // The first pane: the message area left of the permanent widgets.
  QRect paneRect() const;

  // The lock panes, in the order CAP, NUM, SCRL.
  const std::array<QLabel*, 3>& lockPanes() const { return m_locks; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void placeProgressBar();

  QProgressBar* m_progress;
  std::array<QLabel*, 3> m_locks{};
};
