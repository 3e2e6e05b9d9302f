#include "objects/aux/QvDbDictionaryVar.h"

#include "database/core/QvDxfFieldIo.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <limits>
#include <string>

QV_DEFINE_MEMBERS_WITH(QvDbDictionaryVar, QvDbObject, u"AcDbDictionaryVar", &QvDbDictionaryVar::createInstance,
                       (QvClassFilingData{20, 0, 0, u"DICTIONARYVAR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDictionaryVar, QvDbDictionaryVarImpl)

namespace {

constexpr const char16_t* kVariablesMarker = u"DictionaryVariables";

struct VariableFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.uint8As(d.schema, 280);
    io.string(d.value, QvDxfGroup(1).symbolName());
  }
};

// The text's characters as bytes for the C-locale number parsers; a character beyond
// ASCII ends the number where it stands.
std::string asciiOf(const QvString& text)
{
  std::string bytes;
  bytes.reserve(std::size_t(text.length()));
  const char16_t* chars = text.text();
  for (int i = 0; i < text.length(); ++i)
    bytes.push_back(chars[i] < 0x80 ? char(chars[i]) : '\x7f');
  return bytes;
}

bool isBlank(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A number from first: leading blanks and a sign allowed; the end of what was taken,
// first when nothing was.
template <class T>
const char* readNumber(const char* first, const char* last, T& value)
{
  const char* at = first;
  while (at != last && isBlank(*at))
    ++at;
  const bool negative = at != last && *at == '-';
  if (at != last && (*at == '-' || *at == '+'))
    ++at;
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(at, last, value, std::chars_format::general);
  else
    result = std::from_chars(at, last, value);
  if (result.ec == std::errc::invalid_argument)
    return first;
  if (result.ec == std::errc::result_out_of_range)
    value = T(0);
  if (negative)
    value = -value;
  return result.ptr;
}

}

int QvDbDictionaryVar::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  readDwgFields<VariableFields>(filer, *variableImpl());
  return eOk;
}

void QvDbDictionaryVar::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeDwgFields<VariableFields>(filer, std::as_const(*variableImpl()));
}

std::int16_t QvDbDictionaryVar::schema() const
{
  requireReadAccess();
  return variableImpl()->schema;
}

void QvDbDictionaryVar::setSchema(std::int16_t schema)
{
  requireWriteAccess();
  variableImpl()->schema = schema;
}

QvString QvDbDictionaryVar::value() const
{
  requireReadAccess();
  return variableImpl()->value;
}

void QvDbDictionaryVar::setValue(const QvString& value)
{
  requireWriteAccess();
  variableImpl()->value = value;
}

bool QvDbDictionaryVar::getValueAsInt(std::int32_t& value) const
{
  const QvString text = this->value();
  if (text.isEmpty())
    return false;
  const std::string bytes = asciiOf(text);
  std::int64_t number = 0;
  if (readNumber(bytes.data(), bytes.data() + bytes.size(), number) == bytes.data())
    number = 0;
  value = std::int32_t(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
  return true;
}

bool QvDbDictionaryVar::getValueAsBool(bool& value) const
{
  std::int32_t number = 0;
  const bool read = getValueAsInt(number);
  value = number != 0;
  return read;
}

bool QvDbDictionaryVar::getValueAsPoint(QvGePoint2d& point) const
{
  const std::string bytes = asciiOf(value());
  const char* first = bytes.data();
  const char* last = first + bytes.size();
  double x = 0.0;
  const char* afterX = readNumber(first, last, x);
  if (afterX == first)
    return false;
  if (afterX == last) {
    point = QvGePoint2d(x, 0.0);
    return false;
  }
  // One separator character, whatever it is.
  double y = 0.0;
  const bool read = readNumber(afterX + 1, last, y) != afterX + 1;
  point = QvGePoint2d(x, read ? y : 0.0);
  return read;
}

void QvDbDictionaryVar::setValueInt(std::int32_t value)
{
  setValue(QvString::format(u"%d", value));
}

void QvDbDictionaryVar::setValueBool(bool value)
{
  setValue(value ? u"1" : u"0");
}

void QvDbDictionaryVar::setValuePoint(const QvGePoint2d& point)
{
  // The widest fixed form: a sign, every integer digit of the largest double, the
  // point and six decimals.
  constexpr std::size_t kWidest = std::numeric_limits<double>::max_exponent10 + 1 + 1 + 1 + 6;
  char text[2 * kWidest + 1];
  char* const last = text + sizeof text;
  const auto place = [last](char* at, double value) {
    return std::to_chars(at, last, value, std::chars_format::fixed, 6).ptr;
  };
  char* end = place(text, point.x);
  *end++ = ';';
  end = place(end, point.y);
  setValue(QvString(text, int(end - text), 0));
}

int QvDbDictionaryVar::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  readDxfSection<VariableFields>(filer, kVariablesMarker, *variableImpl());
  return eOk;
}

void QvDbDictionaryVar::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  writeDxfSection<VariableFields>(filer, kVariablesMarker, std::as_const(*variableImpl()));
}
