#pragma once
#include <QComboBox>
#include <QString>

// The drop-down list of the font faces a markup's text may take: the installed scalable
// families that write Simplified Chinese, without the vertical-writing "@" faces.
class CFontNameCombo : public QComboBox
{
public:
  using QComboBox::QComboBox;

  // Fills the list and selects the entry equal to the name (letter case counts), or the
  // first entry when none is.
  void fillFonts(const QString& name);
  // The selected face; false (the text untouched) when nothing is selected.
  bool getSelectedFont(QString& face) const;
};
