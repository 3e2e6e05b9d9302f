#include "database/core/QvDbEntity.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "entities/QvDbEntityHyperlinkPE.h"
#include "entities/QvDbLine.h"
#include "objects/fields/QvDbField.h"
#include "EntityTestSupport.h"
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QvDbEntityHyperlinkPETest : public EntityTest
{
protected:
  // The extension is one static instance: its counts do nothing.
  static const QvDbEntityHyperlinkPE* extensionOf(const QvDbObject* object)
  {
    return static_cast<const QvDbEntityHyperlinkPE*>(object->queryProtocol(QvDbEntityHyperlinkPE::classDescriptor()));
  }
  // Each hyperlink as "name|description|sub-location|flags".
  static std::vector<std::string> describe(const QvDbHyperlinkCollection& links)
  {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < links.count(); ++i) {
      const QvDbHyperlink& link = links.item(i);
      texts.push_back(link.name().toUtf8() + "|" + link.description().toUtf8() + "|" + link.subLocation().toUtf8() +
                      "|" + std::to_string(link.flags()));
    }
    return texts;
  }
};

// An R12 DXF drawing of one line per block of "PE_URL" items (DXF group lines).
std::string drawingWithHyperlinks(const std::vector<std::string>& blocks)
{
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
                     "0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nPE_URL\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
                     "0\nSECTION\n2\nENTITIES\n";
  for (const std::string& block : blocks)
    text += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n1001\nPE_URL\n" + block;
  return text + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

TEST_F(QvDbEntityHyperlinkPETest, HyperlinksOfAFile)
{
  const struct
  {
    const char* what;
    std::string items;
    std::vector<std::string> links;
  } cases[] = {
      {"name only", "1000\nhttp://a\n", {"http://a|||0"}},
      {"name and description", "1000\nhttp://a\n1002\n{\n1000\nHome\n1002\n}\n", {"http://a|Home||0"}},
      {"sub-location", "1000\nplan.dwg\n1002\n{\n1000\nPlan\n1000\nLayout1\n1002\n}\n", {"plan.dwg|Plan|Layout1|0"}},
      {"two in a row",
       "1000\nhttp://a\n1002\n{\n1000\nA\n1002\n}\n1000\nhttp://b\n",
       {"http://a|A||0", "http://b|||0"}},
      {"nested flags",
       "1000\nhttp://a\n1002\n{\n1000\nA\n1002\n{\n1071\n5\n1002\n}\n1002\n}\n1000\nhttp://b\n",
       {"http://a|A||5", "http://b|||0"}},
      // Cut short, or broken by an item of another kind: the hyperlinks before it stay.
      {"cut short", "1000\nhttp://a\n1002\n{\n1000\nA\n", {}},
      {"flags cut short", "1000\nhttp://a\n1002\n{\n1000\nA\n1002\n{\n1071\n5\n", {}},
      {"flags not a number", "1000\nhttp://a\n1002\n{\n1000\nA\n1002\n{\n1000\nx\n1002\n}\n1002\n}\n", {}},
      {"broken after one", "1000\nhttp://a\n1040\n2.5\n1000\nhttp://b\n", {"http://a|||0"}},
  };
  std::vector<std::string> blocks;
  for (const auto& each : cases)
    blocks.push_back(each.items);
  TempFolder folder;
  const QvSmartPtr<QvDbDatabase> drawing = readDrawingFile(folder.write("links.dxf", drawingWithHyperlinks(blocks)));
  const std::vector<QvDbObjectId> lines = blockEntityIds(drawing.get());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const QvSmartPtr<QvDbEntity> line(lines[i].openObjectOrThrow(kForRead));
    const QvDbEntityHyperlinkPE* links = extensionOf(line.get());
    ASSERT_TRUE(links);
    EXPECT_EQ(describe(links->getHyperlinkCollection(line.get(), false)), cases[i].links);
    EXPECT_EQ(links->getHyperlinkCount(line.get()), cases[i].links.size());
    EXPECT_EQ(links->hasHyperlink(line.get()), !cases[i].links.empty());
    EXPECT_EQ(links->getHyperlinkCollection(line.get(), true).count(), cases[i].links.empty() ? 0u : 1u);
  }
  const QvDbEntityHyperlinkPE* links = extensionOf(QvSmartPtr<QvDbEntity>(lines[0].openObjectOrThrow(kForRead)).get());
  EXPECT_EQ(links->getHyperlinkCount(lines), 8u);
  EXPECT_EQ(describe(links->getHyperlinkCollection(lines, true)), (std::vector<std::string>{"http://a|||0"}));
  EXPECT_TRUE(links->hasHyperlink(std::vector<QvDbObjectId>{lines[5], lines[1]}));
  EXPECT_FALSE(links->hasHyperlink(std::vector<QvDbObjectId>{lines[5], lines[6]}));
}

TEST_F(QvDbEntityHyperlinkPETest, WrittenBackAsTheirLayout)
{
  QvDbHyperlinkCollection links;
  links.addTail(u"http://a", u"", u"");
  links.addTail(u"http://b", u"B", u"");
  links.addTail(u"http://c", u"", u"lost");
  links.addAt(0, u"http://d", u"D", u"Layout1");
  links.addAt(links.count() + 1, u"http://e", u"", u"");
  EXPECT_EQ(links.count(), 4u);
  EXPECT_THROW(links.item(links.count()), QvError_InvalidIndex);

  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  addToModelSpace(line.get());
  const QvDbEntityHyperlinkPE* extension = extensionOf(line.get());
  extension->setHyperlinkCollection(line.get(), links);
  std::vector<std::string> items;
  const QvSmartPtr<QvResBuf> block = line->getXData(u"PE_URL");
  for (const QvResBuf* item = block.get(); item; item = item->nextInChain())
    items.push_back(std::to_string(item->restype()) + ":" + item->getString().toUtf8());
  EXPECT_EQ(items, (std::vector<std::string>{"1001:PE_URL", "1000:http://d", "1002:{", "1000:D", "1000:Layout1",
                                             "1002:}", "1000:http://a", "1000:http://b", "1002:{", "1000:B", "1002:}",
                                             "1000:http://c"}));
  EXPECT_EQ(describe(extension->getHyperlinkCollection(line.get(), false)),
            (std::vector<std::string>{"http://d|D|Layout1|0", "http://a|||0", "http://b|B||0", "http://c|||0"}));

  extension->setHyperlinkCollection(line.get(), QvDbHyperlinkCollection());
  EXPECT_FALSE(extension->hasHyperlink(line.get()));

  // Fields carry hyperlinks through the same extension.
  const QvSmartPtr<QvDbField> field = QvDbField::makeObject();
  EXPECT_EQ(extensionOf(field.get()), extension);
}

TEST_F(QvDbEntityHyperlinkPETest, DisplayStrings)
{
  const struct
  {
    const char16_t* name;
    const char16_t* description;
    const char16_t* subLocation;
    const char* shown;
  } cases[] = {{u"http://a", u"Home", u"top", "Home"},
               {u"plan.dwg", u"", u"Layout1", "plan.dwg - Layout1"},
               {u"http://a", u"", u"", "http://a"}};
  for (const auto& each : cases) {
    QvDbHyperlinkCollection links;
    links.addHead(each.name, each.description, each.subLocation);
    EXPECT_EQ(links.item(0).getDisplayString().toUtf8(), each.shown);
  }
}
