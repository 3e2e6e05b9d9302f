#include "database/text/QvFontMapper.h"

#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <mutex>
#include <string>

namespace {

// Chains of substitutes are short; a longer one comes from a damaged map.
constexpr std::size_t kMaxChainLength = 64;

std::mutex g_mapperLock;
// Released by releaseFontMapper, or at process exit.
QvSmartPtr<QvFontMapper> g_mapper;

QvString upperCase(const QvString& text)
{
  QvString upper = text;
  upper.toUpperInPlace();
  return upper;
}

QvSmartPtr<QvFontMapper> currentMapper()
{
  const std::lock_guard<std::mutex> lock(g_mapperLock);
  return g_mapper;
}

}

void QvFontMapper::loadFrom(QvStreamBuf* stream)
{
  if (!stream)
    throw QvError(eInvalidInput);
  const std::lock_guard<QvMutex> lock(m_mutex);
  std::u16string key;
  std::u16string value;
  bool inValue = false;
  const auto insertPair = [&] {
    m_map.emplace(upperCase(QvString(key.data(), static_cast<int>(key.size()))),
                  QvString(value.data(), static_cast<int>(value.size())));
  };
  while (!stream->atEnd()) {
    const std::uint8_t byte = stream->readByte();
    if (byte == ';') {
      inValue = true;
    }
    else if (byte == '\r' || byte == '\n') {
      if (inValue)
        insertPair();
      key.clear();
      value.clear();
      inValue = false;
    }
    else {
      (inValue ? value : key).push_back(byte);
    }
  }
  // A last line without its line end counts only when it names both fonts.
  if (inValue && !key.empty() && !value.empty())
    insertPair();
  m_loaded = true;
}

bool QvFontMapper::isLoaded() const
{
  const std::lock_guard<QvMutex> lock(m_mutex);
  return m_loaded;
}

QvString QvFontMapper::lookup(const QvString& name) const
{
  const std::lock_guard<QvMutex> lock(m_mutex);
  return m_loaded ? lookupUpperCase(upperCase(name)) : QvString();
}

QvString QvFontMapper::lookupUpperCase(const QvString& key) const
{
  const auto found = m_map.find(key);
  return found != m_map.end() ? found->second : QvString();
}

QvString QvFontMapper::resolve(const QvString& name) const
{
  const std::lock_guard<QvMutex> lock(m_mutex);
  if (!m_loaded)
    return QvString();
  std::set<QvString> visited;
  return resolveChain(name, visited);
}

// A name met before on the chain, or a chain grown too long, ends it with no answer, so
// that the substitute found one step earlier stands.
QvString QvFontMapper::resolveChain(const QvString& name, std::set<QvString>& visited) const
{
  const QvString key = upperCase(name);
  if (visited.size() >= kMaxChainLength || !visited.insert(key).second)
    return QvString();

  const auto found = m_map.find(key);
  if (found != m_map.end()) {
    QvString result = found->second;
    const QvString& substitute = found->second;
    if (substitute.findFirstChar(u'.') > 0) {
      // A TrueType or other file ends the chain; a shape file may be mapped in turn.
      if (upperCase(substitute.lastChars(4)) == u".SHX") {
        const QvString further = resolveChain(substitute, visited);
        if (!further.isEmpty())
          result = further;
      }
      return result;
    }
    const QvString further = resolveChain(substitute + u".SHX", visited);
    return further.isEmpty() ? result : further;
  }

  // A file name without an entry of its own falls back to the entry of its base name,
  // trailing underscores removed ("ROMANS__.SHX" finds "ROMANS").
  const int dot = key.findFirstChar(u'.');
  if (dot > 0) {
    QvString base = key.firstChars(dot);
    while (base.length() > 1 && base[base.length() - 1] == u'_')
      base = base.firstChars(base.length() - 1);
    const QvString result = lookupUpperCase(base);
    if (result.isEmpty() || upperCase(result) == key)
      return result;
    const QvString further = resolveChain(result, visited);
    return further.isEmpty() ? result : further;
  }
  // A name that begins with '.' gets the extension once only.
  if (dot == 0 && key.lastChars(4) == u".SHX")
    return QvString();
  return resolveChain(key + u".SHX", visited);
}

void loadFontMap(QvStreamBuf* stream)
{
  QvSmartPtr<QvFontMapper> mapper;
  {
    const std::lock_guard<std::mutex> lock(g_mapperLock);
    if (!g_mapper)
      g_mapper = QvRxObjectImpl<QvFontMapper>::createObject();
    mapper = g_mapper;
  }
  mapper->loadFrom(stream);
}

bool isFontMapLoaded()
{
  const QvSmartPtr<QvFontMapper> mapper = currentMapper();
  return mapper && mapper->isLoaded();
}

QvString mapFontName(const QvString& name, bool resolve)
{
  const QvSmartPtr<QvFontMapper> mapper = currentMapper();
  if (!mapper)
    return QvString();
  return resolve ? mapper->resolve(name) : mapper->lookup(name);
}

void releaseFontMapper()
{
  QvSmartPtr<QvFontMapper> released;
  {
    const std::lock_guard<std::mutex> lock(g_mapperLock);
    released = std::move(g_mapper);
  }
}
