#include "fonts/QvTrueTypeFont.h"

#include "fonts/QvFontFlags.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "graphics/gi/QvGiGeometry.h"

#include <fontconfig/fontconfig.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

QV_DEFINE_MEMBERS(QvTrueTypeFont, QvFont, u"QvTrueTypeFont")

namespace {

constexpr double kCapitalHeight = 1000.0;

// Families that stand in for others of the same metrics, when fontconfig offers them.
constexpr struct
{
  const char* family;
  const char* standIn;
} kMetricAliases[] = {
    {"arial", "liberation sans"},     {"helvetica", "liberation sans"},
    {"times new roman", "liberation serif"}, {"times", "liberation serif"},
    {"courier new", "liberation mono"}, {"courier", "liberation mono"},
};

std::string lowerCase(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool familyAnswers(const std::string& asked, const std::string& found)
{
  if (asked == found)
    return true;
  for (const auto& alias : kMetricAliases) {
    if (asked == alias.family && found == alias.standIn)
      return true;
  }
  return false;
}

// Collects a FreeType outline as closed contours, each quadratic piece as three segments
// and each cubic piece as four.
struct OutlineCollector
{
  QvPolyPolygon3d& contours;
  double scale;
  QvGePoint2d last;
  int contourStart = -1;

  void close()
  {
    if (contourStart < 0)
      return;
    const int size = int(contours.points.size()) - contourStart;
    if (size >= 3) {
      contours.points.push_back(contours.points[std::size_t(contourStart)]);
      contours.contourSizes.push_back(size + 1);
    } else {
      contours.points.resize(std::size_t(contourStart));
    }
    contourStart = -1;
  }
  void add(const QvGePoint2d& p)
  {
    contours.points.emplace_back(p.x, p.y, 0.0);
    last = p;
  }
  QvGePoint2d at(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }

  static int moveTo(const FT_Vector* to, void* user)
  {
    auto& self = *static_cast<OutlineCollector*>(user);
    self.close();
    self.contourStart = int(self.contours.points.size());
    self.add(self.at(to));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user)
  {
    auto& self = *static_cast<OutlineCollector*>(user);
    self.add(self.at(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
  {
    auto& self = *static_cast<OutlineCollector*>(user);
    const QvGePoint2d p0 = self.last;
    const QvGePoint2d c = self.at(control);
    const QvGePoint2d e = self.at(to);
    self.add({(p0.x + c.x) / 2, (p0.y + c.y) / 2});
    self.add({(c.x + e.x) / 2, (c.y + e.y) / 2});
    self.add(e);
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
  {
    auto& self = *static_cast<OutlineCollector*>(user);
    const QvGePoint2d p0 = self.last;
    const QvGePoint2d a = self.at(c1);
    const QvGePoint2d b = self.at(c2);
    const QvGePoint2d e = self.at(to);
    for (int i = 1; i <= 4; ++i) {
      const double t = i / 4.0;
      const double s = 1.0 - t;
      self.add({s * s * s * p0.x + 3 * s * s * t * a.x + 3 * s * t * t * b.x + t * t * t * e.x,
                s * s * s * p0.y + 3 * s * s * t * a.y + 3 * s * t * t * b.y + t * t * t * e.y});
    }
    return 0;
  }
};

// Ranges of characters whose text is drawn in another order or shape than stored: the
// right-to-left, joining and cluster-forming scripts, the joiners and direction marks,
// the presentation forms, and the surrogates of scripts beyond the first plane.
constexpr struct
{
  char16_t first;
  char16_t last;
} kPlacedRanges[] = {
    {0x0590, 0x0DFF}, {0x0E00, 0x0FFF}, {0x1000, 0x109F}, {0x1700, 0x18AF}, {0x1900, 0x1AAF},
    {0x1B00, 0x1CFF}, {0x200C, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}, {0xA800, 0xABFF},
    {0xD800, 0xDFFF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF},
};

// One character of each script by which the face's language information is known: the
// first two are written right to left, all but Hebrew are shaped by their neighbours.
constexpr char16_t kReorderProbes[] = {0x05D0, 0x0627, 0x0710, 0x0780, 0x0915, 0x0995, 0x0A15, 0x0A95,
                                       0x0B15, 0x0B95, 0x0C15, 0x0C95, 0x0D15, 0x0D95, 0x0E01, 0x1000, 0x1780};

std::uint32_t faceLanguageInfo(FT_Face face)
{
  std::uint32_t info = 0;
  for (const char16_t probe : kReorderProbes) {
    if (FT_Get_Char_Index(face, probe) != 0)
      info |= QvTrueTypeFont::kLanguageReorder | (probe != 0x05D0 ? QvTrueTypeFont::kLanguageGlyphShape : 0u);
  }
  FT_ULong size = 0;
  if (info != 0 && FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &size) == 0 && size > 0)
    info |= QvTrueTypeFont::kLanguageLigate;
  return info;
}

bool pointInContour(const QvGePoint3d* contour, int size, const QvGePoint3d& p)
{
  bool inside = false;
  for (int i = 0; i + 1 < size; ++i) {
    const QvGePoint3d& a = contour[i];
    const QvGePoint3d& b = contour[i + 1];
    if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) {
      const double crossing = b.x + (a.x - b.x) * (p.y - b.y) / (a.y - b.y);
      if (std::fabs(p.x - crossing) <= 1e-10)
        return true;
      if (p.x < crossing)
        inside = !inside;
    }
  }
  return inside;
}

} // namespace

// The face as the shaper reads it, made on the first text that needs it.
struct QvTrueTypeFont::Shaper
{
  explicit Shaper(FT_Face face)
      : font(hb_font_create(hb_ft_face_create_referenced(face)))
  {
    hb_face_destroy(hb_font_get_face(font));
    // Metrics and positions from the face's own tables, in its design units.
    hb_ot_font_set_funcs(font);
  }
  ~Shaper()
  {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
  }
  hb_font_t* font;
  hb_buffer_t* buffer = hb_buffer_create();
};

struct QvTrueTypeFont::Face
{
  ~Face()
  {
    if (face)
      FT_Done_Face(face);
    if (library)
      FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

QvTrueTypeFont::QvTrueTypeFont() = default;
QvTrueTypeFont::~QvTrueTypeFont() = default;

QvString trueTypeFileOfFace(const QvString& family, bool bold, bool italic)
{
  static std::mutex lock;
  const std::lock_guard guard(lock);
#if defined(__SANITIZE_ADDRESS__)
  // Fontconfig keeps caches in memory the leak checker does not see as held.
  const __lsan::ScopedDisabler untracked;
#endif
  std::string asked = lowerCase(family.toUtf8());
  static const bool ready = FcInit();
  if (asked.empty() || !ready)
    return QvString();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(asked.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  QvString path;
  FcChar8* found = nullptr;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
      familyAnswers(asked, lowerCase(reinterpret_cast<const char*>(found))) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = QvString::fromUtf8(reinterpret_cast<const char*>(file));
  if (match)
    FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

int QvTrueTypeFont::createFont(const QvString& path, const QvFontDescriptor& descriptor)
{
  setFlags(kFontTrueType);
  const bool bold = (descriptor.flags & 1u << 25) != 0;
  const bool italic = (descriptor.flags & 1u << 24) != 0;
  QvString file = path;
  const auto opens = [&](const QvString& candidate) {
    auto face = std::make_unique<Face>();
    if (candidate.isEmpty() || FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Face(face->library, candidate.toUtf8().c_str(), 0, &face->face) != 0)
      return false;
    m_face = std::move(face);
    return true;
  };
  if (!opens(file)) {
    // A face by name; a file name given as a face names the face of its stem.
    QvString family = descriptor.typeface;
    const int dot = family.length() - 4;
    if (dot > 0 && family.text()[dot] == u'.')
      family = family.substring(0, dot);
    if (!opens(trueTypeFileOfFace(family, bold, italic)))
      return eFreetypeFontError;
  }
  FT_Face face = m_face->face;
  if (!FT_IS_SCALABLE(face))
    return eFreetypeFontError;
  m_syntheticBold = bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
  m_syntheticItalic = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  // The top of the capital A stands 1000 above the baseline.
  double capital = face->ascender;
  if (FT_Load_Char(face, 'A', FT_LOAD_NO_SCALE) == 0 && face->glyph->metrics.horiBearingY > 0)
    capital = double(face->glyph->metrics.horiBearingY);
  if (!(capital > 0.0))
    capital = face->units_per_EM;
  m_scale = kCapitalHeight / capital;
  m_above = kCapitalHeight;
  m_below = face->descender * m_scale;
  m_ascent = face->ascender * m_scale;
  m_height = face->height * m_scale;
  // The average width and the cell the face declares in its OS/2 table; a face without
  // one takes half its widest advance and its ascender and descender.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double averageWidth = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->max_advance_width / 2.0;
  const double cell = os2 ? double(os2->usWinAscent) + os2->usWinDescent : double(face->ascender) - face->descender;
  m_averageWidth = averageWidth * m_scale;
  m_widestAdvance = face->max_advance_width * m_scale;
  // The leading inside the cell, above the em.
  m_internalLeading = std::max(0.0, cell - face->units_per_EM) * m_scale;
  m_languageInfo = faceLanguageInfo(face);
  return eOk;
}

void QvTrueTypeFont::describe(QvFontDescriptor& descriptor) const
{
  if (!m_face)
    return;
  const FT_Face face = m_face->face;
  descriptor.typeface = QvString::fromUtf8(face->family_name ? face->family_name : "");
  const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  descriptor.flags = (descriptor.flags & ~(3u << 24)) | (bold ? 1u << 25 : 0u) | (italic ? 1u << 24 : 0u);
}

const QvTrueTypeFont::Glyph* QvTrueTypeFont::glyph(std::uint16_t code)
{
  const auto found = m_glyphs.find(code);
  if (found != m_glyphs.end())
    return found->second.get();
  if (!m_face)
    return nullptr;
  const FT_UInt index = FT_Get_Char_Index(m_face->face, code);
  if (index == 0 && code != 0)
    return nullptr;
  const Glyph* made = cachedGlyph(m_glyphs, code, index);
  if (code < m_firstGlyphs.size())
    m_firstGlyphs[code].store(made, std::memory_order_release);
  return made;
}

const QvTrueTypeFont::Glyph* QvTrueTypeFont::glyphAtIndex(std::uint16_t index)
{
  const auto found = m_indexGlyphs.find(index);
  if (found != m_indexGlyphs.end())
    return found->second.get();
  if (!m_face || index == 0 || index >= m_face->face->num_glyphs)
    return nullptr;
  return cachedGlyph(m_indexGlyphs, index, index);
}

const QvTrueTypeFont::Glyph* QvTrueTypeFont::cachedGlyph(std::map<std::uint16_t, std::unique_ptr<Glyph>>& cache,
                                                         std::uint16_t key, unsigned index)
{
  FT_Face face = m_face->face;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  auto made = std::make_unique<Glyph>();
  made->advance = QvGePoint2d(face->glyph->advance.x * m_scale, face->glyph->advance.y * m_scale);
  OutlineCollector collector{*made, m_scale};
  FT_Outline_Funcs functions{};
  functions.move_to = &OutlineCollector::moveTo;
  functions.line_to = &OutlineCollector::lineTo;
  functions.conic_to = &OutlineCollector::conicTo;
  functions.cubic_to = &OutlineCollector::cubicTo;
  if (FT_Outline_Decompose(&face->glyph->outline, &functions, &collector) != 0)
    return nullptr;
  collector.close();
  if (m_syntheticItalic) {
    static const double slant = std::tan(std::numbers::pi / 9.0); // 20 degrees
    for (QvGePoint3d& p : made->points)
      p.x += p.y * slant;
  }
  made->faceList = contourFaceList(*made);
  for (const QvGePoint3d& p : made->points) {
    made->low = QvGePoint2d(std::min(made->low.x, p.x), std::min(made->low.y, p.y));
    made->high = QvGePoint2d(std::max(made->high.x, p.x), std::max(made->high.y, p.y));
  }
  if (made->points.empty() && face->glyph->outline.n_contours == 0) {
    // A blank spans its advance.
    made->low = QvGePoint2d(0.0, 0.0);
    made->high = made->advance;
  }
  return cache.emplace(key, std::move(made)).first->second.get();
}

bool QvTrueTypeFont::scriptsNeedPlacing(const char16_t* text, std::size_t length)
{
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c >= 0x0590 && std::any_of(std::begin(kPlacedRanges), std::end(kPlacedRanges),
                                   [c](const auto& range) { return c >= range.first && c <= range.last; }))
      return true;
  }
  return false;
}

void QvTrueTypeFont::placeCharacters(const std::vector<char16_t>& text, std::vector<QvPlacedGlyph>& glyphs)
{
  glyphs.clear();
  if (!m_face || text.empty())
    return;
  // Characters with the index of their first unit; an unpaired surrogate is a replacement.
  const int units = int(std::min<std::size_t>(text.size(), std::size_t(INT32_MAX)));
  std::vector<FriBidiChar> characters;
  std::vector<int> starts;
  characters.reserve(std::size_t(units));
  starts.reserve(std::size_t(units));
  for (int i = 0; i < units; ++i) {
    const char16_t c = text[std::size_t(i)];
    starts.push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[std::size_t(i) + 1] >= 0xDC00 &&
        text[std::size_t(i) + 1] < 0xE000) {
      characters.push_back(0x10000 + ((FriBidiChar(c) - 0xD800) << 10) + (text[std::size_t(i) + 1] - 0xDC00));
      ++i;
    } else {
      characters.push_back(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
  }
  const auto count = FriBidiStrIndex(characters.size());
  std::vector<FriBidiCharType> types(characters.size());
  std::vector<FriBidiBracketType> brackets(characters.size());
  std::vector<FriBidiLevel> levels(characters.size());
  fribidi_get_bidi_types(characters.data(), count, types.data());
  fribidi_get_bracket_types(characters.data(), count, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &direction, levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
  else
    fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), count, 0, direction, levels.data(), nullptr, nullptr);

  // Runs of one level and one script, in stored order; marks and common characters
  // belong to the script before them.
  struct Run
  {
    std::size_t first;
    std::size_t end;
    FriBidiLevel level;
    hb_script_t script;
  };
  std::vector<Run> runs;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (std::size_t i = 0; i < characters.size(); ++i) {
    hb_script_t script = hb_unicode_script(unicode, characters[i]);
    const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    if (!runs.empty() && runs.back().level == levels[i] &&
        (neutral || runs.back().script == script || runs.back().script == HB_SCRIPT_COMMON)) {
      runs.back().end = i + 1;
      if (!neutral)
        runs.back().script = script;
      continue;
    }
    runs.push_back({i, i + 1, levels[i], neutral ? HB_SCRIPT_COMMON : script});
  }
  // The runs in visual order: from the highest level down to the lowest odd one, each
  // stretch of runs at that level or above turns round.
  FriBidiLevel highest = 0;
  FriBidiLevel lowestOdd = FRIBIDI_LEVEL_IS_RTL(direction) ? 1 : 0xFF;
  for (const Run& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level % 2 == 1)
      lowestOdd = std::min(lowestOdd, run.level);
  }
  for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
    for (std::size_t r = 0; r < runs.size();) {
      if (runs[r].level < level) {
        ++r;
        continue;
      }
      std::size_t end = r;
      while (end < runs.size() && runs[end].level >= level)
        ++end;
      std::reverse(runs.begin() + std::ptrdiff_t(r), runs.begin() + std::ptrdiff_t(end));
      r = end;
    }
  }

  const std::lock_guard<QvMutex> guard(m_lock);
  if (!m_shaper)
    m_shaper = std::make_unique<Shaper>(m_face->face);
  hb_buffer_t* buffer = m_shaper->buffer;
  const auto* utf16 = reinterpret_cast<const std::uint16_t*>(text.data());
  for (const Run& run : runs) {
    const int first = starts[run.first];
    const int end = run.end < starts.size() ? starts[run.end] : units;
    hb_buffer_clear_contents(buffer);
    // The whole line is the context a run's first and last characters join with.
    hb_buffer_add_utf16(buffer, utf16, units, unsigned(first), end - first);
    hb_buffer_set_direction(buffer, run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, run.script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : run.script);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_shaper->font, buffer, nullptr, 0);
    unsigned length = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &length);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, nullptr);
    for (unsigned g = 0; g < length; ++g) {
      QvPlacedGlyph placed;
      placed.index = info[g].codepoint <= 0xFFFF ? std::uint16_t(info[g].codepoint) : 0;
      placed.cluster = std::int32_t(info[g].cluster);
      placed.offset = QvGePoint2d(position[g].x_offset * m_scale, position[g].y_offset * m_scale);
      placed.advance = QvGePoint2d(position[g].x_advance * m_scale, position[g].y_advance * m_scale);
      glyphs.push_back(placed);
    }
  }
}

std::vector<std::int32_t> contourFaceList(const QvPolyPolygon3d& contours)
{
  struct Record
  {
    double area;
    int first;
    int size;
    int parent = -1;
    bool hole = true;
  };
  std::vector<Record> records;
  int first = 0;
  for (const int size : contours.contourSizes) {
    const QvGePoint3d* p = contours.points.data() + first;
    double twiceArea = p[0].x * p[size - 1].y - p[size - 1].x * p[0].y;
    for (int i = 0; i + 1 < size; ++i)
      twiceArea += p[i + 1].x * p[i].y - p[i].x * p[i + 1].y;
    const Record record{std::fabs(twiceArea), first, size};
    const auto place = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.area < record.area; });
    records.insert(place, record);
    first += size;
  }
  // Each contour's parent: the smallest larger contour that holds two of its points.
  for (std::size_t g = records.size(); g-- > 1;) {
    const QvGePoint3d* own = contours.points.data() + records[g].first;
    for (std::size_t n = g; n-- > 0;) {
      const QvGePoint3d* outer = contours.points.data() + records[n].first;
      if (pointInContour(outer, records[n].size, own[0]) &&
          pointInContour(outer, records[n].size, own[records[g].size / 2])) {
        records[g].parent = int(n);
        break;
      }
    }
  }
  for (Record& record : records)
    record.hole = record.parent >= 0 && !records[std::size_t(record.parent)].hole;
  std::vector<std::int32_t> faceList;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (records[r].hole)
      continue;
    const auto append = [&](const Record& record, bool hole) {
      faceList.push_back(hole ? -record.size : record.size);
      for (int i = 0; i < record.size; ++i)
        faceList.push_back(record.first + i);
    };
    append(records[r], false);
    for (const Record& inner : records) {
      if (inner.hole && inner.parent == int(r))
        append(inner, true);
    }
  }
  return faceList;
}

template <class Sink>
int QvTrueTypeFont::drawGlyph(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params,
                              bool outlined, Sink&& sink)
{
  const Glyph* shape =
      !params.placed && code < m_firstGlyphs.size() ? m_firstGlyphs[code].load(std::memory_order_acquire) : nullptr;
  std::unique_lock<QvMutex> guard(m_lock, std::defer_lock);
  if (!shape) {
    guard.lock();
    shape = params.placed ? glyphAtIndex(code) : glyph(code);
  }
  advance = !shape ? QvGePoint2d() : params.placed ? params.placed->advance : shape->advance;
  if constexpr (requires { sink.extents(*shape, params.flags); }) {
    if (shape)
      sink.extents(*shape, params.flags);
  }
  else if constexpr (requires { sink.box(*shape); }) {
    // The shell and the outlines would give the points of the glyph, whose box it keeps.
    if (shape && (!shape->faceList.empty() || (outlined && !shape->contourSizes.empty())))
      sink.box(*shape);
  }
  else {
    if (shape && !shape->faceList.empty())
      sink.shell(*shape);
    if (shape && outlined) {
      const QvGePoint3d* contour = shape->points.data();
      for (const std::int32_t size : shape->contourSizes) {
        sink.polyline(size, contour);
        contour += size;
      }
    }
  }
  // The lines run to the next character's origin, spacing included, so that they join.
  advance.x += (params.tracking - 1.0) * m_averageWidth;
  if constexpr (!requires { sink.extents(*shape, params.flags); }) {
    if (shape && (params.flags & kCharUnderline) != 0) {
      const QvGePoint3d line[2] = {{0, m_below, 0}, {advance.x, m_below, 0}};
      sink.polyline(2, line);
    }
    if (shape && (params.flags & kCharOverline) != 0) {
      const QvGePoint3d line[2] = {{0, m_ascent, 0}, {advance.x, m_ascent, 0}};
      sink.polyline(2, line);
    }
  }
  return shape ? eOk : eCharacterNotFound;
}

void QvTrueTypeFont::scoreLines(std::uint16_t code, QvGePoint2d& advance, QvGePoint3d* overline,
                                QvGePoint3d* underline, const QvCharacterDrawParams& params)
{
  std::lock_guard<QvMutex> guard(m_lock);
  const auto& cache = params.placed ? m_indexGlyphs : m_glyphs;
  const auto found = cache.find(code);
  if (found == cache.end() || !found->second)
    return;
  advance = params.placed ? params.placed->advance : found->second->advance;
  advance.x += (params.tracking - 1.0) * m_averageWidth;
  const auto setLine = [&advance](QvGePoint3d* line, double y) {
    if (!line)
      return;
    line[0].x = 0.0;
    line[0].y = y;
    line[1].x = advance.x;
    line[1].y = y;
  };
  setLine(underline, m_below);
  setLine(overline, m_ascent);
}

int QvTrueTypeFont::fontData(std::uint32_t table, std::uint32_t offset, void* buffer, std::uint32_t size) const
{
  if (!m_face)
    return -1;
  // The table's tag as the face's reader names it: its first character in the high byte.
  const FT_ULong tag = (table & 0xFFu) << 24 | (table & 0xFF00u) << 8 | (table >> 8 & 0xFF00u) | table >> 24;
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(m_face->face, tag, 0, nullptr, &length) != 0 || offset > length ||
      length - offset > FT_ULong(std::numeric_limits<int>::max()))
    return -1;
  FT_ULong wanted = length - offset;
  if (!buffer || size == 0)
    return int(wanted);
  wanted = std::min<FT_ULong>(wanted, size);
  if (wanted == 0)
    return 0;
  if (FT_Load_Sfnt_Table(m_face->face, tag, FT_Long(offset), static_cast<FT_Byte*>(buffer), &wanted) != 0)
    return -1;
  return int(wanted);
}

int QvTrueTypeFont::drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                                  const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiConveyorGeometry& geometry;
    // Every face of a glyph faces the text's normal.
    void shell(const Glyph& glyph)
    {
      thread_local std::vector<QvGeVector3d> normals;
      if (normals.size() < glyph.contourSizes.size())
        normals.resize(glyph.contourSizes.size(), QvGeVector3d::zAxisVector);
      FaceAttributes faces;
      faces.normals = normals.data();
      geometry.emitShell(std::int32_t(glyph.points.size()), glyph.points.data(), std::int32_t(glyph.faceList.size()),
                         glyph.faceList.data(), nullptr, &faces, nullptr);
    }
    void polyline(std::int32_t count, const QvGePoint3d* points)
    {
      geometry.emitPolyline(count, points, nullptr, nullptr, -1);
    }
  } sink{geometry};
  drawGlyph(code, advance, params, m_syntheticBold, sink);
  return eOk;
}

bool QvTrueTypeFont::characterBox(std::uint16_t code, QvGePoint2d& advance, const QvCharacterDrawParams& params,
                                  QvGePoint2d& low, QvGePoint2d& high)
{
  struct
  {
    QvGePoint2d& low;
    QvGePoint2d& high;
    void add(double x, double y)
    {
      low = QvGePoint2d(std::min(low.x, x), std::min(low.y, y));
      high = QvGePoint2d(std::max(high.x, x), std::max(high.y, y));
    }
    void box(const Glyph& glyph)
    {
      add(glyph.low.x, glyph.low.y);
      add(glyph.high.x, glyph.high.y);
    }
    void polyline(std::int32_t count, const QvGePoint3d* points)
    {
      for (std::int32_t i = 0; i < count; ++i)
        add(points[i].x, points[i].y);
    }
  } sink{low, high};
  low = QvGePoint2d(1e300, 1e300);
  high = QvGePoint2d(-1e300, -1e300);
  // As drawCharacter draws it.
  drawGlyph(code, advance, params, m_syntheticBold, sink);
  return true;
}

int QvTrueTypeFont::drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                                        const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiGeometry& geometry;
    void shell(const Glyph& glyph)
    {
      geometry.drawShell(std::int32_t(glyph.points.size()), glyph.points.data(), std::int32_t(glyph.faceList.size()),
                         glyph.faceList.data(), nullptr, nullptr, nullptr);
    }
    void polyline(std::int32_t count, const QvGePoint3d* points)
    {
      geometry.drawPolyline(count, points, &QvGeVector3d::zAxisVector);
    }
  } sink{draw.geometryInterface()};
  // Extents need only the glyph's box and how far a line above or below reaches.
  struct
  {
    QvGiGeometry& geometry;
    double below;
    double overline;
    void extents(const Glyph& glyph, std::uint8_t flags)
    {
      if (glyph.low.x > glyph.high.x)
        return;
      const QvGePoint3d box[2] = {{glyph.low.x, glyph.low.y, 0.0}, {glyph.high.x, glyph.high.y, 0.0}};
      geometry.drawPolyline(2, box);
      if ((flags & (kCharUnderline | kCharOverline)) == 0)
        return;
      const double y = (flags & kCharOverline) != 0 ? overline : below;
      const QvGePoint3d line[2] = {box[0], {glyph.low.x, y, 0.0}};
      geometry.drawPolyline(2, line);
    }
  } extents{draw.geometryInterface(), m_below, 1.2 * m_above};
  if (draw.regenKind() == kGiForExtents)
    return drawGlyph(code, advance, params, false, extents);
  // A made-up weight outlines glyphs only for conveyors.
  return drawGlyph(code, advance, params, false, sink);
}
