#include "database/core/QvResBuf.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/variables/QvSysvarConverters.h"
#include "database/variables/QvSysvarErrors.h"
#include "runtime/JulianTimeStamp.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

namespace {

class QvSysvarConvertersTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    m_registersResBuf = !QvResBuf::classDescriptor();
    if (m_registersResBuf)
      QvResBuf::registerClass();
    m_database = makeDatabaseWithTables();
  }
  void TearDown() override
  {
    m_database = nullptr;
    if (m_registersResBuf)
      QvResBuf::unregisterClass();
    SymbolTableTest::TearDown();
  }

  // Converts the buffer to the stored form and back, checking the stored restype.
  void roundTrip(QvSysvarConverter converter, QvResBuf* buffer, int storedRestype, int userRestype)
  {
    converter(m_database.get(), buffer, kSysvarToStored);
    EXPECT_EQ(buffer->restype(), storedRestype);
    converter(m_database.get(), buffer, 0);
    EXPECT_EQ(buffer->restype(), userRestype);
  }

  bool m_registersResBuf = false;
  QvSmartPtr<QvDbDatabase> m_database;
};

}

TEST_F(QvSysvarConvertersTest, FlagsAndSmallIntegers)
{
  const QvSmartPtr<QvResBuf> flag = newResBufInt16(kSysvarInt16, 1);
  convertBoolShort(m_database.get(), flag.get(), kSysvarToStored);
  EXPECT_EQ(flag->restype(), kSysvarBool);
  EXPECT_TRUE(flag->getBool());
  convertBoolShort(m_database.get(), flag.get(), 0);
  EXPECT_EQ(flag->restype(), kSysvarInt16);
  EXPECT_EQ(flag->getInt16(), 1);

  flag->setInt16(2);
  try {
    convertBoolShort(m_database.get(), flag.get(), kSysvarToStored);
    FAIL() << "a flag of 2 was taken";
  }
  catch (const QvError_InvalidSysvarValue& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
    EXPECT_EQ(error.messageText(), u"Requires 0 or 1 only.");
    EXPECT_TRUE(error.name().isEmpty());
  }
  EXPECT_EQ(flag->getInt16(), 2);

  const QvSmartPtr<QvResBuf> small = newResBufInt16(kSysvarInt16, 2);
  roundTrip(convertInt8Short, small.get(), kSysvarInt8, kSysvarInt16);
  EXPECT_EQ(small->getInt16(), 2);
  small->setInt16(-1);
  roundTrip(convertInt8Short, small.get(), kSysvarInt8, kSysvarInt16);
  EXPECT_EQ(small->getInt16(), 255);

  const QvSmartPtr<QvResBuf> text = newResBufString(kSysvarString, QvString(u"1"));
  EXPECT_EQ(errorCodeOf([&] { convertBoolShort(m_database.get(), text.get(), kSysvarToStored); }), eInvalidResBuf);
}

TEST_F(QvSysvarConvertersTest, CodePagesColoursAndSeparators)
{
  const QvSmartPtr<QvResBuf> codePage = newResBufString(kSysvarString, QvString(u"ansi_1252"));
  convertCodePageName(m_database.get(), codePage.get(), kSysvarToStored);
  EXPECT_EQ(codePage->restype(), kSysvarInt16);
  EXPECT_EQ(codePage->getInt16(), 30);
  convertCodePageName(m_database.get(), codePage.get(), 0);
  EXPECT_EQ(codePage->getString(), u"ANSI_1252");
  codePage->setString(QvString(u"no such page"));
  convertCodePageName(m_database.get(), codePage.get(), kSysvarToStored);
  EXPECT_EQ(codePage->getInt16(), 0);

  const QvSmartPtr<QvResBuf> color = newResBufString(kSysvarString, QvString(u"rgb:1,2,3"));
  roundTrip(convertColorText, color.get(), kSysvarColor, kSysvarString);
  EXPECT_EQ(color->getString(), u"RGB:1,2,3");
  color->setString(QvString(u"white"));
  EXPECT_EQ(errorCodeOf([&] { convertColorText(m_database.get(), color.get(), kSysvarToStored); }), eInvalidInput);

  const QvSmartPtr<QvResBuf> separator = newResBufString(kSysvarString, QvString(u","));
  convertSeparatorChar(m_database.get(), separator.get(), kSysvarToStored);
  EXPECT_EQ(separator->restype(), kSysvarInt16);
  EXPECT_EQ(separator->getInt16(), 44);
  convertSeparatorChar(m_database.get(), separator.get(), 0);
  EXPECT_EQ(separator->getString(), u",");
  for (const char16_t* bad : {u",,", u""}) {
    separator->setRestype(kSysvarString);
    separator->setString(QvString(bad));
    EXPECT_EQ(errorCodeOf([&] { convertSeparatorChar(m_database.get(), separator.get(), kSysvarToStored); }),
              eInvalidInput);
  }
  separator->setString(QvString(u"\\U+00B7"));
  convertSeparatorChar(m_database.get(), separator.get(), kSysvarToStored);
  EXPECT_EQ(separator->getInt16(), 0xB7);
  EXPECT_EQ(errorCodeOf([&] { convertSeparatorChar(nullptr, separator.get(), kSysvarToStored); }), eNoDatabase);
}

TEST_F(QvSysvarConvertersTest, ValueMakers)
{
  const QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(5000);
  pointResBuf(QvGePoint2d(1.5, -2.0), buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarPoint);
  const QvGePoint3d point = buffer->getPoint();
  EXPECT_EQ(point.x, 1.5);
  EXPECT_EQ(point.y, -2.0);
  EXPECT_EQ(point.z, 0.0);

  JulianTimeStamp date;
  date.set(2440588, 43200000);
  dateResBuf(date, buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarReal);
  EXPECT_DOUBLE_EQ(buffer->getDouble(), 2440588.5);

  angleResBuf(1.25, buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarAngle);
  EXPECT_EQ(buffer->getDouble(), 1.25);
  int32ResBuf(-7, buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarInt32);
  EXPECT_EQ(buffer->getInt32(), -7);
  int8ResBuf(-3, buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarInt8);
  EXPECT_EQ(buffer->getInt8(), -3);
  QvCmColor red;
  red.setColorIndex(1);
  colorResBuf(red, buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarColor);
  EXPECT_EQ(buffer->getColor(), red);
  idResBuf(QvDbObjectId(), buffer.get());
  EXPECT_EQ(buffer->restype(), kSysvarObjectId);
  EXPECT_EQ(buffer->getHandle(), QvDbHandleValue());
}

TEST_F(QvSysvarConvertersTest, RecordAndEntryNames)
{
  const QvDbObjectId tableId = m_database->databaseImpl()->regAppTableId;
  const QvDbObjectId alpha = addRecord<QvDbRegAppTableRecord>(tableId, QvString(u"Alpha"))->selfId();
  const auto toStored = [&](const QvDbObjectId& containerId, const char16_t* name, bool dictionary) {
    const QvSmartPtr<QvResBuf> buffer = newResBufString(kSysvarString, QvString(name));
    if (dictionary)
      convertDictionaryEntryName(m_database.get(), buffer.get(), kSysvarToStored, containerId);
    else
      convertSymbolName(m_database.get(), buffer.get(), kSysvarToStored, containerId);
    EXPECT_EQ(buffer->restype(), kSysvarObjectId);
    return buffer;
  };

  const QvSmartPtr<QvResBuf> record = toStored(tableId, u"ALPHA", false);
  EXPECT_EQ(record->getObjectId(m_database.get()), alpha);
  convertSymbolName(m_database.get(), record.get(), 0, tableId);
  EXPECT_EQ(record->restype(), kSysvarString);
  EXPECT_EQ(record->getString(), u"Alpha");
  const QvSmartPtr<QvResBuf> missing = toStored(tableId, u"beta", false);
  EXPECT_TRUE(missing->getObjectId(m_database.get()).isNullId());
  convertSymbolName(m_database.get(), missing.get(), 0, tableId);
  EXPECT_TRUE(missing->getString().isEmpty());

  const QvDbObjectId dictionaryId = m_database->databaseImpl()->namedObjectsDictionaryId;
  const QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  const QvDbObjectId entry =
      open<QvDbDictionary>(dictionaryId, kForWrite)->putEntry(QvString(u"Entry"), marker.get());
  const QvSmartPtr<QvResBuf> named = toStored(dictionaryId, u"ENTRY", true);
  EXPECT_EQ(named->getObjectId(m_database.get()), entry);
  convertDictionaryEntryName(m_database.get(), named.get(), 0, dictionaryId);
  EXPECT_EQ(named->getString(), u"Entry");

  // A container of the wrong kind.
  const QvSmartPtr<QvResBuf> buffer = newResBufString(kSysvarString, QvString(u"x"));
  EXPECT_EQ(errorCodeOf([&] { convertSymbolName(m_database.get(), buffer.get(), kSysvarToStored, dictionaryId); }),
            eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { convertSymbolName(m_database.get(), buffer.get(), kSysvarToStored, QvDbObjectId()); }),
            eNullObjectId);
}
