#include "entities/EntityFilingSupport.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/annotation/QvDbMline.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <functional>

// DWG records of leaders, multilines and multiline styles written field by field: the
// style's flag bits, and counts that the rest of the record cannot hold, which fail with
// eDwgNeedsRecovery before anything is reserved for them.

namespace {

using FieldWriter = std::function<void(QvDbDwgFiler*)>;

constexpr std::int32_t kHuge = 0x7FFFFFFF;

class AnnotationDwgTest : public EntityFilingTest
{
protected:
  // The result of reading into a new object of the class a record of the version: the
  // object part of a new one, then the fields the writer gives.
  template <class T>
  int readResult(int version, const FieldWriter& fields, QvSmartPtr<T>* read = nullptr)
  {
    QvSmartPtr<SplitDwgFileStream> stream = dwgFileStream(version);
    QvSmartPtr<T> source = added<T>();
    if constexpr (std::is_base_of_v<QvDbEntity, T>)
      source->QvDbEntity::writeDwgData(stream.get());
    else
      source->QvDbObject::writeDwgData(stream.get());
    fields(stream.get());
    stream->rewind();
    QvSmartPtr<T> copy = added<T>();
    if (read)
      *read = copy;
    return errorCodeOf([&] { copy->readDwgData(stream.get()); });
  }
};

// A multiline's fields up to its vertex count.
void mlineHead(QvDbDwgFiler* filer, std::uint8_t elements, std::int32_t vertices)
{
  filer->writeDouble(1.0);
  filer->writeUInt8(0);
  filer->writePoint3d(QvGePoint3d());
  filer->writeExtrusion(QvGeVector3d::zAxisVector);
  filer->writeInt16(1);
  filer->writeUInt8(elements);
  filer->writeInt32(vertices);
}

// A style's fields up to its element count, with the flags in their DWG bits.
void styleHead(QvDbDwgFiler* filer, std::int16_t flags, std::uint8_t elements)
{
  filer->writeString(u"S");
  filer->writeString(u"");
  filer->writeInt16(flags);
  QvCmColor().writeDwgColor(filer);
  filer->writeDouble(1.0);
  filer->writeDouble(1.0);
  filer->writeUInt8(elements);
}

}

TEST_F(AnnotationDwgTest, CountsBeyondTheRecordFail)
{
  const struct
  {
    const char* count;
    std::function<int()> read;
  } cases[] = {
      {"leader vertices",
       [this] {
         return readResult<QvDbLeader>(kDwgR2000, [](QvDbDwgFiler* f) {
           f->writeBool(false);
           f->writeInt16(3);
           f->writeInt16(0);
           f->writeInt32(kHuge);
         });
       }},
      {"multiline vertices",
       [this] {
         return readResult<QvDbMline>(kDwgR2000, [](QvDbDwgFiler* f) { mlineHead(f, 2, kHuge); });
       }},
      {"multiline parameters",
       [this] {
         return readResult<QvDbMline>(kDwgR2000, [](QvDbDwgFiler* f) {
           mlineHead(f, 2, 1);
           f->writePoint3d(QvGePoint3d());
           f->writeVector3d(QvGeVector3d::xAxisVector);
           f->writeVector3d(QvGeVector3d::yAxisVector);
           f->writeInt16(-1);
         });
       }},
      {"style elements",
       [this] {
         return readResult<QvDbMlineStyle>(kDwgR2000, [](QvDbDwgFiler* f) { styleHead(f, 0, 255); });
       }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.read(), eDwgNeedsRecovery) << c.count;
}

TEST_F(AnnotationDwgTest, StyleFlagsHaveTheirOwnBitsInDwg)
{
  // DWG bit 1 shows miters (memory bit 2), bit 32 is the start's outer arc (memory 64).
  QvSmartPtr<QvDbMlineStyle> read;
  ASSERT_EQ(readResult<QvDbMlineStyle>(kDwgR2000, [](QvDbDwgFiler* f) { styleHead(f, 1 | 32, 0); }, &read), eOk);
  EXPECT_EQ(read->mlineStyleImpl()->flags, 2 | 64);
  const QvSmartPtr<QvDbMlineStyle> again = throughDwgFile(read.get(), kDwgR2000);
  EXPECT_EQ(again->mlineStyleImpl()->flags, 2 | 64);
}

// Element linetypes are stored as the linetype table's indexes: 0 the first record
// (Continuous), 32767 ByLayer and 32766 ByBlock, read and written alike.
TEST_F(AnnotationDwgTest, StyleElementLinetypesAreTheTablesIndexes)
{
  const QvDbDatabaseImpl* data = database->databaseImpl();
  const std::vector<std::int16_t> indexes = {0, 32767, 32766};
  QvSmartPtr<QvDbMlineStyle> read;
  ASSERT_EQ(readResult<QvDbMlineStyle>(kDwgR2000,
                                       [&](QvDbDwgFiler* f) {
                                         styleHead(f, 0, std::uint8_t(indexes.size()));
                                         for (const std::int16_t index : indexes) {
                                           f->writeDouble(0.0);
                                           QvCmColor().writeDwgColor(f);
                                           f->writeInt16(index);
                                         }
                                       },
                                       &read),
            eOk);
  const QvArray<MlineStyleElement>& elements = read->mlineStyleImpl()->elements;
  ASSERT_EQ(elements.length(), 3u);
  EXPECT_EQ(symbolTableRecordName(elements[0].linetypeId).toUtf8(), "Continuous");
  EXPECT_EQ(elements[1].linetypeId, data->linetypeByLayerId);
  EXPECT_EQ(elements[2].linetypeId, data->linetypeByBlockId);

  QvSmartPtr<SplitDwgFileStream> stream = dwgFileStream(kDwgR2000);
  read->writeDwgData(stream.get());
  stream->rewind();
  // The object part and the head go by; then each element's offset, colour and index.
  added<QvDbMlineStyle>()->QvDbObject::readDwgData(stream.get());
  stream->readString();
  stream->readString();
  stream->readInt16();
  QvCmColor().readDwgColor(stream.get());
  stream->readDouble();
  stream->readDouble();
  ASSERT_EQ(stream->readUInt8(), indexes.size());
  for (const std::int16_t index : indexes) {
    stream->readDouble();
    QvCmColor().readDwgColor(stream.get());
    EXPECT_EQ(stream->readInt16(), index);
  }
}
