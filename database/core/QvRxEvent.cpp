#include "database/core/QvRxEvent.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvRxEventReactor, QvRxObject, u"QvRxEventReactor")
QV_DEFINE_RTTI_MEMBERS(QvEditorReactor, QvRxEventReactor, u"QvEditorReactor")
QV_DEFINE_RTTI_MEMBERS(QvRxEvent, QvRxObject, u"QvRxEvent")
QV_DEFINE_RTTI_MEMBERS(QvEditor, QvRxEvent, u"QvEditor")
QV_DEFINE_RTTI_MEMBERS(QvRxEventImpl, QvEditor, u"QvRxEventImpl")
QV_DEFINE_MEMBERS(QvEditorImpl, QvRxEventImpl, u"QvEditorImpl")

QvRxEventImpl::~QvRxEventImpl()
{
  while (!m_reactors.empty())
    m_reactors.pop_back();
}

void QvRxEventImpl::addEventReactor(QvRxEventReactor* reactor)
{
  if (reactor && !hasReactor(reactor))
    m_reactors.emplace_back(reactor);
}

void QvRxEventImpl::removeEventReactor(QvRxEventReactor* reactor)
{
  const auto found = std::find_if(m_reactors.begin(), m_reactors.end(),
                                  [&](const QvSmartPtr<QvRxEventReactor>& entry) { return entry.get() == reactor; });
  if (found != m_reactors.end())
    m_reactors.erase(found);
}

bool QvRxEventImpl::hasReactor(const QvRxEventReactor* reactor) const
{
  return std::any_of(m_reactors.begin(), m_reactors.end(),
                     [&](const QvSmartPtr<QvRxEventReactor>& entry) { return entry.get() == reactor; });
}

QvSmartPtr<QvRxEvent> rxEventInstance()
{
  if (!runtimeIsRunning())
    return nullptr;
  return QvRxEvent::cast(registryRoot()->itemByName(QvString(kRxEventRegistryKey)).get());
}

void publishRxEventSource()
{
  const QvSmartPtr<QvEditorImpl> source = QvEditorImpl::makeThroughClass();
  if (!source)
    throw QvError(eNotImplemented);
  registryRoot()->setItem(QvString(kEditorRegistryKey), source.get());
  registryRoot()->setItem(QvString(kRxEventRegistryKey), source.get());
}

void withdrawRxEventSource()
{
  registryRoot()->removeByName(QvString(kRxEventRegistryKey));
  registryRoot()->removeByName(QvString(kEditorRegistryKey));
}
