#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QvDbSymbolTableTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    database = makeDatabaseWithTables();
    tableId = database->databaseImpl()->regAppTableId;
  }
  void TearDown() override
  {
    database = nullptr;
    SymbolTableTest::TearDown();
  }

  QvDbObjectId addApp(const char16_t* name) { return addRecord<QvDbRegAppTableRecord>(tableId, name)->selfId(); }
  std::vector<std::string> namesInTableOrder(bool skipErased = true) const
  {
    std::vector<std::string> result;
    QvSmartPtr<QvDbSymbolTable> table = open<QvDbSymbolTable>(tableId, kForRead);
    for (auto it = table->makeIterator(true, skipErased); !it->done(); it->step(true, skipErased))
      result.push_back(recordNameFromId(it->getRecordId()).toUtf8());
    return result;
  }

  QvSmartPtr<QvDbDatabase> database;
  QvDbObjectId tableId;
};

}

TEST_F(QvDbSymbolTableTest, LookupIgnoresCaseAfterUnsortedAdditions)
{
  const QvDbObjectId zeta = addApp(u"Zeta");
  const QvDbObjectId acad = addApp(u"ACAD");
  // A copy through a filer appends the records unsorted, as a file does.
  QvSmartPtr<QvDbRegAppTable> copy =
      copyThroughFiler(open<QvDbRegAppTable>(tableId, kForRead).get());
  EXPECT_FALSE(copy->tableImpl()->isSorted());
  EXPECT_EQ(copy->getAt(u"acad"), acad);
  EXPECT_EQ(copy->getAt(u"ZETA"), zeta);
  EXPECT_TRUE(copy->getAt(u"zet").isNullId());
  EXPECT_TRUE(copy->hasId(acad));
  EXPECT_EQ(copy->recordIdAt(1), acad);
  EXPECT_EQ(copy->indexOfRecord(zeta), 0);
  EXPECT_EQ(errorCodeOf([&] { copy->recordIdAt(2); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { copy->indexOfRecord(copy->selfId()); }), eInvalidKey);
  EXPECT_EQ(namesInTableOrder(), (std::vector<std::string>{"Zeta", "ACAD"}));
}

TEST_F(QvDbSymbolTableTest, AddRefusesWhatDoesNotBelong)
{
  const QvDbObjectId acad = addApp(u"ACAD");
  QvSmartPtr<QvDbRegAppTableRecord> record = QvDbRegAppTableRecord::makeObject();
  record->setName(u"acad");
  {
    QvSmartPtr<QvDbSymbolTable> readOnly = open<QvDbSymbolTable>(tableId, kForRead);
    EXPECT_EQ(errorCodeOf([&] { readOnly->add(record.get()); }), eNotOpenForWrite);
  }
  QvSmartPtr<QvDbSymbolTable> table = open<QvDbSymbolTable>(tableId, kForWrite);
  try {
    table->add(record.get());
    ADD_FAILURE() << "a taken name was accepted";
  }
  catch (const QvError_DuplicateRecordName& error) {
    EXPECT_EQ(static_cast<QvErrorContextWithId*>(error.context())->objectId(), acad);
  }
  QvSmartPtr<QvDbUCSTableRecord> ucs = QvDbUCSTableRecord::makeObject();
  ucs->setName(u"UCS1");
  EXPECT_EQ(errorCodeOf([&] { table->add(ucs.get()); }), eNotThatKindOfClass);
  QvSmartPtr<QvDbRegAppTableRecord> unnamed = QvDbRegAppTableRecord::makeObject();
  EXPECT_EQ(errorCodeOf([&] { table->add(unnamed.get()); }), eEmptyRecordName);
  QvSmartPtr<QvDbRegAppTable> loose = QvDbRegAppTable::makeObject();
  EXPECT_EQ(errorCodeOf([&] { loose->add(record.get()); }), eNoDatabase);
}

TEST_F(QvDbSymbolTableTest, ErasedNamesCanBeTakenAgainButNotRevived)
{
  const QvDbObjectId old = addApp(u"APP");
  open<QvDbRegAppTableRecord>(old, kForWrite)->setErased(true);
  EXPECT_TRUE(open<QvDbSymbolTable>(tableId, kForRead)->getAt(u"app").isNullId());
  EXPECT_EQ(open<QvDbSymbolTable>(tableId, kForRead)->getAt(u"app", true), old);
  const QvDbObjectId fresh = addApp(u"App");
  EXPECT_EQ(open<QvDbSymbolTable>(tableId, kForRead)->getAt(u"APP"), fresh);
  EXPECT_EQ(namesInTableOrder(), (std::vector<std::string>{"App"}));
  EXPECT_EQ(namesInTableOrder(false), (std::vector<std::string>{"APP", "App"}));

  QvSmartPtr<QvDbRegAppTableRecord> erased(old.openObjectOrThrow(kForWrite, true));
  EXPECT_EQ(erased->setErased(false), eDuplicateRecordName);
  EXPECT_TRUE(erased->isErased());
  open<QvDbRegAppTableRecord>(fresh, kForWrite)->setErased(true);
  EXPECT_EQ(erased->setErased(false), eOk);
}

TEST_F(QvDbSymbolTableTest, RenamedRecordsAreFoundByTheirNewName)
{
  const QvDbObjectId first = addApp(u"B");
  addApp(u"C");
  open<QvDbRegAppTableRecord>(first, kForWrite)->setName(u"D");
  QvSmartPtr<QvDbSymbolTable> table = open<QvDbSymbolTable>(tableId, kForRead);
  EXPECT_EQ(table->getAt(u"d"), first);
  EXPECT_TRUE(table->getAt(u"B").isNullId());
}

// The record last found answers the next look-up of its name only while it still holds
// that name, lives and keeps its place.
TEST_F(QvDbSymbolTableTest, LookupsFollowChangesToTheRecordLastFound)
{
  const QvDbObjectId first = addApp(u"B");
  const QvDbObjectId other = addApp(u"C");
  const auto lookup = [&](const char16_t* name) { return symbolTableRecordId(tableId, name); };
  ASSERT_EQ(lookup(u"b"), first);
  open<QvDbRegAppTableRecord>(first, kForWrite)->setName(u"D");
  EXPECT_TRUE(lookup(u"B").isNullId());
  EXPECT_EQ(lookup(u"d"), first);
  open<QvDbRegAppTableRecord>(first, kForWrite)->setErased(true);
  EXPECT_TRUE(lookup(u"D").isNullId());
  const QvDbObjectId second = addApp(u"D");
  EXPECT_EQ(lookup(u"D"), second);
  // A record sorted in before it moves it in the index.
  const QvDbObjectId before = addApp(u"A");
  EXPECT_EQ(lookup(u"D"), second);
  EXPECT_EQ(lookup(u"a"), before);
  EXPECT_EQ(lookup(u"C"), other);
}

TEST_F(QvDbSymbolTableTest, RecordBaseFilesNameFlagsAndDependence)
{
  QvSmartPtr<QvDbRegAppTableRecord> record = addRecord<QvDbRegAppTableRecord>(tableId, u"XREF|APP");
  record->setXrefBlockId(tableId);
  record->recordImpl()->setFlag(kRecordXrefResolved, true);
  QvSmartPtr<QvDbRegAppTableRecord> copy = copyThroughFiler(record.get());
  EXPECT_EQ(copy->getName(), QvString(u"XREF|APP"));
  EXPECT_TRUE(copy->isDependent());
  EXPECT_TRUE(copy->isResolved());
  EXPECT_EQ(copy->xrefBlockId(), tableId);
  EXPECT_EQ(copy->recordImpl()->flagsByte(), record->recordImpl()->flagsByte());
  record->setXrefBlockId(QvDbObjectId());
  EXPECT_FALSE(record->isDependent());
}

TEST_F(QvDbSymbolTableTest, RenamingForExternalReferences)
{
  QvSmartPtr<QvDbRegAppTableRecord> record = QvDbRegAppTableRecord::makeObject();
  QvDbSymbolTableRecordImpl* impl = record->recordImpl();
  EXPECT_TRUE(impl->renameForXref(4, 3, u"Layer1", 2, u"Site"));
  EXPECT_EQ(impl->name, QvString(u"Site|Layer1"));
  impl->renameForXref(4, 1, u"Layer1", 2, u"Site");
  EXPECT_EQ(impl->name, QvString(u"Site$2$Layer1"));
  impl->setFlag(kRecordXrefDependent, true);
  impl->markDependentResolved();
  EXPECT_TRUE(impl->hasFlag(kRecordXrefResolved));
}
