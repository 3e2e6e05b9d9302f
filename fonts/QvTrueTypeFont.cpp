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

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>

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

bool QvTrueTypeFont::createFont(const QvString& path, const QvFontDescriptor& descriptor)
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
      return false;
  }
  FT_Face face = m_face->face;
  if (!FT_IS_SCALABLE(face))
    return false;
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
  // The leading inside the cell, above the em.
  m_internalLeading = std::max(0.0, cell - face->units_per_EM) * m_scale;
  return true;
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
  FT_Face face = m_face->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 && code != 0)
    return nullptr;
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
  return m_glyphs.emplace(code, std::move(made)).first->second.get();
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
  const std::lock_guard<QvMutex> guard(m_lock);
  const Glyph* shape = glyph(code);
  advance = shape ? shape->advance : QvGePoint2d();
  if (shape && !shape->faceList.empty())
    sink.shell(std::int32_t(shape->points.size()), shape->points.data(), std::int32_t(shape->faceList.size()),
               shape->faceList.data());
  if (shape && outlined) {
    const QvGePoint3d* contour = shape->points.data();
    for (const std::int32_t size : shape->contourSizes) {
      sink.polyline(size, contour);
      contour += size;
    }
  }
  if (shape && (params.flags & kCharUnderline) != 0) {
    const QvGePoint3d line[2] = {{0, m_below, 0}, {advance.x, m_below, 0}};
    sink.polyline(2, line);
  }
  if (shape && (params.flags & kCharOverline) != 0) {
    const QvGePoint3d line[2] = {{0, m_ascent, 0}, {advance.x, m_ascent, 0}};
    sink.polyline(2, line);
  }
  advance.x += (params.tracking - 1.0) * m_averageWidth;
  return shape ? eOk : eCharacterNotFound;
}

int QvTrueTypeFont::drawCharacter(std::uint16_t code, QvGePoint2d& advance, QvGiConveyorGeometry& geometry,
                                  const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiConveyorGeometry& geometry;
    void shell(std::int32_t count, const QvGePoint3d* points, std::int32_t size, const std::int32_t* faces)
    {
      geometry.emitShell(count, points, size, faces, nullptr, nullptr, nullptr);
    }
    void polyline(std::int32_t count, const QvGePoint3d* points)
    {
      geometry.emitPolyline(count, points, nullptr, nullptr, -1);
    }
  } sink{geometry};
  drawGlyph(code, advance, params, m_syntheticBold, sink);
  return eOk;
}

int QvTrueTypeFont::drawCharacterToDraw(std::uint16_t code, QvGePoint2d& advance, QvGiCommonDraw& draw,
                                        const QvCharacterDrawParams& params)
{
  struct
  {
    QvGiGeometry& geometry;
    void shell(std::int32_t count, const QvGePoint3d* points, std::int32_t size, const std::int32_t* faces)
    {
      geometry.drawShell(count, points, size, faces, nullptr, nullptr, nullptr);
    }
    void polyline(std::int32_t count, const QvGePoint3d* points)
    {
      geometry.drawPolyline(count, points, &QvGeVector3d::zAxisVector);
    }
  } sink{draw.geometryInterface()};
  // A made-up weight outlines glyphs only for conveyors.
  return drawGlyph(code, advance, params, false, sink);
}
