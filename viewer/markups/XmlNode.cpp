#include "viewer/markups/XmlNode.h"

#include "runtime/QvString.h"

#include <charconv>
#include <cstdint>

namespace {

// White space of the "C" locale only: no byte of a multi-byte character is ever taken
// for it, whatever locale the process runs in.
bool isSpace(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isBlank(std::string_view text)
{
  for (char c : text)
    if (!isSpace(c))
      return false;
  return true;
}

const char* skipSpace(const char* p)
{
  while (isSpace(*p))
    ++p;
  return p;
}

// Compares byte by byte, so the NUL ending the text stops the comparison.
bool startsWith(const char* p, std::string_view prefix)
{
  for (char c : prefix) {
    if (*p != c)
      return false;
    ++p;
  }
  return true;
}

// The first white space, byte of stops or end of the text from p on.
const char* findNameEnd(const char* p, std::string_view stops)
{
  while (*p && !isSpace(*p) && stops.find(*p) == std::string_view::npos)
    ++p;
  return p;
}

// The first byte of stops that no escape stands before, or the end of the text. An
// escape steps over the byte behind it; one just before the end ends the scan there.
const char* findUnescaped(const char* p, std::string_view stops, char escape)
{
  while (*p && stops.find(*p) == std::string_view::npos) {
    if (escape && *p == escape && p[1])
      ++p;
    ++p;
  }
  return p;
}

// The first marker that no escape stands before, or nullptr when the text ends first.
const char* findMarker(const char* p, std::string_view marker, char escape)
{
  const std::string_view first = marker.substr(0, 1);
  for (p = findUnescaped(p, first, escape); *p; p = findUnescaped(p + 1, first, escape))
    if (startsWith(p, marker))
      return p;
  return nullptr;
}

// Sets target to the text between from and to: trimmed when asked, each escape dropped
// that is not itself escaped, then entity-decoded when asked. A range that is empty
// after trimming leaves target as it is.
void assignText(std::string& target, const char* from, const char* to, const XmlParseOptions& options)
{
  if (options.trimValue) {
    from = skipSpace(from);
    while (to > from && isSpace(to[-1]))
      --to;
  }
  if (from >= to)
    return;
  std::string text;
  text.reserve(static_cast<std::size_t>(to - from));
  for (const char* p = from; p < to; ++p) {
    if (options.escapeChar && *p == options.escapeChar && ++p == to)
      break;
    text += *p;
  }
  target = options.decodeEntities && options.entities ? options.entities->decode(text) : std::move(text);
}

// Decodes the character reference "&#N;" or "&#xH;" at the start of text, appending
// the code point's UTF-8 to out; the length read, or 0 when no reference to a valid
// code point stands there.
std::size_t decodeCharacterReference(std::string_view text, std::string& out)
{
  if (!text.starts_with("&#"))
    return 0;
  const bool hex = text.size() > 2 && text[2] == 'x';
  const char* digits = text.data() + (hex ? 3 : 2);
  const char* end = text.data() + text.size();
  std::uint32_t code = 0;
  const auto [semicolon, error] = std::from_chars(digits, end, code, hex ? 16 : 10);
  if (error != std::errc() || semicolon == end || *semicolon != ';' || code == 0 || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  if (code < 0x10000) {
    const char16_t unit = static_cast<char16_t>(code);
    out += QvString(&unit, 1).toUtf8();
  } else {
    const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)),
                             static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))};
    out += QvString(pair, 2).toUtf8();
  }
  return static_cast<std::size_t>(semicolon + 1 - text.data());
}

// Records the first error only, so the record keeps it until its owner resets it.
const char* fail(XmlParseOptions& options, const char* position, XmlParseError code, std::string text)
{
  if (!options.errorOccurred) {
    options.errorOccurred = true;
    options.errorPosition = position;
    options.errorCode = code;
    options.errorText = std::move(text);
  }
  return nullptr;
}

} // namespace

const XmlEntityTable& XmlEntityTable::defaultTable()
{
  static const XmlEntityTable table{{{'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"}}};
  return table;
}

std::string XmlEntityTable::decode(std::string_view text) const
{
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    const Entry* match = nullptr;
    for (const Entry& entry : entries)
      if (!entry.reference.empty() && rest.starts_with(entry.reference)) {
        match = &entry;
        break;
      }
    if (match) {
      decoded += match->character;
      i += match->reference.size();
    } else if (const std::size_t length = decodeCharacterReference(rest, decoded))
      i += length;
    else
      decoded += text[i++];
  }
  return decoded;
}

XmlParseOptions& XmlParseOptions::shared()
{
  static XmlParseOptions options;
  return options;
}

const XmlNode* XmlNode::childAt(int index) const
{
  return index >= 0 && index < childCount() ? m_children[static_cast<std::size_t>(index)].get() : nullptr;
}

void XmlNode::clear()
{
  m_children.clear();
  m_attributes.clear();
}

const char* XmlNode::parse(const char* text, XmlParseOptions& options)
{
  return parseElement(text, options, 1);
}

const char* XmlNode::parseElement(const char* text, XmlParseOptions& options, int depth)
{
  clear();
  name.clear();
  value.clear();
  const char* position = text;
  for (;;) {
    position = findUnescaped(position, "<", options.escapeChar);
    if (!*position)
      return nullptr;
    // An end tag belongs to the caller.
    if (position[1] == '/')
      return position;
    const char* markup = position;
    const Skipped skipped = skipMarkupsBeforeElement(position, options);
    if (skipped == Skipped::Failed)
      return nullptr;
    // A comment or CDATA section went to the parent; this node stays nameless.
    if (skipped == Skipped::Sibling)
      return position;
    if (!*position)
      return nullptr;
    if (position == markup)
      break;
  }

  const char* nameEnd = findNameEnd(position + 1, "/>");
  name.assign(position + 1, nameEnd);
  // Bounds the recursion, whatever the text's nesting.
  if (depth > options.maxDepth)
    return fail(options, position, XmlNestedTooDeeply, "<" + name + "> is nested too deeply.");
  position = parseAttributes(nameEnd, options);
  if (!position)
    return nullptr;
  if (*position == '/') {
    if (position[1] == '>')
      return position + 2;
    return fail(options, position, XmlElementNotClosed, "Element must be closed.");
  }
  position = readValue(position + 1, options);

  while (*position) {
    auto child = std::make_unique<XmlNode>();
    child->parent = this;
    child->kind = kind;
    position = child->parseElement(position, options, depth + 1);
    if (!position)
      return nullptr;
    if (!child->name.empty())
      m_children.push_back(std::move(child));
    if (startsWith(position, "</")) {
      const char* endName = skipSpace(position + 2);
      const char* endNameEnd = findNameEnd(endName, ">");
      if (!*endNameEnd)
        return fail(options, position, XmlEndTagMissing, "it must be closed with </" + name + ">");
      const std::string_view endTagName(endName, static_cast<std::size_t>(endNameEnd - endName));
      const char* behind = skipSpace(endNameEnd);
      if (*behind == '>')
        ++behind;
      // Letter case matters in end tags.
      if (endTagName == name)
        return behind;
      if (!options.forceParse)
        return fail(options, position, XmlEndTagMismatch,
                    "'<" + name + "> ... </" + std::string(endTagName) + ">' is not wel-formed.");
      position = behind;
    } else if (*position != '<' && isBlank(value)) {
      position = readValue(position, options);
    }
  }
  if (!options.acceptUnclosed)
    return fail(options, position, XmlTextEndsInElement, "<" + name + "> is not closed.");
  return position;
}

const char* XmlNode::readValue(const char* position, const XmlParseOptions& options)
{
  const char* end = findUnescaped(position, "<", options.escapeChar);
  assignText(value, position, end, options);
  return end;
}

const char* XmlNode::parseAttributes(const char* position, XmlParseOptions& options)
{
  for (;;) {
    if (!*position)
      return nullptr;
    position = skipSpace(position);
    if (*position == '>' || *position == '/')
      return position;
    const char* nameEnd = findNameEnd(position, "=/>");
    if (!*nameEnd)
      return fail(options, position, XmlAttributeError, "<" + name + "> attribute has error ");
    XmlAttribute& attribute = *m_attributes.emplace_back(std::make_unique<XmlAttribute>());
    attribute.name.assign(position, nameEnd);
    attribute.owner = this;
    position = skipSpace(nameEnd);
    if (*position != '=')
      continue;
    position = skipSpace(position + 1);
    if (*position == '"' || *position == '\'') {
      const char* end = findUnescaped(position + 1, std::string_view(position, 1), options.escapeChar);
      assignText(attribute.value, position + 1, end, options);
      position = *end ? end + 1 : end;
    } else {
      const char* end = findUnescaped(position, " \t\n\v\f\r>", options.escapeChar);
      assignText(attribute.value, position, end, options);
      position = end;
    }
  }
}

// The markup kept as children of the enclosing element.
struct XmlNode::Section
{
  std::string_view opener;
  std::string_view closer;
  const char* name;
  Kind kind;
};

XmlNode::Skipped XmlNode::skipMarkupsBeforeElement(const char*& position, XmlParseOptions& options)
{
  static constexpr Section sections[] = {{"<!--", "-->", "#COMMENT", Comment}, {"<![CDATA[", "]]>", "#CDATA", CData}};
  for (;;) {
    const char* passStart = position;
    position = skipSpace(position);
    if (startsWith(position, "<?")) {
      const char* end = findMarker(position + 2, "?>", options.escapeChar);
      if (!end)
        return Skipped::Failed;
      position = end + 2;
    }
    position = skipSpace(position);
    for (const Section& section : sections) {
      const Skipped skipped = parseSection(position, section);
      if (skipped != Skipped::Nothing)
        return skipped;
      position = skipSpace(position);
    }
    // No declaration is read, so no entity is ever defined.
    if (startsWith(position, "<!") && !startsWith(position, "<!--") && !startsWith(position, "<![CDATA[")) {
      fail(options, position, XmlDeclarationRefused, "Declarations are not read.");
      return Skipped::Failed;
    }
    if (position == passStart)
      return Skipped::Nothing;
  }
}

XmlNode::Skipped XmlNode::parseSection(const char*& position, const Section& section)
{
  if (!startsWith(position, section.opener))
    return Skipped::Nothing;
  const char* text = position + section.opener.size();
  const char* end = findMarker(text, section.closer, 0);
  if (!end)
    return Skipped::Failed;
  position = end + section.closer.size();
  // Before the outermost element there is no node to keep it.
  if (!parent)
    return Skipped::Nothing;
  auto child = std::make_unique<XmlNode>();
  child->name = section.name;
  child->value.assign(text, end);
  child->parent = parent;
  child->kind = section.kind;
  parent->m_children.push_back(std::move(child));
  return Skipped::Sibling;
}
