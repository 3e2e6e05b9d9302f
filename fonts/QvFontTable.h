#pragma once
#include "fonts/QvFont.h"
#include "fonts/QvFontDescriptor.h"
#include "runtime/QvMutex.h"
#include "runtime/QvString.h"

#include <map>

// The one cache of loaded fonts: each shape-font file by its path and each TrueType face
// by its description is read once and shared by every style that uses it. It owns the two
// built-in stroke fonts, the default text font and the font of tolerance symbols, so that
// text always draws; each is built when first asked for, not at start-up.
class QvFontTable : public QvRxObject
{
public:
  // The table while the database module runs; null before and after.
  static QvFontTable* instance();

  // The font of the file: a shape font, big font or stroke font by its path, read once.
  // A file that cannot be read gives the default font, kept under its key; a file of an
  // unknown kind gives null.
  QvSmartPtr<QvFont> loadFont(const QvString& path);
  // The TrueType font of the face, from the file when one is given; null when none.
  QvSmartPtr<QvFont> loadFaceFont(const QvFontDescriptor& descriptor, const QvString& path);
  QvSmartPtr<QvFont> defaultFont() const;
  QvSmartPtr<QvFont> gdtFont() const;

  QvSmartPtr<QvFont> find(const QvString& key) const;
  void add(const QvString& key, QvFont* font);

private:
  QvSmartPtr<QvFont> loadShapeFile(const QvString& path) const;

  mutable QvMutex m_lock;
  mutable QvSmartPtr<QvFont> m_defaultFont;
  mutable QvSmartPtr<QvFont> m_gdtFont;
  std::map<std::u16string, QvSmartPtr<QvFont>> m_fonts;
};

// The key of a shape-font path: the path, with ".shx" added when it has no extension;
// false (and an empty key) for a TrueType file.
bool shxFileKey(const QvString& path, QvString& key);
// The key of a TrueType face: its typeface, bold and italic as 1 or 0, then the
// character set and the pitch and family as three digits each.
QvString fontKey(const QvFontDescriptor& descriptor);
// The upper-cased last four characters of the name.
QvString upperFileExtension(const QvString& name);

// Made by the database module's start-up, first thing, and dropped by its shut-down;
// a second start keeps the table there is.
void initFontTable();
void uninitFontTable();
