#include "viewer/CDimSettingsDlg.h"

#include "viewer/CFontNameCombo.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DialogPage.h"
#include "viewer/MeasureState.h"
#include "viewer/QtStrings.h"
#include "viewer/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CDimSettingsDlg", text);
}

QLineEdit* makeEdit(QWidget* parent, int id)
{
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  return edit;
}

QString realText(double value)
{
  return QString::number(value, 'g', 15);
}

// The number in the edit (C locale), or nothing after a message with the edit focused;
// with a range, a number outside it is refused too.
std::optional<double> editNumber(QLineEdit* edit, std::optional<std::pair<double, double>> range = std::nullopt)
{
  bool number = false;
  const double value = edit->text().trimmed().toDouble(&number);
  const bool inRange = !range || (value >= range->first && value <= range->second);
  if (number && std::isfinite(value) && inRange)
    return value;
  if (number && std::isfinite(value))
    showMessageBox(translated("Please enter a number from %1 to %2.").arg(range->first).arg(range->second));
  else
    showMessageBox(translated("Please enter a number."));
  edit->setFocus();
  edit->selectAll();
  return std::nullopt;
}

} // namespace

CDimSettingsDlg::CDimSettingsDlg(bool singleDimension, const DimensionInputSettings& defaults,
                                 const MeasureState& measure, QWidget* parent)
    : QDialog(parent)
    , fontName(toQString(defaults.fontName))
    , arrowSize(defaults.arrowSize)
    , extension(defaults.extend)
    , textHeight(defaults.textHeight)
    , precision(measure.decimals)
    , unitText(measure.unitText)
    , realLength(measure.scale)
    , m_single(singleDimension)
    , m_tabs(new QTabWidget(this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 标注特性"));
  m_tabs->setObjectName(QStringLiteral("1000"));

  auto* geometry = new DialogPage(nullptr, 232);
  auto* geometryLayout = new QFormLayout(geometry);
  m_text = makeEdit(geometry, 1113);
  m_font = new CFontNameCombo(geometry);
  m_font->setObjectName(QStringLiteral("1016"));
  m_font->setEditable(true);
  m_arrowSize = makeEdit(geometry, 1116);
  m_extension = makeEdit(geometry, 1117);
  m_textHeight = makeEdit(geometry, 1114);
  m_saveToGlobal = new QCheckBox(translated("保存设置到全局"), geometry);
  m_saveToGlobal->setObjectName(QStringLiteral("1118"));
  geometryLayout->addRow(translated("文字"), m_text);
  geometryLayout->addRow(translated("字体"), m_font);
  geometryLayout->addRow(translated("箭头大小"), m_arrowSize);
  geometryLayout->addRow(translated("延伸"), m_extension);
  geometryLayout->addRow(translated("文字高度"), m_textHeight);
  geometryLayout->addRow(m_saveToGlobal);
  m_tabs->addTab(geometry, translated("几何"));

  auto* scalePage = new DialogPage(nullptr, 237);
  auto* scaleLayout = new QFormLayout(scalePage);
  m_precision = new QComboBox(scalePage);
  m_precision->setObjectName(QStringLiteral("1123"));
  m_precision->addItems({QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.00"), QStringLiteral("0.000"),
                         QStringLiteral("0.0000")});
  m_unit = new QComboBox(scalePage);
  m_unit->setObjectName(QStringLiteral("1122"));
  m_unit->setEditable(true);
  m_unit->addItems({QString(), translated("毫米"), translated("英寸")});
  m_drawingUnits = makeEdit(scalePage, 1119);
  m_realLength = makeEdit(scalePage, 1120);
  scaleLayout->addRow(translated("精度"), m_precision);
  scaleLayout->addRow(translated("单位"), m_unit);
  scaleLayout->addRow(translated("图形单位"), m_drawingUnits);
  scaleLayout->addRow(translated("实际长度"), m_realLength);
  if (m_single) {
    // The single form has no scale page at all.
    delete scalePage;
    m_precision = m_unit = nullptr;
    m_drawingUnits = m_realLength = nullptr;
  } else
    m_tabs->addTab(scalePage, translated("标注设定"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDimSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDimSettingsDlg::reject);
  layout->addWidget(buttons);
}

void CDimSettingsDlg::showEvent(QShowEvent* event)
{
  // The settings form always saves and has no label text of its own.
  if (!m_single)
    saveToGlobal = true;
  m_text->setEnabled(m_single);
  m_saveToGlobal->setEnabled(m_single);
  m_saveToGlobal->setChecked(saveToGlobal);
  m_text->setText(textContent);
  m_font->fillFonts(fontName);
  m_arrowSize->setText(realText(arrowSize));
  m_extension->setText(realText(extension));
  m_textHeight->setText(realText(textHeight));
  if (!m_single) {
    m_precision->setCurrentIndex(precision >= 0 && precision <= 3 ? precision : 4);
    m_unit->setCurrentText(unitText);
    m_drawingUnits->setText(realText(drawingUnits));
    m_realLength->setText(realText(realLength));
  }
  QDialog::showEvent(event);
}

void CDimSettingsDlg::accept()
{
  // The sizes' ranges are those of the settings and markup files, which refuse others.
  const std::pair<double, double> size{kMinDimensionSize, kMaxDimensionSize};
  const std::optional<double> arrow = editNumber(m_arrowSize, size);
  const std::optional<double> extend =
      arrow ? editNumber(m_extension, std::pair(0.0, kMaxDimensionSize)) : std::nullopt;
  const std::optional<double> height = extend ? editNumber(m_textHeight, size) : std::nullopt;
  if (!height)
    return;
  std::optional<double> units = drawingUnits, length = realLength;
  if (!m_single) {
    units = editNumber(m_drawingUnits);
    length = units ? editNumber(m_realLength) : std::nullopt;
    if (!length)
      return;
    // Drawing units of 0 would make the scale infinite.
    if (*units == 0 || !std::isfinite(*length / *units)) {
      showMessageBox(translated("The drawing units must not be 0."));
      m_drawingUnits->setFocus();
      m_drawingUnits->selectAll();
      return;
    }
  }
  arrowSize = *arrow;
  extension = *extend;
  textHeight = *height;
  textContent = m_text->text();
  m_font->getChangedFont(fontName);
  saveToGlobal = m_saveToGlobal->isChecked();
  if (!m_single) {
    precision = m_precision->currentIndex();
    unitText = m_unit->currentText();
    drawingUnits = *units;
    realLength = *length;
  }
  QDialog::accept();
}

void CDimSettingsDlg::applyTo(DimensionInputSettings& defaults) const
{
  defaults.fontName = toQvString(fontName);
  defaults.arrowSize = arrowSize;
  defaults.extend = extension;
  defaults.textHeight = textHeight;
}

void CDimSettingsDlg::applyTo(MeasureState& measure) const
{
  measure.decimals = precision;
  measure.unitText = unitText;
  measure.scale = scale();
}
