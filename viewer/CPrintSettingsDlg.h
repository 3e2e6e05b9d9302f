#pragma once
#include <QDialog>

#include <array>
#include <functional>

class CEntityColourDlg;
class ColorIndexValues;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
struct ViewerSettings;

// The print settings on two tabs: the scale page (the scale as the equation "plotted
// length = drawing units" in millimetres or inches, or fit to the paper; the area:
// current window, extents or a picked window; black and white; markups; print to file)
// and the pen width page. The fields go into the controls when it is shown; OK stores
// the pen widths, takes the fields back (refusing a text that is no number and a plotted
// length or drawing units not above 0) and computes the scale. Print preview and Select
// print area close it as OK does, with their flag set; Print setup opens the printer's
// page set-up over it, and it stays.
class CPrintSettingsDlg : public QDialog
{
public:
  static constexpr int kDialogId = 159;

  // Seeded from the settings; the pen page edits the widths (may be null).
  CPrintSettingsDlg(const ViewerSettings& settings, ColorIndexValues* penWidths, QWidget* parent = nullptr);

  // Drawing units per plotted millimetre of the equation in the unit (1 millimetres, 0 inches).
  static double scaleOf(int units, double drawingUnits, double plottedLength);

  int printToFile = 0;
  int units = 1;
  int printArea = 1;
  int printMarkups = 0;
  int blackAndWhite = 0;
  int fitToPaper = 1;
  double drawingUnits = 1.0;
  double plottedLength = 1.0;
  // The picked window's corners: from x, from y, to x, to y, in drawing units.
  std::array<double, 4> window{};
  int previewRequested = 0;
  int pickAreaRequested = 0;
  // Print setup: opens the printer's page set-up over the dialog; none does nothing.
  std::function<void(QWidget* over)> printSetup;
  double printScale = 1.0;

  // The results into the settings.
  void applyTo(ViewerSettings& settings) const;
  CEntityColourDlg* penPage() const { return m_penPage; }
  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void enableControls();

  QTabWidget* m_tabs;
  CEntityColourDlg* m_penPage;
  QCheckBox* m_fit;
  QCheckBox* m_blackAndWhite;
  QCheckBox* m_markups;
  QCheckBox* m_toFile;
  QLineEdit* m_plotted;
  QLineEdit* m_units;
  QLabel* m_plottedLabel;
  QRadioButton* m_inches;
  QRadioButton* m_millimetres;
  std::array<QRadioButton*, 3> m_areas;
  std::array<QLineEdit*, 4> m_corners;
  QPushButton* m_pickArea;
};
