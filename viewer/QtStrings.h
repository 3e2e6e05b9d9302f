#pragma once
#include "runtime/QvString.h"

#include <QString>

// The toolkit's strings and Qt's are both UTF-16: conversions copy the code units.
inline QString toQString(const QvString& text)
{
  return QString::fromUtf16(text.text(), text.length());
}

inline QvString toQvString(const QString& text)
{
  return QvString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
}
