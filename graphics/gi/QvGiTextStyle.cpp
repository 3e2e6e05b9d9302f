#include "graphics/gi/QvGiTextStyle.h"

#include "fonts/QvFontServices.h"
#include "fonts/QvFontTable.h"
#include "geometry/QvGeAngle.h"

#include <cmath>

namespace {
// 85°: obliquing steeper than this, either way, is refused.
constexpr double kSteepestOblique = 1.4835298641951802;
} // namespace

QvGiTextStyle::QvGiTextStyle()
{
  if (QvFontTable* table = QvFontTable::instance())
    font = table->defaultFont();
}

void QvGiTextStyle::set(const QvString& fontFileName, const QvString& bigFontFileName, double size, double scale,
                        double oblique, double trackingValue, bool backward, bool upsideDown, bool vertical,
                        bool overlined, bool underlined)
{
  putFontFileName(fontFileName);
  putBigFontFileName(bigFontFileName);
  putTextSize(size);
  putXScale(scale);
  putObliqueAngle(oblique);
  putTracking(trackingValue);
  putBackward(backward);
  putUpsideDown(upsideDown);
  putVertical(vertical);
  putOverlined(overlined);
  putUnderlined(underlined);
  markFontsLoaded(false);
}

void QvGiTextStyle::putXScale(double scale)
{
  xScale = scale > 0.0 ? scale : 1.0;
}

void QvGiTextStyle::putObliqueAngle(double angle)
{
  double a = std::fmod(angle, kGeTwoPi);
  if (a < 0.0)
    a += kGeTwoPi;
  obliqueAngle = (a > kSteepestOblique && a < kGeTwoPi - kSteepestOblique) ? 0.0 : a;
}

void QvGiTextStyle::putTracking(double value)
{
  tracking = (value >= 0.75 && value <= 4.0) ? value : 1.0;
}

void QvGiTextStyle::putFontFileName(const QvString& name)
{
  fontDescriptor.fileName = name;
  fontDescriptor.typeface = QvString();
  markShxFont(true);
  markFontsLoaded(false);
}

void QvGiTextStyle::putBigFontFileName(const QvString& name)
{
  m_bigFontFileName = name;
  markShxFont(true);
  markFontsLoaded(false);
}

void QvGiTextStyle::putTypeface(const QvString& typeface, bool bold, bool italic, std::uint8_t charset,
                                std::uint8_t pitchAndFamily)
{
  fontDescriptor.typeface = typeface;
  fontDescriptor.fileName = QvString();
  m_bigFontFileName = QvString();
  fontDescriptor.flags =
      (bold ? 1u << 25 : 0u) | (italic ? 1u << 24 : 0u) | (std::uint32_t(charset) << 8) | std::uint32_t(pitchAndFamily);
  markShxFont(false);
  markFontsLoaded(false);
}

QvString QvGiTextStyle::typeface(bool& bold, bool& italic, std::uint8_t& charset, std::uint8_t& pitchAndFamily) const
{
  bold = (fontDescriptor.flags & (1u << 25)) != 0;
  italic = (fontDescriptor.flags & (1u << 24)) != 0;
  charset = std::uint8_t(fontDescriptor.flags >> 8);
  pitchAndFamily = std::uint8_t(fontDescriptor.flags);
  return fontDescriptor.typeface;
}

QvString QvGiTextStyle::fontFilePath(QvDbDatabase* database)
{
  if (fontsLoaded())
    return loadedFontPath;
  if (const QvSmartPtr<QvFontServices> services = QvFontServices::running())
    loadedFontPath = services->fontFilePath(*this, database);
  return loadedFontPath;
}

void QvGiTextStyle::loadFonts(QvDbDatabase* database)
{
  if (fontsLoaded())
    return;
  if (const QvSmartPtr<QvFontServices> services = QvFontServices::running()) {
    services->loadStyleFonts(*this, database);
    markShxFont(!font || font->isShxFont());
  }
  markFontsLoaded(true);
}
