#include "viewer/CSearchProgressDlg.h"

#include "viewer/FrameAnimationWnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kFrameSize = 32;
constexpr int kFrameCount = 4;
constexpr COLORREF kKeyColour = 0xFF00FF;

// Four frames of a magnifying glass circling a sheet, on the key colour.
QImage searchAnimationStrip()
{
  QImage strip(kFrameSize * kFrameCount, kFrameSize, QImage::Format_RGB32);
  strip.fill(qRgb(0xFF, 0x00, 0xFF));
  QPainter painter(&strip);
  const QPoint lens[kFrameCount] = {{12, 10}, {20, 12}, {18, 20}, {10, 18}};
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const int left = frame * kFrameSize;
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::white);
    painter.drawRect(left + 6, 4, 18, 24);
    const QPoint centre = lens[frame] + QPoint(left, 0);
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 5, 5);
    painter.drawLine(centre + QPoint(4, 4), centre + QPoint(9, 9));
  }
  return strip;
}

std::chrono::milliseconds steadyNow()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

CSearchProgressDlg::CSearchProgressDlg(QWidget* parent, Clock clock)
    : QDialog(parent)
    , m_status(new QLabel(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_animation(new FrameAnimationWnd(this))
    , m_closeTimer(new QTimer(this))
    , m_clock(clock ? std::move(clock) : steadyNow)
{
  setWindowTitle(QStringLiteral("Quovel"));
  setWindowModality(Qt::WindowModal);
  m_status->setObjectName(QString::number(kStatusId));
  m_cancel->setObjectName(QString::number(kCancelId));
  m_animation->setObjectName(QString::number(kAnimationId));
  m_animation->setFixedSize(kFrameSize, kFrameSize);
  m_animation->setBitmap(searchAnimationStrip(), kFrameSize, kFrameSize, kKeyColour);
  // A fixed width: the line does not resize the dialog, a long path is shortened in its middle.
  m_status->setFixedWidth(360);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_animation, 0, 0, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("查找中，请稍候..."), this), 0, 1);
  layout->addWidget(m_status, 1, 1);
  layout->addWidget(m_cancel, 2, 1, Qt::AlignRight);
  connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
  m_closeTimer->setObjectName(QStringLiteral("closeTimer"));
  m_closeTimer->setSingleShot(true);
  connect(m_closeTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
}

void CSearchProgressDlg::begin()
{
  m_cancelRequested = false;
  m_finishing = false;
  m_lastChange = m_clock();
  m_animation->start(250);
  show();
  QCoreApplication::processEvents();
}

bool CSearchProgressDlg::step(const QString& status)
{
  m_statusText = status;
  m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideMiddle, m_status->width()));
  m_lastChange = m_clock();
  QCoreApplication::processEvents();
  return !m_cancelRequested;
}

void CSearchProgressDlg::finish()
{
  m_finishing = true;
  const std::chrono::milliseconds left = m_lastChange + kLinger - m_clock();
  if (left.count() > 0)
    m_closeTimer->start(left);
  else
    done(QDialog::Accepted);
}

void CSearchProgressDlg::reject()
{
  m_cancelRequested = true;
}

void CSearchProgressDlg::closeEvent(QCloseEvent* event)
{
  if (m_finishing) {
    QDialog::closeEvent(event);
    return;
  }
  m_cancelRequested = true;
  event->ignore();
}
