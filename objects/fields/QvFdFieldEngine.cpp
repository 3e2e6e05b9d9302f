#include "objects/fields/QvFdFieldEngine.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvFdFieldEvaluator, QvRxObject, u"QvFdFieldEvaluator")
QV_DEFINE_RTTI_MEMBERS(QvFdFieldEvaluatorLoader, QvRxObject, u"QvFdFieldEvaluatorLoader")
QV_DEFINE_RTTI_MEMBERS(QvFdFieldReactor, QvRxObject, u"QvFdFieldReactor")
QV_DEFINE_MEMBERS(QvFdFieldEngine, QvRxObject, u"QvFdFieldEngine")
QV_DEFINE_RTTI_MEMBERS(QvFdFieldResult, QvRxObject, u"QvFdFieldResult")

namespace {

constexpr const char16_t* kRegistryKey = u"FieldEngine";

template <class T> void appendOnce(std::vector<T*>& list, T* item)
{
  if (item && std::find(list.begin(), list.end(), item) == list.end())
    list.push_back(item);
}

template <class T> void removeItem(std::vector<T*>& list, T* item)
{
  if (const auto at = std::find(list.begin(), list.end(), item); at != list.end())
    list.erase(at);
}

} // namespace

QvSmartPtr<QvFdFieldEngine> QvFdFieldEngine::current()
{
  return cast(registryRoot()->itemByName(QvString(kRegistryKey)).get());
}

void QvFdFieldEngine::registerLoader(QvFdFieldEvaluatorLoader* loader)
{
  appendOnce(m_loaders, loader);
}

void QvFdFieldEngine::unregisterLoader(QvFdFieldEvaluatorLoader* loader)
{
  removeItem(m_loaders, loader);
}

QvFdFieldEvaluatorLoader* QvFdFieldEngine::loaderAt(std::uint32_t index) const
{
  return index < m_loaders.size() ? m_loaders[index] : nullptr;
}

QvFdFieldEvaluator* QvFdFieldEngine::findEvaluator(const QvString& evaluatorId) const
{
  for (QvFdFieldEvaluatorLoader* loader : m_loaders)
    if (QvFdFieldEvaluator* evaluator = loader->getEvaluator(evaluatorId))
      return evaluator;
  return nullptr;
}

QvFdFieldEvaluator* QvFdFieldEngine::findEvaluatorFor(QvDbField* field, const QvString& evaluatorId) const
{
  for (QvFdFieldEvaluatorLoader* loader : m_loaders)
    if (QvFdFieldEvaluator* evaluator = loader->findEvaluator(field, evaluatorId))
      return evaluator;
  return nullptr;
}

void QvFdFieldEngine::registerReactor(QvFdFieldReactor* reactor)
{
  appendOnce(m_reactors, reactor);
}

void QvFdFieldEngine::unregisterReactor(QvFdFieldReactor* reactor)
{
  removeItem(m_reactors, reactor);
}

void startFieldEngine()
{
  QvFdFieldEvaluator::registerClass();
  QvFdFieldEvaluatorLoader::registerClass();
  QvFdFieldReactor::registerClass();
  QvFdFieldEngine::registerClass();
  QvFdFieldResult::registerClass();
  const QvRxObjectPtr engine = QvFdFieldEngine::classDescriptor()->instantiate();
  if (!QvFdFieldEngine::cast(engine.get()))
    throw QvError_NotThatKindOfClass(engine ? engine->classOf() : nullptr, QvFdFieldEngine::classDescriptor());
  registryRoot()->setItem(QvString(kRegistryKey), engine.get());
}

void withdrawFieldEngine()
{
  registryRoot()->removeByName(QvString(kRegistryKey));
}

void stopFieldEngine()
{
  QvFdFieldEvaluator::unregisterClass();
  QvFdFieldEvaluatorLoader::unregisterClass();
  QvFdFieldReactor::unregisterClass();
  QvFdFieldEngine::unregisterClass();
  QvFdFieldResult::unregisterClass();
}
