#include "database/classes/QvAcadModule.h"
#include "database/core/QvRxEvent.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Notes each event it is told in a shared log, and runs an action on the first.
class LoggingReactor : public QvRxEventReactor
{
public:
  void setUp(std::string reactorName, std::vector<std::string>* eventLog)
  {
    name = std::move(reactorName);
    log = eventLog;
  }
  void databaseConstructed(QvDbDatabase*) override
  {
    log->push_back(name);
    if (onEvent) {
      auto action = std::move(onEvent);
      onEvent = nullptr;
      action();
    }
  }

  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void()> onEvent;
};

class RxEventTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    module = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
    for (const char* name : {"a", "b", "c"}) {
      reactors.push_back(QvRxObjectImpl<LoggingReactor>::createObject());
      reactors.back()->setUp(name, &log);
    }
  }
  void TearDown() override
  {
    if (module)
      moduleRegistry()->dropModule(module->loadName());
    RuntimeTest::TearDown();
  }
  void raise()
  {
    raiseRxEvent([](QvRxEventReactor* reactor) { reactor->databaseConstructed(nullptr); });
  }

  QvRxModule* module = nullptr;
  std::vector<std::string> log;
  std::vector<QvSmartPtr<LoggingReactor>> reactors;
};

TEST_F(RxEventTest, ReactorsAreToldInOrderOnceEach)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  for (const auto& reactor : reactors)
    source->addEventReactor(reactor.get());
  source->addEventReactor(reactors[0].get());
  raise();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  // One removal takes a reactor added twice out; an absent one is ignored.
  source->removeEventReactor(reactors[0].get());
  source->removeEventReactor(reactors[0].get());
  log.clear();
  raise();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
}

TEST_F(RxEventTest, ChangesDuringAnEventTakeEffectAsTheyShould)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  source->addEventReactor(reactors[0].get());
  source->addEventReactor(reactors[1].get());
  // a removes b, which is then not told; a adds c, which is told from the next event on.
  reactors[0]->onEvent = [&] {
    source->removeEventReactor(reactors[1].get());
    source->addEventReactor(reactors[2].get());
  };
  raise();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  log.clear();
  raise();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(RxEventTest, WithoutTheModuleOrWithAForeignEntryNothingIsRaised)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  source->addEventReactor(reactors[0].get());
  registryRoot()->setItem(QvString(kRxEventRegistryKey), reactors[1].get());
  EXPECT_FALSE(rxEventInstance());
  registryRoot()->setItem(QvString(kRxEventRegistryKey), source.get());
  moduleRegistry()->dropModule(module->loadName());
  module = nullptr;
  EXPECT_FALSE(rxEventInstance());
  EXPECT_EQ(errorCodeOf([&] { raise(); }), eOk);
  EXPECT_TRUE(log.empty());
}

}
