#pragma once
#include "fonts/QvFont.h"
#include "fonts/QvFontDescriptor.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;

// Bits of QvGiTextStyle::flags.
enum QvGiTextStyleFlag : std::uint16_t
{
  kTextStyleShapeFile = 0x0001,
  kTextStyleUpsideDown = 0x0002,
  kTextStyleVertical = 0x0004,
  kTextStyleUnderlined = 0x0008,
  kTextStyleOverlined = 0x0010,
  // The font is a shape font rather than a TrueType font.
  kTextStyleShxFont = 0x0020,
  kTextStyleFontsLoaded = 0x0040,
  kTextStyleBackward = 0x0080,
  kTextStyleShapeLoaded = 0x0100,
};

// The drawing text style that travels with every piece of text from the entity to the
// conveyor: the fonts by name and, once loaded, by reference, the size and shape of the
// text and its drawing flags. A plain value: copied freely, filled by setters, its
// fields read directly. Setting a name marks the fonts not loaded.
class QvGiTextStyle
{
public:
  // The font is the built-in default font while the font table exists.
  QvGiTextStyle();
  QvGiTextStyle(const QvGiTextStyle&) = default;
  QvGiTextStyle& operator=(const QvGiTextStyle&) = default;
  virtual ~QvGiTextStyle() = default;

  void set(const QvString& fontFileName, const QvString& bigFontFileName, double textSize, double xScale,
           double obliqueAngle, double tracking, bool backward, bool upsideDown, bool vertical, bool overlined,
           bool underlined);
  void putTextSize(double size) { textSize = size; }
  // Zero, negative and NaN store 1.0.
  void putXScale(double scale);
  // Normalised to [0, 2π); angles strictly between 85° and 275° store 0.
  void putObliqueAngle(double angle);
  // Outside [0.75, 4.0], NaN included, stores 1.0.
  void putTracking(double value);
  void putBackward(bool on) { setFlag(kTextStyleBackward, on); }
  void putUpsideDown(bool on) { setFlag(kTextStyleUpsideDown, on); }
  void putVertical(bool on) { setFlag(kTextStyleVertical, on); }
  void putUnderlined(bool on) { setFlag(kTextStyleUnderlined, on); }
  void putOverlined(bool on) { setFlag(kTextStyleOverlined, on); }
  void markShapeFile(bool on) { setFlag(kTextStyleShapeFile, on); }
  void markShxFont(bool on) { setFlag(kTextStyleShxFont, on); }
  void markFontsLoaded(bool on) { setFlag(kTextStyleFontsLoaded, on); }
  void markShapeLoaded(bool on) { setFlag(kTextStyleShapeLoaded, on); }
  void putFontFileName(const QvString& name);
  void putBigFontFileName(const QvString& name);
  void putTypeface(const QvString& typeface, bool bold, bool italic, std::uint8_t charset, std::uint8_t pitchAndFamily);

  QvString typeface(bool& bold, bool& italic, std::uint8_t& charset, std::uint8_t& pitchAndFamily) const;
  const QvString& fontFileName() const { return fontDescriptor.fileName; }
  const QvString& bigFontFileName() const { return m_bigFontFileName; }
  bool isShapeFile() const { return (flags & kTextStyleShapeFile) != 0; }
  bool isBackward() const { return (flags & kTextStyleBackward) != 0; }
  bool isUpsideDown() const { return (flags & kTextStyleUpsideDown) != 0; }
  bool isVertical() const { return (flags & kTextStyleVertical) != 0; }
  bool fontsLoaded() const { return (flags & kTextStyleFontsLoaded) != 0; }

  // Resolves the fonts for the current names once through the running font services;
  // without them the style keeps the fonts it has and counts as loaded.
  virtual void loadFonts(QvDbDatabase* database);
  // The path of the font file: the loaded one, else the one the font services find,
  // kept as the loaded path without loading anything.
  QvString fontFilePath(QvDbDatabase* database);

  QvFontDescriptor fontDescriptor;
  QvSmartPtr<QvFont> font;
  QvSmartPtr<QvFont> bigFont;
  QvString loadedFontPath;
  double textSize = 0.2;
  double xScale = 1.0;
  double obliqueAngle = 0.0;
  double tracking = 1.0;
  std::uint16_t flags = 0;
  // The drawing code page narrow text of this style is read in.
  std::int32_t codePage = 30;

private:
  void setFlag(std::uint16_t bit, bool on) { flags = on ? std::uint16_t(flags | bit) : std::uint16_t(flags & ~bit); }

  QvString m_bigFontFileName;
};
