#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// Says how an output ended: the file written, with View (opens it with the desktop's
// program for it) and Mail to, or why nothing was written, with View and Mail to off.
// Both buttons close the dialog first.
class COutputDoneDlg : public QDialog
{
public:
  static constexpr int kDialogId = 219;
  static constexpr int kStatusId = 1009;
  static constexpr int kViewId = 1102;
  static constexpr int kMailId = 1101;

  using Action = std::function<void(const QString& path)>;

  // failure empty when path was written; mail sends the file.
  COutputDoneDlg(const QString& path, const QString& failure, Action mail, QWidget* parent = nullptr);

  QString statusText() const;
  QPushButton* viewButton() const { return m_view; }
  QPushButton* mailButton() const { return m_mail; }
  // What View does with the path; the desktop's opening by default.
  void setOpener(Action open) { m_open = std::move(open); }

private:
  QString m_path;
  Action m_mailer;
  Action m_open;
  QLabel* m_status;
  QPushButton* m_view;
  QPushButton* m_mail;
};
