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

void QvOleItemHandlerModule::Handler::readStorage(std::uint32_t count, QvOleBlockReader& in)
{
  const std::uint8_t* bytes = in.take(count);
  m_storage.assign(bytes, bytes + count);
  m_presentation.reset();
}

const QvOlePresentation& QvOleItemHandlerModule::Handler::presentation() const
{
  if (!m_presentation) {
    try {
      m_presentation = readOlePresentation(m_storage.data(), m_storage.size());
    }
    catch (const QvError&) {
      m_presentation = QvOlePresentation();
    }
  }
  return *m_presentation;
}

QvGiSelfPicture QvOleItemHandlerModule::Handler::selfPicture() const
{
  const QvOlePresentation& picture = presentation();
  return QvGiSelfPicture{picture.kind, picture.data.data(), picture.data.size()};
}

QvString QvOleItemHandlerModule::Handler::linkSourcePath() const
{
  if (m_storage.empty())
    raiseError(eNotInitializedYet);
  const std::u16string source = readOleLinkSource(m_storage.data(), m_storage.size());
  return QvString(source.c_str(), int(source.size()));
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
