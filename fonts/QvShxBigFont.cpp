#include "fonts/QvShxBigFont.h"

#include "fonts/QvFontFlags.h"
#include "fonts/QvShxShapeRun.h"
#include "runtime/QvStreamBuf.h"

QV_DEFINE_MEMBERS(QvShxBigFont, QvShxFont, u"QvShxBigFont")

int QvShxBigFont::initialize(QvStreamBuf* stream)
{
  const int kind = detectShxKind(stream);
  if (kind == 0)
    return eFileInternalError;
  setFlags(kind | kFontBigFont);
  const std::uint32_t size = stream->size();
  const auto word = [&] {
    const std::uint8_t low = stream->readByte();
    return std::uint16_t(low | stream->readByte() << 8);
  };
  word();
  const std::int16_t entryCount = std::int16_t(word());
  const std::uint16_t rangeCount = word();
  // Counts are checked against the file before anything is reserved.
  const std::uint64_t indexPosition = std::uint64_t(stream->position()) + 4u * rangeCount;
  if (entryCount < 0 || indexPosition + 8u * std::uint64_t(entryCount) > size)
    throw QvError(eEndOfFile);
  m_escapeRanges.reserve(rangeCount);
  for (std::uint16_t i = 0; i < rangeCount; ++i) {
    const std::uint16_t low = word();
    m_escapeRanges.push_back({low, word()});
  }
  const std::uint32_t dataPosition = std::uint32_t(indexPosition + 8u * std::uint64_t(entryCount));
  struct Entry
  {
    std::uint16_t code;
    std::uint32_t offset;
  };
  std::vector<Entry> entries(static_cast<std::size_t>(entryCount));
  for (Entry& entry : entries) {
    entry.code = word();
    word();
    const std::uint32_t low = word();
    entry.offset = low | std::uint32_t(word()) << 16;
  }
  m_data.resize(size - dataPosition);
  if (!m_data.empty())
    stream->readBlock(m_data.data(), std::uint32_t(m_data.size()));
  for (const Entry& entry : entries) {
    // A definition outside the definitions area leaves its character missing.
    if (entry.offset >= dataPosition && entry.offset - dataPosition < m_data.size())
      m_index.try_emplace(entry.code).first->second.offset = entry.offset - dataPosition;
  }
  readFontInformation(0, true);
  return eOk;
}

bool QvShxBigFont::isEscapeByte(std::uint16_t byte) const
{
  for (const EscapeRange& range : m_escapeRanges) {
    if (byte >= range.low && byte <= range.high)
      return true;
  }
  return false;
}

int QvShxBigFont::runSubshape(ShapeRun& run)
{
  QvShxByteCursor& cursor = run.cursor;
  const std::uint8_t first = cursor.byte();
  if (first != 0)
    return runSubshapeOrMain(first, run, false);
  // The extended form places and sizes the subshape and restores scale and position after it.
  const std::uint8_t high = cursor.byte();
  const std::uint16_t number = std::uint16_t(high << 8 | cursor.byte());
  const double scaleX = run.scaleX;
  const double scaleY = run.scaleY;
  const QvGePoint2d position = run.position;
  const std::int8_t originX = cursor.signedByte();
  const std::int8_t originY = cursor.signedByte();
  run.position = QvGePoint2d(position.x + originX, position.y + originY);
  const std::uint8_t width = cursor.byte();
  const std::uint8_t height = cursor.byte();
  run.scaleX = width / m_above;
  run.scaleY = height / m_above;
  const int error = runSubshapeOrMain(number, run, true);
  run.scaleX = scaleX;
  run.scaleY = scaleY;
  run.position = position;
  return error;
}

int QvShxBigFont::runSubshapeOrMain(std::uint16_t number, ShapeRun& run, bool extended)
{
  QvShxFont* main = m_mainFont.get();
  if (hasCharacter(number) || !main)
    return runNestedShape(number, run, extended);
  const double bigAbove = m_above != 0.0 ? m_above : 1.0;
  const double mainAbove = main->above() != 0.0 ? main->above() : 1.0;
  return runInOtherFont(*main, number, run, bigAbove / mainAbove);
}

void QvShxBigFont::skipSubshapeOperands(ShapeRun& run)
{
  if (run.cursor.byte() == 0)
    run.cursor.skip(6);
}
