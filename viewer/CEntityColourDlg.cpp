#include "viewer/CEntityColourDlg.h"

#include "runtime/QvBackgroundPalette.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const char* const kStandardWidths[] = {"0.00", "0.05", "0.09", "0.13", "0.15", "0.18", "0.20", "0.25",
                                       "0.30", "0.35", "0.40", "0.50", "0.53", "0.60", "0.70", "0.80",
                                       "0.90", "1.00", "1.06", "1.20", "1.40", "1.58", "2.00", "2.11"};

QString widthText(double width)
{
  return QString::number(width, 'f', 2);
}

} // namespace

CColourIndexSwatch::CColourIndexSwatch(QWidget* parent)
    : QWidget(parent)
{
  setObjectName(QStringLiteral("203"));
  setMinimumSize(40, 20);
}

void CColourIndexSwatch::setColourIndex(int index)
{
  m_index = index;
  repaint();
}

void CColourIndexSwatch::paintEvent(QPaintEvent*)
{
  if (m_index < 0 || m_index > 255)
    return;
  // The colours on a dark background: index 7 white.
  const std::uint32_t colour = paletteForBackground(0)[m_index];
  QPainter(this).fillRect(rect(), QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)));
}

CEntityColourDlg::CEntityColourDlg(QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
    , m_widthBox(new QComboBox(this))
    , m_modify(new QPushButton(QString::fromUtf8("修改"), this))
    , m_default(new QCheckBox(QString::fromUtf8("使用CAD缺省线宽"), this))
    , m_swatch(new CColourIndexSwatch(this))
{
  m_list->setObjectName(QStringLiteral("201"));
  m_widthBox->setObjectName(QStringLiteral("202"));
  m_modify->setObjectName(QStringLiteral("204"));
  m_default->setObjectName(QStringLiteral("205"));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setHeaderLabels({QString::fromUtf8("画笔颜色"), QString::fromUtf8("画笔宽度")});
  m_list->header()->resizeSection(0, 100);
  m_list->header()->resizeSection(1, 100);
  for (const char* width : kStandardWidths)
    m_widthBox->addItem(QString::fromLatin1(width));
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_list, 0, 0, 4, 1);
  layout->addWidget(new QLabel(QString::fromUtf8("实体颜色"), this), 0, 1);
  layout->addWidget(m_swatch, 0, 2);
  layout->addWidget(new QLabel(QString::fromUtf8("线宽(毫米)"), this), 1, 1);
  layout->addWidget(m_widthBox, 1, 2);
  layout->addWidget(m_modify, 2, 2);
  layout->addWidget(m_default, 4, 0);
  static const char* const kNames[] = {"黑色", "红色", "黄色", "绿色", "青色", "蓝色", "洋红", "白色"};
  for (int index = 0; index < 256; ++index) {
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, index < 8 ? QString::fromUtf8(kNames[index]) : QString::number(index));
  }
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { rowChanged(); });
  connect(m_modify, &QPushButton::clicked, this, [this] { modify(); });
  connect(m_default, &QCheckBox::toggled, this, [this](bool on) {
    m_useDefault = on;
    m_list->setEnabled(!on);
  });
}

void CEntityColourDlg::setPenWidths(ColorIndexValues* widths)
{
  m_widths = widths;
  fill();
}

void CEntityColourDlg::fill()
{
  if (m_widths) {
    for (int index = 0; index < 256; ++index)
      m_list->topLevelItem(index)->setText(1, widthText(m_widths->value(index)));
    m_useDefault = m_widths->useDefault();
  }
  m_default->setChecked(m_useDefault);
  m_list->setEnabled(!m_useDefault);
}

void CEntityColourDlg::rowChanged()
{
  QTreeWidgetItem* row = m_list->currentItem();
  if (!row)
    return;
  m_swatch->setColourIndex(m_list->indexOfTopLevelItem(row));
  const QString width = row->text(1);
  int found = -1;
  for (int i = 0; i < m_widthBox->count() && found < 0 && !width.isEmpty(); ++i)
    if (m_widthBox->itemText(i).startsWith(width))
      found = i;
  m_widthBox->setCurrentIndex(found);
}

void CEntityColourDlg::modify()
{
  if (QTreeWidgetItem* row = m_list->currentItem())
    row->setText(1, m_widthBox->currentText());
}

void CEntityColourDlg::store()
{
  if (!m_widths)
    return;
  for (int index = 0; index < 256; ++index) {
    const QByteArray text = m_list->topLevelItem(index)->text(1).toLatin1();
    m_widths->set(
        index,
        parseRealInRange(std::string_view(text.constData(), std::size_t(text.size())), -1e300, 1e300).value_or(0.0));
  }
  m_widths->setUseDefault(m_useDefault);
}

void CEntityColourDlg::accept()
{
  store();
  QDialog::accept();
}
