#include "viewer/SettingsFile.h"

#include "platform/QvSettingsStore.h"
#include "runtime/QvAnsiString.h"
#include "runtime/QvCodePageMapper.h"
#include "viewer/ColorIndexValues.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// A file larger than this is not a settings file; it is left unread.
constexpr qint64 kMaxFileSize = 1 << 20;
// The longest font name a font description holds.
constexpr int kMaxFontNameLength = 31;
constexpr int kPenWidthsPerLine = 16;
constexpr double kMaxPenWidth = 10.0;
constexpr double kMaxLength = 1e6;

// One setting line: its key without the angle brackets, the member it fills, and the
// range a value read must lie in (both ends included) to be taken.
template <class Owner>
struct SettingField
{
  const char* name;
  std::variant<int Owner::*, COLORREF Owner::*, double Owner::*, QvString Owner::*> member;
  double low = 0;
  double high = 0;
  // An integer setting that is read as a real and truncated toward zero.
  bool readAsReal = false;
};

// In the order the file holds them.
const SettingField<ViewerSettings> kMainFields[] = {
    {"Start_With_Browser", &ViewerSettings::startWithBrowser, 0, 1},
    {"Start_No_Browser", &ViewerSettings::startNoBrowser, 0, 1},
    {"Print_Black&White", &ViewerSettings::printBlackAndWhite, 0, 1},
    {"Start_Scale", &ViewerSettings::printFitToPaper, 0, 1},
    {"Start_ScaleValue", &ViewerSettings::printScale, 1e-6, kMaxLength},
    {"Start_ScaleMM", &ViewerSettings::printMillimetres, 0, 1},
    {"Start_PrintType", &ViewerSettings::printArea, 0, 2},
    {"Print_Mark&Redline", &ViewerSettings::printMarkups, 0, 1},
    {"Print_Portrait", &ViewerSettings::printPortrait, 0, 1},
    {"ThumbnailSize_Width", &ViewerSettings::thumbnailWidth, 16, 1024, true},
    {"ThumbnailSize_Height", &ViewerSettings::thumbnailHeight, 16, 1024, true},
};

// A non-zero value read for it clears start with browser.
const SettingField<ViewerSettings>& kNoBrowserField = kMainFields[1];

const SettingField<MarkupStyleSettings> kMarkupFields[] = {
    {"Markup TextHei", &MarkupStyleSettings::textHeight, 1, 1000},
    {"Markup Font name", &MarkupStyleSettings::fontName},
    {"Markup Text Color", &MarkupStyleSettings::textColor, 0, 0xFFFFFF},
    {"Markup Outline Color", &MarkupStyleSettings::outlineColor, 0, 0xFFFFFF},
    {"Markup Back Color", &MarkupStyleSettings::backColor, 0, 0xFFFFFF},
    {"Markup Transparent", &MarkupStyleSettings::transparent, 0, 1},
};

const SettingField<DimensionInputSettings> kDimensionFields[] = {
    {"Dimension TextHei", &DimensionInputSettings::textHeight, kMinDimensionSize, kMaxDimensionSize},
    {"Dimension Extend", &DimensionInputSettings::extend, 0, kMaxDimensionSize},
    {"Font Name", &DimensionInputSettings::fontName},
    {"Arrow Size", &DimensionInputSettings::arrowSize, kMinDimensionSize, kMaxDimensionSize},
};

// The blocks: the text of their begin and end lines, and the suffix their keys carry.
struct Block
{
  const char* begin;
  const char* end;
  const char* keySuffix;
};

constexpr Block kPenWidthBlock{"Begin PenWidthPage", "End PenWidthPage", ""};
constexpr Block kMarkupBlock{"Begin Markup Setting", "End Markup Setting", ""};
constexpr Block kTextMarkupBlock{"Begin Markup Text Setting", "End Markup Text Setting", "2"};
constexpr Block kDimensionBlock{"Begin Dimension Setting", "End Dimension Setting", ""};

std::string keyOf(const char* name, const char* suffix) { return std::string("<") + name + suffix + ">"; }

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

std::string_view trimmed(std::string_view text)
{
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number with an optional sign and blanks around it; nothing for any
// other text.
std::optional<double> parseReal(std::string_view text)
{
  text = trimmed(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double value = 0;
  const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> parseInteger(std::string_view text)
{
  text = trimmed(text);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  long long value = 0;
  const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::string formatReal(double value)
{
  char buffer[400];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

template <class Number>
std::string formatInteger(Number value)
{
  char buffer[24];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Stores the value text in the member when it is usable; a value outside its range or
// one that is not a number leaves the member alone.
template <class Owner>
void storeValue(const SettingField<Owner>& field, std::string_view text, Owner& owner)
{
  auto inRange = [&](double value) { return value >= field.low && value <= field.high; };
  std::visit(
      [&](auto member) {
        using Value = std::remove_cvref_t<decltype(owner.*member)>;
        if constexpr (std::is_same_v<Value, QvString>) {
          if (!text.empty() && text.size() <= kMaxFontNameLength)
            owner.*member = QvString(QvAnsiString(text.data(), int(text.size()), kDefaultNarrowCodePage));
        }
        else if constexpr (std::is_same_v<Value, double>) {
          if (const std::optional<double> value = parseReal(text); value && inRange(*value))
            owner.*member = *value;
        }
        else if (field.readAsReal) {
          if (const std::optional<double> value = parseReal(text); value && inRange(std::trunc(*value)))
            owner.*member = Value(std::trunc(*value));
        }
        else if (const std::optional<long long> value = parseInteger(text); value && inRange(double(*value))) {
          owner.*member = Value(*value);
        }
      },
      field.member);
}

template <class Owner>
std::string formatValue(const SettingField<Owner>& field, const Owner& owner)
{
  return std::visit(
      [&](auto member) -> std::string {
        using Value = std::remove_cvref_t<decltype(owner.*member)>;
        if constexpr (std::is_same_v<Value, QvString>) {
          const QvAnsiString narrow(owner.*member, kDefaultNarrowCodePage);
          return std::string(narrow.text(), std::size_t(narrow.length()));
        }
        else if constexpr (std::is_same_v<Value, double>)
          return formatReal(owner.*member);
        else
          return formatInteger(owner.*member);
      },
      field.member);
}

// Tests the line for every key of the table: the value of a key that the line holds is
// the text after the line's first colon. Returns the fields found.
template <class Owner, std::size_t N>
std::vector<const SettingField<Owner>*> readKeys(std::string_view line, const SettingField<Owner> (&fields)[N],
                                                const char* suffix, Owner& owner)
{
  std::vector<const SettingField<Owner>*> found;
  const std::size_t colon = line.find(':');
  for (const SettingField<Owner>& field : fields) {
    if (colon == std::string_view::npos || !contains(line, keyOf(field.name, suffix)))
      continue;
    storeValue(field, line.substr(colon + 1), owner);
    found.push_back(&field);
  }
  return found;
}

// The lines of a file, each without its line end.
class LineReader
{
public:
  explicit LineReader(const QByteArray& bytes)
      : m_text(bytes.constData(), std::size_t(bytes.size()))
  {
  }

  bool atEnd() const { return m_at >= m_text.size(); }

  std::string_view next()
  {
    const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
    std::string_view line = m_text.substr(m_at, end - m_at);
    m_at = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return line;
  }

private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

// Pen widths, one per comma-ended item in line order; an item that is not a width in
// range keeps the entry it stands for. Text after the last comma of a line is ignored.
void readPenWidths(LineReader& lines, ColorIndexValues& penWidths)
{
  int index = 0;
  while (!lines.atEnd()) {
    std::string_view line = lines.next();
    if (contains(line, kPenWidthBlock.end))
      return;
    for (std::size_t comma = line.find(','); comma != std::string_view::npos && index < ColorIndexValues::kCount;
         comma = line.find(',')) {
      if (const std::optional<double> width = parseReal(line.substr(0, comma));
          width && *width >= 0 && *width <= kMaxPenWidth)
        penWidths.set(index, *width);
      ++index;
      line.remove_prefix(comma + 1);
    }
  }
}

template <class Owner, std::size_t N>
void readBlock(LineReader& lines, const Block& block, const SettingField<Owner> (&fields)[N], Owner& owner)
{
  while (!lines.atEnd()) {
    const std::string_view line = lines.next();
    if (contains(line, block.end))
      return;
    readKeys(line, fields, block.keySuffix, owner);
  }
}

template <class Owner, std::size_t N>
void writeBlock(std::string& out, const Block& block, const SettingField<Owner> (&fields)[N], const Owner& owner)
{
  out += block.begin;
  out += "\r\n";
  for (const SettingField<Owner>& field : fields)
    out += keyOf(field.name, block.keySuffix) + ":" + formatValue(field, owner) + "\r\n";
  out += block.end;
  out += "\r\n";
}

}

std::optional<double> parseRealInRange(std::string_view text, double low, double high)
{
  const std::optional<double> value = parseReal(text);
  if (value && *value >= low && *value <= high)
    return value;
  return std::nullopt;
}

QString settingsFolder() { return QString::fromStdString(userSettingsFolder()); }

QString settingsFilePath() { return settingsFolder() + QStringLiteral("/Quovel.cfg"); }

bool createFolderPath(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

void readSettingsFile(const QString& path, ViewerSettings& settings, ColorIndexValues& penWidths)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
    return;
  const QByteArray bytes = file.read(kMaxFileSize);
  LineReader lines(bytes);
  while (!lines.atEnd()) {
    const std::string_view line = lines.next();
    for (const SettingField<ViewerSettings>* field : readKeys(line, kMainFields, "", settings))
      if (field == &kNoBrowserField && settings.startNoBrowser != 0)
        settings.startWithBrowser = 0;
    if (contains(line, kPenWidthBlock.begin))
      readPenWidths(lines, penWidths);
    else if (contains(line, kTextMarkupBlock.begin))
      readBlock(lines, kTextMarkupBlock, kMarkupFields, settings.textMarkup);
    else if (contains(line, kMarkupBlock.begin))
      readBlock(lines, kMarkupBlock, kMarkupFields, settings.markup);
    else if (contains(line, kDimensionBlock.begin))
      readBlock(lines, kDimensionBlock, kDimensionFields, settings.dimension);
  }
}

bool writeSettingsFile(const QString& folder, const ViewerSettings& settings, const ColorIndexValues& penWidths)
{
  std::string out;
  for (const SettingField<ViewerSettings>& field : kMainFields)
    out += keyOf(field.name, "") + ":" + formatValue(field, settings) + "\r\n";
  out += kPenWidthBlock.begin;
  out += "\r\n";
  for (int row = 0; row < ColorIndexValues::kCount / kPenWidthsPerLine; ++row) {
    for (int column = 0; column < kPenWidthsPerLine; ++column)
      out += formatReal(penWidths.value(row * kPenWidthsPerLine + column)) + ",";
    out += "\r\n";
  }
  out += kPenWidthBlock.end;
  out += "\r\n";
  writeBlock(out, kMarkupBlock, kMarkupFields, settings.markup);
  writeBlock(out, kTextMarkupBlock, kMarkupFields, settings.textMarkup);
  writeBlock(out, kDimensionBlock, kDimensionFields, settings.dimension);

  createFolderPath(folder);
  // The old file stays whole until the new one is complete.
  QSaveFile file(folder + QStringLiteral("/Quovel.cfg"));
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(out.data(), qint64(out.size()));
  return file.commit();
}
