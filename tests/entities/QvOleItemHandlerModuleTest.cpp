#include "entities/QvOleItemHandlerModule.h"

#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxStaticModule.h"

#include <gtest/gtest.h>

namespace {

// The handler the class makes when no module has put its own creator in place.
class DefaultHandler : public QvGiSelfGdiDrawable
{
};

void makeDefaultHandler(QvRxObjectPtr* result)
{
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<DefaultHandler>::createRaw());
}

void makeOtherHandler(QvRxObjectPtr* result)
{
  makeDefaultHandler(result);
}

// The module that owns the handler class: it registers it when it starts.
class ClassOwnerModule : public QvRxModule
{
public:
  void startModule() override
  {
    m_class = createClassDescriptor(u"QvOleItemHandler", QvGiSelfGdiDrawable::classDescriptor(), &makeDefaultHandler);
  }
  void stopModule() override { releaseClassDescriptor(m_class); }

private:
  QvRxClass* m_class = nullptr;
};

class QvOleItemHandlerModuleTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    owner = obtainStaticModule(u"OleClassOwner", &QvRxStaticModule<ClassOwnerModule>::create);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override
  {
    moduleRegistry()->dropModule(owner->loadName());
    RuntimeTest::TearDown();
  }

  static QvRxClass* handlerClass()
  {
    return QvSmartPtr<QvRxClass>(classDictionaryIfRunning()->itemByName(u"QvOleItemHandler")).get();
  }
  static QvSmartPtr<QvRxModule> startOleModule()
  {
    return moduleRegistry()->obtainModule(u"QvOleItemHandler", false);
  }
  static bool isModuleHandler(const QvRxObjectPtr& handler)
  {
    return dynamic_cast<QvOleItemHandlerModule::Handler*>(handler.get()) != nullptr;
  }

  QvRxModule* owner = nullptr;
};

TEST_F(QvOleItemHandlerModuleTest, WhileTheModuleRunsTheClassMakesItsHandlersThatHoldIt)
{
  EXPECT_FALSE(isModuleHandler(handlerClass()->instantiate()));
  const int ownerHeld = owner->referenceCount();

  QvSmartPtr<QvRxModule> module = startOleModule();
  ASSERT_TRUE(module);
  EXPECT_EQ(oleItemHandlerModule(), module.get());
  // The module that owns the class is held while this one runs.
  EXPECT_EQ(owner->referenceCount(), ownerHeld + 1);
  EXPECT_EQ(module->referenceCount(), 1);
  {
    const QvRxObjectPtr first = handlerClass()->instantiate();
    const QvRxObjectPtr second = QvRxClass::findByName(u"QvOleItemHandler");
    EXPECT_TRUE(isModuleHandler(first));
    EXPECT_TRUE(isModuleHandler(second));
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(module->referenceCount(), 3);
    // A module held by its handlers is not unloaded.
    module = nullptr;
    EXPECT_FALSE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  }
  // The last handler gone, the module goes and the class makes the default again.
  EXPECT_TRUE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  EXPECT_EQ(oleItemHandlerModule(), nullptr);
  EXPECT_EQ(owner->referenceCount(), ownerHeld);
  EXPECT_EQ(handlerClass()->constructorRoutine(), &makeDefaultHandler);
  EXPECT_FALSE(isModuleHandler(handlerClass()->instantiate()));
}

TEST_F(QvOleItemHandlerModuleTest, ACreatorPutInPlaceByAnotherAfterTheStartStays)
{
  startOleModule();
  EXPECT_NE(handlerClass()->constructorRoutine(), &makeDefaultHandler);
  handlerClass()->setConstructorRoutine(&makeOtherHandler);
  EXPECT_TRUE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  EXPECT_EQ(handlerClass()->constructorRoutine(), &makeOtherHandler);
}

TEST_F(QvOleItemHandlerModuleTest, WithoutTheHandlerClassTheModuleDoesNotStart)
{
  moduleRegistry()->dropModule(owner->loadName());
  owner = nullptr;
  EXPECT_EQ(errorCodeOf([] { startOleModule(); }), eNotInitializedYet);
  EXPECT_EQ(oleItemHandlerModule(), nullptr);
  owner = obtainStaticModule(u"OleClassOwner", &QvRxStaticModule<ClassOwnerModule>::create);
}

} // namespace
