#include "SymbolTableTestSupport.h"

#include "database/classes/QvAcadModule.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "runtime/QvRxDynamicLinker.h"

void SymbolTableTest::registerDatabaseClasses()
{
  m_databaseModule = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
}

void SymbolTableTest::unregisterDatabaseClasses()
{
  if (m_databaseModule)
    moduleRegistry()->dropModule(m_databaseModule->loadName());
  m_databaseModule = nullptr;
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
  data->dimStyleTableId = addTable(QvDbDimStyleTable::makeObject());
  data->fontTableId = addTable(QvDbFontTable::makeObject());
  data->namedObjectsDictionaryId = addTable(QvDbDictionary::makeObject());
  {
    QvSmartPtr<QvDbDictionary> named(data->namedObjectsDictionaryId.openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbDictionary> groups = QvDbDictionary::makeObject();
    data->groupDictionaryId = named->putEntry(u"ACAD_GROUP", groups.get());
  }
  return database;
}
