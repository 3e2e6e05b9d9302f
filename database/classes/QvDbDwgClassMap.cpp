#include "database/classes/QvDbDwgClassMap.h"

#include "database/classes/QvAcadModule.h"
#include "database/classes/QvDbPendingClasses.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"

namespace {

QvDbDwgClassMap* g_classMap = nullptr;

}

QvRxModule* QvDbDwgClassMap::Entry::owningModule() const
{
  return currentDatabaseModule();
}

QvDbDwgClassMap::Entry& QvDbDwgClassMap::entryAt(int typeNumber)
{
  if (typeNumber < 0 || typeNumber >= kEntryCount)
    throw QvError(eInvalidInput);
  return m_entries[typeNumber];
}

const QvDbDwgClassMap::Entry& QvDbDwgClassMap::entryAt(int typeNumber) const
{
  return const_cast<QvDbDwgClassMap*>(this)->entryAt(typeNumber);
}

int QvDbDwgClassMap::typeNumberOf(const QvRxClass* descriptor) const
{
  if (!descriptor)
    return 0;
  for (int number = 0; number < kEntryCount; ++number)
    if (descriptor == &m_entries[number])
      return number;
  if (descriptor == QvDbProxyObject::classDescriptor())
    return kProxyObjectType;
  if (descriptor == QvDbProxyEntity::classDescriptor())
    return kProxyEntityType;
  return 0;
}

bool QvDbDwgClassMap::holds(const QvRxClass* descriptor) const
{
  return descriptor >= &m_entries[0] && descriptor < &m_entries[kEntryCount];
}

QvDbDwgClassMap* databaseModule()
{
  return g_classMap;
}

void setDatabaseClassMap(QvDbDwgClassMap* classMap)
{
  g_classMap = classMap;
}
