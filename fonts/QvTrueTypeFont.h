#pragma once
#include "fonts/QvFont.h"
#include "fonts/QvFontDescriptor.h"
#include "runtime/QvMutex.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

// A TrueType or OpenType face read through FreeType, in units that put the top of the
// capital A 1000 above the baseline. Each character's outline becomes closed contours the
// first time it is drawn, kept, and drawn as a filled shell whose holes are the contours
// inside others.
class QvTrueTypeFont : public QvFont
{
  QV_DECLARE_MEMBERS(QvTrueTypeFont);

  QvTrueTypeFont();
  ~QvTrueTypeFont() override;

  // Reads the face of the file, or, without a file, the face the descriptor's typeface
  // names (or a face of the same metrics standing in for it); false when there is none.
  // A slant or weight the descriptor asks for and the face lacks is made from it: glyphs
  // slanted by 20 degrees, or their contours also drawn as outlines into a conveyor.
  // eOk, or eFreetypeFontError when no face could be read.
  int createFont(const QvString& path, const QvFontDescriptor& descriptor);
  // The face's family, bold and italic into the descriptor; the other bits stay.
  void describe(QvFontDescriptor& descriptor) const;

  int initialize(QvStreamBuf*) override { return eOk; }
  int drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                    const QvCharacterDrawParams& params) override;
  int drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                          const QvCharacterDrawParams& params) override;
  bool characterBox(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params, QvGePoint2d& low,
                    QvGePoint2d& high) override;
  double above() const override { return m_above; }
  double below() const override { return m_below; }
  int availableChars(std::vector<std::uint16_t>&) const override { return 0; }
  bool hasCharacter(std::uint16_t) const override { return false; }
  double height() const override { return m_height; }
  double underlinePosition(double textSize) const override { return textSize * m_below / (m_above != 0.0 ? m_above : 1.0); }
  double overlinePosition(double textSize) const override { return textSize * m_ascent / (m_above != 0.0 ? m_above : 1.0); }
  bool isShxFont() const override { return false; }
  double internalLeading() const override { return m_internalLeading; }
  double averageWidth() const override { return m_averageWidth; }
  double widestAdvance() const override { return m_widestAdvance; }
  // From a glyph made already, nothing otherwise: both lines whatever the flags ask.
  void scoreLines(std::uint16_t code, QvGePoint2d& advance, QvGePoint3d* overline, QvGePoint3d* underline,
                  const QvCharacterDrawParams& params) override;
  int fontData(std::uint32_t table, std::uint32_t offset, void* buffer, std::uint32_t size) const override;

  // One character's outline: closed contours, the shell's face list and the advance.
  struct Glyph : QvPolyPolygon3d
  {
    std::vector<std::int32_t> faceList;
    QvGePoint2d advance;
    // The box of the points (a blank's runs to its advance), empty (low above high)
    // without any.
    QvGePoint2d low{1e300, 1e300};
    QvGePoint2d high{-1e300, -1e300};
  };
  // The glyph of the code, made on first use; null when the face has none.
  const Glyph* glyph(std::uint16_t code);
  // The glyph of the face's glyph index, made on first use; null for index 0 (no glyph)
  // and indices the face lacks.
  const Glyph* glyphAtIndex(std::uint16_t index);

  // Bits of languageInfo: the face has scripts whose text is reordered, whose glyphs are
  // shaped by their neighbours, and it has ligatures.
  enum LanguageInfo : std::uint32_t
  {
    kLanguageReorder = 0x02,
    kLanguageGlyphShape = 0x10,
    kLanguageLigate = 0x20,
  };
  std::uint32_t languageInfo() const { return m_languageInfo; }
  bool needsReordering() const { return (m_languageInfo & kLanguageReorder) != 0; }
  // Whether characters of the text belong to scripts drawn in another order or shape than
  // stored: right-to-left, joining and cluster-forming scripts and direction marks.
  static bool scriptsNeedPlacing(const char16_t* text, std::size_t length);
  // The glyphs of one line of text in visual order: the bidirectional levels of the line,
  // then each run of one level and script shaped by the face. Unpaired surrogates count as
  // replacement characters; glyph index 0 stands for a character the face lacks.
  void placeCharacters(const std::vector<char16_t>& text, std::vector<QvPlacedGlyph>& glyphs);

private:
  struct Face;
  struct Shaper;

  // The glyph of the face's index, kept in the cache under the key.
  const Glyph* cachedGlyph(std::map<std::uint16_t, std::unique_ptr<Glyph>>& cache, std::uint16_t key,
                           unsigned index);

  template <class Sink>
  int drawGlyph(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params, bool outlined,
                Sink&& sink);

  mutable QvMutex m_lock;
  // The glyphs of the first codes once made, read without the lock: a glyph is never
  // changed or freed while the font lives.
  std::array<std::atomic<const Glyph*>, 256> m_firstGlyphs{};
  std::unique_ptr<Face> m_face;
  std::unique_ptr<Shaper> m_shaper;
  std::map<std::uint16_t, std::unique_ptr<Glyph>> m_glyphs;
  std::map<std::uint16_t, std::unique_ptr<Glyph>> m_indexGlyphs;
  double m_scale = 1.0;
  double m_above = 1000.0;
  double m_below = 0.0;
  double m_ascent = 0.0;
  double m_height = 0.0;
  double m_averageWidth = 0.0;
  double m_widestAdvance = 0.0;
  double m_internalLeading = 0.0;
  bool m_syntheticItalic = false;
  bool m_syntheticBold = false;
  std::uint32_t m_languageInfo = 0;
};

// The file of the face the family names with the weight and slant, through fontconfig:
// the family itself or a face of the same metrics standing in for it; empty when none.
QvString trueTypeFileOfFace(const QvString& family, bool bold, bool italic);
// The face list of a shell of closed contours: each contour not inside another, followed
// by the contours directly inside it as holes, largest first.
std::vector<std::int32_t> contourFaceList(const QvPolyPolygon3d& contours);
