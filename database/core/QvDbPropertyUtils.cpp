#include "database/core/QvDbPropertyUtils.h"

#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbSymbolTable.h"

#include <iterator>

namespace {

// The lineweights of indexes 0 to 23.
constexpr std::int16_t kIndexedLineweights[] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                                                53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
constexpr int kIndexedCount = int(std::size(kIndexedLineweights));
constexpr std::uint8_t kByLayerIndex = 29;
constexpr std::uint8_t kByBlockIndex = 30;
constexpr std::uint8_t kDefaultIndex = 31;
constexpr std::int16_t kDwgByLayerIndex = 28;

// The index of a lineweight in the table, -1 for none.
int indexOfLineweight(std::int32_t lineweight)
{
  switch (lineweight) {
  case kLineweightByLayer:
    return kByLayerIndex;
  case kLineweightByBlock:
    return kByBlockIndex;
  case kLineweightByDefault:
    return kDefaultIndex;
  default:
    for (int i = 0; i < kIndexedCount; ++i)
      if (kIndexedLineweights[i] == lineweight)
        return i;
    return -1;
  }
}

QvDbObjectId recordAt(const QvDbObjectId& tableId, std::int32_t index, const QvDbObjectId& defaultId)
{
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  return tableRecordIdAt(table.get(), index, defaultId);
}

std::int16_t indexIn(const QvDbObjectId& tableId, const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  return tableIndexOf(table.get(), id);
}

}

std::uint8_t lineweightToIndex(std::int32_t lineweight)
{
  const int index = indexOfLineweight(lineweight);
  return std::uint8_t(index < 0 ? 0 : index);
}

std::int32_t indexToLineweight(std::uint8_t index)
{
  const int signedIndex = std::int8_t(index);
  if (signedIndex >= 0 && signedIndex < kIndexedCount)
    return kIndexedLineweights[signedIndex];
  if (signedIndex == kByBlockIndex)
    return kLineweightByBlock;
  if (signedIndex == kDefaultIndex)
    return kLineweightByDefault;
  return kLineweightByLayer;
}

std::int16_t lineWeightFromIndex(std::int16_t index)
{
  if (index < 0 || index > kDefaultIndex)
    return 0;
  if (index >= kIndexedCount && index < kDwgByLayerIndex)
    return 0;
  return std::int16_t(indexToLineweight(std::uint8_t(index)));
}

// Only the low 16 bits of the lineweight are compared.
std::int16_t lineWeightToIndex(std::int32_t lineweight)
{
  return std::int16_t(indexOfLineweight(std::int16_t(lineweight)));
}

QvDbObjectId tableRecordIdAt(const QvDbSymbolTable* table, std::int32_t index, const QvDbObjectId& defaultId)
{
  try {
    return table->recordIdAt(std::uint32_t(index));
  }
  catch (const QvError& error) {
    if (error.resultCode() != eInvalidIndex)
      throw;
    return defaultId;
  }
}

QvDbObjectId layerIdAt(const QvDbDatabase* database, std::int32_t index, const QvDbObjectId& defaultId)
{
  return recordAt(database->databaseImpl()->layerTableId, index, defaultId);
}

QvDbObjectId linetypeIdAt(const QvDbDatabase* database, std::int32_t index, const QvDbObjectId& defaultId)
{
  return recordAt(database->databaseImpl()->linetypeTableId, index, defaultId);
}

std::int16_t tableIndexOf(const QvDbSymbolTable* table, const QvDbObjectId& id)
{
  return std::int16_t(table->indexOfRecord(id));
}

std::int16_t layerIndexOf(const QvDbDatabase* database, const QvDbObjectId& id)
{
  return indexIn(database->databaseImpl()->layerTableId, id);
}

std::int16_t linetypeIndexOf(const QvDbDatabase* database, const QvDbObjectId& id)
{
  return indexIn(database->databaseImpl()->linetypeTableId, id);
}

void addAcadXData(QvDbObject* object, QvResBuf* chain)
{
  QvSmartPtr<QvResBuf> data = object->getXData(kAcadApplicationName);
  if (!data)
    data = newResBufString(1001, kAcadApplicationName);
  QvResBuf::last(data.get())->setNext(chain);
  object->setXData(data.get());
}

QvDbObjectId plotStyleNameIdAt(QvDbDatabase* database, std::int32_t index)
{
  const QvSmartPtr<QvDbDictionaryWithDefault> dictionary(
      database->plotStyleNameDictionaryId(true).openObjectOrThrow(kForRead));
  if (index >= 0 && std::uint32_t(index) < dictionary->numEntries()) {
    QvSmartPtr<QvDbDictionaryIterator> it = dictionary->makeIterator(true);
    for (std::int32_t position = 0; position < index; ++position)
      it->next();
    return it->objectId();
  }
  return dictionary->defaultEntryId();
}
