#include "FilingTestSupport.h"
#include "database/filers/QvDbDwgCopyFiler.h"

namespace {

using ResBufTest = FilingTest;

TEST_F(ResBufTest, StorageFollowsTheRestype)
{
  QvSmartPtr<QvResBuf> fresh = QvResBuf::makeThroughClass();
  EXPECT_EQ(fresh->restype(), 5000);
  EXPECT_TRUE(fresh->next().isNull());
  EXPECT_EQ(errorCodeOf([&] { fresh->getString(); }), eInvalidResBuf);

  QvSmartPtr<QvResBuf> text = newResBufString(1000, u"kept");
  text->setRestype(1071);
  EXPECT_EQ(text->getInt32(), 0);

  QvSmartPtr<QvResBuf> real = newResBufDouble(40, 2.5);
  real->setRestype(50);
  EXPECT_EQ(real->getDouble(), 2.5);

  QvSmartPtr<QvResBuf> small = newResBufInt16(70, -3);
  EXPECT_EQ(small->getInt32(), -3);
  EXPECT_EQ(std::uint8_t(small->getInt8()), 0xFD);
  EXPECT_TRUE(small->getBool());

  QvSmartPtr<QvResBuf> tiny = newResBufInt8(280, -1);
  EXPECT_EQ(tiny->getInt16(), -1);
  EXPECT_EQ(errorCodeOf([&] { tiny->setInt16(1); }), eInvalidResBuf);

  QvSmartPtr<QvResBuf> handle = QvResBuf::newResBuf(1005);
  handle->setHandle(QvDbHandleValue(0x1A));
  EXPECT_EQ(handle->getString(), QvString(u"1A"));
  EXPECT_EQ(handle->getHandle().value(), 0x1Au);

  QvSmartPtr<QvResBuf> pointer = QvResBuf::newResBuf(330);
  pointer->setObjectId(QvDbObjectId());
  EXPECT_EQ(pointer->getHandle().value(), 0u);
  EXPECT_EQ(errorCodeOf([&] { pointer->getObjectId(nullptr); }), eNoDatabase);

  text->setRestype(1000);
  EXPECT_EQ(errorCodeOf([&] { text->getPoint(); }), eInvalidGroupCode);
  EXPECT_EQ(errorCodeOf([&] { text->getBinary(); }), eInvalidGroupCode);
}

TEST_F(ResBufTest, ChainsInsertAndFreeInALoop)
{
  QvSmartPtr<QvResBuf> a = newResBufInt16(70, 1);
  QvSmartPtr<QvResBuf> b = newResBufInt16(70, 4);
  a->setNext(b.get());
  const QvSmartPtr<QvResBuf> inserted = buildResBufChain({newResBufInt16(70, 2), newResBufInt16(70, 3)});
  a->insertAfter(inserted.get());
  EXPECT_EQ(describe(a.get()), (std::vector<std::string>{"70:1", "70:2", "70:3", "70:4"}));
  EXPECT_EQ(QvResBuf::last(a.get()), b.get());
  EXPECT_EQ(errorCodeOf([] { QvResBuf::last(nullptr); }), eNullObjectPointer);

  // A million buffers go without deep recursion; a buffer held elsewhere keeps its tail.
  QvSmartPtr<QvResBuf> head = newResBufInt16(70, 0);
  QvSmartPtr<QvResBuf> kept;
  QvResBuf* tail = head.get();
  for (int i = 1; i < 1000000; ++i) {
    tail = tail->setNext(QvResBuf::newResBuf(70).get());
    if (i == 999998)
      kept = tail;
  }
  head.release();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->referenceCount(), 1);
  EXPECT_TRUE(kept->next());
}

TEST_F(ResBufTest, CopiesTakeTheValueButNotTheLink)
{
  QvSmartPtr<QvResBuf> source = newResBufString(1001, u"APP");
  source->setNext(newResBufInt16(1070, 1).get());
  QvSmartPtr<QvResBuf> copy = newResBufInt16(70, 9);
  copy->copyContentsFrom(source.get());
  EXPECT_EQ(copy->restype(), 1001);
  EXPECT_EQ(copy->getString(), QvString(u"APP"));
  EXPECT_TRUE(copy->next().isNull());
  QvSmartPtr<QvResBuf> empty = QvResBuf::newResBuf(80);
  EXPECT_EQ(errorCodeOf([&] { copy->copyContentsFrom(empty.get()); }), eInvalidGroupCode);
}

TEST_F(ResBufTest, TravelsInDwgFormByVersion)
{
  QvSmartPtr<QvDbDatabase> database = makeFilingDatabase();
  const QvDbObjectId layer = symbolTableRecordId(database->databaseImpl()->layerTableId, u"Walls");
  QvCmColor named;
  named.setRGB(1, 2, 3);
  named.setNames(u"Sky", u"Book");
  QvSmartPtr<QvResBuf> handleText = QvResBuf::newResBuf(1005);
  handleText->setObjectId(layer);
  QvSmartPtr<QvResBuf> color = QvResBuf::newResBuf(5011);
  color->setColor(named);
  QvSmartPtr<QvResBuf> chunk = QvResBuf::newResBuf(310);
  const QvSmartPtr<QvResBuf> chain = buildResBufChain({handleText, color, chunk, QvResBuf::newResBuf(-1)});

  for (int version : {kDwgR2000, kDwgR2004}) {
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(version, 0);
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
      writeResBufToDwg(item, &filer);
    filer.rewind();
    EXPECT_EQ(readResBufFromDwg(&filer)->getObjectId(database.get()), layer);
    const QvCmColor read = readResBufFromDwg(&filer)->getColor();
    if (version == kDwgR2004)
      EXPECT_EQ(read, named);
    else
      EXPECT_EQ(read.colorIndex(), named.colorIndex());
    EXPECT_TRUE(readResBufFromDwg(&filer)->getBinary().isEmpty());
    EXPECT_EQ(readResBufFromDwg(&filer)->restype(), -1);
  }

  QvDbDwgCopyFiler invalid(database.get());
  invalid.writeInt16(80);
  invalid.rewind();
  EXPECT_EQ(errorCodeOf([&] { readResBufFromDwg(&invalid); }), eInvalidGroupCode);
}

}
