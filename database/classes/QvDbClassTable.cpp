#include "database/classes/QvDbClassTable.h"

#include "database/classes/QvAcadModule.h"
#include "database/classes/QvDbAreaClasses.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/tables/QvTableClasses.h"
#include "entities/QvEntityClasses.h"
#include "objects/QvObjectClasses.h"
#include "runtime/QvRxDictionary.h"
#include "solids/entities/QvSolidClasses.h"
#include "views/QvViewClasses.h"

#include <iterator>

namespace {

// The classes of the database folders themselves; the areas hand theirs.
constexpr QvDbClassTableRow kDatabaseRows[] = {
    QV_ROW(42, QvDbDictionary, u"AcDbDictionary", u"DICTIONARY", kApp2000, QvDbObject, 19, 0, 0),
    QV_ROW(72, QvDbGroup, u"AcDbGroup", u"GROUP", kApp2000, QvDbObject, 19, 0, 0),
    QV_ROW(79, QvDbXrecord, u"AcDbXrecord", u"XRECORD", kApp2000, QvDbObject, 21, 0, 0x8000),
    QV_ROW(80, QvDbPlaceHolder, u"AcDbPlaceHolder", u"ACDBPLACEHOLDER", kObjectDbx, QvDbObject, 22, 42, 0),
};

const QvDbAreaClasses& databaseClasses()
{
  static constexpr QvDbAreaClasses kClasses{kDatabaseRows, {}};
  return kClasses;
}

// The areas in the order their rows are registered and their classes started.
constexpr const QvDbAreaClasses& (*kAreas[])() = {&databaseClasses, &tableClasses, &entityClasses,
                                                   &solidClasses, &objectClasses, &viewClasses};

// Fills a row's entry and enters it into the class dictionary under its name.
void registerRow(QvDbDwgClassMap& classMap, const QvDbClassTableRow& row)
{
  QvDbDwgClassMap::Entry& entry = classMap.entryAt(row.typeNumber);
  *row.descriptor = &entry;
  entry.initClassDescriptor(currentDatabaseModule(), *row.parent, row.constructor,
                            QvString(row.className), QvString(row.dxfName),
                            QvString(row.applicationName), row.dwgVersion, row.maintenanceVersion,
                            row.proxyFlags);
  if (QvRxDictionary* dictionary = classDictionaryIfRunning())
    dictionary->setItem(entry.className(), &entry);
}

void unregisterRow(QvRxClass*& descriptor)
{
  if (QvRxDictionary* dictionary = classDictionaryIfRunning())
    dictionary->removeByName(descriptor->className());
  descriptor = nullptr;
}

QvDbDwgClassMap& requireClassMap()
{
  QvDbDwgClassMap* classMap = databaseModule();
  if (!classMap)
    throw QvError(eNotInitializedYet);
  return *classMap;
}

const QvDbClassTableRow& rowOf(int typeNumber)
{
  for (auto area : kAreas)
    for (const QvDbClassTableRow& row : area().fixedTypeRows)
      if (row.typeNumber == typeNumber)
        return row;
  throw QvError(eInvalidInput);
}

}

void registerClassTable()
{
  QvDbDwgClassMap& classMap = requireClassMap();
  for (auto area : kAreas)
    for (const QvDbClassTableRow& row : area().fixedTypeRows)
      registerRow(classMap, row);
}

void unregisterClassTable()
{
  for (auto area : kAreas)
    for (const QvDbClassTableRow& row : area().fixedTypeRows)
      if (QvRxClass*& descriptor = *row.descriptor)
        unregisterRow(descriptor);
}

void startAreaClasses()
{
  for (auto area : kAreas)
    for (const QvRxClassRow* row : area().otherClasses)
      qvdetail::registerClassRow(*row);
}

void stopAreaClasses()
{
  for (auto area = std::rbegin(kAreas); area != std::rend(kAreas); ++area) {
    const std::span<const QvRxClassRow* const> rows = (*area)().otherClasses;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
      qvdetail::unregisterClassDescriptor(*(*row)->descriptor);
  }
}

void registerClassTableRow(int typeNumber)
{
  const QvDbClassTableRow& row = rowOf(typeNumber);
  if (*row.descriptor)
    throw QvError(eExtendedError);
  registerRow(requireClassMap(), row);
}

void unregisterClassTableRow(int typeNumber)
{
  QvRxClass*& descriptor = *rowOf(typeNumber).descriptor;
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  unregisterRow(descriptor);
}
