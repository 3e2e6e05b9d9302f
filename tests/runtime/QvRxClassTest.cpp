#include "runtime/QvRxClass.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

namespace rxclass_test {

class TestBase : public QvRxObject
{
  QV_DECLARE_MEMBERS(TestBase);
};

class TestDerived : public TestBase
{
  QV_DECLARE_MEMBERS(TestDerived);
};

class TestSibling : public TestBase
{
  QV_DECLARE_MEMBERS(TestSibling);
};

// A protocol interface and its extension object.
class TestProtocol : public QvRxObject
{
  QV_DECLARE_MEMBERS(TestProtocol);
  virtual int answer() const = 0;
};

class TestExtension : public TestProtocol
{
public:
  explicit TestExtension(int value = 0)
      : m_value(value)
  {
  }
  int answer() const override { return m_value; }

private:
  int m_value;
};

QV_DEFINE_MEMBERS(TestBase, QvRxObject, u"TestBase")
QV_DEFINE_MEMBERS(TestDerived, TestBase, u"TestDerived")
QV_DEFINE_RTTI_MEMBERS(TestSibling, TestBase, u"TestSibling")
QV_DEFINE_RTTI_MEMBERS(TestProtocol, QvRxObject, u"TestProtocol")



class RxClassTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TestBase::registerClass();
    TestDerived::registerClass();
    TestSibling::registerClass();
    TestProtocol::registerClass();
  }
  void TearDown() override
  {
    TestProtocol::unregisterClass();
    TestSibling::unregisterClass();
    TestDerived::unregisterClass();
    TestBase::unregisterClass();
  }
};

TEST_F(RxClassTest, ProtocolExtensionsReplaceAndRemove)
{
  QvRxClass* base = TestBase::classDescriptor();
  QvSmartPtr<TestExtension> first = QvRxObjectImpl<TestExtension>::createObject(1);
  QvSmartPtr<TestExtension> second = QvRxObjectImpl<TestExtension>::createObject(2);

  EXPECT_TRUE(base->setProtocolExtension(TestProtocol::classDescriptor(), first.get()).isNull());
  EXPECT_EQ(base->setProtocolExtension(TestProtocol::classDescriptor(), second.get()).get(), first.get());
  EXPECT_EQ(first->referenceCount(), 1);
  EXPECT_EQ(base->protocolExtension(TestProtocol::classDescriptor()).get(), second.get());

  EXPECT_EQ(base->setProtocolExtension(TestProtocol::classDescriptor(), nullptr).get(), second.get());
  EXPECT_TRUE(base->protocolExtension(TestProtocol::classDescriptor()).isNull());
  EXPECT_TRUE(base->removeProtocolExtension(TestProtocol::classDescriptor()).isNull());
  EXPECT_EQ(second->referenceCount(), 1);
}

TEST_F(RxClassTest, ParentExtensionIsFoundByQueryButNotOnTheDerivedDescriptor)
{
  QvSmartPtr<TestExtension> extension = QvRxObjectImpl<TestExtension>::createObject(7);
  TestBase::classDescriptor()->setProtocolExtension(TestProtocol::classDescriptor(), extension.get());

  QvSmartPtr<TestDerived> derived = TestDerived::makeThroughClass();
  ASSERT_FALSE(derived.isNull());
  QvSmartPtr<TestProtocol> protocol = derived;
  EXPECT_EQ(protocol->answer(), 7);
  EXPECT_TRUE(TestDerived::classDescriptor()->protocolExtension(TestProtocol::classDescriptor()).isNull());

  TestBase::classDescriptor()->removeProtocolExtension(TestProtocol::classDescriptor());
  EXPECT_THROW(QvSmartPtr<TestProtocol>{derived}, QvError_NotThatKindOfClass);
}

TEST_F(RxClassTest, DescriptorAnswersItsFilingDataAndAncestry)
{
  QvRxClass* derived = TestDerived::classDescriptor();
  EXPECT_EQ(derived->className(), QvString(u"TestDerived"));
  EXPECT_EQ(derived->parentClass(), TestBase::classDescriptor());
  EXPECT_EQ(derived->owningModule(), nullptr);
  EXPECT_TRUE(derived->dxfClassName().isEmpty());
  EXPECT_EQ(derived->formatVersions(nullptr), 0);
  int maintenance = -1;
  derived->formatVersions(&maintenance);
  EXPECT_EQ(maintenance, 0);

  EXPECT_TRUE(derived->inheritsFrom(derived));
  EXPECT_TRUE(derived->inheritsFrom(TestBase::classDescriptor()));
  EXPECT_TRUE(derived->inheritsFrom(QvRxObject::classDescriptor()));
  EXPECT_FALSE(derived->inheritsFrom(TestSibling::classDescriptor()));

  QvRxClass* root = QvRxObject::classDescriptor();
  EXPECT_EQ(root->className(), QvString(u"QvRxObject"));
  EXPECT_EQ(root->parentClass(), nullptr);
  EXPECT_EQ(root->referenceCount(), 1);
}

TEST_F(RxClassTest, FilingDataTravelsIntoTheDescriptor)
{
  QvRxClass* descriptor = createClassDescriptor(QvString(u"TestFiled"), TestBase::classDescriptor(),
                                                nullptr, 27, 3, 0x481, QvString(u"FILED"),
                                                QvString(u"TestApp"));
  int maintenance = 0;
  EXPECT_EQ(descriptor->formatVersions(&maintenance), 27);
  EXPECT_EQ(maintenance, 3);
  EXPECT_EQ(descriptor->proxyFlagBits(), 0x481u);
  EXPECT_EQ(descriptor->dxfClassName(), QvString(u"FILED"));
  EXPECT_EQ(descriptor->applicationName(), QvString(u"TestApp"));
  EXPECT_TRUE(descriptor->instantiate().isNull());
  releaseClassDescriptor(descriptor);
}

TEST_F(RxClassTest, ConstructorRoutineCanBeReplacedAndCleared)
{
  QvRxClass* derived = TestDerived::classDescriptor();
  QvPseudoConstructor original = derived->constructorRoutine();
  ASSERT_NE(original, nullptr);
  derived->setConstructorRoutine(nullptr);
  EXPECT_TRUE(derived->instantiate().isNull());
  EXPECT_TRUE(TestDerived::makeThroughClass().isNull());
  derived->setConstructorRoutine(original);
  EXPECT_FALSE(derived->instantiate().isNull());

  try {
    QvRxObject::classDescriptor()->setConstructorRoutine(original);
    FAIL();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotApplicable);
  }
}

TEST_F(RxClassTest, RegistrationErrors)
{
  EXPECT_EQ(errorCodeOf([] { TestBase::registerClass(); }), eExtendedError);
  TestSibling::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { TestSibling::unregisterClass(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([] { TestSibling::makeThroughClass(); }), eNotInitializedYet);
  TestSibling::registerClass();
}

TEST_F(RxClassTest, FindByNameWithoutClassDictionaryFindsNothing)
{
  EXPECT_TRUE(QvRxClass::findByName(QvString(u"TestDerived")).isNull());
}

}
