#include "viewer/COutputDoneDlg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("COutputDoneDlg", text);
}

} // namespace

COutputDoneDlg::COutputDoneDlg(const QString& path, const QString& failure, Action mail, QWidget* parent)
    : QDialog(parent)
    , m_path(path)
    , m_mailer(std::move(mail))
    , m_open([](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); })
    , m_status(new QLabel(this))
    , m_view(new QPushButton(translated("View"), this))
    , m_mail(new QPushButton(translated("Mail to..."), this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated("Output"));
  m_status->setObjectName(QString::number(kStatusId));
  m_view->setObjectName(QString::number(kViewId));
  m_mail->setObjectName(QString::number(kMailId));
  auto* close = new QPushButton(translated("Close"), this);
  close->setObjectName(QStringLiteral("1"));
  m_status->setWordWrap(true);
  m_status->setText(failure.isEmpty() ? translated("%1 was written.").arg(QDir::toNativeSeparators(path)) : failure);
  m_view->setEnabled(failure.isEmpty());
  m_mail->setEnabled(failure.isEmpty() && m_mailer);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_view);
  buttons->addWidget(m_mail);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_status);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_view, &QPushButton::clicked, this, [this] {
    accept();
    m_open(m_path);
  });
  connect(m_mail, &QPushButton::clicked, this, [this] {
    accept();
    m_mailer(m_path);
  });
}

QString COutputDoneDlg::statusText() const
{
  return m_status->text();
}
