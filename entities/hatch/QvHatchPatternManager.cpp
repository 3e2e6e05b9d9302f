#include "entities/hatch/QvHatchPatternManager.h"

#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "entities/hatch/QvPatText.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <string_view>

namespace {

constexpr int eBadPatternName = 132;
// A pattern file larger than this holds no pattern the manager reads.
constexpr std::uint32_t kMaxPatternFileBytes = 16u << 20;

// Each byte one character of the same code, as pattern files are read.
QvString bytesAsText(std::string_view bytes)
{
  QvString text;
  for (const char byte : bytes)
    text.appendChar(char16_t(static_cast<unsigned char>(byte)));
  return text;
}

// "*" any run of characters, "?" any one; the rest compares exactly. The last star is
// retried, never the earlier ones, so hostile names cost no more than length by length.
bool matchesWildcard(std::u16string_view name, std::u16string_view pattern)
{
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::u16string_view::npos;
  std::size_t mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] != u'*' && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    }
    else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    }
    else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    }
    else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

// The name, upper-cased, matches one item of the list.
bool matchesNameList(const QvString& name, const QvString& nameList)
{
  QvString upper = name;
  upper.toUpperInPlace();
  const std::u16string_view candidate(upper.text(), std::size_t(upper.length()));
  const std::u16string_view list(nameList.text(), std::size_t(nameList.length()));
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(u',', start), list.size());
    if (matchesWildcard(candidate, list.substr(start, comma - start)))
      return true;
    start = comma + 1;
  }
  return false;
}

// A custom name that could lead out of the pattern folders.
bool leavesFolder(const QvString& name)
{
  return name.findOneOf(u"/\\:") >= 0 || name.findText(u"..") >= 0;
}

// The little-endian values of a compiled block; reading past its end throws eInvalidInput.
class BlockCursor
{
public:
  explicit BlockCursor(std::string_view bytes)
      : m_bytes(bytes)
  {
  }
  std::string_view take(std::size_t count)
  {
    if (count > m_bytes.size() - m_at)
      throw QvError(eInvalidInput);
    const std::string_view taken = m_bytes.substr(m_at, count);
    m_at += count;
    return taken;
  }
  std::uint8_t uint8() { return std::uint8_t(take(1)[0]); }
  std::int32_t int32()
  {
    const std::string_view b = take(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = value << 8 | std::uint8_t(b[std::size_t(i)]);
    return std::int32_t(value);
  }
  // A value that is not a normal number reads as 0.
  double real()
  {
    const std::string_view b = take(8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
      bits = bits << 8 | std::uint8_t(b[std::size_t(i)]);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return std::fpclassify(value) == FP_NORMAL ? value : 0.0;
  }

private:
  std::string_view m_bytes;
  std::size_t m_at = 0;
};

class QvHatchPatternManagerImpl : public QvHatchPatternManager
{
public:
  void setHostServices(QvDbHostAppServices* services) override { m_services = services; }
  int loadPattern(std::int32_t patternType, const QvString& name, std::int32_t measurement,
                  QvHatchPattern& pattern) override;
  void addPattern(std::int32_t patternType, const QvString& name, const QvHatchPattern& pattern,
                  std::int32_t measurement) override;

private:
  struct LessNoCase
  {
    bool operator()(const QvString& a, const QvString& b) const { return a.compareNoCase(b) < 0; }
  };

  int readPatternFile(const QvString& file, const QvString& nameList, const QvString& suffix);
  int store(int result, const std::vector<QvNamedHatchPattern>& patterns, const QvString& suffix);
  bool lookUp(const QvString& key, QvHatchPattern& pattern) const;

  std::map<QvString, QvHatchPattern, LessNoCase> m_cache;
  QvDbHostAppServices* m_services = nullptr;
  bool m_englishRead = false;
  bool m_isoRead = false;
};

QvString keySuffix(std::int32_t patternType, std::int32_t measurement)
{
  if (patternType != kHatchPredefined)
    return QvString();
  return measurement != 0 ? QvString(u"_iso") : QvString(u"_eng");
}

bool QvHatchPatternManagerImpl::lookUp(const QvString& key, QvHatchPattern& pattern) const
{
  const auto found = m_cache.find(key);
  if (found == m_cache.end())
    return false;
  pattern = found->second;
  return true;
}

int QvHatchPatternManagerImpl::store(int result, const std::vector<QvNamedHatchPattern>& patterns,
                                     const QvString& suffix)
{
  for (const QvNamedHatchPattern& pattern : patterns)
    m_cache.emplace(pattern.name + suffix, pattern.lines);
  return result;
}

int QvHatchPatternManagerImpl::loadPattern(std::int32_t patternType, const QvString& name, std::int32_t measurement,
                                           QvHatchPattern& pattern)
{
  if (patternType == kHatchUserDefined)
    return eInvalidInput;
  const QvString suffix = keySuffix(patternType, measurement);
  QvString file;
  if (patternType == kHatchPredefined) {
    file = measurement != 0 ? QvString(u"acadiso.pat") : QvString(u"acad.pat");
    bool& read = measurement != 0 ? m_isoRead : m_englishRead;
    if (!read) {
      readPatternFile(file, u"*", suffix);
      read = true;
    }
  }
  else if (patternType == kHatchCustomDefined) {
    if (leavesFolder(name))
      return eBadPatternName;
    file = name + u".pat";
  }
  if (lookUp(name + suffix, pattern))
    return eOk;
  if (patternType == kHatchPredefined)
    return eBadPatternName;
  if (const int result = readPatternFile(file, name, suffix))
    return result;
  return lookUp(name + suffix, pattern) ? eOk : eBadPatternName;
}

void QvHatchPatternManagerImpl::addPattern(std::int32_t patternType, const QvString& name,
                                           const QvHatchPattern& pattern, std::int32_t measurement)
{
  if (patternType == kHatchUserDefined)
    throw QvError(eInvalidInput);
  m_cache.emplace(name + keySuffix(patternType, measurement), pattern);
}

int QvHatchPatternManagerImpl::readPatternFile(const QvString& file, const QvString& nameList,
                                               const QvString& suffix)
{
  const QvString path = m_services ? m_services->locateFile(file, nullptr, kFindPatternFile) : file;
  std::vector<QvNamedHatchPattern> patterns;
  if (path.isEmpty()) {
    if (file == u"acad.pat")
      return store(readCompiledPatterns(builtInEnglishPatterns(), nameList, patterns), patterns, suffix);
    if (file == u"acadiso.pat")
      return store(readCompiledPatterns(builtInIsoPatterns(), nameList, patterns), patterns, suffix);
    return eFileNotFound;
  }
  QvDbSystemServices* system = m_services ? m_services->systemServices() : databaseSystemServices();
  if (!system)
    throw QvError(eNotInitializedYet);
  const QvSmartPtr<QvStreamBuf> stream = system->openFileStream(path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  const std::uint32_t size = stream->size();
  if (size > kMaxPatternFileBytes)
    return eBadPatternName;
  std::string bytes(size, '\0');
  stream->toStart();
  stream->readBlock(bytes.data(), size);
  return store(readPatternText(bytes, nameList, patterns), patterns, suffix);
}

}

QV_DEFINE_MEMBERS_WITH(QvHatchPatternManager, QvRxObject, u"QvHatchPatternManager",
                       &qvdetail::pseudoConstruct<QvHatchPatternManagerImpl>, QvClassFilingData{})

int readPatternText(std::string_view bytes, const QvString& nameList, std::vector<QvNamedHatchPattern>& patterns)
{
  int result = eBadPatternName;
  qvpat::readPatterns(bytes, [&](const std::string& name, const std::vector<qvpat::Numbers>& lines) {
    QvNamedHatchPattern pattern{bytesAsText(name), {}};
    if (!matchesNameList(pattern.name, nameList))
      return;
    for (const qvpat::Numbers& numbers : lines) {
      QvHatchPatternLine line;
      line.angle = numbers[0] * qvpat::kRadiansPerDegree;
      line.basePoint = QvGePoint2d(numbers[1], numbers[2]);
      line.offset = QvGeVector2d(numbers[3], numbers[4]);
      for (std::size_t i = 5; i < numbers.size(); ++i)
        line.dashes.append(numbers[i]);
      pattern.lines.append(line);
    }
    patterns.push_back(pattern);
    result = eOk;
  });
  return result;
}

int readCompiledPatterns(std::string_view block, const QvString& nameList, std::vector<QvNamedHatchPattern>& patterns)
{
  BlockCursor outer(block);
  const std::int32_t size = outer.int32();
  if (size < 0)
    throw QvError(eInvalidInput);
  BlockCursor in(outer.take(std::size_t(size)));
  const std::int32_t count = in.int32();
  int result = eBadPatternName;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t nameLength = in.uint8();
    QvNamedHatchPattern pattern{bytesAsText(in.take(nameLength)), {}};
    const std::int32_t lineCount = in.int32();
    for (std::int32_t j = 0; j < lineCount; ++j) {
      QvHatchPatternLine line;
      line.angle = in.real();
      line.basePoint.x = in.real();
      line.basePoint.y = in.real();
      line.offset.x = in.real();
      line.offset.y = in.real();
      const std::int32_t dashCount = in.int32();
      for (std::int32_t k = 0; k < dashCount; ++k)
        line.dashes.append(in.real());
      pattern.lines.append(line);
    }
    if (!matchesNameList(pattern.name, nameList))
      continue;
    patterns.push_back(pattern);
    result = eOk;
  }
  return result;
}
