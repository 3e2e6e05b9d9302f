#include "fonts/QvFontTable.h"

#include "fonts/QvBuiltinStrokeFont.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvStrokeFont.h"
#include "fonts/QvTrueTypeFont.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <mutex>
#include <string>

namespace {

QvSmartPtr<QvFontTable> g_fontTable;
// Other readers may read and write the file while it is read.
constexpr int kShareDenyNone = 0x40;

// The whole stream as text, for the stroke-font reader.
std::string streamText(QvStreamBuf* stream)
{
  stream->toStart();
  std::string text(stream->size(), '\0');
  if (!text.empty())
    stream->readBlock(text.data(), std::uint32_t(text.size()));
  return text;
}

} // namespace


QvFontTable* QvFontTable::instance()
{
  return g_fontTable.get();
}

QvSmartPtr<QvFont> QvFontTable::defaultFont() const
{
  std::lock_guard<QvMutex> guard(m_lock);
  if (!m_defaultFont)
    m_defaultFont = loadStrokeFont(kBuiltinStrokeFontText);
  return m_defaultFont;
}

QvSmartPtr<QvFont> QvFontTable::gdtFont() const
{
  std::lock_guard<QvMutex> guard(m_lock);
  if (!m_gdtFont)
    m_gdtFont = loadToleranceSymbolFont();
  return m_gdtFont;
}

QvSmartPtr<QvFont> QvFontTable::find(const QvString& key) const
{
  std::lock_guard<QvMutex> guard(m_lock);
  const auto found = m_fonts.find(key.toStdU16());
  return found == m_fonts.end() ? QvSmartPtr<QvFont>() : found->second;
}

void QvFontTable::add(const QvString& key, QvFont* font)
{
  std::lock_guard<QvMutex> guard(m_lock);
  m_fonts.try_emplace(key.toStdU16(), font);
}

QvSmartPtr<QvFont> QvFontTable::loadFont(const QvString& path)
{
  QvString key;
  if (!shxFileKey(path, key)) {
    // The face of a TrueType file is known once the file is read; a face read before wins.
    const QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
    if (font->createFont(path, QvFontDescriptor()) != eOk)
      return {};
    QvFontDescriptor described;
    font->describe(described);
    add(fontKey(described), font.get());
    return find(fontKey(described));
  }
  if (QvSmartPtr<QvFont> font = find(key))
    return font;
  QvSmartPtr<QvFont> font = loadShapeFile(path);
  if (font)
    add(key, font.get());
  return find(key);
}

QvSmartPtr<QvFont> QvFontTable::loadFaceFont(const QvFontDescriptor& descriptor, const QvString& path)
{
  const QvString key = fontKey(descriptor);
  if (QvSmartPtr<QvFont> font = find(key))
    return font;
  const QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  if (font->createFont(path, descriptor) != eOk)
    return {};
  add(key, font.get());
  return find(key);
}

QvSmartPtr<QvFont> QvFontTable::loadShapeFile(const QvString& path) const
{
  QvDbSystemServices* services = databaseSystemServices();
  if (!services->canAccessFile(path, GENERIC_READ))
    return defaultFont();
  try {
    const QvSmartPtr<QvStreamBuf> stream = services->openFileStream(path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
    if (QvSmartPtr<QvShxFont> font = loadShxFont(stream.get()))
      return font;
    return loadStrokeFont(streamText(stream.get()));
  } catch (const QvError&) {
    // A damaged font file draws with the default font.
    return defaultFont();
  }
}

bool shxFileKey(const QvString& path, QvString& key)
{
  key = path;
  const int length = path.length();
  if (path.text()[length < 4 ? 0 : length - 4] != u'.') {
    key += u".shx";
    return true;
  }
  const QvString extension = upperFileExtension(path);
  if (extension == u".TTF" || extension == u".TTC") {
    key = QvString();
    return false;
  }
  return true;
}

QvString upperFileExtension(const QvString& name)
{
  QvString extension = name.tailFrom(name.length() < 4 ? 0 : name.length() - 4);
  extension.toUpperInPlace();
  return extension;
}

QvString fontKey(const QvFontDescriptor& descriptor)
{
  return QvString::format(u"%ls%ls%ls%03d%03d", descriptor.typeface.text(), (descriptor.flags & 1u << 25) != 0 ? u"1" : u"0",
             (descriptor.flags & 1u << 24) != 0 ? u"1" : u"0", int(descriptor.flags >> 8 & 0xFF),
             int(descriptor.flags & 0xFF));
}

void initFontTable()
{
  if (g_fontTable)
    return;
  g_fontTable = QvRxObjectImpl<QvFontTable>::createObject();
}

void uninitFontTable()
{
  g_fontTable = nullptr;
}
