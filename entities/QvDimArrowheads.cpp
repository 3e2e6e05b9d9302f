#include "entities/QvDimArrowheads.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "runtime/QvError.h"

QvDbObjectId getArrowheadBlockId(QvDbDatabase* database, const QvString& name)
{
  if (!database)
    throw QvError(eNoDatabase);
  if (name.isEmpty())
    return QvDbObjectId();
  const QvDbObjectId tableId = database->blockTableId();
  QvDbObjectId id = symbolTableRecordId(tableId, name);
  if (id.isNullId() && name[0] != u'_')
    id = symbolTableRecordId(tableId, QvString(u"_") + name);
  if (id.isNullId())
    throw QvError(eNotImplemented);
  return id;
}

QvString arrowheadDisplayName(const QvString& blockName)
{
  if (blockName.length() > 1 && blockName[0] == u'_' && blockName[1] != u'_')
    return blockName.tailFrom(1);
  return blockName;
}
