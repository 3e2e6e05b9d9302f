#include "fonts/QvShxBigFont.h"

QV_DEFINE_MEMBERS(QvShxBigFont, QvFont, u"QvShxBigFont")

bool QvShxBigFont::isEscapeByte(std::uint16_t byte) const
{
  for (const EscapeRange& range : m_escapeRanges) {
    if (byte >= range.low && byte <= range.high)
      return true;
  }
  return false;
}

bool QvShxBigFont::hasCharacter(std::uint16_t code) const
{
  return m_codes.count(code) != 0;
}

void QvShxBigFont::addEscapeRange(std::uint16_t low, std::uint16_t high)
{
  m_escapeRanges.append({low, high});
}
