#include "objects/values/QvFieldVariant.h"
#include "objects/values/QvTableVariant.h"

#include <gtest/gtest.h>

// The variants of typed values and table properties: their own kinds beside every kind of
// the plain variant, the kind change through their factories, and copying between them.

namespace {

TEST(QvFieldVariantTest, PointKindsChangeTheKindAndReadOnlyAsTheirOwn)
{
  QvFieldVariant datum;
  EXPECT_EQ(datum.type(), QvVariant::typeNone);
  datum.setPoint2d(QvGePoint2d(1.5, -2.0));
  EXPECT_EQ(datum.type(), QvFieldVariant::kPoint2d);
  EXPECT_THROW(datum.getPoint3d(), QvError_InvalidVariantType);
  EXPECT_TRUE(datum.getPoint2d().coincides(QvGePoint2d(1.5, -2.0)));

  datum.setPoint3d(QvGePoint3d(4.0, 5.0, 6.0));
  EXPECT_EQ(datum.type(), QvFieldVariant::kPoint3d);
  EXPECT_TRUE(datum.getPoint3d().coincides(QvGePoint3d(4.0, 5.0, 6.0)));
  EXPECT_THROW(datum.getPoint2d(), QvError_InvalidVariantType);
  EXPECT_THROW(datum.readDouble(), QvError_InvalidVariantType);

  // A new kind starts from the prepared payload: (0, 0, 0), a null id, no bytes.
  datum.changeKind(QvFieldVariant::kPoint2d);
  datum.changeKind(QvFieldVariant::kPoint3d);
  EXPECT_TRUE(datum.getPoint3d().coincides(QvGePoint3d()));
  datum.changeKind(QvFieldVariant::kObjectId);
  EXPECT_TRUE(datum.getObjectId().isNullId());
  datum.changeKind(QvFieldVariant::kBinary);
  EXPECT_TRUE(datum.getBinary().isEmpty());
}

TEST(QvFieldVariantTest, HoldsEveryPlainVariantKind)
{
  QvFieldVariant datum;
  datum.storeInt8(-1);
  EXPECT_EQ(datum.type(), QvVariant::typeInt8);
  EXPECT_EQ(datum.readInt32(), 255);
  datum.storeInt16(-2);
  EXPECT_EQ(datum.readInt16(), -2);
  datum.storeAnsiString(QvAnsiString("narrow"));
  EXPECT_EQ(datum.readAnsiString(), QvAnsiString("narrow"));
  datum.storeDoubleArray(QvDoubleArray{1.0, 2.0});
  EXPECT_EQ(datum.type(), QvVariant::typeArray | QvVariant::typeDouble);
  EXPECT_EQ(datum.readDoubleArray().length(), 2u);
  datum.storeStringArray(QvStringArray{QvString(u"a"), QvString(u"b")});
  EXPECT_EQ(datum.readStringArray()[1], QvString(u"b"));

  // A field kind is left through the plain setters as well.
  datum.setPoint3d(QvGePoint3d(1.0, 2.0, 3.0));
  datum.storeString(QvString(u"text"));
  EXPECT_EQ(datum.readString(), QvString(u"text"));
}

TEST(QvFieldVariantTest, BytesShareTheArrayUntilWritten)
{
  QvBinaryData bytes{1, 2, 3};
  QvFieldVariant datum;
  datum.setBinary(bytes);
  EXPECT_TRUE(bytes.isShared());
  EXPECT_EQ(datum.getBinary().dataOrNull(), bytes.dataOrNull());

  bytes.setAt(0, 9);
  EXPECT_EQ(datum.getBinary()[0], 1);
  EXPECT_FALSE(bytes.isShared());
}

TEST(QvFieldVariantTest, CopiesKeepTheirKindAndPayload)
{
  QvFieldVariant point;
  point.setPoint3d(QvGePoint3d(7.0, 8.0, 9.0));
  QvFieldVariant copy(point);
  EXPECT_TRUE(copy.getPoint3d().coincides(QvGePoint3d(7.0, 8.0, 9.0)));

  QvFieldVariant bytes;
  bytes.setBinary(QvBinaryData{4, 5});
  copy = bytes;
  EXPECT_EQ(copy.getBinary(), (QvBinaryData{4, 5}));

  QvVariant plain;
  plain.storeDouble(2.5);
  copy.assign(plain);
  EXPECT_EQ(copy.readDouble(), 2.5);

  // Kind 10 of a table variant is a colour, not an object id.
  QvTableVariant color(QvCmColor{});
  EXPECT_THROW(copy.assign(color), QvError_InvalidVariantType);
  // A plain variant cannot take a field kind.
  EXPECT_THROW(plain.assign(point), QvError_InvalidVariantType);
  EXPECT_EQ(plain.readDouble(), 2.5);
}

TEST(QvDataVariantTest, FactoriesOfTheOwnKindsAndThePlainOnes)
{
  for (int kind : {10, 11, 12, 13})
    EXPECT_NE(QvFieldVariant::factoryOf(kind), nullptr) << kind;
  for (int kind : {10, 11, 12})
    EXPECT_NE(QvTableVariant::factoryOf(kind), nullptr) << kind;
  EXPECT_EQ(QvTableVariant::factoryOf(13), nullptr);
  EXPECT_EQ(QvFieldVariant::factoryOf(14), nullptr);
  for (int kind : {0, 1, 5, 6, 0x41, 0x87}) {
    EXPECT_EQ(QvFieldVariant::factoryOf(kind), QvVariant::variantFactoryFor(kind)) << kind;
    EXPECT_EQ(QvTableVariant::factoryOf(kind), QvVariant::variantFactoryFor(kind)) << kind;
  }
  // One object-id payload serves both variants, under their own kinds.
  EXPECT_EQ(QvFieldVariant::factoryOf(QvFieldVariant::kObjectId), QvTableVariant::factoryOf(QvTableVariant::kObjectId));
}

TEST(QvTableVariantTest, AssigningAPlainKindReleasesTheTablePayload)
{
  QvCmColor named(kColorByBlock);
  QvTableVariant value(named);
  ASSERT_EQ(value.type(), QvTableVariant::kColor);

  QvVariant text;
  text.storeString(QvString(u"a string"));
  value.assign(text);
  EXPECT_EQ(value.type(), QvVariant::typeString);
  EXPECT_EQ(value.readString(), QvString(u"a string"));
  EXPECT_THROW(value.getColor(), QvError_InvalidVariantType);

  QvTableVariant copied(text);
  EXPECT_EQ(copied.readString(), QvString(u"a string"));

  QvTableVariant format(QvTableFormat{2, 3, QvString(u"%lu2")});
  format.assign(text);
  EXPECT_EQ(format.readString(), QvString(u"a string"));
}

TEST(QvTableVariantTest, TableKindsCopyThroughTheirSetters)
{
  QvCmColor color(kColorByBlock);
  const QvTableVariant source(color);
  QvTableVariant target(std::int16_t(4));
  target.assign(source);
  EXPECT_EQ(target.getColor().colorMethod(), kColorByBlock);

  const QvTableVariant format(QvTableFormat{2, 3, QvString(u"%lu2")});
  QvTableVariant copy(format);
  EXPECT_EQ(copy.getKind12Value().unitType, 3);
  EXPECT_EQ(copy.getKind12Value().format, QvString(u"%lu2"));
  copy = source;
  EXPECT_EQ(copy.type(), QvTableVariant::kColor);
  EXPECT_THROW(copy.getKind12Value(), QvError_InvalidVariantType);

  // Kind 12 of a field variant is a 3D point, not a format.
  QvFieldVariant point;
  point.setPoint3d(QvGePoint3d(1.0, 2.0, 3.0));
  EXPECT_THROW(copy.assign(point), QvError_InvalidVariantType);
  EXPECT_EQ(copy.type(), QvTableVariant::kColor);
}

TEST(QvTableVariantTest, AnUnknownKindIsTakenBeforeTheCopyFails)
{
  QvFieldVariant foreign;
  foreign.changeKind(20);
  QvTableVariant value(QvTableFormat{1, 1, QvString(u"held")});
  EXPECT_THROW(value.assign(foreign), QvError_InvalidVariantType);
  EXPECT_EQ(value.type(), 20);
}

} // namespace
