#pragma once
#include "fonts/QvFont.h"
#include "runtime/QvString.h"

class QvDbDatabase;
class QvGiTextStyle;

// Resolves the fonts of a text style for a drawing; the database's side supplies it under
// the registry key "QvDbFontServices".
class QvFontServices : public QvRxObject
{
public:
  // Loads the style's font and big font; the style never ends without a font.
  virtual void loadStyleFonts(QvGiTextStyle& style, QvDbDatabase* database) const = 0;
  // The full path of the style's font file as the host's searches find it; empty when none.
  virtual QvString fontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const = 0;
  virtual QvString bigFontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const = 0;
  virtual QvSmartPtr<QvFont> defaultFont() const = 0;

  // The services of the running database module; null when none runs.
  static QvSmartPtr<QvFontServices> running();
};

inline constexpr const char16_t* kFontServicesKey = u"QvDbFontServices";
