#include "viewer/CRotateDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QVBoxLayout>

CRotateDlg::CRotateDlg(QWidget* parent)
    : QDialog(parent)
    , m_angles(new QComboBox(this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(QCoreApplication::translate("CRotateDlg", " 旋转"));
  m_angles->setObjectName(QString::number(kAngleId));
  m_angles->addItems({QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
  m_angles->setCurrentIndex(0);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_angles);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CRotateDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRotateDlg::reject);
}

void CRotateDlg::accept()
{
  angle = m_angles->currentIndex() * 90.0 + 90.0;
  QDialog::accept();
}
