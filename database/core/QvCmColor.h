#pragma once
#include "runtime/EntityColor.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbFiler;
class QvDbObjectId;

// The colour value of the database: how the colour is given and its value in one
// packed word (EntityColor), with an optional colour name and the colour book the name
// belongs to. A plain value, copied freely; new colours are ByLayer.
class QvCmColor
{
public:
  QvCmColor() { m_color.assignMethod(kColorByLayer); }
  // A colour of the method, as setColorMethod makes it.
  explicit QvCmColor(std::uint8_t method) { m_color.assignMethod(method); }
  // A colour holding the word as it is, as a file or a packed field keeps it.
  static QvCmColor fromWord(std::uint32_t word)
  {
    QvCmColor color;
    color.m_color = EntityColor(word);
    return color;
  }

  std::uint8_t colorMethod() const { return m_color.colorMethod(); }
  // ByLayer, ByBlock, ByColor and None clear the value; ByACI keeps the index;
  // Foreground becomes ByACI 7; another method throws 5.
  void setColorMethod(std::uint8_t method) { m_color.assignMethod(method); }
  bool isByColor() const { return colorMethod() == kColorByColor; }
  bool isByACI() const { return colorMethod() == kColorByACI; }
  // Method ByLayer, or ByACI with the index of that meaning (256, 0, 7).
  bool isByLayer() const { return isMethodOrIndex(kColorByLayer, kColorIndexByLayer); }
  bool isByBlock() const { return isMethodOrIndex(kColorByBlock, kColorIndexByBlock); }
  bool isForeground() const { return isMethodOrIndex(kColorForeground, kColorIndexForeground); }

  // ByLayer 256, ByBlock 0, ByColor the nearest table index, Foreground 7, None 257.
  std::int16_t colorIndex() const { return m_color.toIndexed(); }
  // 0 ByBlock, 256 ByLayer, 1-255 and 257 ByACI; outside 0 to 257 throws 5.
  void setColorIndex(std::int16_t index) { m_color.assignIndex(index); }
  std::uint32_t colorWord() const { return m_color.word(); }
  // Takes the other word's method and value, normalised as by the method and index
  // setters; the names stay.
  void setColorWord(std::uint32_t word) { m_color.setFrom(EntityColor(word)); }
  // The word of a ByColor colour with these components.
  void setRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Replace one component of a ByColor colour; any other method throws 4.
  void setRed(std::uint8_t red) { setComponent(16, red); }
  void setGreen(std::uint8_t green) { setComponent(8, green); }
  void setBlue(std::uint8_t blue) { setComponent(0, blue); }
  // ByColor gives its own component, ByACI the table colour of its index (an index
  // outside the table's 0-255 gives 0), every other method 0.
  std::uint8_t red() const { return component(16); }
  std::uint8_t green() const { return component(8); }
  std::uint8_t blue() const { return component(0); }

  const QvString& colorName() const { return m_colorName; }
  const QvString& bookName() const { return m_bookName; }
  // A book name is only kept with a colour name: false when one was given without.
  bool setNames(const QvString& colorName, const QvString& bookName);
  // The DXF form of the names: book name (or "UNNAMED"), "$", colour name; empty
  // without a colour name.
  QvString namesText() const;
  // Splits at the first "$"; false and no change without one.
  bool setNamesFromText(const QvString& text);
  // The colour name, else "BYLAYER", "BYBLOCK", "r,g,b", the name or number of an
  // index, "None"; empty for the methods a file may carry but the setters refuse.
  QvString displayName() const;

  // The colour's form in the DWG files of the filer's version.
  void readDwgColor(QvDbDwgFiler* filer);
  void writeDwgColor(QvDbDwgFiler* filer) const;
  // The form of 2004 and later files, with the names, whatever the filer's version.
  void readDwgFullColor(QvDbDwgFiler* filer);
  void writeDwgFullColor(QvDbDwgFiler* filer) const;
  // Groups 62, 420 and 430, each plus the offset.
  void readDxfColor(QvDbDxfFiler* filer, int codeOffset = 0);
  void writeDxfColor(QvDbDxfFiler* filer, int codeOffset = 0) const;

  friend bool operator==(const QvCmColor& a, const QvCmColor& b)
  {
    return a.m_color == b.m_color && a.m_colorName == b.m_colorName && a.m_bookName == b.m_bookName;
  }
  friend bool operator!=(const QvCmColor& a, const QvCmColor& b) { return !(a == b); }

private:
  bool isMethodOrIndex(std::uint8_t method, int index) const;
  void setComponent(int shift, std::uint8_t value);
  std::uint8_t component(int shift) const;

  EntityColor m_color;
  QvString m_colorName;
  QvString m_bookName;
};

// A colour index read through a filer: one outside 0 to 257 is reported to the host,
// naming the object that the filer's controller is reading, and replaced by ByLayer.
std::int16_t checkedColorIndex(std::int16_t index, const QvDbFiler* filer);
