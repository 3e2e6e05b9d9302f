#pragma once
#include "runtime/EntityColor.h"
#include "runtime/QvString.h"

#include <cstdint>

// The colour value of the database: how the colour is given and its value in one
// packed word (EntityColor), with an optional colour name and the colour book the name
// belongs to. A plain value, copied freely; new colours are ByLayer.
class QvCmColor
{
public:
  QvCmColor() { m_color.assignMethod(kColorByLayer); }

  std::uint8_t colorMethod() const { return m_color.colorMethod(); }
  // ByLayer, ByBlock, ByColor and None clear the value; ByACI keeps the index;
  // Foreground becomes ByACI 7; another method throws 5.
  void setColorMethod(std::uint8_t method) { m_color.assignMethod(method); }
  std::int16_t colorIndex() const { return m_color.toIndexed(); }
  // 0 ByBlock, 256 ByLayer, 1-255 and 257 ByACI; outside 0 to 257 throws 5.
  void setColorIndex(std::int16_t index) { m_color.assignIndex(index); }
  std::uint32_t colorWord() const { return m_color.word(); }
  // Takes the other word's method and value; the names stay.
  void setColorWord(std::uint32_t word) { m_color.setFrom(EntityColor(word)); }

  const QvString& colorName() const { return m_colorName; }
  const QvString& bookName() const { return m_bookName; }
  // A book name is only kept with a colour name: false when one was given without.
  bool setNames(const QvString& colorName, const QvString& bookName);

  friend bool operator==(const QvCmColor& a, const QvCmColor& b)
  {
    return a.m_color == b.m_color && a.m_colorName == b.m_colorName && a.m_bookName == b.m_bookName;
  }

private:
  EntityColor m_color;
  QvString m_colorName;
  QvString m_bookName;
};
