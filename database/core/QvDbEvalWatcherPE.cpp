#include "database/core/QvDbEvalWatcherPE.h"

#include "database/core/QvDbObject.h"

QV_DEFINE_RTTI_MEMBERS(QvDbEvalWatcherPE, QvRxObject, u"QvDbEvalWatcherPE")

void notifyEvalWatcher(QvDbObject* watcher, const QvDbObject* changed)
{
  if (QvSmartPtr<QvDbEvalWatcherPE> extension = QvDbEvalWatcherPE::cast(watcher))
    extension->watchedObjectModified(watcher, changed);
}
