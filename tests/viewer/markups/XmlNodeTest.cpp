#include "viewer/markups/XmlNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

// The node as one line: name, [attribute=value]..., "value", then (children, ...).
std::string treeText(const XmlNode& node)
{
  std::string text = node.name;
  for (const auto& attribute : node.attributes())
    text += "[" + attribute->name + "=" + attribute->value + "]";
  if (!node.value.empty())
    text += " \"" + node.value + "\"";
  if (node.childCount() > 0) {
    text += " (";
    for (int i = 0; i < node.childCount(); ++i)
      text += (i ? ", " : "") + treeText(*node.childAt(i));
    text += ")";
  }
  return text;
}

// n elements nested in each other, each closed, and their tree.
std::string nestedElements(int n)
{
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "<E>";
  for (int i = 0; i < n; ++i)
    text += "</E>";
  return text;
}

// The text in a heap block of its exact size, so that a read past its NUL is caught.
std::unique_ptr<char[]> exactCopy(const std::string& text)
{
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

std::string nestedTree(int n)
{
  return n == 1 ? "E" : "E (" + nestedTree(n - 1) + ")";
}

const char* const redLineElement = "<PQRedLine><RLPoint>0.000000,0.000000,0.000000</RLPoint>"
                                   "<RLPoint>1.000000,2.000000,0.000000</RLPoint>"
                                   "<MarkLayoutName>Model</MarkLayoutName></PQRedLine>";

struct ParseCase
{
  const char* title;
  std::string text;
  // The tree as treeText gives it; none when the parse fails.
  std::optional<std::string> tree;
  // The text behind the returned position.
  const char* rest = "";
  int errorCode = 0;
  const char* errorText = "";
  bool forceParse = false;
  bool acceptUnclosed = true;
};

const ParseCase parseCases[] = {
    {"red line element", redLineElement,
     "PQRedLine (RLPoint \"0.000000,0.000000,0.000000\", RLPoint \"1.000000,2.000000,0.000000\", "
     "MarkLayoutName \"Model\")"},
    {"empty element", "<A/>", "A"},
    {"slash space", "<A/ >", std::nullopt, "", XmlElementNotClosed, "Element must be closed."},
    {"end tag in other case", "<A>x</a>", std::nullopt, "", XmlEndTagMismatch, "'<A> ... </a>' is not wel-formed."},
    {"end tag in other case forced", "<A>x</a><B/></A>tail", "A \"x\" (B)", "tail", 0, "", true},
    {"end tag missing its end", "<A>x</A", std::nullopt, "", XmlEndTagMissing, "it must be closed with </A>"},
    {"attribute at the end", "<A b", std::nullopt, "", XmlAttributeError, "<A> attribute has error "},
    {"named entity", "<A>x &lt; y</A>", "A \"x < y\""},
    {"reference without semicolon", "<A>&ampx</A>", "A \"&ampx\""},
    {"backslash before a letter", "<A>C:\\temp</A>", "A \"C:temp\""},
    {"doubled backslash", "<A>C:\\\\temp</A>", "A \"C:\\temp\""},
    {"escape at the end", "<A>x\\", "A \"x\""},
    {"escape at the end of a tag", "<A b=\\", std::nullopt},
    {"escaped less-than", "<A>a\\<b</A>", "A \"a<b\""},
    {"comment child", "<A><!-- note --><B/></A>", "A (#COMMENT \" note \", B)"},
    {"CDATA child", "<A><![CDATA[a<b&amp;\\]]></A>", "A (#CDATA \"a<b&amp;\\\")"},
    {"prolog skipped", "<?xml version=\"1.0\"?>\r\n<!-- saved -->  <A>t</A>", "A \"t\""},
    {"processing instruction in an element", "<A><?pi x?></A>", "A"},
    {"text around the element", "junk <A>x</A> more", "A \"x\"", " more"},
    {"end tag with space", "<A>x</A >tail", "A \"x\"", "tail"},
    {"first text run that is not white space", "<A>\n<B/>text<C/>more</A>", "A \"text\" (B, C)"},
    {"attributes", "<A b=\"1 &amp; 2\" c='x' d=e f b=2 />", "A[b=1 & 2][c=x][d=e][f=][b=2]"},
    {"open element at the end", "<A><B>x</B>", "A (B \"x\")"},
    {"open element refused", "<A><B>x</B>", std::nullopt, "", XmlTextEndsInElement, "<A> is not closed.", false, false},
    {"start tag at the end", "<A>", "A"},
    {"start tag cut", "<A", std::nullopt},
    {"no element", "only text", std::nullopt},
    {"comment without end", "<A><!-- x</A>", std::nullopt},
    {"processing instruction without end", "<?xml <A/>", std::nullopt},
    {"comment only", "<!-- x -->", std::nullopt},
    {"document type", "<!DOCTYPE A [<!ENTITY e \"boom\">]><A>&e;</A>", std::nullopt, "", XmlDeclarationRefused,
     "Declarations are not read."},
    {"entity declaration in an element", "<A><!ENTITY e 'x'><B/></A>", std::nullopt, "", XmlDeclarationRefused,
     "Declarations are not read."},
    {"nesting at the cap", nestedElements(32) + "tail", nestedTree(32), "tail"},
    {"nesting past the cap", nestedElements(33), std::nullopt, "", XmlNestedTooDeeply, "<E> is nested too deeply."},
    {"nesting 10,000 deep", nestedElements(10000), std::nullopt, "", XmlNestedTooDeeply, "<E> is nested too deeply."},
};

TEST(XmlNodeTest, ParsesTheCases)
{
  for (const ParseCase& c : parseCases) {
    SCOPED_TRACE(c.title);
    XmlParseOptions options;
    options.forceParse = c.forceParse;
    options.acceptUnclosed = c.acceptUnclosed;
    XmlNode node;
    const auto text = exactCopy(c.text);
    const char* behind = node.parse(text.get(), options);
    if (c.tree) {
      ASSERT_NE(behind, nullptr) << options.errorText;
      EXPECT_EQ(treeText(node), *c.tree);
      EXPECT_STREQ(behind, c.rest);
    } else {
      EXPECT_EQ(behind, nullptr);
    }
    EXPECT_EQ(options.errorOccurred, c.errorCode != 0);
    EXPECT_EQ(options.errorCode, c.errorCode);
    EXPECT_EQ(options.errorText, c.errorText);
  }
}

TEST(XmlNodeTest, LinksNodesKindsAndAttributes)
{
  XmlNode node;
  XmlParseOptions options;
  ASSERT_NE(node.parse("<A b='1'>v<!--c--><![CDATA[d]]><B/></A>", options), nullptr);
  ASSERT_EQ(node.childCount(), 3);
  EXPECT_EQ(node.childAt(0)->kind, XmlNode::Comment);
  EXPECT_EQ(node.childAt(1)->kind, XmlNode::CData);
  EXPECT_EQ(node.childAt(2)->kind, XmlNode::Element);
  for (int i = 0; i < node.childCount(); ++i)
    EXPECT_EQ(node.childAt(i)->parent, &node);
  EXPECT_EQ(node.childAt(-1), nullptr);
  EXPECT_EQ(node.childAt(3), nullptr);
  ASSERT_EQ(node.attributes().size(), 1u);
  EXPECT_EQ(node.attributes()[0]->owner, &node);

  // A second parse replaces everything, the name and value too.
  ASSERT_NE(node.parse("<C/>", options), nullptr);
  EXPECT_EQ(treeText(node), "C");
}

TEST(XmlNodeTest, KeepsTheFirstError)
{
  XmlParseOptions options;
  XmlNode node;
  const char* text = "<A/ >";
  EXPECT_EQ(node.parse(text, options), nullptr);
  EXPECT_EQ(node.parse("<A></B>", options), nullptr);
  EXPECT_EQ(options.errorCode, XmlElementNotClosed);
  EXPECT_EQ(options.errorPosition, text + 2);
}

TEST(XmlNodeTest, TrimsValuesWhenAsked)
{
  XmlParseOptions options;
  options.trimValue = true;
  XmlNode node;
  ASSERT_NE(node.parse("<A b=' 1 '>\t x y \r\n<B>  </B></A>", options), nullptr);
  EXPECT_EQ(treeText(node), "A[b=1] \"x y\" (B)");
}

struct DecodeCase
{
  const char* text;
  const char* decoded;
};

TEST(XmlNodeTest, DecodesEntitiesOnce)
{
  const DecodeCase cases[] = {
      {"&amp;&quot;&apos;&lt;&gt;", "&\"'<>"},
      {"&amp;lt;", "&lt;"},
      {"&amp;#65;", "&#65;"},
      {"&#65;&#x41;&#0000065;", "AAA"},
      {"&#22270;&#x56FE;", "\xE5\x9B\xBE\xE5\x9B\xBE"},
      {"&#xE9;&#x1F600;&#x10FFFF;", "\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {"&#0;&#xD800;&#x110000;&#;&#x;&#X41;&#-1;&#65", "&#0;&#xD800;&#x110000;&#;&#x;&#X41;&#-1;&#65"},
      {"&#99999999999999999999999;&nbsp;&", "&#99999999999999999999999;&nbsp;&"},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(XmlEntityTable::defaultTable().decode(c.text), c.decoded) << c.text;
}

// Damaged copies of a markup file never crash the parser and never take it past the end.
TEST(XmlNodeTest, SurvivesMutatedMarkupText)
{
  const std::string sample = std::string("<PQEntitys><!-- saved -->") + redLineElement +
                             "<PQRedLine><RLPoint>-1.5,2.25,0</RLPoint><MarkLayoutName>A &lt; B &amp; C:\\\\x "
                             "&#22270;</MarkLayoutName></PQRedLine><PQDIMSetting><DIMExtend>0.250</DIMExtend>\t\t"
                             "<DIMArrowLen>0.500</DIMArrowLen>\t\t<DIMTextHei>1.500</DIMTextHei></PQDIMSetting>"
                             "<X a='1' b=\"2\"/><![CDATA[x]]><?pi?></PQEntitys>";
  const std::string alphabet = "<>/!?-[]&#;x\\\"'= \tA";
  std::mt19937 random(6803);
  int parsed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = sample;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      const char byte = random() % 4 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
      switch (random() % 4) {
      case 0:
        text[at] = byte;
        break;
      case 1:
        text.insert(at, 1, byte);
        break;
      case 2:
        text.erase(at, 1 + random() % 8);
        break;
      default:
        text.resize(at);
        break;
      }
    }
    XmlParseOptions options;
    options.forceParse = round % 2;
    options.acceptUnclosed = round % 3;
    options.trimValue = round % 5 == 0;
    XmlNode node;
    const auto copy = exactCopy(text);
    const char* behind = node.parse(copy.get(), options);
    if (behind) {
      ++parsed;
      EXPECT_TRUE(behind >= copy.get() && behind <= copy.get() + std::strlen(copy.get()));
    }
  }
  EXPECT_GT(parsed, 0);
}

} // namespace
