#include "graphics/QvGraphicsInterfaceClasses.h"
#include "runtime/QvRuntime.h"

#include "graphics/gs/QvGsDevice.h"
#include "QvRuntimeFixture.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxProtocolReactor.h"

namespace {

using RuntimeStartTest = BareRuntimeTest;

QvRxClass* registeredClass(const char16_t* name)
{
  return QvSmartPtr<QvRxClass>(kQvNoCheck, classDictionary()->itemByName(QvString(name)).get()).get();
}

TEST_F(RuntimeStartTest, RegistryHoldsTheInterfaceClassesButNotTheCoreOnes)
{
  const struct
  {
    const char16_t* name;
    const char16_t* parent;
  } registered[] = {
      {u"QvEdCommandStack", u"QvRxObject"},
      {u"QvGiWorldDraw", u"QvGiCommonDraw"},
      {u"AcGiDrawable", u"QvRxObject"},
      {u"QvGiPointLightTraits", u"QvGiStandardLightTraits"},
      {u"QvRasterProcessingServices", u"QvRxModule"},
      {u"QvMemoryStream", u"QvStreamBuf"},
      {u"QvGiMarbleTexture", u"QvGiProceduralTexture"},
      {u"QvPsPlotStyleServices", u"QvRxModule"},
      {u"QvRxProtocolReactorManagerFactory", u"QvRxObject"},
  };
  EXPECT_EQ(classDictionary()->count(), 53u);
  for (const auto& entry : registered) {
    QvRxClass* descriptor = registeredClass(entry.name);
    ASSERT_NE(descriptor, nullptr) << QvString(entry.name).toUtf8();
    EXPECT_EQ(descriptor->parentClass()->className(), QvString(entry.parent));
    EXPECT_EQ(descriptor->owningModule(), nullptr);
  }
  for (const char16_t* core : {u"QvRxClass", u"QvRxIterator", u"QvRxDictionaryIterator",
                               u"QvRxDictionary", u"QvRxModule", u"QvRxDLinkerReactor",
                               u"QvRxDynamicLinker"}) {
    EXPECT_FALSE(classDictionary()->hasName(QvString(core))) << QvString(core).toUtf8();
    EXPECT_TRUE(QvRxClass::findByName(QvString(core)).isNull());
  }
  EXPECT_FALSE(QvRxDictionary::makeThroughClass().isNull());
  EXPECT_FALSE(QvRxClass::findByName(QvString(u"QvGiWoodTexture")).isNull());
  EXPECT_TRUE(QvRxClass::findByName(QvString(u"QvGiWorldDraw")).isNull());

  EXPECT_EQ(registryRoot()->count(), 2u);
  EXPECT_TRUE(registryRoot()->comparesCase());
  QvRxObjectPtr factory = serviceDictionary()->itemByName(QvString(kProtocolReactorManagerService));
  EXPECT_FALSE(QvSmartPtr<QvRxProtocolReactorManagerFactory>(kQvNoCheck, factory.get()).isNull());
  EXPECT_EQ(databaseSystemServices(), m_services.get());
}

TEST_F(RuntimeStartTest, NestedStartUpsNeedAsManyShutDowns)
{
  EXPECT_FALSE(runtimeInit(m_services.get(), graphicsInterfaceClasses()));
  EXPECT_EQ(classDictionary()->count(), 53u);
  runtimeShutdown();
  EXPECT_TRUE(runtimeIsRunning());
  EXPECT_NE(QvGsDevice::classDescriptor(), nullptr);
  runtimeShutdown();
  EXPECT_FALSE(runtimeIsRunning());
  EXPECT_EQ(QvGsDevice::classDescriptor(), nullptr);
  EXPECT_EQ(QvRxClass::classDescriptor(), nullptr);
  EXPECT_EQ(classDictionaryIfRunning(), nullptr);
  EXPECT_EQ(errorCodeOf([] { moduleRegistry(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([] { runtimeShutdown(); }), eNotInitializedYet);
}

TEST_F(RuntimeStartTest, ShutDownIsRefusedWhileAModuleIsHeld)
{
  QvSmartPtr<QvRxModule> held = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  ASSERT_FALSE(held.isNull());
  EXPECT_EQ(errorCodeOf([] { runtimeShutdown(); }), eExtendedError);
  // The runtime's classes and those of the graphics modules the device module holds.
  EXPECT_EQ(classDictionary()->count(), 82u);
  held.release();
  runtimeShutdown();
  EXPECT_FALSE(runtimeIsRunning());
}

TEST_F(RuntimeStartTest, FailedStartUpUndoesWhatItDid)
{
  runtimeShutdown();
  QvGsView::registerClass();
  EXPECT_EQ(errorCodeOf([&] { runtimeInit(m_services.get(), graphicsInterfaceClasses()); }), eExtendedError);
  EXPECT_FALSE(runtimeIsRunning());
  EXPECT_EQ(QvRxClass::classDescriptor(), nullptr);
  EXPECT_EQ(QvGsDevice::classDescriptor(), nullptr);
  QvGsView::unregisterClass();
  EXPECT_TRUE(runtimeInit(m_services.get(), graphicsInterfaceClasses()));
}

// Services that mark the texts they give, to show whose texts describe errors.
class MarkingServices : public QvDbSystemServices
{
public:
  QvString messageTextV(int resultCode, va_list* arguments) const override
  {
    return QvString(u"host: ") + QvDbSystemServices::messageTextV(resultCode, arguments);
  }
};

TEST(RuntimeDownTest, ErrorsAreDescribedByTheHostWhileUpAndByTheDefaultsWhileDown)
{
  EXPECT_EQ(QvError(eInvalidInput).messageText(), QvString(u"Invalid input"));
  QvSmartPtr<MarkingServices> services = QvRxObjectImpl<MarkingServices>::createObject();
  ASSERT_TRUE(runtimeInit(services.get(), graphicsInterfaceClasses()));
  EXPECT_EQ(QvError(eInvalidInput).messageText(), QvString(u"host: Invalid input"));
  runtimeShutdown();
  EXPECT_EQ(QvError(eNotInitializedYet).messageText(), QvString(u"Not initialized yet"));
  EXPECT_EQ(errorCodeOf([] { runtimeInit(nullptr); }), eInvalidInput);
}

}
