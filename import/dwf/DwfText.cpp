#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "import/dwf/DwfImporter.h"
#include "import/dwf/W2dReader.h"
#include "runtime/QvRxObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Text leans at most this far either way; a font that leans further is read at the limit.
constexpr double kMaxOblique = 85.0 * std::numbers::pi / 180.0;

// A W2D angle in radians.
double radians(std::uint16_t angle)
{
  return angle * kW2dAngleUnit;
}

// An oblique angle reduced into [-pi, pi) and held within the limit.
double clampedOblique(double angle)
{
  double reduced = std::fmod(angle + std::numbers::pi, 2.0 * std::numbers::pi);
  if (reduced < 0.0)
    reduced += 2.0 * std::numbers::pi;
  return std::clamp(reduced - std::numbers::pi, -kMaxOblique, kMaxOblique);
}

bool underlined(const W2dFont& font)
{
  return font.underline || (font.flags & W2dFont::kUnderline) != 0;
}

bool overlined(const W2dFont& font)
{
  return (font.flags & W2dFont::kOverline) != 0;
}

// A number formatted as "%.3g".
QvString shortNumber(double value)
{
  char text[24];
  std::snprintf(text, sizeof text, "%.3g", value);
  return QvString::fromUtf8(text);
}

double distance(const W2dPoint& a, const W2dPoint& b)
{
  return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// Turns the text along the baseline b0 to b1, leans it by its left side b0 to b3, and
// sizes and stretches it to the bounds.
void fitTextToBounds(DwfImporter& importer, QvDbText& text, const std::vector<W2dPoint>& b, const QvString& string)
{
  double r = std::atan2(double(b[1].y) - b[0].y, double(b[1].x) - b[0].x);
  const double s = std::atan2(double(b[3].y) - b[0].y, double(b[3].x) - b[0].x);
  double g = std::numbers::pi / 2.0 - (s - r);
  if (g > std::numbers::pi)
    g -= 2.0 * std::numbers::pi;
  else if (g < -std::numbers::pi)
    g += 2.0 * std::numbers::pi;
  if (g < -std::numbers::pi / 2.0 || g > std::numbers::pi / 2.0) {
    r += std::numbers::pi;
    g = g > 0.0 ? g - std::numbers::pi : g + std::numbers::pi;
  }
  g = clampedOblique(g);
  text.putRotation(r);
  text.putObliqueAngle(g);
  double height = importer.fontTable.textHeight(distance(b[0], b[3]) * std::sin(s - r));
  if (!(height > 0.0) || !std::isfinite(height))
    height = importer.targetDatabase->currentTEXTSIZE();
  text.putHeight(height);

  QvDbDatabase* database = importer.targetDatabase.get();
  QvGiTextStyle style;
  giTextStyleFromRecordId(database->currentTEXTSTYLE(), style);
  style.putObliqueAngle(g);
  style.putTextSize(height);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database);
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  try {
    context.measureTextExtents(style, string.text(), string.length(), false, false, minimum, maximum, nullptr);
  } catch (...) {
    context.bindDatabase(nullptr);
    throw;
  }
  context.bindDatabase(nullptr);
  const double t = importer.mapper.toDrawingLength(distance(b[0], b[1]));
  const double w = maximum.x - minimum.x;
  const double factor = std::abs(w) > 1e-10 ? t / w : 1.0;
  text.putWidthFactor(std::isfinite(factor) && factor > 0.0 ? factor : 1.0);
}

QvSmartPtr<QvDbEntity> makeDwfText(DwfImporter& importer, const W2dFont& font, const W2dText& source,
                                   const QvString& string)
{
  QvDbDatabase& database = *importer.targetDatabase;
  const QvSmartPtr<QvDbText> text = QvDbText::instantiate();
  text->putPosition(importer.mapper.toDrawingPoint(source.position));
  text->putTextStyle(database.currentTEXTSTYLE());
  QvString contents = string;
  if ((font.flags & W2dFont::kFitted) != 0 && source.bounds.size() == 4) {
    fitTextToBounds(importer, *text, source.bounds, string);
  } else {
    text->putRotation(radians(font.rotation));
    if (underlined(font))
      contents = QvString(u"%%U") + contents;
    if (overlined(font))
      contents = QvString(u"%%O") + contents;
    text->putHeight(font.height != 0 ? importer.fontTable.textHeight(font.height) : database.currentTEXTSIZE());
    text->putObliqueAngle(clampedOblique(radians(font.oblique)));
    if (font.widthScale != 0)
      text->putWidthFactor(font.widthScale / 1024.0);
  }
  text->putTextString(contents);
  return QvSmartPtr<QvDbEntity>(text.get());
}

QvSmartPtr<QvDbEntity> makeDwfMText(DwfImporter& importer, const W2dFont& font, const W2dText& source,
                                    const QvString& string)
{
  const QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  text->putAttachment(1);
  const double height = importer.fontTable.textHeight(font.height);
  if (height > 0.0)
    text->putTextHeight(height);
  QvGePoint3d location = importer.mapper.toDrawingPoint(source.position);
  location.y += height;
  text->putLocation(location);
  text->putRotation(radians(font.rotation));
  // Each code goes before what is there: width, obliquing, tracking, overline, underline.
  QvString contents = string;
  if (underlined(font))
    contents = QvString(u"\\L") + contents;
  if (overlined(font))
    contents = QvString(u"\\O") + contents;
  const double tracking = std::clamp(font.spacing / 1024.0, 0.75, 4.0);
  contents = QvString(u"\\T") + shortNumber(tracking) + QvString(u";") + contents;
  if (font.oblique != 0) {
    const int degrees = int(std::trunc(clampedOblique(radians(font.oblique)) * 180.0 / std::numbers::pi));
    contents = QvString(u"\\Q") + QvString::fromUtf8(std::to_string(degrees)) + QvString(u";") + contents;
  }
  if (font.widthScale != 1024)
    contents = QvString(u"\\W") + shortNumber(font.widthScale / 1024.0) + QvString(u";") + contents;
  text->putTextStyle(importer.targetDatabase->currentTEXTSTYLE());
  text->putContents(contents);
  return QvSmartPtr<QvDbEntity>(text.get());
}

} // namespace

void DwfFontTable::selectFont(const W2dFont& font)
{
  QvDbDatabase& database = *m_importer.targetDatabase;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const W2dFont& known = fonts[i].font;
    if (known.name == font.name && known.bold == font.bold && known.italic == font.italic &&
        known.flags == font.flags) {
      database.updateTEXTSTYLE(fonts[i].style);
      currentFont = std::int32_t(i);
      return;
    }
  }
  const QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(QvString::fromUtf8("style" + std::to_string(fonts.size())));
  style->setIsShapeFile(false);
  const QvSmartPtr<QvDbSymbolTable> table(database.textStyleTableId().openObjectOrThrow(kForWrite));
  const QvDbObjectId id = table->add(style.get());
  fonts.push_back({font, id, 1.0});
  currentFont = std::int32_t(fonts.size() - 1);
  style->setFont(font.name, font.bold, font.italic, font.charset, font.pitch | font.family);
  computeHeightRatio(fonts.back(), style.get());
  if ((font.flags & W2dFont::kFitted) == 0) {
    if (font.widthScale != 0)
      style->setXScale(font.widthScale / 1024.0);
    style->setObliquingAngle(clampedOblique(radians(font.oblique)));
    style->setVertical((font.flags & W2dFont::kVertical) != 0);
    style->setBackwards((font.flags & W2dFont::kBackward) != 0);
    style->setUpsideDown((font.flags & W2dFont::kUpsideDown) != 0);
  }
  database.updateTEXTSTYLE(id);
}

void DwfFontTable::computeHeightRatio(DwfFontRecord& record, QvDbTextStyleTableRecord* style)
{
  const double h = m_importer.mapper.toDrawingLength(record.font.height);
  style->setTextSize(100.0);
  QvGiTextStyle giStyle;
  style->fillGiTextStyle(giStyle);
  // The cell height over the height above the baseline; a font without height above
  // the baseline counts its cell as its height.
  double ratio = 1.0;
  if (const QvFont* loaded = giStyle.font.get(); loaded && loaded->above() > 0.0) {
    const double cell = (loaded->height() - loaded->internalLeading()) / loaded->above();
    if (std::isfinite(cell) && cell > 0.0)
      ratio = cell;
  }
  record.heightRatio = ratio;
  style->setTextSize(h > 0.0 ? h / ratio : 0.0);
}

double DwfFontTable::textHeight(double height) const
{
  const double length = m_importer.mapper.toDrawingLength(height);
  const DwfFontRecord* record = current();
  return record ? length / record->heightRatio : length;
}

void addDwfText(DwfImporter& importer, const W2dText& text, const W2dReader& reader)
{
  const W2dFont& font = reader.rendition().font;
  const QvSmartPtr<QvDbEntity> entity = font.spacing == 1024 || (font.flags & W2dFont::kFitted) != 0
                                            ? makeDwfText(importer, font, text, text.string)
                                            : makeDwfMText(importer, font, text, text.string);
  importer.blockWriter.appendEntity(entity.get(), reader);
}
