#include "runtime/QvEdCommandStack.h"

#include "QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxStaticModule.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_heard;
int g_runs = 0;

void countRun(QvEdCommandContext*)
{
  ++g_runs;
}

void cancelRun(QvEdCommandContext*)
{
  throw QvEdEmptyInput();
}

void failRun(QvEdCommandContext*)
{
  throw QvError(eInvalidInput);
}

class HearingReactor : public QvEdCommandStackReactor
{
public:
  void onCommandInstalled(QvEdCommand* command) override { hear("installed", command); }
  void onCommandWithdrawing(QvEdCommand* command) override { hear("withdrawing", command); }
  void onCommandStarting(QvEdCommand* command, QvEdCommandContext*) override { hear("starting", command); }
  void onCommandFinished(QvEdCommand* command, QvEdCommandContext*) override { hear("finished", command); }
  void onCommandCancelled(QvEdCommand* command, QvEdCommandContext*) override
  {
    hear("cancelled", command);
    if (failWhenTold)
      throw QvError(eNotApplicable);
  }
  void onCommandError(QvEdCommand* command, QvEdCommandContext*) override { hear("error", command); }
  QvSmartPtr<QvEdCommand> supplyUnknownCommand(const QvString& name, QvEdCommandContext*) override
  {
    g_heard.push_back("unknown:" + name.toUtf8());
    return QvSmartPtr<QvEdCommand>();
  }

  bool failWhenTold = false;

private:
  static void hear(const char* what, QvEdCommand* command)
  {
    g_heard.push_back(std::string(what) + ":" + command->globalKey().toUtf8());
  }
};

using Heard = std::vector<std::string>;

class CommandStackTest : public BareRuntimeTest
{
protected:
  void SetUp() override
  {
    BareRuntimeTest::SetUp();
    g_heard.clear();
    g_runs = 0;
    m_stack = QvEdCommandStack::makeThroughClass();
    ASSERT_FALSE(m_stack.isNull());
  }

  void define(const char16_t* group, const char16_t* global, const char16_t* local,
              QvCommandRoutine routine = &countRun)
  {
    m_stack->defineCommand(QvString(group), QvString(global), QvString(local), 0, routine, nullptr);
  }

  QvSmartPtr<QvEdCommand> find(const char16_t* name, int mode, const char16_t* group = u"")
  {
    return m_stack->findCommand(QvString(name), mode, QvString(group));
  }

  std::vector<QvString> walk(QvSmartPtr<QvRxIterator> it)
  {
    std::vector<QvString> keys;
    for (; !it->atEnd(); it->advance())
      keys.push_back(QvSmartPtr<QvEdCommand>(it->currentObject())->globalKey());
    return keys;
  }

  QvSmartPtr<QvEdCommandStack> m_stack;
};

TEST_F(CommandStackTest, KeysCompareWithoutCaseAndGroupNamesWithCase)
{
  define(u"Tools", u"MEASURE", u"Messen");
  EXPECT_EQ(errorCodeOf([&] { define(u"Tools", u"measure", u"Other"); }), eDuplicateKey);
  EXPECT_EQ(errorCodeOf([&] { define(u"Tools", u"Other", u"MESSEN"); }), eDuplicateKey);
  define(u"tools", u"measure", u"messen");
  EXPECT_EQ(walk(m_stack->groupCommands(QvString(u"Tools"))), std::vector<QvString>{QvString(u"MEASURE")});
  EXPECT_EQ(walk(m_stack->allCommands()).size(), 2u);
  EXPECT_EQ(find(u"Measure", kSearchGlobalKeys, u"Tools")->globalKey(), QvString(u"MEASURE"));
  EXPECT_TRUE(find(u"Messen", kSearchGlobalKeys, u"Tools").isNull());
  EXPECT_FALSE(find(u"messen", kSearchLocalKeys, u"Tools").isNull());
  EXPECT_EQ(errorCodeOf([&] { find(u"x", kSearchGlobalKeys, u"TOOLS"); }), eInvalidInput);
}

TEST_F(CommandStackTest, SearchPrefersLocalKeysAndTheEarliestGroup)
{
  define(u"First", u"B", u"A");
  define(u"First", u"A", u"C");
  define(u"Second", u"D", u"Local");
  define(u"Third", u"D", u"Other");
  EXPECT_EQ(find(u"a", kSearchGlobalKeys | kSearchLocalKeys)->globalKey(), QvString(u"B"));
  EXPECT_EQ(find(u"a", kSearchGlobalKeys)->globalKey(), QvString(u"A"));
  EXPECT_EQ(find(u"d", kSearchGlobalKeys)->groupKey(), QvString(u"Second"));
  EXPECT_TRUE(find(u"d", 0).isNull());
}

TEST_F(CommandStackTest, IteratorsWalkGroupsInOrderOfCreation)
{
  for (const char16_t* group : {u"G1", u"G2", u"G3"}) {
    define(group, (QvString(group) + u"a").text(), (QvString(group) + u"x").text());
    define(group, (QvString(group) + u"b").text(), (QvString(group) + u"y").text());
  }
  const std::vector<QvString> all = walk(m_stack->allCommands());
  const std::vector<QvString> expected{QvString(u"G1a"), QvString(u"G1b"), QvString(u"G2a"),
                                       QvString(u"G2b"), QvString(u"G3a"), QvString(u"G3b")};
  EXPECT_EQ(all, expected);
  int groups = 0;
  for (QvSmartPtr<QvRxIterator> it = m_stack->allGroups(); !it->atEnd(); it->advance()) {
    QvSmartPtr<QvRxDictionary> commands(it->currentObject());
    EXPECT_EQ(commands->count(), 2u);
    ++groups;
  }
  EXPECT_EQ(groups, 3);
}

TEST_F(CommandStackTest, WithdrawingTheLastCommandRemovesItsGroup)
{
  QvSmartPtr<HearingReactor> reactor = QvRxObjectImpl<HearingReactor>::createObject();
  m_stack->attachReactor(reactor.get());
  define(u"Solo", u"ONLY", u"Einzig");
  define(u"Pair", u"ONE", u"Eins");
  define(u"Pair", u"TWO", u"Zwei");
  m_stack->withdrawByName(QvString(u"Solo"), QvString(u"only"));
  EXPECT_EQ(errorCodeOf([&] { m_stack->groupCommands(QvString(u"Solo")); }), eInvalidKey);
  EXPECT_EQ(errorCodeOf([&] { m_stack->withdrawByName(QvString(u"Solo"), QvString(u"ONLY")); }),
            eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { m_stack->withdrawByName(QvString(u"Pair"), QvString(u"THREE")); }),
            eInvalidInput);
  m_stack->withdrawGroup(QvString(u"Pair"));
  EXPECT_EQ(errorCodeOf([&] { m_stack->withdrawGroup(QvString(u"Pair")); }), eInvalidInput);
  EXPECT_TRUE(m_stack->allCommands()->atEnd());
  EXPECT_EQ(g_heard, (Heard{"installed:ONLY", "installed:ONE", "installed:TWO", "withdrawing:ONLY",
                            "withdrawing:ONE", "withdrawing:TWO"}));
}

TEST_F(CommandStackTest, RunningTellsTheReactorsHowTheCommandEnded)
{
  QvSmartPtr<HearingReactor> reactor = QvRxObjectImpl<HearingReactor>::createObject();
  define(u"Run", u"OK", u"Ok");
  define(u"Run", u"CANCEL", u"Cancel", &cancelRun);
  define(u"Run", u"FAIL", u"Fail", &failRun);
  m_stack->attachReactor(reactor.get());
  const QvString noGroup;

  m_stack->runByName(QvString(u"ok"), nullptr, kSearchGlobalKeys, noGroup);
  EXPECT_EQ(g_runs, 1);
  EXPECT_THROW(m_stack->runByName(QvString(u"CANCEL"), nullptr, kSearchGlobalKeys, noGroup),
               QvEdEmptyInput);
  try {
    m_stack->runByName(QvString(u"FAIL"), nullptr, kSearchGlobalKeys, noGroup);
    FAIL() << "the command's error must reach the caller";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
  m_stack->runByName(QvString(u"nothing"), nullptr, kSearchGlobalKeys, noGroup);
  EXPECT_EQ(g_heard, (Heard{"starting:OK", "finished:OK", "starting:CANCEL", "cancelled:CANCEL",
                            "starting:FAIL", "error:FAIL", "unknown:nothing"}));

  // A reactor failing while it hears of the cancel replaces the error and chains it.
  reactor->failWhenTold = true;
  try {
    m_stack->runByName(QvString(u"CANCEL"), nullptr, kSearchGlobalKeys, noGroup);
    FAIL() << "the reactor's error must reach the caller";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotApplicable);
    EXPECT_EQ(error.messageText(),
              QvString(u"Not Applicable\n Previous error: Exception: QvEdEmptyInput()"));
  }
  m_stack->detachReactor(reactor.get());
  EXPECT_EQ(reactor->referenceCount(), 1);
}

TEST_F(CommandStackTest, RoutineCommandsKeepTheirDefinitions)
{
  m_stack->defineCommand(QvString(u"G"), QvString(u"NOROUTINE"), QvString(u"Local"), 0x5, nullptr,
                         nullptr);
  QvSmartPtr<QvEdCommand> command = find(u"NOROUTINE", kSearchGlobalKeys);
  EXPECT_EQ(command->localKey(), QvString(u"Local"));
  EXPECT_EQ(command->ownerModule(), nullptr);
  command->setAuxFlag(true);
  EXPECT_EQ(command->commandFlags(), 0x205u);
  command->setAuxFlag(false);
  EXPECT_EQ(command->commandFlags(), 0x5u);
  EXPECT_EQ(errorCodeOf([&] { m_stack->runCommand(command.get(), nullptr); }), eNotApplicable);
}

// Defines a command into the registered stack while it starts.
class CommandModule : public QvRxModule
{
public:
  void startModule() override
  {
    commandStack()->defineCommand(QvString(u"Module"), QvString(u"MODCMD"), QvString(u"ModCmd"), 0,
                                  &countRun, nullptr);
  }
  void stopModule() override { commandStack()->withdrawGroup(QvString(u"Module")); }
};

TEST_F(CommandStackTest, CommandsDefinedDuringAStartBelongToTheModule)
{
  EXPECT_TRUE(commandStack().isNull());
  registryRoot()->setItem(QvString(kRegisteredCommandsKey), m_stack.get());
  ASSERT_EQ(commandStack().get(), m_stack.get());
  auto routine = [](const QvString& name) { return QvRxStaticModule<CommandModule>::create(name); };
  QvRxModule* module = obtainStaticModule(QvString(u"QV_Commands"), routine);
  EXPECT_EQ(find(u"MODCMD", kSearchGlobalKeys)->ownerModule(), module);
  EXPECT_TRUE(moduleRegistry()->dropUnusedModules());
  EXPECT_TRUE(find(u"MODCMD", kSearchGlobalKeys).isNull());
  registryRoot()->removeByName(QvString(kRegisteredCommandsKey));
}

}
