#include "viewer/CFontNameCombo.h"

#include <QFontDatabase>

void CFontNameCombo::fillFonts(const QString& name)
{
  clear();
  for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
    if (!family.isEmpty() && !family.startsWith(QLatin1Char('@')) && QFontDatabase::isScalable(family))
      addItem(family);
  int found = findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A face that is not listed (not installed here, or not writing Chinese) is shown as
  // itself, first, rather than as another face the markup would then seem to have.
  if (found < 0 && !name.isEmpty()) {
    insertItem(0, name);
    found = 0;
  }
  setCurrentIndex(found >= 0 ? found : count() > 0 ? 0 : -1);
  m_filledFace = currentText();
}

bool CFontNameCombo::getSelectedFont(QString& face) const
{
  if (currentIndex() < 0)
    return false;
  face = currentText();
  return true;
}

bool CFontNameCombo::getChangedFont(QString& face) const
{
  return currentText() != m_filledFace && getSelectedFont(face);
}
