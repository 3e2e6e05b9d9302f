#include "database/core/QvValueTypeTable.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvXDataIterator.h"

#include <iterator>
#include <type_traits>

namespace {

// Packed items hold byte arrays of at most 255 bytes: their count is one byte.
constexpr std::uint32_t kMaxPackedChunk = 255;

using Items = QvXDataIteratorImpl;

// ---- Text ----

constexpr QvValueTypeRow textRow(std::uint8_t packedSize)
{
  QvValueTypeRow row{QvValueStorage::Text, QvNumberKind::None, QvBinaryDxfForm::Text};
  row.readDxf = [](QvDbDxfFiler* filer, QvResBuf* item) { item->setString(filer->readStringValue()); };
  row.writeDxf = [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeString(code, item->getString()); };
  row.packedSize = packedSize;
  return row;
}

void unpackText(Items& items, QvResBuf* item)
{
  item->setString(items.getString());
}

void packText(Items& items, int code, const QvResBuf* item)
{
  items.setString(code, item->getString());
}

bool packTextFromDxf(Items& items, int code, QvDbDxfFiler* filer)
{
  items.setString(code, filer->readString());
  return true;
}

void unpackTextToDxf(Items& items, int code, QvDbDxfFiler* filer)
{
  filer->writeString(code, items.getString());
}

// Names and strings, in DWG as texts, packed as texts.
constexpr QvValueTypeRow plainTextRow()
{
  QvValueTypeRow row = textRow(0);
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) { item->setString(filer->readString()); };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) { filer->writeString(item->getString()); };
  row.unpack = &unpackText;
  row.pack = &packText;
  row.packFromDxf = &packTextFromDxf;
  row.unpackToDxf = &unpackTextToDxf;
  return row;
}

// Layer names: text in DWG and in xrecords; extended data keeps the layer's handle
// (or, with raw references, its text).
constexpr QvValueTypeRow layerNameRow()
{
  QvValueTypeRow row = plainTextRow();
  row.packedSize = 8;
  row.unpack = [](Items& items, QvResBuf* item) {
    if (items.holdsText(items.curRestype()))
      return unpackText(items, item);
    const QvDbHandleValue handle = items.getHandle();
    item->setString(items.rawReferences() ? handle.toText() : items.layerName(handle));
  };
  row.pack = [](Items& items, int code, const QvResBuf* item) {
    if (items.holdsText(code))
      return packText(items, code, item);
    items.setHandle(code, items.rawReferences() ? item->getHandle() : items.layerHandle(item->getString()));
  };
  row.packFromDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    if (items.holdsText(code))
      return packTextFromDxf(items, code, filer);
    items.setHandle(code, items.layerHandle(filer->readString()));
    return true;
  };
  // A layer the drawing lacks is left out.
  row.unpackToDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    if (items.holdsText(code))
      return unpackTextToDxf(items, code, filer);
    const QvString name = items.layerName(items.getHandle());
    if (!name.isEmpty())
      filer->writeString(code, name);
  };
  return row;
}

// ---- References ----

template <QvDbObjectId (QvDbDwgFiler::*Read)(), void (QvDbDwgFiler::*Write)(const QvDbObjectId&)>
constexpr void setDwgReference(QvValueTypeRow& row)
{
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) { item->setObjectId((filer->*Read)()); };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) {
    (filer->*Write)(item->getObjectId(filer->database()));
  };
}

void unpackHandle(Items& items, QvResBuf* item)
{
  item->setHandle(items.getHandle());
}

void packHandle(Items& items, int code, const QvResBuf* item)
{
  items.setHandle(code, item->getHandle());
}

// Handle texts: references in DWG (as soft pointers), handles in extended data, texts in
// xrecords.
constexpr QvValueTypeRow handleTextRow()
{
  QvValueTypeRow row = textRow(8);
  setDwgReference<&QvDbDwgFiler::readSoftPointerId, &QvDbDwgFiler::writeSoftPointerId>(row);
  row.unpack = [](Items& items, QvResBuf* item) {
    items.holdsText(items.curRestype()) ? unpackText(items, item) : unpackHandle(items, item);
  };
  row.pack = [](Items& items, int code, const QvResBuf* item) {
    items.holdsText(code) ? packText(items, code, item) : packHandle(items, code, item);
  };
  row.packFromDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    if (items.holdsText(code))
      return packTextFromDxf(items, code, filer);
    items.setHandle(code, filer->readHandle());
    return true;
  };
  row.unpackToDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    if (items.holdsText(code))
      return unpackTextToDxf(items, code, filer);
    filer->writeHandle(code, items.getHandle());
  };
  return row;
}

// Object references: a DXF filer gives the id, a buffer and packed items the handle.
template <QvDbObjectId (QvDbDwgFiler::*Read)(), void (QvDbDwgFiler::*Write)(const QvDbObjectId&)>
constexpr QvValueTypeRow referenceRow()
{
  QvValueTypeRow row{QvValueStorage::Cell, QvNumberKind::None, QvBinaryDxfForm::Handle};
  row.readDxf = [](QvDbDxfFiler* filer, QvResBuf* item) { item->setObjectId(filer->readObjectId()); };
  row.writeDxf = [](QvDbDxfFiler* filer, int code, const QvResBuf* item) {
    filer->writeObjectId(code, item->getObjectId(filer->database()));
  };
  row.copyDxf = [](QvDbDxfFiler* source, QvDbDxfFiler* destination, int code) {
    destination->writeObjectId(code, source->readObjectId());
  };
  setDwgReference<Read, Write>(row);
  row.packedSize = 8;
  row.unpack = &unpackHandle;
  row.pack = &packHandle;
  return row;
}

// Plain references, which DWG files as bare handles.
constexpr QvValueTypeRow objectReferenceRow()
{
  QvValueTypeRow row = referenceRow<&QvDbDwgFiler::readSoftPointerId, &QvDbDwgFiler::writeSoftPointerId>();
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) { item->setHandle(filer->readHandle()); };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) { filer->writeHandle(item->getHandle()); };
  return row;
}

// ---- Numbers, points and byte arrays ----

// A writer of DXF groups, with the filer's own precision where it takes one.
template <auto Write, class T>
void writeDxfGroup(QvDbDxfFiler* filer, int code, const T& value)
{
  if constexpr (std::is_invocable_v<decltype(Write), QvDbDxfFiler*, int, const T&, int>)
    (filer->*Write)(code, value, -1);
  else
    (filer->*Write)(code, value);
}

// A type that every form holds whole, through the accessors of the result buffer (Get,
// Set), the DXF filer, the DWG filer and packed items (Unpack, Pack).
template <auto Get, auto Set, auto ReadDxf, auto WriteDxf, auto ReadDwg, auto WriteDwg, auto Unpack, auto Pack>
constexpr QvValueTypeRow wholeValueRow(QvValueStorage storage, QvNumberKind number, QvBinaryDxfForm binaryDxf,
                                       std::uint8_t packedSize)
{
  QvValueTypeRow row{storage, number, binaryDxf};
  row.readDxf = [](QvDbDxfFiler* filer, QvResBuf* item) { (item->*Set)((filer->*ReadDxf)()); };
  row.writeDxf = [](QvDbDxfFiler* filer, int code, const QvResBuf* item) {
    writeDxfGroup<WriteDxf>(filer, code, (item->*Get)());
  };
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) { (item->*Set)((filer->*ReadDwg)()); };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) { (filer->*WriteDwg)((item->*Get)()); };
  row.packedSize = packedSize;
  row.unpack = [](Items& items, QvResBuf* item) { (item->*Set)((items.*Unpack)()); };
  row.pack = [](Items& items, int code, const QvResBuf* item) { (items.*Pack)(code, (item->*Get)()); };
  row.packFromDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    (items.*Pack)(code, (filer->*ReadDxf)());
    return true;
  };
  row.unpackToDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    writeDxfGroup<WriteDxf>(filer, code, (items.*Unpack)());
  };
  return row;
}

template <auto Get, auto Set, auto ReadDxf, auto WriteDxf, auto ReadDwg, auto WriteDwg, auto Unpack, auto Pack>
constexpr QvValueTypeRow integerRow(QvBinaryDxfForm binaryDxf, std::uint8_t packedSize)
{
  return wholeValueRow<Get, Set, ReadDxf, WriteDxf, ReadDwg, WriteDwg, Unpack, Pack>(
      QvValueStorage::Cell, QvNumberKind::Integer, binaryDxf, packedSize);
}

// Reals and angles: DXF gives angles in degrees, where DWG and packed items keep radians.
template <auto ReadDxf, auto WriteDxf>
constexpr QvValueTypeRow realRow(QvBinaryDxfForm binaryDxf)
{
  return wholeValueRow<&QvResBuf::getDouble, &QvResBuf::setDouble, ReadDxf, WriteDxf, &QvDbDwgFiler::readDouble,
                       &QvDbDwgFiler::writeDouble, &Items::getDouble, &Items::setDouble>(
      QvValueStorage::Cell, QvNumberKind::Real, binaryDxf, 8);
}

// Byte arrays: DWG counts them in 32 bits, DXF and packed items in chunks of a byte's count.
constexpr QvValueTypeRow binaryRow()
{
  QvValueTypeRow row{QvValueStorage::Binary, QvNumberKind::None, QvBinaryDxfForm::Chunk};
  row.readDxf = [](QvDbDxfFiler* filer, QvResBuf* item) {
    QvBinaryData data;
    filer->readBinaryChunk(data);
    item->setBinary(data);
  };
  row.writeDxf = [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeBinaryData(code, item->getBinary()); };
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) {
    QvBinaryData data;
    filer->readBinary(data, filer->readInt32());
    item->setBinary(data);
  };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) {
    const QvBinaryData& data = item->getBinary();
    filer->writeInt32(std::int32_t(data.length()));
    filer->writeBytes(data.dataOrNull(), data.length());
  };
  row.unpack = [](Items& items, QvResBuf* item) { item->setBinary(items.getBinary()); };
  row.pack = [](Items& items, int code, const QvResBuf* item) { items.setBinary(code, item->getBinary()); };
  row.packFromDxf = [](Items& items, int code, QvDbDxfFiler* filer) {
    QvBinaryData data;
    filer->readBinaryChunk(data);
    if (data.length() > kMaxPackedChunk)
      return false;
    items.setBinary(code, data);
    return true;
  };
  row.unpackToDxf = [](Items& items, int code, QvDbDxfFiler* filer) { filer->writeBinaryData(code, items.getBinary()); };
  return row;
}

// Colours have no DXF item of their own (their groups are integers) and no packed form.
constexpr QvValueTypeRow colorRow()
{
  QvValueTypeRow row{QvValueStorage::Color, QvNumberKind::None, QvBinaryDxfForm::None};
  row.readDwg = [](QvDbDwgFiler* filer, QvResBuf* item) {
    QvCmColor color;
    color.readDwgColor(filer);
    item->setColor(color);
  };
  row.writeDwg = [](QvDbDwgFiler* filer, const QvResBuf* item) { item->getColor().writeDwgColor(filer); };
  return row;
}

using Dwg = QvDbDwgFiler;
using Dxf = QvDbDxfFiler;
using Buffer = QvResBuf;

// By value type number.
constexpr QvValueTypeRow kRows[] = {
    {QvValueStorage::None, QvNumberKind::None, QvBinaryDxfForm::None},
    plainTextRow(),
    plainTextRow(),
    // Packed booleans are bytes.
    wholeValueRow<&Buffer::getBool, &Buffer::setBool, &Dxf::readBool, &Dxf::writeBool, &Dwg::readBool,
                  &Dwg::writeBool, &Items::getInt8, &Items::setInt8>(QvValueStorage::Cell, QvNumberKind::None,
                                                                     QvBinaryDxfForm::Bool, 1),
    integerRow<&Buffer::getInt8, &Buffer::setInt8, &Dxf::readInt8, &Dxf::writeInt8, &Dwg::readInt8, &Dwg::writeInt8,
               &Items::getInt8, &Items::setInt8>(QvBinaryDxfForm::Int8, 1),
    integerRow<&Buffer::getInt16, &Buffer::setInt16, &Dxf::readInt16, &Dxf::writeInt16, &Dwg::readInt16,
               &Dwg::writeInt16, &Items::getInt16, &Items::setInt16>(QvBinaryDxfForm::Int16, 2),
    integerRow<&Buffer::getInt32, &Buffer::setInt32, &Dxf::readInt32, &Dxf::writeInt32, &Dwg::readInt32,
               &Dwg::writeInt32, &Items::getInt32, &Items::setInt32>(QvBinaryDxfForm::Int32, 4),
    realRow<&Dxf::readDouble, &Dxf::writeDouble>(QvBinaryDxfForm::Real),
    realRow<&Dxf::readAngle, &Dxf::writeAngle>(QvBinaryDxfForm::Angle),
    wholeValueRow<&Buffer::getPoint, &Buffer::setPoint, &Dxf::readPoint3d, &Dxf::writePoint3d, &Dwg::readPoint3d,
                  &Dwg::writePoint3d, &Items::getPoint, &Items::setPoint>(QvValueStorage::Point, QvNumberKind::None,
                                                                          QvBinaryDxfForm::Point, 24),
    binaryRow(),
    layerNameRow(),
    handleTextRow(),
    objectReferenceRow(),
    referenceRow<&Dwg::readSoftPointerId, &Dwg::writeSoftPointerId>(),
    referenceRow<&Dwg::readHardPointerId, &Dwg::writeHardPointerId>(),
    referenceRow<&Dwg::readSoftOwnerId, &Dwg::writeSoftOwnerId>(),
    referenceRow<&Dwg::readHardOwnerId, &Dwg::writeHardOwnerId>(),
    colorRow(),
};
static_assert(std::size(kRows) == kDxfColor + 1);

}

const QvValueTypeRow& valueTypeRow(int type)
{
  return kRows[type >= 0 && type <= kDxfColor ? type : kDxfNoValue];
}
