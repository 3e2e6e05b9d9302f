#pragma once
#include <QComboBox>
#include <QString>

// The drop-down list of the font faces a markup's text may take: the installed scalable
// families that write Simplified Chinese, without the vertical-writing "@" faces.
class CFontNameCombo : public QComboBox
{
public:
  using QComboBox::QComboBox;

  // Fills the list and selects the entry equal to the name (letter case counts); a name
  // that is not listed is put first and selected, an empty one selects the first entry.
  void fillFonts(const QString& name);
  // The selected face; false (the text untouched) when nothing is selected.
  bool getSelectedFont(QString& face) const;
  // The selected face when the user picked another than the one the list was filled
  // with; false (the text untouched) otherwise.
  bool getChangedFont(QString& face) const;

private:
  QString m_filledFace;
};
