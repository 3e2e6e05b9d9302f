#include "graphics/QvGraphicsInterfaceClasses.h"
#include "runtime/QvRxDynamicLinker.h"

#include "QvRuntimeFixture.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxStaticModule.h"
#include "services/QvStaticModuleTable.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

void record(const char* what, const QvString& name)
{
  g_events.push_back(std::string(what) + ":" + name.toUtf8());
}

class RecordingReactor : public QvRxDLinkerReactor
{
public:
  void moduleLoading(const QvString& name) override { record("loading", name); }
  void moduleLoaded(QvRxModule* module) override { record("loaded", module->loadName()); }
  void moduleLoadAborted(const QvString& name) override { record("loadAborted", name); }
  void moduleUnloading(QvRxModule* module) override { record("unloading", module->loadName()); }
  void moduleUnloaded(const QvString& name) override { record("unloaded", name); }
  void moduleUnloadAborted(QvRxModule* module) override { record("unloadAborted", module->loadName()); }
};

}

// Classes that the test modules register while they start.
class LinkerModuleClass : public QvRxObject
{
  QV_DECLARE_MEMBERS(LinkerModuleClass);
};

class LinkerOuterClass : public QvRxObject
{
  QV_DECLARE_MEMBERS(LinkerOuterClass);
};

QV_DEFINE_RTTI_MEMBERS(LinkerModuleClass, QvRxObject, u"LinkerModuleClass")
QV_DEFINE_RTTI_MEMBERS(LinkerOuterClass, QvRxObject, u"LinkerOuterClass")

namespace {

bool g_stopFails = false;
int g_builtModules = 0;

// Registers LinkerModuleClass while it runs; its stop can be made to fail.
class ClassModule : public QvRxModule
{
public:
  void startModule() override { LinkerModuleClass::registerClass(); }
  void stopModule() override
  {
    if (g_stopFails)
      throw QvError(eNotApplicable);
    LinkerModuleClass::unregisterClass();
  }
};

class FailingModule : public QvRxModule
{
public:
  void startModule() override { throw QvError(eInvalidInput); }
  void stopModule() override {}
};

// Starts "Inner" from inside its own start and holds it; registers LinkerOuterClass after.
class OuterModule : public QvRxModule
{
public:
  void startModule() override
  {
    m_inner = moduleRegistry()->obtainModule(QvString(u"Inner"), false);
    LinkerOuterClass::registerClass();
  }
  void stopModule() override
  {
    LinkerOuterClass::unregisterClass();
    m_inner.release();
  }

private:
  QvSmartPtr<QvRxModule> m_inner;
};

// Survives the failed start of "Failing" from inside its own start.
class TolerantModule : public QvRxModule
{
public:
  void startModule() override
  {
    moduleRegistry()->obtainModule(QvString(u"Failing"), true);
    LinkerOuterClass::registerClass();
  }
  void stopModule() override { LinkerOuterClass::unregisterClass(); }
};

class PlainModule : public QvRxModule
{
public:
  void startModule() override {}
  void stopModule() override {}
};

QvRxModule* buildCountedModule(const QvString& name)
{
  ++g_builtModules;
  return QvRxStaticModule<PlainModule>::create(name);
}

const QvStaticModuleEntry kTestModules[] = {
    {u"Classes", &QvRxStaticModule<ClassModule>::create},
    {u"Failing", &QvRxStaticModule<FailingModule>::create},
    {u"Outer", &QvRxStaticModule<OuterModule>::create},
    {u"Inner", &QvRxStaticModule<PlainModule>::create},
    {u"Tolerant", &QvRxStaticModule<TolerantModule>::create},
    {u"Tabled", &buildCountedModule},
    {nullptr, nullptr},
};

// Services that keep the warnings they are given.
class WarningServices : public QvHostSystemServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text); }
  mutable std::vector<QvString> warnings;
};

class DynamicLinkerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_events.clear();
    g_stopFails = false;
    g_builtModules = 0;
    ASSERT_TRUE(runtimeInit(m_services.get(), graphicsInterfaceClasses()));
    m_reactor = QvRxObjectImpl<RecordingReactor>::createObject();
    moduleRegistry()->registerReactor(m_reactor.get());
  }
  void TearDown() override
  {
    g_stopFails = false;
    setStaticModuleMap(hostStaticModuleTable());
    while (runtimeIsRunning())
      runtimeShutdown();
  }

  QvSmartPtr<QvRxModule> obtain(const char16_t* name, bool silent = true)
  {
    return moduleRegistry()->obtainModule(QvString(name), silent);
  }

  QvSmartPtr<WarningServices> m_services = QvRxObjectImpl<WarningServices>::createObject();
  QvSmartPtr<RecordingReactor> m_reactor;
};

using Events = std::vector<std::string>;

TEST_F(DynamicLinkerTest, ModulesAreObtainedByExactNameFromTheStaticTable)
{
  QvSmartPtr<QvRxModule> first = obtain(u"WinGDI");
  QvSmartPtr<QvRxModule> second = obtain(u"WinGDI");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->referenceCount(), 2);
  second.release();
  EXPECT_EQ(first->referenceCount(), 1);

  QvSmartPtr<QvRxModule> suffixed = obtain(u"WinGDI.drx");
  ASSERT_FALSE(suffixed.isNull());
  EXPECT_NE(suffixed.get(), first.get());
  EXPECT_EQ(suffixed->loadName(), QvString(u"WinGDI.drx"));

  EXPECT_TRUE(obtain(u"wingdi").isNull());
  try {
    obtain(u"wingdi", false);
    FAIL() << "a name differing in case must not be found";
  }
  catch (const QvError_FileNotFound& error) {
    EXPECT_EQ(error.resultCode(), eFileNotFound);
    EXPECT_EQ(error.messageText(), QvString(u"File not found wingdi"));
  }
  // A device module holds the graphics-system module, which holds the graphics-interface one.
  EXPECT_EQ(g_events, (Events{"loading:WinGDI", "loading:StaticModules/QV_Gs", "loading:StaticModules/QV_Gi",
                              "loaded:StaticModules/QV_Gi", "loaded:StaticModules/QV_Gs", "loaded:WinGDI",
                              "loading:WinGDI.drx", "loaded:WinGDI.drx"}));

  QvSmartPtr<QvRxModule> raster = moduleRegistry()->obtainModuleForApp(QvString(u"  RxRasterServices "), true);
  ASSERT_FALSE(raster.isNull());
  EXPECT_EQ(raster->loadName(), QvString(u"RxRasterServices.drx"));
  EXPECT_TRUE(moduleRegistry()->obtainModuleForApp(QvString(u"QV_Ave"), true).isNull());
}

TEST_F(DynamicLinkerTest, BothDeviceModulesHoldTheGraphicsSystemModuleUntilTheLastGoes)
{
  QvSmartPtr<QvRxModule> pdf = obtain(u"WinGDIPDF");
  ASSERT_FALSE(pdf.isNull());
  QvSmartPtr<QvRxModule> gdi = obtain(u"WinGDI");
  EXPECT_EQ(g_events, (Events{"loading:WinGDIPDF", "loading:StaticModules/QV_Gs", "loading:StaticModules/QV_Gi",
                              "loaded:StaticModules/QV_Gi", "loaded:StaticModules/QV_Gs", "loaded:WinGDIPDF",
                              "loading:WinGDI", "loaded:WinGDI"}));
  g_events.clear();
  pdf.release();
  EXPECT_TRUE(moduleRegistry()->dropModule(QvString(u"WinGDIPDF")));
  EXPECT_EQ(g_events, (Events{"unloading:WinGDIPDF", "unloaded:WinGDIPDF"}));
  g_events.clear();
  gdi.release();
  EXPECT_TRUE(moduleRegistry()->dropModule(QvString(u"WinGDI")));
  EXPECT_EQ(g_events, (Events{"unloading:WinGDI", "unloading:StaticModules/QV_Gs", "unloading:StaticModules/QV_Gi",
                              "unloaded:StaticModules/QV_Gi", "unloaded:StaticModules/QV_Gs", "unloaded:WinGDI"}));
}

TEST_F(DynamicLinkerTest, ClassesRegisteredDuringAStartBelongToTheModule)
{
  setStaticModuleMap(kTestModules);
  QvSmartPtr<QvRxModule> module = obtain(u"Classes");
  ASSERT_NE(LinkerModuleClass::classDescriptor(), nullptr);
  EXPECT_EQ(LinkerModuleClass::classDescriptor()->owningModule(), module.get());
  EXPECT_EQ(currentStartingModule(), nullptr);

  EXPECT_FALSE(moduleRegistry()->dropModule(QvString(u"Classes")));
  module.release();
  EXPECT_TRUE(moduleRegistry()->dropModule(QvString(u"Classes")));
  EXPECT_EQ(LinkerModuleClass::classDescriptor(), nullptr);
  EXPECT_EQ(errorCodeOf([] { moduleRegistry()->dropModule(QvString(u"Classes")); }), eInvalidInput);
  EXPECT_EQ(g_events, (Events{"loading:Classes", "loaded:Classes", "unloading:Classes",
                              "unloaded:Classes"}));
}

TEST_F(DynamicLinkerTest, FailedStartLeavesNoModuleBehind)
{
  setStaticModuleMap(kTestModules);
  EXPECT_TRUE(obtain(u"Failing").isNull());
  EXPECT_EQ(errorCodeOf([&] { obtain(u"Failing", false); }), eInvalidInput);
  EXPECT_EQ(currentStartingModule(), nullptr);
  EXPECT_EQ(g_events, (Events{"loading:Failing", "loadAborted:Failing", "loading:Failing",
                              "loadAborted:Failing"}));

  // A nested start that fails hands the outer start its module back.
  g_events.clear();
  QvSmartPtr<QvRxModule> tolerant = obtain(u"Tolerant");
  ASSERT_FALSE(tolerant.isNull());
  EXPECT_EQ(LinkerOuterClass::classDescriptor()->owningModule(), tolerant.get());
  EXPECT_EQ(g_events, (Events{"loading:Tolerant", "loading:Failing", "loadAborted:Failing",
                              "loaded:Tolerant"}));
  tolerant.release();
  EXPECT_TRUE(moduleRegistry()->dropUnusedModules());
}

TEST_F(DynamicLinkerTest, NestedStartFinishesFirstAndRestoresTheOuterModule)
{
  setStaticModuleMap(kTestModules);
  QvSmartPtr<QvRxModule> outer = obtain(u"Outer");
  ASSERT_FALSE(outer.isNull());
  EXPECT_EQ(LinkerOuterClass::classDescriptor()->owningModule(), outer.get());
  EXPECT_EQ(g_events, (Events{"loading:Outer", "loading:Inner", "loaded:Inner", "loaded:Outer"}));

  // Outer holds Inner: one walk unloads Outer, then Inner.
  outer.release();
  g_events.clear();
  EXPECT_TRUE(moduleRegistry()->dropUnusedModules());
  EXPECT_EQ(g_events, (Events{"unloading:Outer", "unloaded:Outer", "unloading:Inner",
                              "unloaded:Inner"}));
}

TEST_F(DynamicLinkerTest, FailedStopKeepsTheModuleAndItsClasses)
{
  setStaticModuleMap(kTestModules);
  QvRxModule* module = obtain(u"Classes").get();
  g_stopFails = true;
  EXPECT_EQ(errorCodeOf([] { moduleRegistry()->dropModule(QvString(u"Classes")); }), eNotApplicable);
  ASSERT_NE(LinkerModuleClass::classDescriptor(), nullptr);
  EXPECT_EQ(LinkerModuleClass::classDescriptor()->owningModule(), module);
  EXPECT_EQ(obtain(u"Classes").get(), module);
  ASSERT_EQ(m_services->warnings.size(), 1u);
  EXPECT_EQ(m_services->warnings[0],
            QvString(u"Error unloading module \"Classes\"\nQvError: Not Applicable"));
  EXPECT_EQ(errorCodeOf([] { runtimeShutdown(); }), eNotApplicable);
  EXPECT_TRUE(runtimeIsRunning());

  g_stopFails = false;
  EXPECT_TRUE(moduleRegistry()->dropModule(QvString(u"Classes")));
  EXPECT_EQ(g_events, (Events{"loading:Classes", "loaded:Classes", "unloading:Classes",
                              "unloadAborted:Classes", "unloading:Classes", "unloadAborted:Classes",
                              "unloading:Classes", "unloaded:Classes"}));
}

// The last shutdown takes no class out of the dictionary by name: the dictionary goes
// whole. When a module's stop fails it stays, without the classes released before.
TEST_F(DynamicLinkerTest, TheLastShutdownDropsTheClassDictionaryWhole)
{
  setStaticModuleMap(kTestModules);
  ASSERT_FALSE(obtain(u"Classes").isNull());
  ASSERT_FALSE(obtain(u"Tolerant").isNull());
  const QvSmartPtr<QvRxDictionary> classes = classDictionary();
  const std::uint32_t registered = classes->count();
  // The walk stops the later module first.
  g_stopFails = true;
  EXPECT_EQ(errorCodeOf([] { runtimeShutdown(); }), eNotApplicable);
  EXPECT_TRUE(runtimeIsRunning());
  EXPECT_EQ(LinkerOuterClass::classDescriptor(), nullptr);
  EXPECT_FALSE(classes->hasName(QvString(u"LinkerOuterClass")));
  EXPECT_TRUE(classes->hasName(QvString(u"LinkerModuleClass")));
  EXPECT_EQ(classes->count(), registered - 1);

  g_stopFails = false;
  runtimeShutdown();
  EXPECT_FALSE(runtimeIsRunning());
  EXPECT_EQ(LinkerModuleClass::classDescriptor(), nullptr);
  EXPECT_EQ(classes->count(), registered - 1);
  EXPECT_TRUE(classes->hasName(QvString(u"LinkerModuleClass")));
}

TEST_F(DynamicLinkerTest, StaticModulesAreNamedByTheTableOrByTheirBuiltName)
{
  setStaticModuleMap(kTestModules);
  QvRxModule* tabled = obtainStaticModule(QvString(u"Other"), &buildCountedModule);
  ASSERT_NE(tabled, nullptr);
  EXPECT_EQ(tabled->loadName(), QvString(u"Tabled"));
  EXPECT_EQ(tabled->referenceCount(), 0);

  auto untabled = [](const QvString& name) { return QvRxStaticModule<PlainModule>::create(name); };
  QvRxModule* built = obtainStaticModule(QvString(u"QV_Test"), untabled);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->loadName(), QvString(u"StaticModules/QV_Test"));
  EXPECT_EQ(obtainStaticModule(QvString(u"QV_Test"), untabled), built);
  EXPECT_EQ(obtainStaticModule(QvString(u"Missing"), nullptr), nullptr);
  EXPECT_EQ(g_builtModules, 1);
}

TEST_F(DynamicLinkerTest, AReactorRemovedDuringANotificationIsNotTold)
{
  // Unregisters the recording reactor the first time it hears of a loading module.
  class Remover : public QvRxDLinkerReactor
  {
  public:
    explicit Remover(QvRxDLinkerReactor* victim)
        : m_victim(victim)
    {
    }
    void moduleLoading(const QvString&) override { moduleRegistry()->unregisterReactor(m_victim); }

  private:
    QvRxDLinkerReactor* m_victim;
  };
  moduleRegistry()->unregisterReactor(m_reactor.get());
  QvSmartPtr<Remover> remover = QvRxObjectImpl<Remover>::createObject(m_reactor.get());
  moduleRegistry()->registerReactor(remover.get());
  moduleRegistry()->registerReactor(m_reactor.get());
  moduleRegistry()->registerReactor(m_reactor.get());
  obtain(u"WinGDIPDF");
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(m_reactor->referenceCount(), 1);
  moduleRegistry()->unregisterReactor(remover.get());
}

}
