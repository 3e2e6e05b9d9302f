#include "database/classes/QvAcadModule.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// One line per class in the order of registration (the dictionary's ids): name, parent,
// DXF name, application name, DWG and maintenance versions, proxy flags, whether a
// pseudo-constructor makes its objects, and the module that owns it.
std::string classDictionaryListing()
{
  std::ostringstream listing;
  for (auto it = classDictionary()->makeIterator(1); !it->atEnd(); it->advance()) {
    const QvSmartPtr<QvRxClass> descriptor(kQvNoCheck, it->currentObject().get());
    int maintenance = 0;
    const int dwgVersion = descriptor->formatVersions(&maintenance);
    const QvRxClass* parent = descriptor->parentClass();
    const QvRxModule* module = descriptor->owningModule();
    listing << it->currentName().toUtf8() << " | " << (parent ? parent->className().toUtf8() : "-")
            << " | " << descriptor->dxfClassName().toUtf8() << " | " << descriptor->applicationName().toUtf8()
            << " | " << dwgVersion << ' ' << maintenance << ' ' << std::hex << descriptor->proxyFlagBits()
            << std::dec << " | " << (descriptor->constructorRoutine() ? "made" : "-") << " | "
            << (module ? module->loadName().toUtf8() : "-") << '\n';
  }
  return listing.str();
}

// The runtime with the database module started, as the program starts its toolkit.
class ClassDictionaryTest : public BareRuntimeTest
{
protected:
  void SetUp() override
  {
    BareRuntimeTest::SetUp();
    ASSERT_NE(obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule), nullptr);
  }
};

// Every class of the runtime, the graphics interfaces and the database module with its
// place, parent and filing data, as tests/data/class_dictionary.txt fixes them.
TEST_F(ClassDictionaryTest, HoldsTheFixedClassesInTheirOrderWithParentsAndFilingData)
{
  std::ifstream expectedFile(testDataFile("class_dictionary.txt"));
  std::ostringstream expected;
  expected << expectedFile.rdbuf();
  EXPECT_EQ(classDictionaryListing(), expected.str());
}

}
