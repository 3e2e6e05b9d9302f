#include "runtime/QvRxProtocolReactor.h"

#include "runtime/QvArray.h"

#include <cstdint>
#include <map>

namespace {

class QvRxProtocolReactorListImpl : public QvRxProtocolReactorList
{
public:
  explicit QvRxProtocolReactorListImpl(QvRxClass* reactorClass)
      : m_reactorClass(reactorClass)
  {
  }

  QvRxClass* reactorClass() const override { return m_reactorClass; }

  bool addReactor(QvRxObject* reactor) override
  {
    if (!reactor || !QvRxObject::hasProtocol(reactor, m_reactorClass))
      return false;
    m_reactors.append(reactor);
    return true;
  }

  void removeReactor(QvRxObject* reactor) override
  {
    for (std::uint32_t i = 0; i < m_reactors.length(); ++i) {
      if (m_reactors[i] == reactor) {
        m_reactors.removeAt(i);
        return;
      }
    }
  }

  QvSmartPtr<QvRxProtocolReactorIterator> newIterator() const override;

  const QvArray<QvRxObject*>& reactors() const { return m_reactors; }

private:
  QvRxClass* m_reactorClass;
  QvArray<QvRxObject*> m_reactors;
};

class QvRxProtocolReactorIteratorImpl : public QvRxProtocolReactorIterator
{
public:
  explicit QvRxProtocolReactorIteratorImpl(const QvRxProtocolReactorListImpl* list)
      : m_list(list)
  {
  }

  QvRxClass* reactorClass() const override { return m_list->reactorClass(); }
  void start() override { m_position = 0; }
  bool next() override
  {
    if (m_position < m_list->reactors().length())
      ++m_position;
    return m_position < m_list->reactors().length();
  }
  bool done() const override { return m_position >= m_list->reactors().length(); }
  QvRxObject* object() const override
  {
    return m_position < m_list->reactors().length() ? m_list->reactors()[m_position] : nullptr;
  }

private:
  const QvRxProtocolReactorListImpl* m_list;
  std::uint32_t m_position = 0;
};

QvSmartPtr<QvRxProtocolReactorIterator> QvRxProtocolReactorListImpl::newIterator() const
{
  return QvSmartPtr<QvRxProtocolReactorIterator>::attachRaw(
      QvRxObjectImpl<QvRxProtocolReactorIteratorImpl>::createRaw(this));
}

// Reactor classes ordered by address as unsigned numbers.
struct AddressLess
{
  bool operator()(const QvRxClass* a, const QvRxClass* b) const
  {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  }
};
using ReactorListMap = std::map<const QvRxClass*, QvSmartPtr<QvRxProtocolReactorList>, AddressLess>;

class QvRxProtocolReactorListIteratorImpl : public QvRxProtocolReactorListIterator
{
public:
  explicit QvRxProtocolReactorListIteratorImpl(const ReactorListMap* lists)
      : m_lists(lists), m_position(lists->begin())
  {
  }

  void start() override { m_position = m_lists->begin(); }
  bool next() override
  {
    if (m_position != m_lists->end())
      ++m_position;
    return m_position != m_lists->end();
  }
  bool done() const override { return m_position == m_lists->end(); }
  QvRxProtocolReactorList* object() const override
  {
    return m_position != m_lists->end() ? m_position->second.get() : nullptr;
  }

private:
  const ReactorListMap* m_lists;
  ReactorListMap::const_iterator m_position;
};

class QvRxProtocolReactorManagerImpl : public QvRxProtocolReactorManager
{
public:
  QvRxProtocolReactorList* createReactorList(QvRxClass* reactorClass) override
  {
    QvSmartPtr<QvRxProtocolReactorList>& list = m_lists[reactorClass];
    if (!list)
      list = QvRxObjectImpl<QvRxProtocolReactorListImpl>::createObject(reactorClass);
    return list.get();
  }

  QvSmartPtr<QvRxProtocolReactorListIterator> newReactorListIterator() const override
  {
    return QvSmartPtr<QvRxProtocolReactorListIterator>::attachRaw(
        QvRxObjectImpl<QvRxProtocolReactorListIteratorImpl>::createRaw(&m_lists));
  }

private:
  ReactorListMap m_lists;
};

class QvRxProtocolReactorManagerFactoryImpl : public QvRxProtocolReactorManagerFactory
{
public:
  QvRxProtocolReactorManager* createManager(QvRxClass* observedClass) const override
  {
    QvRxClass* managerClass = QvRxProtocolReactorManager::classDescriptor();
    QvSmartPtr<QvRxProtocolReactorManager> manager(
        observedClass->protocolExtension(managerClass));
    if (!manager) {
      manager = QvRxObjectImpl<QvRxProtocolReactorManagerImpl>::createObject();
      observedClass->setProtocolExtension(managerClass, manager.get());
    }
    return manager.get();
  }
};

}

QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactor, QvRxObject, u"QvRxProtocolReactor")
QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactorIterator, QvRxObject, u"QvRxProtocolReactorIterator")
QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactorList, QvRxObject, u"QvRxProtocolReactorList")
QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactorListIterator, QvRxObject,
                       u"QvRxProtocolReactorListIterator")
QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactorManager, QvRxObject, u"QvRxProtocolReactorManager")
QV_DEFINE_RTTI_MEMBERS(QvRxProtocolReactorManagerFactory, QvRxObject,
                       u"QvRxProtocolReactorManagerFactory")

QvSmartPtr<QvRxProtocolReactorManagerFactory> makeProtocolReactorManagerFactory()
{
  return QvSmartPtr<QvRxProtocolReactorManagerFactory>::attachRaw(
      QvRxObjectImpl<QvRxProtocolReactorManagerFactoryImpl>::createRaw());
}
