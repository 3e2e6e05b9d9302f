#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The lenient parser of the tag text that markup files are written in: nested elements in
// the manner of XML, with backslash escapes and a few entity references but no prolog of
// their own. The text is UTF-8 and ends with a NUL byte, which no scan ever passes.

class XmlNode;

struct XmlAttribute
{
  std::string name;
  std::string value;
  XmlNode* owner = nullptr;
};

// Entity references, each decoded to one byte.
struct XmlEntityTable
{
  struct Entry
  {
    char character;
    std::string reference;
  };
  std::vector<Entry> entries;

  // "&amp;", "&quot;", "&apos;", "&lt;" and "&gt;", in this order.
  static const XmlEntityTable& defaultTable();

  // Replaces the table's references and the character references "&#N;" and "&#xH;" of
  // valid code points (as UTF-8) in one pass; what a replacement yields is never decoded
  // again, and anything else, unknown references included, stays as it is.
  std::string decode(std::string_view text) const;
};

struct XmlParseOptions
{
  bool trimValue = false;
  bool decodeEntities = true;
  const XmlEntityTable* entities = &XmlEntityTable::defaultTable();
  // Escapes the byte behind it in values (0: none).
  char escapeChar = '\\';
  // Skip an end tag of another name instead of failing.
  bool forceParse = false;
  // Accept a text that ends inside an element with what was read; false fails it.
  bool acceptUnclosed = true;
  // Elements nested deeper than this fail the parse.
  int maxDepth = 32;

  // The first error since the record was made or reset; later errors leave it.
  bool errorOccurred = false;
  const char* errorPosition = nullptr;
  int errorCode = 0;
  std::string errorText;

  static XmlParseOptions& shared();
};

// The error codes of XmlParseOptions::errorCode.
enum XmlParseError
{
  XmlElementNotClosed = 1, // "<A/ >"
  XmlEndTagMissing = 2, // "</A" with no end
  XmlEndTagMismatch = 3, // "<A></a>"
  XmlAttributeError = 4, // an attribute name running to the end of the text
  XmlNestedTooDeeply = 5, // deeper than XmlParseOptions::maxDepth
  XmlDeclarationRefused = 6, // "<!DOCTYPE" and any other "<!" that is no comment or CDATA section
  XmlTextEndsInElement = 7, // the text ends before an end tag, with acceptUnclosed false
};

class XmlNode
{
public:
  enum Kind
  {
    Element = 0,
    Comment = 2,
    CData = 3,
  };

  XmlNode() = default;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // Element name, "#COMMENT" or "#CDATA"; empty for a node the caller discards.
  std::string name;
  // The first text run of the element that is not white space only.
  std::string value;
  XmlNode* parent = nullptr;
  int kind = Element;

  // Parses the first element of the text into this node and returns the position behind
  // it, or nullptr when the text does not parse (the partial tree stays). Text before
  // the element and behind it is ignored; comments and processing instructions before it
  // are skipped.
  const char* parse(const char* text, XmlParseOptions& options);

  int childCount() const { return static_cast<int>(m_children.size()); }
  // nullptr when the index is out of range.
  const XmlNode* childAt(int index) const;
  const std::vector<std::unique_ptr<XmlAttribute>>& attributes() const { return m_attributes; }

  // Deletes the children and attributes; the name and value stay.
  void clear();

private:
  // What skipping markup before an element found; Nothing lets the parse go on.
  enum class Skipped
  {
    Nothing,
    Sibling,
    Failed,
  };

  const char* parseElement(const char* text, XmlParseOptions& options, int depth);
  const char* parseAttributes(const char* position, XmlParseOptions& options);
  Skipped skipMarkupsBeforeElement(const char*& position, XmlParseOptions& options);
  struct Section;
  Skipped parseSection(const char*& position, const Section& section);
  const char* readValue(const char* position, const XmlParseOptions& options);

  std::vector<std::unique_ptr<XmlNode>> m_children;
  std::vector<std::unique_ptr<XmlAttribute>> m_attributes;
};
