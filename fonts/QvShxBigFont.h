#pragma once
#include "fonts/QvFont.h"
#include "runtime/QvArray.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <set>

// A big font: an SHX font for double-byte text, whose escape ranges name the bytes
// that begin a double-byte code. This form keeps what decoding text asks of a big font
// (the escape ranges, the codes it defines, the file name that gives its code page);
// reading the file and drawing its shapes belong to the SHX fonts.
class QvShxBigFont : public QvFont
{
  QV_DECLARE_MEMBERS(QvShxBigFont);

  // True when the byte lies in one of the escape ranges.
  bool isEscapeByte(std::uint16_t byte) const;
  virtual bool hasCharacter(std::uint16_t code) const;

  // Set by the font services after loading; the code page of the text follows it.
  const QvString& fileName() const { return m_fileName; }
  void setFileName(const QvString& fileName) { m_fileName = fileName; }

  // Filled as the font's escape ranges and index are read.
  void addEscapeRange(std::uint16_t low, std::uint16_t high);
  void addCharacter(std::uint16_t code) { m_codes.insert(code); }

private:
  struct EscapeRange
  {
    std::uint16_t low;
    std::uint16_t high;
  };
  QvArray<EscapeRange> m_escapeRanges;
  std::set<std::uint16_t> m_codes;
  QvString m_fileName;
};
