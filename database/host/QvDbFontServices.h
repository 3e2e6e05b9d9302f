#pragma once
#include "fonts/QvFontServices.h"

// The font services of a drawing: which file a text style's font comes from, asked of the
// database's host services in a fixed order (the host's font map, the style's own file,
// the typeface's file, the file name as a typeface, the host's replacement), the fonts
// themselves taken from the font table, and the built-in fonts when nothing is found.
class QvDbFontServices : public QvFontServices
{
  QV_DECLARE_MEMBERS(QvDbFontServices);

  void loadStyleFonts(QvGiTextStyle& style, QvDbDatabase* database) const override;
  QvString fontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const override;
  QvString bigFontFilePath(const QvGiTextStyle& style, QvDbDatabase* database) const override;
  QvSmartPtr<QvFont> defaultFont() const override;

  // Registers the class and stores one instance under kFontServicesKey; the other way
  // round at shut-down.
  static void start();
  static void stop();
};
