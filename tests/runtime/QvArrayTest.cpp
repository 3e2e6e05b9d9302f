#include "runtime/QvArray.h"
#include "QvTestSupport.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using IntArray = QvArray<int>;
using StringArray = QvArray<QvString, QvObjectsAllocator<QvString>>;


TEST(QvArrayTest, DefaultGrowthTriplesTheLength)
{
  IntArray array;
  const std::uint32_t expected[] = {1, 3, 3, 9, 9, 9, 9, 9, 9, 27};
  for (int i = 0; i < 10; ++i) {
    array.append(i);
    EXPECT_EQ(array.capacity(), expected[i]) << "after " << i + 1 << " appends";
  }
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(array[i], i);
}

TEST(QvArrayTest, GrowStepsInElementsAndPercent)
{
  IntArray stepped(5, 8);
  for (int i = 0; i < 6; ++i)
    stepped.append(i);
  EXPECT_EQ(stepped.capacity(), 8u);

  IntArray percent(10, -100);
  for (int i = 0; i < 11; ++i)
    percent.append(i);
  EXPECT_EQ(percent.capacity(), 20u);

  IntArray sharedEmpty(5, 0);
  EXPECT_EQ(sharedEmpty.capacity(), 0u);
}

TEST(QvArrayTest, WritingACopyUnsharesIt)
{
  IntArray source;
  for (int i = 0; i < 4; ++i)
    source.append(i);
  ASSERT_EQ(source.capacity(), 9u);
  IntArray copy = source;
  EXPECT_TRUE(source.isShared());
  copy.setAt(0, 100);
  EXPECT_EQ(source[0], 0);
  EXPECT_EQ(copy[0], 100);
  EXPECT_EQ(copy.capacity(), 12u);
  EXPECT_FALSE(source.isShared());
}

// A swap exchanges the items and the shares with them: a copy taken before still shares
// with the array that now holds its items, and writing either side unshares as before.
TEST(QvArrayTest, SwappedArraysKeepTheirShares)
{
  StringArray shared{QvString(u"a"), QvString(u"b")};
  const StringArray copy = shared;
  StringArray alone{QvString(u"c")};
  shared.swap(alone);
  ASSERT_EQ(shared.length(), 1u);
  EXPECT_EQ(shared[0], QvString(u"c"));
  EXPECT_FALSE(shared.isShared());
  ASSERT_EQ(alone.length(), 2u);
  EXPECT_TRUE(alone.isShared());
  alone.setAt(0, QvString(u"z"));
  EXPECT_EQ(copy[0], QvString(u"a"));
  EXPECT_FALSE(copy.isShared());
  shared.swap(shared);
  EXPECT_EQ(shared[0], QvString(u"c"));
}

TEST(QvArrayTest, InsertingAnElementOfTheSameArrayStoresItsValue)
{
  for (const bool full : {true, false}) {
    StringArray array(full ? 5 : 10, 4);
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"})
      array.append(QvString(text));
    ASSERT_EQ(array.capacity() == 5u, full);
    array.insertAt(1, array[3]);
    const std::vector<QvString> expected = {QvString(u"a"), QvString(u"d"), QvString(u"b"), QvString(u"c"),
                                            QvString(u"d"), QvString(u"e")};
    ASSERT_EQ(array.length(), expected.size());
    for (std::uint32_t i = 0; i < array.length(); ++i)
      EXPECT_EQ(array[i], expected[i]) << "full " << full << " index " << i;
  }
}

TEST(QvArrayTest, InsertRangeAndRemoveKeepOrder)
{
  IntArray array{1, 2, 3};
  array.insertRange(array.begin() + 1, 2, array[2]);
  EXPECT_EQ(array, (IntArray{1, 3, 3, 2, 3}));
  array.removeAt(0);
  EXPECT_EQ(array, (IntArray{3, 3, 2, 3}));
  array.removeSubArray(1, 2);
  EXPECT_EQ(array, (IntArray{3, 3}));
  array.eraseRange(array.begin(), array.end());
  EXPECT_TRUE(array.isEmpty());
}

TEST(QvArrayTest, CapacityChanges)
{
  IntArray array{1, 2, 3, 4, 5};
  array.setCapacity(2);
  EXPECT_EQ(array.length(), 2u);
  EXPECT_EQ(array.capacity(), 2u);
  array.setCapacity(0);
  EXPECT_EQ(array.capacity(), 0u);
  EXPECT_TRUE(array.isEmpty());
  array.reserve(7);
  EXPECT_EQ(array.capacity(), 7u);
  array.reserve(3);
  EXPECT_EQ(array.capacity(), 7u);
}

TEST(QvArrayTest, ObjectsAreDestroyedWithTheirLastBuffer)
{
  QvString text(u"shared text");
  {
    StringArray array;
    array.setLengthFill(3, text);
    StringArray copy = array;
    copy.removeAt(2);
    EXPECT_EQ(array.length(), 3u);
    EXPECT_EQ(copy.length(), 2u);
  }
  EXPECT_EQ(text, QvString(u"shared text"));
}

TEST(QvArrayTest, BadIndexesAndSizesFail)
{
  IntArray array{1, 2, 3};
  EXPECT_EQ(errorCodeOf([&] { array.insertAt(4, 0); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { array.writableItem(3); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { (void)array[3]; }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { array.removeAt(3); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { array.removeSubArray(3, 3); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { array.removeSubArray(2, 1); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { array.removeSubArray(1, 5); }), eInvalidIndex);
  EXPECT_EQ(array, (IntArray{1, 2, 3}));

  struct Point2d
  {
    double x, y;
  };
  struct Point3d
  {
    double x, y, z;
  };
  EXPECT_EQ(errorCodeOf([] { QvArray<Point2d> big(1u << 28, 1); }), eOutOfMemory);
  EXPECT_EQ(errorCodeOf([] { QvArray<Point3d> big(0x0F000000u, 1); }), eOutOfMemory);
  QvArray<Point3d> points;
  EXPECT_EQ(errorCodeOf([&] { points.reserve(0x0F000000u); }), eOutOfMemory);
  EXPECT_TRUE(points.isEmpty());
}

}
