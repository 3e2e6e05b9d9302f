#include "SymbolTableTestSupport.h"

#include "database/QvDbAbstractViewTableRecord.h"
#include "database/QvDbBlockTable.h"
#include "database/QvDbFontTable.h"
#include "database/QvDbGroup.h"
#include "database/QvDbLayerTableRecord.h"
#include "database/QvDbLinetypeTable.h"
#include "database/QvDbRegAppTable.h"
#include "database/QvDbTextStyleTable.h"
#include "database/QvDbUCSTable.h"
#include "database/QvDbVXTable.h"
#include "database/QvDbViewTableRecord.h"
#include "database/QvDbViewportTable.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbSequenceEnd.h"

namespace {

struct ClassRegistration
{
  QvRxClass* (*descriptor)();
  void (*registerClass)();
  void (*unregisterClass)();
};

template <class T>
constexpr ClassRegistration registration()
{
  return {&T::classDescriptor, &T::registerClass, &T::unregisterClass};
}

// Parents before children.
const ClassRegistration kClasses[] = {
    registration<QvDbSymbolTable>(),
    registration<QvDbSymbolTableRecord>(),
    registration<QvDbSymbolTableIterator>(),
    registration<QvDbDictionary>(),
    registration<QvDbDictionaryIterator>(),
    registration<QvDbAbstractViewTableRecord>(),
    registration<QvDbViewportTable>(),
    registration<QvDbViewportTableRecord>(),
    registration<QvDbViewTable>(),
    registration<QvDbViewTableRecord>(),
    registration<QvDbUCSTable>(),
    registration<QvDbUCSTableRecord>(),
    registration<QvDbRegAppTable>(),
    registration<QvDbRegAppTableRecord>(),
    registration<QvDbFontTable>(),
    registration<QvDbFontTableRecord>(),
    registration<QvDbLayerTable>(),
    registration<QvDbLayerTableRecord>(),
    registration<QvDbLinetypeTable>(),
    registration<QvDbLinetypeTableRecord>(),
    registration<QvDbTextStyleTable>(),
    registration<QvDbTextStyleTableRecord>(),
    registration<QvDbBlockTable>(),
    registration<QvDbBlockTableRecord>(),
    registration<QvDbVXTable>(),
    registration<QvDbVXTableRecord>(),
    registration<QvDbGroup>(),
    registration<QvDbGroupIterator>(),
    registration<QvDbEntity>(),
    registration<QvDbBlockBegin>(),
    registration<QvDbBlockEnd>(),
    registration<QvDbSequenceEnd>(),
};

}

void SymbolTableTest::SetUp()
{
  DatabaseTest::SetUp();
  for (const ClassRegistration& entry : kClasses) {
    if (!entry.descriptor()) {
      entry.registerClass();
      m_unregister.push_back(entry.unregisterClass);
    }
  }
}

void SymbolTableTest::TearDown()
{
  for (auto it = m_unregister.rbegin(); it != m_unregister.rend(); ++it)
    (*it)();
  m_unregister.clear();
  DatabaseTest::TearDown();
}

QvSmartPtr<QvDbDatabase> SymbolTableTest::makeDatabaseWithTables()
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  QvDbDatabaseImpl* data = database->databaseImpl();
  // With an undo recorder erased objects stay in the database, as in an editing session.
  data->undoFilerToRecord();
  auto addTable = [&](QvSmartPtr<QvDbObject> table) { return database->addObject(table.get()); };
  data->blockTableId = addTable(QvDbBlockTable::makeObject());
  data->layerTableId = addTable(QvDbLayerTable::makeObject());
  data->linetypeTableId = addTable(QvDbLinetypeTable::makeObject());
  data->textStyleTableId = addTable(QvDbTextStyleTable::makeObject());
  data->vxTableId = addTable(QvDbVXTable::makeObject());
  data->viewportTableId = addTable(QvDbViewportTable::makeObject());
  data->viewTableId = addTable(QvDbViewTable::makeObject());
  data->ucsTableId = addTable(QvDbUCSTable::makeObject());
  data->regAppTableId = addTable(QvDbRegAppTable::makeObject());
  data->fontTableId = addTable(QvDbFontTable::makeObject());
  data->namedObjectsDictionaryId = addTable(QvDbDictionary::makeObject());
  {
    QvSmartPtr<QvDbDictionary> named(data->namedObjectsDictionaryId.openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbDictionary> groups = QvDbDictionary::makeObject();
    data->groupDictionaryId = named->putEntry(u"ACAD_GROUP", groups.get());
  }
  return database;
}
