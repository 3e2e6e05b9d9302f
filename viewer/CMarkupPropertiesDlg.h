#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QDialog>
#include <QString>

class CColourPicker;
class CFontNameCombo;
class CPQMarker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
struct ViewerSettings;

// Edits one markup: its comment (title, author, content) on the first tab and its look
// (text height, font, marker icon, colours, transparency) on the second. The caller sets
// the fields, runs the dialog and reads them back after OK.
class CMarkupPropertiesDlg : public QDialog
{
public:
  static constexpr int kDialogId = 168;
  // Text heights the settings file keeps.
  static constexpr int kMinTextHeight = 1;
  static constexpr int kMaxTextHeight = 1000;

  explicit CMarkupPropertiesDlg(QWidget* parent = nullptr);

  QString author;
  QString title;
  QString content;
  QString fontName;
  unsigned markerType = 179;
  COLORREF textColour = 0;
  COLORREF lineColour = 0;
  COLORREF backColour = 0;
  int textHeight = 0;
  int saveToGlobal = 0;
  int transparent = 0;

  QTabWidget* tabs() const { return m_tabs; }
  QComboBox* markerCombo() const { return m_marker; }

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QTabWidget* m_tabs;
  QLineEdit* m_author;
  QLineEdit* m_title;
  QPlainTextEdit* m_content;
  CFontNameCombo* m_font;
  QComboBox* m_marker;
  CColourPicker* m_textColour;
  CColourPicker* m_lineColour;
  CColourPicker* m_backColour;
  QLineEdit* m_height;
  QCheckBox* m_saveToGlobal;
  QCheckBox* m_transparent;
};

// Runs the dialog for a markup and takes its values back after OK, the text height in
// pixels (the caller rescales the drawing height). With save to global the values also
// become the defaults of later markups of the same kind (text boxes or shapes). True when
// OK was pressed.
bool editMarkupProperties(CPQMarker& note, ViewerSettings& settings, QWidget* parent);
