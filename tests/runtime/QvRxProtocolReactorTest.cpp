#include "runtime/QvRxProtocolReactor.h"

#include "QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Reactor : public QvRxProtocolReactor
{
};

class NotAReactor : public QvRxObject
{
};

class ProtocolReactorTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    m_factory = QvSmartPtr<QvRxProtocolReactorManagerFactory>(
        serviceDictionary()->itemByName(QvString(kProtocolReactorManagerService)));
  }

  QvSmartPtr<QvRxProtocolReactorManagerFactory> m_factory;
};

TEST_F(ProtocolReactorTest, OneManagerPerClassAndOneListPerReactorClass)
{
  QvRxClass* observed = QvRxDictionary::classDescriptor();
  QvRxProtocolReactorManager* manager = m_factory->createManager(observed);
  EXPECT_EQ(m_factory->createManager(observed), manager);
  EXPECT_NE(m_factory->createManager(QvRxClass::classDescriptor()), manager);

  QvRxClass* reactorClass = QvRxProtocolReactor::classDescriptor();
  QvRxProtocolReactorList* list = manager->createReactorList(reactorClass);
  EXPECT_EQ(manager->createReactorList(reactorClass), list);
  EXPECT_EQ(list->reactorClass(), reactorClass);
  QvSmartPtr<QvRxProtocolReactorListIterator> lists = manager->newReactorListIterator();
  EXPECT_EQ(lists->object(), list);
  EXPECT_FALSE(lists->next());
  EXPECT_TRUE(lists->done());
  EXPECT_EQ(lists->object(), nullptr);
}

TEST_F(ProtocolReactorTest, ListsKeepEveryAdditionOfAReactor)
{
  QvRxProtocolReactorList* list = m_factory->createManager(QvRxDictionary::classDescriptor())
                                      ->createReactorList(QvRxProtocolReactor::classDescriptor());
  QvSmartPtr<QvRxProtocolReactorIterator> empty = list->newIterator();
  EXPECT_TRUE(empty->done());
  EXPECT_EQ(empty->object(), nullptr);

  QvSmartPtr<Reactor> reactor = QvRxObjectImpl<Reactor>::createObject();
  QvSmartPtr<NotAReactor> stranger = QvRxObjectImpl<NotAReactor>::createObject();
  EXPECT_TRUE(list->addReactor(reactor.get()));
  EXPECT_TRUE(list->addReactor(reactor.get()));
  EXPECT_FALSE(list->addReactor(stranger.get()));
  EXPECT_EQ(reactor->referenceCount(), 1);

  QvSmartPtr<QvRxProtocolReactorIterator> it = list->newIterator();
  EXPECT_EQ(it->object(), reactor.get());
  EXPECT_TRUE(it->next());
  EXPECT_FALSE(it->next());
  EXPECT_TRUE(it->done());
  EXPECT_EQ(it->object(), nullptr);

  list->removeReactor(reactor.get());
  list->removeReactor(stranger.get());
  it->start();
  EXPECT_EQ(it->object(), reactor.get());
  EXPECT_FALSE(it->next());
}

TEST_F(ProtocolReactorTest, ListIteratorFollowsTheAddressesOfTheReactorClasses)
{
  QvRxProtocolReactorManager* manager = m_factory->createManager(QvRxDictionary::classDescriptor());
  std::vector<QvRxClass*> classes{QvRxProtocolReactor::classDescriptor(), QvRxClass::classDescriptor(),
                                  QvRxDictionary::classDescriptor()};
  for (QvRxClass* reactorClass : classes)
    manager->createReactorList(reactorClass);
  std::sort(classes.begin(), classes.end(), [](QvRxClass* a, QvRxClass* b) {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  });
  std::vector<QvRxClass*> walked;
  for (QvSmartPtr<QvRxProtocolReactorListIterator> it = manager->newReactorListIterator(); !it->done();
       it->next())
    walked.push_back(it->object()->reactorClass());
  EXPECT_EQ(walked, classes);
}

TEST_F(ProtocolReactorTest, AForeignExtensionIsNotTakenForAManager)
{
  QvRxClass* observed = QvRxDictionary::classDescriptor();
  QvSmartPtr<Reactor> foreign = QvRxObjectImpl<Reactor>::createObject();
  observed->setProtocolExtension(QvRxProtocolReactorManager::classDescriptor(), foreign.get());
  EXPECT_EQ(errorCodeOf([&] { m_factory->createManager(observed); }), eNotThatKindOfClass);
  observed->removeProtocolExtension(QvRxProtocolReactorManager::classDescriptor());
}

}
