#include "database/classes/QvAcadModule.h"
#include "database/core/QvRxEvent.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "QvTestSupport.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

namespace {

// Notes the drawing events it is told with the database each names; holds the new
// database for a moment, as a list of open drawings would.
class DrawingEventReactor : public QvRxEventReactor
{
public:
  void databaseConstructed(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbDatabase> held(database);
    note("constructed", database);
  }
  void databaseToBeDestroyed(QvDbDatabase* database) override { note("destroyed", database); }
  void dxfInStarted(QvDbDatabase* database) override { note("dxf started", database); }
  void dxfInAborted(QvDbDatabase* database) override { note("dxf aborted", database); }
  void dxfInCompleted(QvDbDatabase* database) override { note("dxf completed", database); }

  void note(const char* event, QvDbDatabase* database)
  {
    events.push_back(event);
    databases.push_back(database);
  }

  std::vector<std::string> events;
  std::vector<QvDbDatabase*> databases;
};

// A drawing read from a DXF file tells its making, the DXF input and its end; a damaged
// file tells that the input was aborted.
TEST_F(RxEventTest, ReadingADxfFileRaisesItsEvents)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  ASSERT_TRUE(source);
  const QvSmartPtr<DrawingEventReactor> reactor = QvRxObjectImpl<DrawingEventReactor>::createObject();
  source->addEventReactor(reactor.get());
  const QvSmartPtr<QvDbHostAppServices> host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  const std::filesystem::path sample = sampleFile("sample_2000.dxf");
  {
    const QvSmartPtr<QvDbDatabase> drawing =
        host->readFile(QvString::fromUtf8(sample.string()), kShareDenyWrite, false, QvString());
    EXPECT_EQ(reactor->events, (std::vector<std::string>{"constructed", "dxf started", "dxf completed"}));
    for (QvDbDatabase* told : reactor->databases)
      EXPECT_EQ(told, drawing.get());
  }
  ASSERT_EQ(reactor->events.size(), 4u);
  EXPECT_EQ(reactor->events.back(), "destroyed");
  EXPECT_EQ(reactor->databases.back(), reactor->databases.front());

  // The same file cut short in its entities.
  const std::filesystem::path damaged = std::filesystem::temp_directory_path() / "qv_events_damaged.dxf";
  {
    std::ifstream in(sample, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t entities = text.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    std::ofstream(damaged, std::ios::binary) << text.substr(0, entities + 200);
  }
  reactor->events.clear();
  reactor->databases.clear();
  EXPECT_NE(errorCodeOf([&] {
              host->readFile(QvString::fromUtf8(damaged.string()), kShareDenyWrite, false, QvString());
            }),
            eOk);
  std::filesystem::remove(damaged);
  EXPECT_EQ(reactor->events, (std::vector<std::string>{"constructed", "dxf started", "dxf aborted", "destroyed"}));
  for (QvDbDatabase* told : reactor->databases)
    EXPECT_EQ(told, reactor->databases.front());
  source->removeEventReactor(reactor.get());
}

}
