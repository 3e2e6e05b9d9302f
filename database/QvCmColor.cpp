#include "database/QvCmColor.h"

bool QvCmColor::setNames(const QvString& colorName, const QvString& bookName)
{
  m_colorName = colorName;
  if (colorName.isEmpty()) {
    m_bookName.setEmpty();
    return bookName.isEmpty();
  }
  m_bookName = bookName;
  return true;
}
