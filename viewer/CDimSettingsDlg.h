#pragma once
#include <QDialog>
#include <QString>

class CFontNameCombo;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
struct DimensionInputSettings;
struct MeasureState;

// The look of dimension markups and the scale of measuring, on two pages: the geometry
// page (label text, font, arrow size, extension, text height) and the scale page
// (decimals, unit text, drawing units to real length). The settings form shows both and
// edits the defaults, saved always; the single form edits one markup and has the
// geometry page only. The fields go into the controls when the dialog is shown; OK takes
// them back, refusing a text that is no number and drawing units of 0.
class CDimSettingsDlg : public QDialog
{
public:
  static constexpr int kDialogId = 239;

  CDimSettingsDlg(bool singleDimension, const DimensionInputSettings& defaults, const MeasureState& measure,
                  QWidget* parent = nullptr);

  bool singleDimension() const { return m_single; }

  // Geometry page.
  bool saveToGlobal = false;
  QString fontName;
  double arrowSize = 0.0;
  double extension = 0.0;
  QString textContent;
  double textHeight = 0.0;
  // Scale page: the decimals, the unit text, and drawing units that measure real length.
  int precision = 3;
  QString unitText;
  double drawingUnits = 1.0;
  double realLength = 1.0;

  // Real length per drawing unit.
  double scale() const { return realLength / drawingUnits; }
  // The geometry page's values as the defaults of new dimensions (the font kept when
  // the list had no face to choose).
  void applyTo(DimensionInputSettings& defaults) const;
  // The scale page's values into the measuring state.
  void applyTo(MeasureState& measure) const;

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool m_single;
  QTabWidget* m_tabs;
  QCheckBox* m_saveToGlobal;
  CFontNameCombo* m_font;
  QLineEdit* m_arrowSize;
  QLineEdit* m_extension;
  QLineEdit* m_text;
  QLineEdit* m_textHeight;
  // The scale page's controls; null in the single form.
  QComboBox* m_precision;
  QComboBox* m_unit;
  QLineEdit* m_drawingUnits;
  QLineEdit* m_realLength;
};
