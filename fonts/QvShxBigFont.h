#pragma once
#include "fonts/QvShxFont.h"

#include <cstdint>
#include <vector>

// A big font: an SHX font for double-byte text. Its escape ranges name the bytes that
// begin a double-byte code; its index has 32-bit offsets; its subshapes may be placed
// and sized on their own, and a subshape it lacks is drawn from the style's main font.
class QvShxBigFont : public QvShxFont
{
  QV_DECLARE_MEMBERS(QvShxBigFont);

  // Reads the file. QvError eEndOfFile when the escape ranges or the index announced
  // run past the file; a definition outside the file leaves its character missing.
  int initialize(QvStreamBuf* stream) override;

  // True when the byte lies in one of the escape ranges.
  bool isEscapeByte(std::uint16_t byte) const;

  // Set by the font services after loading; the code page of the text follows it.
  const QvString& fileName() const { return m_fileName; }
  void setFileName(const QvString& fileName) { m_fileName = fileName; }

protected:
  int runSubshape(ShapeRun& run) override;
  void skipSubshapeOperands(ShapeRun& run) override;

private:
  // Runs the subshape in this font, or in the main font when this one lacks it.
  int runSubshapeOrMain(std::uint16_t number, ShapeRun& run, bool extended);

  struct EscapeRange
  {
    std::uint16_t low;
    std::uint16_t high;
  };
  std::vector<EscapeRange> m_escapeRanges;
  QvString m_fileName;
};
