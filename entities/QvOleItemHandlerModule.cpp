#include "entities/QvOleItemHandlerModule.h"

#include "runtime/QvError.h"
#include "runtime/QvRxDictionary.h"

namespace {

QvOleItemHandlerModule* g_oleModule = nullptr;

void makeHandler(QvRxObjectPtr* result)
{
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<QvOleItemHandlerModule::Handler>::createRaw());
}

// The descriptor of the handler class; eNotInitializedYet while it is not registered.
QvSmartPtr<QvRxClass> handlerClass()
{
  QvRxDictionary* classes = classDictionaryIfRunning();
  QvSmartPtr<QvRxClass> found;
  if (classes)
    found = QvSmartPtr<QvRxClass>(classes->itemByName(QvString(u"QvOleItemHandler")));
  if (!found)
    raiseError(eNotInitializedYet);
  return found;
}

} // namespace

QvOleItemHandlerModule::Handler::Handler()
    : m_module(g_oleModule)
{
  if (m_module)
    m_module->retain();
}

QvOleItemHandlerModule::Handler::~Handler()
{
  if (m_module)
    m_module->releaseRef();
}

void QvOleItemHandlerModule::startModule()
{
  QvSmartPtr<QvRxClass> descriptor = handlerClass();
  g_oleModule = this;
  m_handlerClass = descriptor;
  m_previousCreator = descriptor->constructorRoutine();
  m_classModule = descriptor->owningModule();
  if (m_classModule)
    m_classModule->retain();
  descriptor->setConstructorRoutine(&makeHandler);
}

void QvOleItemHandlerModule::stopModule()
{
  if (m_handlerClass) {
    if (m_handlerClass->constructorRoutine() == &makeHandler)
      m_handlerClass->setConstructorRoutine(m_previousCreator);
    m_handlerClass = nullptr;
  }
  if (m_classModule)
    m_classModule->releaseRef();
  m_classModule = nullptr;
  m_previousCreator = nullptr;
  if (g_oleModule == this)
    g_oleModule = nullptr;
}

QvOleItemHandlerModule* oleItemHandlerModule()
{
  return g_oleModule;
}
