#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QColor>

// A colour value as Qt's colour and back; the high byte is dropped.
inline QColor toQColor(COLORREF colour)
{
  return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

inline COLORREF fromQColor(const QColor& colour)
{
  return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}
