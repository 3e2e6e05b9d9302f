#include "database/host/QvDbFontServices.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvFontTable.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

QV_DEFINE_MEMBERS(QvDbFontServices, QvRxObject, u"QvDbFontServices")

namespace {

// The big-font kind of the name-mapping and replacement calls.
constexpr int kMapBigFont = 4;
// The face that draws the text of a big font that is missing (fonts-wqy-microhei).
constexpr const char16_t* kCjkStandInFace = u"WenQuanYi Micro Hei";

QvString withoutLeadingBlanks(const QvString& name)
{
  int start = 0;
  while (start < name.length() && name.text()[start] == u' ')
    ++start;
  return name.tailFrom(start);
}

bool isTrueTypeName(const QvString& name)
{
  const QvString extension = upperFileExtension(name);
  return extension == u".TTF" || extension == u".TTC";
}

// The searches of one style in one drawing.
class FontSearch
{
public:
  FontSearch(const QvGiTextStyle& style, QvDbDatabase* database)
      : fileName(withoutLeadingBlanks(style.fontDescriptor.fileName))
      , typeface(style.fontDescriptor.typeface)
      , m_host(database ? database->hostServices() : nullptr)
      , m_database(database)
  {
  }

  QvString locate(const QvString& name, int hint) const
  {
    return m_host && !name.isEmpty() ? m_host->locateFile(name, m_database, hint) : QvString();
  }
  QvString mapped(const QvString& name, int hint) const
  {
    return m_host && !name.isEmpty() ? m_host->fallbackFontName(name, hint) : QvString();
  }
  QvString replacement(const QvString& name, int hint) const
  {
    return m_host ? m_host->replacementFontName(name, hint) : QvString();
  }
  // The font's file as the host's font map names it.
  QvString mappedFontPath() const
  {
    const QvString name = !fileName.isEmpty() ? mapped(fileName, kFindFontFile)
                                              : mapped(typeface, kFindShapeFile);
    return locate(name, kFindFontFile);
  }
  // The file that carries the typeface, and its name.
  QvString facePath(const QvFontDescriptor& descriptor, QvString& faceFileName) const
  {
    if (!m_host || typeface.isEmpty())
      return QvString();
    m_host->trueTypeFileByFace(typeface, (descriptor.flags & 1u << 25) != 0, (descriptor.flags & 1u << 24) != 0,
                               faceFileName);
    return locate(faceFileName, kFindTrueTypeFile);
  }

  const QvString fileName;
  const QvString typeface;

private:
  QvDbHostAppServices* m_host;
  QvDbDatabase* m_database;
};

} // namespace

void QvDbFontServices::start()
{
  registerClass();
  registryRoot()->setItem(QvString(kFontServicesKey), QvRxObjectImpl<QvDbFontServices>::createObject().get());
}

void QvDbFontServices::stop()
{
  registryRoot()->removeByName(QvString(kFontServicesKey));
  unregisterClass();
}

QvSmartPtr<QvFont> QvDbFontServices::defaultFont() const
{
  QvFontTable* table = QvFontTable::instance();
  return table ? table->defaultFont() : QvSmartPtr<QvFont>();
}

QvString QvDbFontServices::fontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const
{
  const FontSearch search(style, database);
  if (style.isShapeFile() && (style.flags & kTextStyleShapeLoaded) == 0) {
    QvString path = search.locate(search.mapped(search.fileName, kFindTrueTypeFile), kFindShapeFile);
    if (path.isEmpty())
      path = search.locate(search.fileName, kFindShapeFile);
    if (path.isEmpty())
      path = search.locate(search.replacement(search.fileName, kFindTrueTypeFile), kFindShapeFile);
    return path;
  }
  QvString path = search.mappedFontPath();
  if (path.isEmpty())
    path = search.locate(search.fileName, kFindFontFile);
  if (path.isEmpty()) {
    QvString faceFile;
    path = search.facePath(style.fontDescriptor, faceFile);
  }
  if (path.isEmpty()) {
    const int hint = !search.typeface.isEmpty() ? kFindShapeFile : !search.fileName.isEmpty() ? kFindFontFile : 0;
    path = search.locate(search.replacement(search.fileName, hint), kFindFontFile);
  }
  return path;
}

QvString QvDbFontServices::bigFontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const
{
  const QvString bigFont = style.bigFontFileName();
  if (bigFont.isEmpty())
    return QvString();
  const FontSearch search(style, database);
  QvString path = search.locate(search.mapped(bigFont, kMapBigFont), kFindFontFile);
  if (path.isEmpty())
    path = search.locate(bigFont, kFindShapeFile);
  if (path.isEmpty())
    path = search.locate(search.replacement(bigFont, kMapBigFont), kFindFontFile);
  return path;
}

void QvDbFontServices::loadStyleFonts(QvGiTextStyle& style, QvDbDatabase* database) const
{
  QvFontTable* table = QvFontTable::instance();
  if (!table)
    return;
  if (style.isShapeFile()) {
    if ((style.flags & kTextStyleShapeLoaded) != 0)
      return;
    const QvString path = fontFilePath(style, database);
    if (!path.isEmpty()) {
      if (QvSmartPtr<QvFont> font = table->loadFont(path)) {
        style.font = font;
        style.loadedFontPath = path;
      }
      style.markShapeLoaded(true);
    } else if (QvDbHostAppServices* host = database ? database->hostServices() : nullptr) {
      // Its shapes draw nothing; the user learns which file is missing.
      host->warningText(QvError_FileNotFound(style.fontFileName()).messageText());
    }
    style.markFontsLoaded(true);
    return;
  }

  style.bigFont = nullptr;
  const FontSearch search(style, database);
  const auto byPath = [&](const QvString& path) {
    if (path.isEmpty())
      return false;
    QvSmartPtr<QvFont> font = table->loadFont(path);
    if (!font)
      return false;
    style.font = font;
    style.loadedFontPath = path;
    return true;
  };
  const auto byFace = [&](const QvFontDescriptor& descriptor, const QvString& path) {
    QvSmartPtr<QvFont> font = table->loadFaceFont(descriptor, path);
    if (!font)
      return false;
    style.font = font;
    style.loadedFontPath = path;
    return true;
  };

  bool found = byPath(search.mappedFontPath());
  if (!found && !search.fileName.isEmpty()) {
    const QvString path = search.locate(search.fileName, kFindFontFile);
    if (!path.isEmpty() && !search.typeface.isEmpty()) {
      QvFontDescriptor withoutFace = style.fontDescriptor;
      withoutFace.typeface = QvString();
      found = byFace(style.fontDescriptor, path) || byFace(withoutFace, path);
    } else {
      found = byPath(path);
    }
  }
  if (!found && !search.typeface.isEmpty()) {
    QvString faceFile;
    const QvString path = search.facePath(style.fontDescriptor, faceFile);
    found = byFace(style.fontDescriptor, path);
    if (found && !path.isEmpty())
      style.fontDescriptor.fileName = faceFile;
  }
  const QvString storedName = style.fontDescriptor.fileName;
  if (!found && !storedName.isEmpty() && search.typeface.isEmpty() && upperFileExtension(storedName) != u".SHX") {
    // The file name may name a typeface.
    style.fontDescriptor.typeface = storedName;
    found = byFace(style.fontDescriptor, storedName);
    if (!found)
      style.fontDescriptor.typeface = QvString();
  }
  if (!found) {
    QvString name;
    int hint = 0;
    if (!search.typeface.isEmpty()) {
      name = search.typeface;
      hint = kFindShapeFile;
    } else if (!storedName.isEmpty()) {
      name = storedName;
      hint = isTrueTypeName(storedName) ? kFindShapeFile : kFindFontFile;
      if (hint == kFindFontFile && upperFileExtension(storedName) != u".SHX")
        name += u".shx";
    }
    found = byPath(search.locate(search.replacement(name, hint), kFindFontFile));
  }
  if (!found) {
    const bool gdt = storedName.compareNoCase(u"gdt") == 0 || storedName.compareNoCase(u"gdt.shx") == 0;
    style.font = gdt ? table->gdtFont() : table->defaultFont();
    return;
  }

  if (!style.font->isShxFont()) {
    // The face as the system resolved it; character set and pitch stay as asked.
    QvFontDescriptor described;
    static_cast<QvTrueTypeFont*>(style.font.get())->describe(described);
    style.fontDescriptor.typeface = described.typeface;
    style.fontDescriptor.flags = (style.fontDescriptor.flags & ~(3u << 24)) | (described.flags & 3u << 24);
  }
  QvShxFont* mainFont = style.font->isShxFont() ? static_cast<QvShxFont*>(style.font.get()) : nullptr;
  if (!mainFont || style.bigFontFileName().isEmpty())
    return;
  const QvString bigPath = bigFontFilePath(style, database);
  const QvSmartPtr<QvFont> big = bigPath.isEmpty() ? QvSmartPtr<QvFont>() : table->loadFont(bigPath);
  if (!big || !big->isShxFont() || (big->flags() & kFontBigFont) == 0) {
    // A missing big font: double-byte text draws with the CJK face.
    QvFontDescriptor cjk;
    cjk.typeface = QvString(kCjkStandInFace);
    style.bigFont = table->loadFaceFont(cjk, QvString());
    return;
  }
  auto* bigFont = static_cast<QvShxBigFont*>(big.get());
  bigFont->setFileName(style.bigFontFileName());
  bigFont->setMainFont(mainFont);
  style.bigFont = big;
}
