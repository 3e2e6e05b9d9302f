#include "fileio/dwg/QvDwgFileLoader.h"

#include "database/core/QvDbUnbuiltObject.h"
#include "DwgLoadingTestSupport.h"

namespace {

// Loaded partially, each drawing keeps its loader; every id of its object map then
// reads its object when first opened, a stand-in for the classes not built yet.
TEST_F(DwgLoadingTest, EveryHandleOfTheObjectMapResolves)
{
  for (const std::string& name : kR13ToR2000Samples) {
    SCOPED_TRACE(name);
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readSample(name, true); }), eOk);
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(drawing->databaseImpl()->filerController());
    ASSERT_NE(loader, nullptr);
    ASSERT_FALSE(loader->objectMap().empty());
    for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap()) {
      QvSmartPtr<QvDbObject> object;
      EXPECT_EQ(errorCodeOf([&] { object = entry.id.fetchObject(kForRead, true); }), eOk);
      EXPECT_TRUE(object) << std::hex << entry.id.handleOf().value();
    }
  }
}

}
