#include "graphics/gs/QvGsModuleObject.h"

#include "graphics/gi/QvGiLightTraits.h"
#include "graphics/gi/QvGiSelector.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsLightNode.h"
#include "graphics/gs/TestGsModule.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDynamicLinker.h"

#include <gtest/gtest.h>

namespace {

using QvGsModuleObjectTest = BareRuntimeTest;

struct ModuleClass
{
  const char16_t* name;
  QvRxClass* (*descriptor)();
  QvRxClass* (*parent)();
  bool creatable;
};

const ModuleClass kModuleClasses[] = {
    {u"QvGsNode", &QvGsNode::classDescriptor, &QvRxObject::classDescriptor, false},
    {u"QvGsContainerNode", &QvGsContainerNode::classDescriptor, &QvGsNode::classDescriptor, false},
    {u"QvGsEntityNode", &QvGsEntityNode::classDescriptor, &QvGsNode::classDescriptor, false},
    {u"QvGsLayerNode", &QvGsLayerNode::classDescriptor, &QvGsNode::classDescriptor, false},
    {u"QvGsLightNode", &QvGsLightNode::classDescriptor, &QvGsEntityNode::classDescriptor, false},
    {u"QvGsBaseModule", &QvGsBaseModule::classDescriptor, &QvGsModule::classDescriptor, false},
    {u"QvGsBaseVectorizeDevice", &QvGsBaseVectorizeDevice::classDescriptor, &QvGsDevice::classDescriptor, false},
    {u"QvGsViewImpl", &QvGsViewImpl::classDescriptor, &QvGsView::classDescriptor, true},
    {u"QvGiPointLightTraitsImpl", &QvGiPointLightTraitsImpl::classDescriptor, &QvGiPointLightTraits::classDescriptor,
     true},
    {u"QvGiSpotLightTraitsImpl", &QvGiSpotLightTraitsImpl::classDescriptor, &QvGiSpotLightTraits::classDescriptor,
     true},
    {u"QvGiDistantLightTraitsImpl", &QvGiDistantLightTraitsImpl::classDescriptor,
     &QvGiDistantLightTraits::classDescriptor, true},
};

void expectUnregistered()
{
  for (const ModuleClass& entry : kModuleClasses) {
    SCOPED_TRACE(QvString(entry.name).toUtf8());
    EXPECT_EQ(entry.descriptor(), nullptr);
    EXPECT_FALSE(QvRxClass::findByName(QvString(entry.name)));
  }
}

TEST_F(QvGsModuleObjectTest, StartingRegistersTheClassesAndHoldsTheInterfaceModuleUntilTheLastRelease)
{
  expectUnregistered();
  EXPECT_EQ(QvGiSelector::classDescriptor(), nullptr);
  QvGsModuleObject* module = gsModuleInstance();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(gsModuleInstance(), module);
  EXPECT_EQ(module->loadName(), QvString(u"StaticModules/QV_Gs"));
  // The graphics interface module runs while this one does.
  EXPECT_NE(QvGiSelector::classDescriptor(), nullptr);

  for (const ModuleClass& entry : kModuleClasses) {
    SCOPED_TRACE(QvString(entry.name).toUtf8());
    ASSERT_NE(entry.descriptor(), nullptr);
    EXPECT_EQ(entry.descriptor()->className(), QvString(entry.name));
    EXPECT_EQ(entry.descriptor()->parentClass(), entry.parent());
    EXPECT_EQ(entry.descriptor()->owningModule(), module);
    const QvRxObjectPtr made = QvRxClass::findByName(QvString(entry.name));
    EXPECT_EQ(bool(made), entry.creatable);
  }
  // A view made through its class is a plain vectorize view, counted once.
  const QvRxObjectPtr view = QvRxClass::findByName(u"QvGsViewImpl");
  EXPECT_NE(dynamic_cast<QvGsBaseVectorizeView*>(view.get()), nullptr);
  EXPECT_EQ(view->referenceCount(), 1);
  // Light traits made through their classes hold the defaults of their kind.
  const QvSmartPtr<QvGiSpotLightTraitsImpl> spot = QvGiSpotLightTraitsImpl::makeThroughClass();
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->referenceCount(), 1);
  EXPECT_EQ(spot->data().lightType, 3);
  EXPECT_TRUE(QvRxObject::hasProtocol(spot.get(), QvGiStandardLightTraits::classDescriptor()));

  // Registering a class of the module again is refused.
  EXPECT_EQ(errorCodeOf([] { QvGsViewImpl::registerClass(); }), eExtendedError);

  releaseGsModule();
  EXPECT_NE(QvGsViewImpl::classDescriptor(), nullptr);
  releaseGsModule();
  expectUnregistered();
  EXPECT_EQ(QvGiSelector::classDescriptor(), nullptr);
  EXPECT_EQ(errorCodeOf([] { releaseGsModule(); }), eNotInitializedYet);
  // Light traits of an unloaded module cannot be made.
  EXPECT_EQ(errorCodeOf([] { QvGiPointLightTraitsImpl::makeThroughClass(); }), eNotInitializedYet);

  // Obtained again, it registers again.
  gsModuleInstance();
  EXPECT_NE(QvGiDistantLightTraitsImpl::classDescriptor(), nullptr);
  releaseGsModule();
}

TEST_F(QvGsModuleObjectTest, AStartThatFindsAClassRegisteredFailsAndLeavesNothingBehind)
{
  QvGiSpotLightTraitsImpl::registerClass();
  EXPECT_EQ(errorCodeOf([] { gsModuleInstance(); }), eExtendedError);
  EXPECT_EQ(QvGsBaseModule::classDescriptor(), nullptr);
  EXPECT_EQ(QvGiPointLightTraitsImpl::classDescriptor(), nullptr);
  EXPECT_EQ(QvGiSelector::classDescriptor(), nullptr);
  EXPECT_EQ(errorCodeOf([] { releaseGsModule(); }), eNotInitializedYet);
  QvGiSpotLightTraitsImpl::unregisterClass();

  // Nor does a start whose interface module fails to start.
  QvGiSelector::registerClass();
  EXPECT_EQ(errorCodeOf([] { gsModuleInstance(); }), eExtendedError);
  EXPECT_EQ(QvGsBaseModule::classDescriptor(), nullptr);
  EXPECT_EQ(errorCodeOf([] { releaseGsModule(); }), eNotInitializedYet);
  QvGiSelector::unregisterClass();

  // With the way clear it starts.
  gsModuleInstance();
  EXPECT_NE(QvGiSpotLightTraitsImpl::classDescriptor(), nullptr);
  releaseGsModule();
}

// A concrete graphics module: its start and stop hold and release "QV_Gs".
class ConcreteGsModule : public TestGsModule<QvGsBaseVectorizeView>
{
public:
  void startModule() override { QvGsBaseModule::startModule(); }
  void stopModule() override { QvGsBaseModule::stopModule(); }
};

TEST_F(QvGsModuleObjectTest, EveryStartOfAGraphicsModuleHoldsTheSystemModuleOnce)
{
  QvStaticRxObject<ConcreteGsModule> first;
  QvStaticRxObject<ConcreteGsModule> second;
  EXPECT_EQ(errorCodeOf([&] { first.stopModule(); }), eNotInitializedYet);
  first.startModule();
  EXPECT_NE(QvGsViewImpl::classDescriptor(), nullptr);
  second.startModule();
  first.stopModule();
  EXPECT_NE(QvGsViewImpl::classDescriptor(), nullptr);
  second.stopModule();
  expectUnregistered();
  EXPECT_EQ(errorCodeOf([&] { second.stopModule(); }), eNotInitializedYet);
}

} // namespace
