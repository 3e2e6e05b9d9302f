#include "database/core/QvDbHostWarnings.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

QvString objectDescription(const QvDbObjectId& id)
{
  QvString text;
  if (const QvIdStub* stub = id.stub(); stub && stub->object && !(stub->flags & kStubInFile))
    if (const QvRxClass* objectClass = stub->object->classOf())
      text = objectClass->className();
  return text + u"(" + id.handleOf().toText() + u")";
}

void warnHost(const QvDbDatabase* database, const QvString& text)
{
  if (QvDbHostAppServices* services = database ? database->hostServices() : nullptr)
    services->warningText(text);
  else if (runtimeIsRunning())
    databaseSystemServices()->warningText(text);
}

void warnHostForCode(const QvDbDatabase* database, int code, const QvDbObjectId& id)
{
  QvString text = errorMessageServices().messageTextV(code, nullptr);
  if (!id.isNullId())
    text += u": " + objectDescription(id);
  warnHost(database, text);
}

void warnHostAboutObject(const QvDbDatabase* database, const QvDbObjectId& id, const QvString& text)
{
  warnHost(database, id.isNullId() ? text : objectDescription(id) + u": " + text);
}
