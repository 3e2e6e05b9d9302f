#include "runtime/QvVariant.h"

#include <gtest/gtest.h>

namespace {

int g_released = 0;

class TestValue : public QvRxObject
{
public:
  ~TestValue() override { ++g_released; }
};

TEST(QvVariantTest, IntegerGettersAcceptNarrowerTypesZeroExtended)
{
  QvVariant value;
  value.storeBool(true);
  EXPECT_EQ(value.readInt32(), 1);
  value.storeInt8(-1);
  EXPECT_EQ(value.readInt32(), 255);
  value.storeInt16(0x1234);
  EXPECT_EQ(value.readInt64(), 0x1234);
  value.storeInt32(0x12345678);
  EXPECT_THROW(value.readInt16(), QvError_InvalidVariantType);
  value.storeBool(false);
  EXPECT_EQ(value.readInt64(), 0);
}

TEST(QvVariantTest, MismatchedReadsThrowInvalidVariantType)
{
  QvVariant value;
  value.storeInt32(5);
  EXPECT_THROW(value.readBool(), QvError_InvalidVariantType);
  EXPECT_THROW(value.readDouble(), QvError_InvalidVariantType);
  EXPECT_THROW(value.readString(), QvError_InvalidVariantType);
  value.storeDouble(2.5);
  EXPECT_THROW(value.readInt64(), QvError_InvalidVariantType);
  try {
    value.readInt32();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidResBuf);
  }
  EXPECT_DOUBLE_EQ(value.readDouble(), 2.5);
}

TEST(QvVariantTest, StoredArraysKeepTheirValueWhenTheSourceChanges)
{
  QvDoubleArray source{1.0, 2.0};
  QvVariant value;
  value.storeDoubleArray(source);
  source.setAt(0, 9.0);
  EXPECT_EQ(value.readDoubleArray(), (QvDoubleArray{1.0, 2.0}));

  QvStringArray names{QvString(u"a"), QvString(u"b")};
  QvVariant copy;
  value.storeStringArray(names);
  copy = value;
  EXPECT_EQ(copy.readStringArray(), names);
}

TEST(QvVariantTest, ObjectsAreHeldAndReleased)
{
  g_released = 0;
  {
    QvVariant value;
    QvRxObject* object = QvRxObjectImpl<TestValue>::createRaw();
    value.storeObject(object);
    object->releaseRef();
    EXPECT_EQ(g_released, 0);
    QvVariant copy(value);
    EXPECT_EQ(object->referenceCount(), 2);
    value.storeInt32(1);
    EXPECT_EQ(object->referenceCount(), 1);
  }
  EXPECT_EQ(g_released, 1);
}

TEST(QvVariantTest, StringsAndReferencesCopy)
{
  QvVariant text;
  text.storeString(QvString(u"layer 0"));
  text.storeString(QvString(u"layer 1"));
  QvVariant copy = text;
  EXPECT_EQ(copy.readString(), QvString(u"layer 1"));

  double target = 3.0;
  QvVariant reference;
  reference.storeRef(&target);
  QvVariant referenceCopy = reference;
  EXPECT_EQ(referenceCopy.type(), QvVariant::typeByRef | QvVariant::typeDouble);
  EXPECT_EQ(referenceCopy.readRef<double>(), &target);
  EXPECT_THROW(referenceCopy.readRef<std::int32_t>(), QvError_InvalidVariantType);

  QvRxObjectPtr counted = QvRxObjectImpl<QvRxVariant>::createObject();
  EXPECT_EQ(counted->referenceCount(), 1);
}

}
