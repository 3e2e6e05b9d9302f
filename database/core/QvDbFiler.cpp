#include "database/core/QvDbFiler.h"

#include "database/core/QvDbFilerController.h"

QV_DEFINE_RTTI_MEMBERS(QvDbFiler, QvRxObject, u"QvDbFiler")

int QvDbFiler::statusCode() const
{
  throw QvError(eNotApplicable);
}

void QvDbFiler::clearStatus()
{
  throw QvError(eNotApplicable);
}

QvDbDatabase* QvDbFiler::database() const
{
  const QvDbFilerController* filerController = controller();
  return filerController ? filerController->database() : nullptr;
}

int QvDbFiler::dwgVersion(int* maintenanceVersion) const
{
  if (const QvDbFilerController* filerController = controller())
    return filerController->dwgVersion(maintenanceVersion);
  if (maintenanceVersion)
    *maintenanceVersion = 1;
  return kDwgR2007;
}

void QvDbFiler::setController(QvDbFilerController*)
{
  throw QvError(eNotApplicable);
}
