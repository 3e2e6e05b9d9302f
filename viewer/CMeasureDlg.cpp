#include "viewer/CMeasureDlg.h"

#include "viewer/CQuovelApp.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CMeasureDlg", text);
}

QLineEdit* makeEdit(QWidget* parent, int id)
{
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  // Room for the fifteen digits of a real with its sign, point and exponent.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 22);
  return edit;
}

// A group of X, Y and Z edits with the given control ids.
QGroupBox* pointGroup(QWidget* parent, const char* title, int firstId, QLineEdit* (&edits)[3])
{
  auto* group = new QGroupBox(translated(title), parent);
  auto* layout = new QGridLayout(group);
  const char* axes[] = {"X:", "Y:", "Z:"};
  for (int i = 0; i < 3; ++i) {
    edits[i] = makeEdit(group, firstId + i);
    layout->addWidget(new QLabel(QString::fromLatin1(axes[i]), group), i, 0);
    layout->addWidget(edits[i], i, 1);
  }
  return group;
}

} // namespace

CMeasureDlg::CMeasureDlg(QWidget* parent)
    : QDialog(parent)
    , m_unitLabel(new QLabel(this))
    , m_distance(makeEdit(this, 1069))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 测量对话框"));
  m_unitLabel->setObjectName(QStringLiteral("1111"));
  auto* layout = new QVBoxLayout(this);
  auto* distanceRow = new QHBoxLayout;
  distanceRow->addWidget(new QLabel(translated("距离"), this));
  distanceRow->addWidget(m_distance, 1);
  distanceRow->addWidget(m_unitLabel);
  layout->addLayout(distanceRow);
  layout->addWidget(pointGroup(this, "起始点", 1063, m_start));
  layout->addWidget(pointGroup(this, "结束点", 1066, m_end));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CMeasureDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CMeasureDlg::reject);
  layout->addWidget(buttons);
}

std::array<CMeasureDlg::Exchange, 7> CMeasureDlg::exchanges()
{
  return {{{&distance, m_distance},
           {&startX, m_start[0]},
           {&startY, m_start[1]},
           {&startZ, m_start[2]},
           {&endX, m_end[0]},
           {&endY, m_end[1]},
           {&endZ, m_end[2]}}};
}

void CMeasureDlg::showEvent(QShowEvent* event)
{
  // Fifteen significant digits, as reals are put into edits.
  for (const Exchange& exchange : exchanges()) {
    exchange.edit->setText(QString::number(*exchange.value, 'g', 15));
    exchange.edit->setCursorPosition(0);
  }
  m_unitLabel->setText(unitText);
  QDialog::showEvent(event);
}

void CMeasureDlg::accept()
{
  const std::array<Exchange, 7> all = exchanges();
  double values[7] = {};
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool number = false;
    values[i] = all[i].edit->text().trimmed().toDouble(&number);
    if (!number) {
      showMessageBox(translated("Please enter a number."));
      all[i].edit->setFocus();
      all[i].edit->selectAll();
      return;
    }
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    *all[i].value = values[i];
  QDialog::accept();
}
