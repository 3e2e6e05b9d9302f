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

  void databaseToBeDestroyed(QvDbDatabase*) override
  {
    log->push_back(name + " destroyed");
    if (leaveOnDestruction)
      rxEventInstance()->removeEventReactor(this);
  }

  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void()> onEvent;
  bool leaveOnDestruction = false;
};

// Told also of the steps within binding an external reference.
class LoggingEditorReactor : public QvEditorReactor
{
public:
  void xrefBindBegins(QvDbDatabase*, QvDbDatabase*) override { log->push_back("editor"); }

  std::vector<std::string>* log = nullptr;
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

TEST_F(RxEventTest, OneSourceServesBothNamesAndAReactorMayLeaveDuringItsEvent)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  EXPECT_EQ(registryRoot()->itemByName(QvString(kEditorRegistryKey)).get(), source.get());
  EXPECT_TRUE(QvEditorImpl::cast(source.get()));
  // A reactor holds a reference only while it is listed.
  EXPECT_EQ(reactors[0]->referenceCount(), 1);
  source->addEventReactor(reactors[0].get());
  source->addEventReactor(reactors[1].get());
  EXPECT_EQ(reactors[0]->referenceCount(), 2);
  reactors[0]->leaveOnDestruction = true;
  const auto destroyed = [] {
    raiseRxEvent([](QvRxEventReactor* reactor) { reactor->databaseToBeDestroyed(nullptr); });
  };
  destroyed();
  destroyed();
  EXPECT_EQ(log, (std::vector<std::string>{"a destroyed", "b destroyed", "b destroyed"}));
  EXPECT_EQ(reactors[0]->referenceCount(), 1);
}

TEST_F(RxEventTest, EditorEventsReachOnlyEditorReactors)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  const QvSmartPtr<LoggingEditorReactor> editor = QvRxObjectImpl<LoggingEditorReactor>::createObject();
  editor->log = &log;
  source->addEventReactor(reactors[0].get());
  source->addEventReactor(editor.get());
  raiseEditorEvent([](QvEditorReactor* reactor) { reactor->xrefBindBegins(nullptr, nullptr); });
  raise();
  EXPECT_EQ(log, (std::vector<std::string>{"editor", "a"}));
  // The editor reactor's class is named but makes nothing.
  ASSERT_TRUE(QvEditorReactor::classDescriptor());
  EXPECT_TRUE(QvEditorReactor::classDescriptor()->instantiate().isNull());
}

}
