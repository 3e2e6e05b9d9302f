#include "solids/entities/QvModelerDataFiling.h"

#include "database/core/QvDbFiler.h"
#include "solids/modeler/QvDummyModelerGeometry.h"

#include <cmath>

namespace {

constexpr std::uint32_t kLastFullVersion = 21200;
constexpr std::uint32_t kLeastOwnVersion = 400;
constexpr std::uint32_t kGroupLength = 255;
constexpr std::uint32_t kAllPointsUpTo = 255;
// The reciprocal as the writer has always used it, so the step comes out alike.
constexpr double kPointStepFactor = 0.00392156862745098;
constexpr int kSatLineGroup = 1;
constexpr int kSatPieceGroup = 3;

struct DrawingSatVersion
{
  int lastDwgVersion;
  std::uint32_t satVersion;
};

constexpr DrawingSatVersion kSatVersions[] = {
    {kDwgR14, 106},
    {kDwgR2000, 400},
    {kDwgR2004, 20800},
    {kDwgR2007, kLastFullVersion},
};

} // namespace

std::uint32_t satVersionForDrawing(int dwgVersion)
{
  for (const DrawingSatVersion& row : kSatVersions)
    if (dwgVersion <= row.lastDwgVersion)
      return row.satVersion;
  throw QvError(eInvalidInput);
}

std::uint32_t satVersionToWrite(std::uint32_t version, QvModelerGeometry* geometry)
{
  version &= kModelerVersionMask;
  if (version != kLastFullVersion || !geometry)
    return version;
  std::uint32_t own = 0;
  geometry->readFromStream(nullptr, &own, true);
  own &= kModelerVersionMask;
  return own >= kLeastOwnVersion ? own : kLeastOwnVersion;
}

std::uint8_t transformSatChar(std::uint8_t c, QvSatTurnRange last)
{
  if (c == '\t')
    return ' ';
  if (c >= 33 && c <= std::uint8_t(last))
    return std::uint8_t(159 - c);
  return c;
}

void transformSatText(std::vector<std::uint8_t>& bytes, QvSatTurnRange last)
{
  for (std::uint8_t& byte : bytes)
    byte = transformSatChar(byte, last);
}

void transformSatText(std::string& bytes, QvSatTurnRange last)
{
  for (char& byte : bytes)
    byte = char(transformSatChar(std::uint8_t(byte), last));
}

std::vector<std::uint32_t> decimatedPointIndices(std::uint32_t count)
{
  std::vector<std::uint32_t> kept;
  if (count <= kAllPointsUpTo) {
    for (std::uint32_t i = 0; i < count; ++i)
      kept.push_back(i);
    return kept;
  }
  const auto step = std::uint32_t(std::ceil(double(count + 1) * kPointStepFactor));
  for (std::uint32_t i = 0; i < count - 1; i += step)
    kept.push_back(i);
  kept.push_back(count - 1);
  return kept;
}

std::vector<SatGroup> splitSatLines(const std::vector<std::uint8_t>& bytes, bool transform)
{
  std::vector<SatGroup> groups;
  std::string buffer;
  bool lineEnded = false;
  for (std::uint8_t byte : bytes) {
    const bool lineEnd = byte == '\r' || byte == '\n';
    if (lineEnded) {
      lineEnded = false;
      if (lineEnd)
        continue;
    } else if (lineEnd) {
      if (!buffer.empty())
        groups.push_back({kSatLineGroup, std::move(buffer)});
      buffer.clear();
      lineEnded = true;
      continue;
    }
    if (buffer.size() == kGroupLength) {
      groups.push_back({kSatPieceGroup, std::move(buffer)});
      buffer.clear();
    }
    buffer.push_back(char(transform ? transformSatChar(byte, kSatThroughTilde) : (byte == '\t' ? ' ' : byte)));
  }
  if (!buffer.empty())
    groups.push_back({kSatLineGroup, std::move(buffer)});
  return groups;
}

void SatLineJoiner::emit(std::string line)
{
  if (m_transform)
    transformSatText(line, kSatThroughDelete);
  m_text += line;
  m_text += '\n';
}

void SatLineJoiner::line(const std::string& text)
{
  std::string whole = m_pending ? m_pieces + text : text;
  m_pending = false;
  m_pieces.clear();
  emit(std::move(whole));
}

void SatLineJoiner::piece(const std::string& text)
{
  m_pieces += text;
  m_pending = true;
  if (m_pieces.size() >= kGroupLength)
    return;
  m_pending = false;
  emit(std::move(m_pieces));
  m_pieces.clear();
}

const std::string& SatLineJoiner::finish()
{
  if (m_pending) {
    m_pending = false;
    emit(std::move(m_pieces));
    m_pieces.clear();
  }
  return m_text;
}

QvSmartPtr<QvModelerGeometry> newOnDemandModelerGeometry()
{
  QvSmartPtr<QvModelerGeometryOnDemand> made = QvModelerGeometryOnDemand::makeThroughClass();
  if (!made)
    throw QvError(eNotInitializedYet);
  return made;
}
