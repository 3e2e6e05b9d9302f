#include "import/dwf/DwfEventReactor.h"

#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "objects/images/EmbeddedImageDef.h"
#include "runtime/QvRxObject.h"

#include <map>

namespace {

// The reactors by drawing; the event source holds their references.
std::map<const QvDbDatabase*, DwfEventReactor*>& reactorsByDatabase()
{
  static std::map<const QvDbDatabase*, DwfEventReactor*> reactors;
  return reactors;
}

QvSmartPtr<QvRxEvent> eventSource()
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  if (!source)
    throw QvError(eNotInitializedYet);
  return source;
}

} // namespace

void DwfEventReactor::addImageDef(const QvDbObjectId& definition)
{
  m_imageDefs.push_back(definition);
}

void DwfEventReactor::databaseToBeDestroyed(QvDbDatabase* database)
{
  if (database != m_database)
    return;
  reactorsByDatabase().erase(database);
  m_database = nullptr;
  m_imageDefs.clear();
  // The source's reference may be the last one: nothing of this reactor is used after.
  eventSource()->removeEventReactor(this);
}

void DwfEventReactor::saveComplete(QvDbDatabase* database, const QvString& fileName)
{
  saveEmbeddedImages(database, fileName);
}

void DwfEventReactor::saveEmbeddedImages(QvDbDatabase* database, const QvString& fileName)
{
  if (database != m_database)
    return;
  for (const QvDbObjectId& id : m_imageDefs) {
    const QvSmartPtr<EmbeddedImageDef> definition = EmbeddedImageDef::cast(id.openObjectOrThrow(kForRead).get());
    if (definition)
      definition->saveBeside(fileName);
  }
}

QvSmartPtr<DwfEventReactor> reactorForDatabase(QvDbDatabase* database)
{
  if (DwfEventReactor* known = findReactorForDatabase(database))
    return QvSmartPtr<DwfEventReactor>(known);
  const QvSmartPtr<QvRxEvent> source = eventSource();
  const QvSmartPtr<DwfEventReactor> reactor = QvRxObjectImpl<DwfEventReactor>::createObject();
  source->addEventReactor(reactor.get());
  reactor->m_database = database;
  reactorsByDatabase()[database] = reactor.get();
  return reactor;
}

DwfEventReactor* findReactorForDatabase(const QvDbDatabase* database)
{
  const auto known = reactorsByDatabase().find(database);
  return known == reactorsByDatabase().end() ? nullptr : known->second;
}
