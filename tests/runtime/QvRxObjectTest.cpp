#include "runtime/QvRxClass.h"

#include <gtest/gtest.h>

namespace rxobject_test {

int g_destroyed = 0;

class TestShape : public QvRxObject
{
  QV_DECLARE_MEMBERS(TestShape);
  ~TestShape() override { ++g_destroyed; }
  int value = 0;
  void copyContentsFrom(const QvRxObject* source) override
  {
    value = static_cast<const TestShape*>(source)->value;
  }
};

class TestCircle : public TestShape
{
  QV_DECLARE_MEMBERS(TestCircle);
};

class TestOther : public QvRxObject
{
  QV_DECLARE_MEMBERS(TestOther);
};

class TestNoCopy : public QvRxObject
{
  QV_DECLARE_MEMBERS(TestNoCopy);
};

QV_DEFINE_MEMBERS(TestShape, QvRxObject, u"TestShape")
QV_DEFINE_MEMBERS(TestCircle, TestShape, u"TestCircle")
QV_DEFINE_MEMBERS(TestOther, QvRxObject, u"TestOther")
QV_DEFINE_MEMBERS(TestNoCopy, QvRxObject, u"TestNoCopy")


class RxObjectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_destroyed = 0;
    TestShape::registerClass();
    TestCircle::registerClass();
    TestOther::registerClass();
    TestNoCopy::registerClass();
  }
  void TearDown() override
  {
    TestNoCopy::unregisterClass();
    TestOther::unregisterClass();
    TestCircle::unregisterClass();
    TestShape::unregisterClass();
  }
};

TEST_F(RxObjectTest, CountedObjectDiesWithItsLastReference)
{
  TestShape* shape = QvRxObjectImpl<TestShape>::createRaw();
  EXPECT_EQ(shape->referenceCount(), 1);
  EXPECT_EQ(shape->retain(), 2);
  EXPECT_EQ(shape->releaseRef(), 1);
  EXPECT_EQ(g_destroyed, 0);
  shape->releaseRef();
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RxObjectTest, StaticObjectIsNeverCounted)
{
  {
    QvStaticRxObject<TestShape> shape;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(shape.retain(), 1);
      shape.releaseRef();
      shape.releaseRef();
    }
    EXPECT_EQ(shape.referenceCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
  }
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RxObjectTest, SmartPointersShareAndReleaseReferences)
{
  QvSmartPtr<TestShape> first = QvRxObjectImpl<TestShape>::createObject();
  EXPECT_EQ(first->referenceCount(), 1);
  {
    QvSmartPtr<TestShape> second = first;
    EXPECT_EQ(first->referenceCount(), 2);
    second = first.get(); // the object already held: nothing changes
    EXPECT_EQ(first->referenceCount(), 2);
    second = second;
    EXPECT_EQ(first->referenceCount(), 2);
  }
  EXPECT_EQ(first->referenceCount(), 1);
  QvSmartPtr<TestShape> moved = std::move(first);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(moved->referenceCount(), 1);
  moved.release();
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RxObjectTest, QueryProtocolWalksTheClassChain)
{
  QvSmartPtr<TestCircle> circle = QvRxObjectImpl<TestCircle>::createObject();
  QvRxObject* asShape = circle->queryProtocol(TestShape::classDescriptor());
  ASSERT_EQ(asShape, circle.get());
  EXPECT_EQ(circle->referenceCount(), 2);
  asShape->releaseRef();
  EXPECT_EQ(circle->queryProtocol(TestOther::classDescriptor()), nullptr);
  EXPECT_TRUE(QvRxObject::hasProtocol(circle.get(), QvRxObject::classDescriptor()));
  EXPECT_EQ(circle->referenceCount(), 1);
  EXPECT_EQ(circle->classOf(), TestCircle::classDescriptor());
}

TEST_F(RxObjectTest, TypedConversionQueriesAndFailsWithTheClassNames)
{
  QvRxObjectPtr object = QvRxObjectImpl<TestOther>::createObject();
  QvSmartPtr<TestShape> shape;
  shape = static_cast<QvRxObject*>(nullptr);
  EXPECT_TRUE(shape.isNull());
  try {
    shape = object;
    FAIL() << "conversion to an unrelated class succeeded";
  }
  catch (const QvError_NotThatKindOfClass& error) {
    EXPECT_EQ(error.resultCode(), eNotThatKindOfClass);
    EXPECT_EQ(error.messageText(), QvString(u"Object of class TestOther can't be cast to TestShape."));
  }
  EXPECT_TRUE(shape.isNull());
  EXPECT_EQ(object->referenceCount(), 1);

  QvRxObjectPtr circle = QvRxObjectImpl<TestCircle>::createObject();
  shape = circle;
  EXPECT_EQ(shape.get(), static_cast<TestShape*>(static_cast<TestCircle*>(circle.get())));
  EXPECT_EQ(circle->referenceCount(), 2);
  EXPECT_TRUE(TestOther::cast(circle.get()).isNull());
}

TEST_F(RxObjectTest, QueryProtocolCheckedRejectsNullAndMissingProtocols)
{
  QvRxObjectPtr object = QvRxObjectImpl<TestOther>::createObject();
  try {
    object->queryProtocolChecked(nullptr);
    FAIL();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
  EXPECT_THROW(object->queryProtocolChecked(TestShape::classDescriptor()), QvError_NotThatKindOfClass);
}

TEST_F(RxObjectTest, CloneCopiesContentsThroughTheDescriptor)
{
  QvSmartPtr<TestShape> shape = QvRxObjectImpl<TestShape>::createObject();
  shape->value = 42;
  QvSmartPtr<TestShape> copy = shape->cloneObject();
  ASSERT_FALSE(copy.isNull());
  EXPECT_NE(copy.get(), shape.get());
  EXPECT_EQ(copy->value, 42);
  EXPECT_FALSE(copy->sameAs(shape.get()));
  EXPECT_TRUE(shape->sameAs(shape.get()));
  EXPECT_EQ(shape->compareOrder(copy.get()), 2);

  QvRxObjectPtr other = QvRxObjectImpl<TestNoCopy>::createObject();
  try {
    other->cloneObject();
    FAIL();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eNotApplicable);
  }
}

}
