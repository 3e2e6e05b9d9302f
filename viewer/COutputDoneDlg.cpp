#include "viewer/COutputDoneDlg.h"

#include "viewer/DesktopTool.h"
#include "viewer/IconProgressBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <thread>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("COutputDoneDlg", text);
}

// The bar's cell: a light block with a dark edge, repeated every 20 pixels.
QPixmap barIcon()
{
  QPixmap icon(16, 16);
  icon.fill(QColor(0x00, 0x60, 0x60));
  QPainter painter(&icon);
  painter.fillRect(QRect(2, 2, 12, 12), QColor(0x7F, 0xDF, 0xDF));
  return icon;
}

constexpr int kTickMilliseconds = 10;

} // namespace

COutputDoneDlg::COutputDoneDlg(Action mail, QWidget* parent)
    : QDialog(parent)
    , m_mailer(std::move(mail))
    , m_open(openFileWithDesktop)
    , m_status(new QLabel(this))
    , m_bar(new IconProgressBar(this))
    , m_timer(new QTimer(this))
    , m_view(new QPushButton(translated("View"), this))
    , m_mail(new QPushButton(translated("Mail to..."), this))
    , m_close(new QPushButton(translated("Close"), this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated("Output"));
  m_status->setObjectName(QString::number(kStatusId));
  m_bar->setObjectName(QString::number(kBarId));
  m_view->setObjectName(QString::number(kViewId));
  m_mail->setObjectName(QString::number(kMailId));
  m_close->setObjectName(QStringLiteral("1"));
  m_status->setWordWrap(true);
  m_bar->setFixedSize(300, 20);
  // The background 0x606000 is a COLORREF (blue 0x60, green 0x60).
  m_bar->setup(barIcon(), 20, 0x606000, 0);
  m_bar->setRange(0, 100);
  m_bar->setPosition(0);
  m_view->setEnabled(false);
  m_mail->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_view);
  buttons->addWidget(m_mail);
  buttons->addStretch();
  buttons->addWidget(m_close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_status);
  layout->addWidget(m_bar);
  layout->addLayout(buttons);
  connect(m_timer, &QTimer::timeout, this, &COutputDoneDlg::advance);
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_view, &QPushButton::clicked, this, [this] {
    accept();
    m_open(m_path);
  });
  connect(m_mail, &QPushButton::clicked, this, [this] {
    accept();
    m_mailer(m_path);
  });
}

void COutputDoneDlg::begin()
{
  m_done = false;
  // Closed while its work runs, the dialog would let the user at the window under it,
  // whose drawing the work is reading: another drawing opened then would go from under
  // the work.
  m_working = true;
  m_close->setEnabled(false);
  setModal(true);
  show();
  m_timer->start(kTickMilliseconds);
  // The work starts once the dialog is on the screen: a window not yet shown there would
  // stay unpainted until the work lets events through.
  QElapsedTimer waited;
  waited.start();
  do
    QCoreApplication::processEvents(QEventLoop::AllEvents, kTickMilliseconds);
  while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500);
  m_sinceEvents.start();
}

void COutputDoneDlg::letEventsThrough()
{
  if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kTickMilliseconds)
    return;
  QCoreApplication::processEvents();
  m_sinceEvents.start();
}

void COutputDoneDlg::runAside(const std::function<void()>& work)
{
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  m_sinceEvents.start();
  if (failure)
    std::rethrow_exception(failure);
}

void COutputDoneDlg::done(int result)
{
  if (!m_working)
    QDialog::done(result);
}

void COutputDoneDlg::advance()
{
  if (m_done)
    return;
  m_bar->setPosition(m_step + 1);
  m_step = (m_step + 1) % 100;
}

void COutputDoneDlg::step(const QString& status)
{
  m_status->setText(status);
  advance();
  QCoreApplication::processEvents();
}

void COutputDoneDlg::finish(const QString& path, const QString& failure)
{
  m_done = true;
  m_working = false;
  m_close->setEnabled(true);
  m_timer->stop();
  m_path = path;
  m_bar->setPosition(100);
  m_status->setText(failure.isEmpty() ? translated("%1 was written.").arg(QDir::toNativeSeparators(path)) : failure);
  m_view->setEnabled(failure.isEmpty());
  m_mail->setEnabled(failure.isEmpty() && m_mailer);
}

QString COutputDoneDlg::statusText() const
{
  return m_status->text();
}
