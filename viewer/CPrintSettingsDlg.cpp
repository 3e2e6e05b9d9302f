#include "viewer/CPrintSettingsDlg.h"

#include "viewer/CEntityColourDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/SettingsFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CPrintSettingsDlg", text);
}

template <class Control> Control* named(Control* control, int id)
{
  control->setObjectName(QString::number(id));
  return control;
}

// The edit's number (C locale), above 0; nothing after a message with the edit focused.
std::optional<double> positiveNumber(QLineEdit* edit)
{
  bool number = false;
  const double value = edit->text().trimmed().toDouble(&number);
  if (number && std::isfinite(value) && value > 0)
    return value;
  showMessageBox(number ? translated("Please enter a number above 0.") : translated("Please enter a number."));
  edit->setFocus();
  edit->selectAll();
  return std::nullopt;
}

} // namespace

CPrintSettingsDlg::CPrintSettingsDlg(const ViewerSettings& settings, ColorIndexValues* penWidths, QWidget* parent)
    : QDialog(parent)
    , m_tabs(named(new QTabWidget(this), 1000))
    , m_penPage(new CEntityColourDlg(this))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated("Print settings"));
  units = settings.printMillimetres;
  drawingUnits = units ? settings.printScale : settings.printScale * 25.4;
  fitToPaper = settings.printFitToPaper;
  blackAndWhite = settings.printBlackAndWhite;
  printMarkups = settings.printMarkups;
  printArea = settings.printArea;
  printScale = settings.printScale;

  auto* page = named(new QWidget(this), 160);
  auto* grid = new QGridLayout(page);
  m_fit = named(new QCheckBox(translated("Fit to paper"), page), 1008);
  m_plottedLabel = named(new QLabel(page), 1082);
  m_plotted = named(new QLineEdit(page), 1006);
  m_units = named(new QLineEdit(page), 1007);
  m_inches = named(new QRadioButton(translated("Inches"), page), 1080);
  m_millimetres = named(new QRadioButton(translated("Millimetres"), page), 1081);
  grid->addWidget(m_fit, 0, 0, 1, 3);
  grid->addWidget(m_plottedLabel, 1, 0);
  grid->addWidget(new QLabel(translated("Drawing units"), page), 1, 2);
  grid->addWidget(m_plotted, 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("="), page), 2, 1);
  grid->addWidget(m_units, 2, 2);
  grid->addWidget(m_inches, 3, 0);
  grid->addWidget(m_millimetres, 3, 2);
  m_areas = {named(new QRadioButton(translated("Current window"), page), 1053),
             named(new QRadioButton(translated("Extents"), page), 1054),
             named(new QRadioButton(translated("Window"), page), 1055)};
  // The unit and the area are chosen apart.
  auto* unitGroup = new QButtonGroup(page);
  unitGroup->addButton(m_inches);
  unitGroup->addButton(m_millimetres);
  auto* areaGroup = new QButtonGroup(page);
  for (int i = 0; i < 3; ++i) {
    areaGroup->addButton(m_areas[std::size_t(i)]);
    grid->addWidget(m_areas[std::size_t(i)], 4 + i, 0);
  }
  for (int i = 0; i < 4; ++i) {
    m_corners[std::size_t(i)] = named(new QLineEdit(page), 1056 + i);
    m_corners[std::size_t(i)]->setReadOnly(true);
    grid->addWidget(m_corners[std::size_t(i)], 7 + i / 2, 1 + i % 2);
  }
  m_pickArea = named(new QPushButton(translated("Select print area"), page), 1060);
  grid->addWidget(m_pickArea, 6, 2);
  m_blackAndWhite = named(new QCheckBox(translated("Black and white"), page), 1030);
  m_markups = named(new QCheckBox(translated("Print markups"), page), 1041);
  m_toFile = named(new QCheckBox(translated("Print to file"), page), 1112);
  grid->addWidget(m_blackAndWhite, 9, 0);
  grid->addWidget(m_markups, 10, 0);
  grid->addWidget(m_toFile, 11, 0);
  m_tabs->addTab(page, translated("Print scale"));
  m_tabs->addTab(m_penPage, translated("Line width"));
  m_penPage->setWindowFlags(Qt::Widget);
  m_penPage->setPenWidths(penWidths);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(translated("Print"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  QPushButton* preview = buttons->addButton(translated("Print preview"), QDialogButtonBox::ActionRole);
  preview->setObjectName(QStringLiteral("1061"));
  QPushButton* setup = buttons->addButton(translated("Print setup..."), QDialogButtonBox::ActionRole);
  setup->setObjectName(QStringLiteral("1052"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(preview, &QPushButton::clicked, this, [this] {
    previewRequested = 1;
    accept();
  });
  connect(setup, &QPushButton::clicked, this, [this] {
    if (printSetup)
      printSetup(this);
  });
  connect(m_pickArea, &QPushButton::clicked, this, [this] {
    pickAreaRequested = 1;
    accept();
  });
  connect(m_fit, &QCheckBox::toggled, this, [this](bool on) {
    fitToPaper = on ? 1 : 0;
    enableControls();
  });
  connect(m_millimetres, &QRadioButton::toggled, this, [this](bool on) {
    units = on ? 1 : 0;
    enableControls();
  });
  for (int i = 0; i < 3; ++i)
    connect(m_areas[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on)
        printArea = i;
      enableControls();
    });
}

double CPrintSettingsDlg::scaleOf(int units, double drawingUnits, double plottedLength)
{
  return units ? drawingUnits / plottedLength : drawingUnits / (plottedLength * 25.4);
}

void CPrintSettingsDlg::showEvent(QShowEvent* event)
{
  m_fit->setChecked(fitToPaper != 0);
  m_blackAndWhite->setChecked(blackAndWhite != 0);
  m_markups->setChecked(printMarkups != 0);
  m_toFile->setChecked(printToFile != 0);
  m_plotted->setText(QString::number(plottedLength, 'g', 15));
  m_units->setText(QString::number(drawingUnits, 'g', 15));
  (units ? m_millimetres : m_inches)->setChecked(true);
  m_areas[std::size_t(std::clamp(printArea, 0, 2))]->setChecked(true);
  for (std::size_t i = 0; i < 4; ++i)
    m_corners[i]->setText(QString::number(window[i], 'g', 15));
  enableControls();
  QDialog::showEvent(event);
}

void CPrintSettingsDlg::enableControls()
{
  for (QWidget* control : {static_cast<QWidget*>(m_plotted), static_cast<QWidget*>(m_units),
                           static_cast<QWidget*>(m_inches), static_cast<QWidget*>(m_millimetres)})
    control->setEnabled(!fitToPaper);
  for (QLineEdit* corner : m_corners)
    corner->setEnabled(printArea == 2);
  m_pickArea->setEnabled(printArea == 2);
  m_plottedLabel->setText(units ? translated("Plotted MM") : translated("Plotted Inches"));
}

void CPrintSettingsDlg::accept()
{
  // Read even while fit to paper disables them: the scale is kept for the next time.
  const std::optional<double> plotted = positiveNumber(m_plotted);
  const std::optional<double> units_ = plotted ? positiveNumber(m_units) : std::nullopt;
  if (!units_) {
    previewRequested = 0;
    pickAreaRequested = 0;
    return;
  }
  if (!std::isfinite(scaleOf(units, *units_, *plotted)) || !(scaleOf(units, *units_, *plotted) > 0)) {
    showMessageBox(translated("Please enter a number above 0."));
    previewRequested = 0;
    pickAreaRequested = 0;
    return;
  }
  m_penPage->store();
  plottedLength = *plotted;
  drawingUnits = *units_;
  blackAndWhite = m_blackAndWhite->isChecked() ? 1 : 0;
  printMarkups = m_markups->isChecked() ? 1 : 0;
  printToFile = m_toFile->isChecked() ? 1 : 0;
  printScale = scaleOf(units, drawingUnits, plottedLength);
  QDialog::accept();
}

void CPrintSettingsDlg::applyTo(ViewerSettings& settings) const
{
  settings.printFitToPaper = fitToPaper;
  settings.printScale = printScale;
  settings.printBlackAndWhite = blackAndWhite;
  settings.printMarkups = printMarkups;
  settings.printArea = printArea;
  settings.printMillimetres = units;
}
