#include "database/QvDbEvalWatcherPE.h"

#include "database/QvDbObject.h"

QV_DEFINE_RTTI_MEMBERS(QvDbEvalWatcherPE, QvRxObject, u"QvDbEvalWatcherPE")

void notifyEvalWatcher(QvDbObject* watcher, const QvDbObject* changed)
{
  if (QvSmartPtr<QvDbEvalWatcherPE> extension = QvDbEvalWatcherPE::cast(watcher))
    extension->watchedObjectModified(watcher, changed);
}
