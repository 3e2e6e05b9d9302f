#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>

class IconProgressBar;
class QLabel;
class QPushButton;
class QTimer;

// Shown while an output is written and after it: the work's status line over a bar that
// runs from 1 to 100 and round again while the work goes on; once it is done the bar
// stands at 100 and View (opens the file with the desktop's program for it) and Mail to
// are enabled for a file written, or the reason shows with both off. The dialog stays
// until it is closed; both buttons close it first. While the work runs it cannot be
// closed, so that the window under it stays out of reach.
class COutputDoneDlg : public QDialog
{
public:
  static constexpr int kDialogId = 219;
  static constexpr int kStatusId = 1009;
  static constexpr int kBarId = 1100;
  static constexpr int kViewId = 1102;
  static constexpr int kMailId = 1101;

  using Action = std::function<void(const QString& path)>;

  // mail sends the file.
  explicit COutputDoneDlg(Action mail, QWidget* parent = nullptr);

  // Shows the dialog, without blocking, for the work that follows.
  void begin();
  // The work's status; lets the events run, so that the bar moves.
  void step(const QString& status);
  // Lets the events run, at most once a tick: work on the interface's thread calls it as
  // it goes, so that the bar moves and the windows paint.
  void letEventsThrough();
  // Runs work, which touches no widget, on a thread of its own while the events run on,
  // and returns once it is done; what it throws is thrown here.
  void runAside(const std::function<void()>& work);
  // The work is done: failure empty when path was written.
  void finish(const QString& path, const QString& failure);

  QString statusText() const;
  bool finished() const { return m_done; }
  const IconProgressBar* progressBar() const { return m_bar; }
  QPushButton* viewButton() const { return m_view; }
  QPushButton* mailButton() const { return m_mail; }
  // What View does with the path; the desktop's opening by default, which says so when
  // no program opens the file.
  void setOpener(Action open) { m_open = std::move(open); }

  // Refused while the work runs.
  void done(int result) override;

private:
  void advance();

  QString m_path;
  Action m_mailer;
  Action m_open;
  QLabel* m_status;
  IconProgressBar* m_bar;
  QTimer* m_timer;
  QPushButton* m_view;
  QPushButton* m_mail;
  QPushButton* m_close;
  QElapsedTimer m_sinceEvents;
  int m_step = 0;
  bool m_done = false;
  bool m_working = false;
};
