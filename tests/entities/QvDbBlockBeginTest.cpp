#include "EntityTestSupport.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/dimension/ReportingAudit.h"

// A DXF BLOCK the reader has to repair: a name made for a block without one, a record
// made for a name the block table lacks. A recovering load audits each repair; another
// load warns the host.

namespace {

using BlockBeginTest = EntityTest;

std::string blockDxf(const std::string& name)
{
  return "0\nBLOCK\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\n" + name +
         "\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\n" + name + "\n";
}

TEST_F(BlockBeginTest, RepairsAreAuditedOrWarned)
{
  // In this order: the first nameless block also makes the record of its new name.
  const struct
  {
    bool recovering;
    const char* name;
    std::vector<std::string> reports;
  } cases[] = {
      {true, "",
       {"Record name is empty|Invalid|$QVT_AUDIT_GENERATED_0",
        "BlockTableRecord $QVT_AUDIT_GENERATED_0 is missing|Invalid|Created"}},
      {false, "", {"Record name is empty - $QVT_AUDIT_GENERATED_0"}},
      {false, "NEWB", {"BlockTableRecord NEWB is missing"}},
      {true, "NEWC", {"BlockTableRecord NEWC is missing|Invalid|Created"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportingAudit audit;
    audit.setRepairsErrors(true);
    m_warnings.clear();
    const QvSmartPtr<QvDbBlockBegin> block = QvDbBlockBegin::makeObject();
    m_database->addObject(block.get());
    EXPECT_EQ(readDxfTextInto(block.get(), blockDxf(c.name), kDwgR2007, c.recovering ? &audit : nullptr), eOk);
    std::vector<std::string> reports = audit.reports;
    for (const std::string& warning : m_warnings)
      reports.push_back(warning.substr(warning.find(": ") + 2));
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(audit.errorsFound(), c.recovering ? int(c.reports.size()) : 0);
    EXPECT_EQ(audit.errorsFixed(), audit.errorsFound());
  }
}

}
