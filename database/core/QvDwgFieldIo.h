#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDxfGroup.h"

#include <cstdint>
#include <type_traits>

// One declaration of a class's fields serves every filer: the class writes a template
// that visits its fields in DWG filing order, each call naming the DWG form by its name
// and the DXF group by its argument, and runs it with QvDwgIn to read a DWG filer (the
// copy and undo filers among them), QvDwgOut over its const data to write one, or the
// DXF walkers of QvDxfFieldIo.h. Steps that are not a plain field go through dwg(),
// dxf() and dxfOut() with a routine per direction. Branches test version() and
// filerKind(): the DWG forms of files and of in-memory copies may differ.
template <bool Reading>
class QvDwgIo
{
public:
  static constexpr bool kReading = Reading;
  static constexpr bool kDwg = true;
  template <class T>
  using Ref = std::conditional_t<Reading, T&, const T&>;

  explicit QvDwgIo(QvDbDwgFiler* filer)
      : m_filer(filer)
  {
  }
  QvDbDwgFiler* filer() const { return m_filer; }
  int version() const { return m_filer->dwgVersion(); }
  int filerKind() const { return m_filer->filerKind(); }
  // Whether the fields a condition guards are visited: a reader of DWG has the fields
  // the condition reads already.
  static bool when(bool condition) { return condition; }

  void boolean(Ref<bool> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readBool, &QvDbDwgFiler::writeBool); }
  void uint8(Ref<std::uint8_t> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readUInt8, &QvDbDwgFiler::writeUInt8); }
  void int16(Ref<std::int16_t> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readInt16, &QvDbDwgFiler::writeInt16); }
  void int32(Ref<std::int32_t> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readInt32, &QvDbDwgFiler::writeInt32); }
  void real(Ref<double> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readDouble, &QvDbDwgFiler::writeDouble); }
  void rawReal(Ref<double> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readRawDouble, &QvDbDwgFiler::writeRawDouble); }
  void string(Ref<QvString> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readString, &QvDbDwgFiler::writeString); }
  void point2d(Ref<QvGePoint2d> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readPoint2d, &QvDbDwgFiler::writePoint2d); }
  void point3d(Ref<QvGePoint3d> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readPoint3d, &QvDbDwgFiler::writePoint3d); }
  void vector2d(Ref<QvGeVector2d> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readVector2d, &QvDbDwgFiler::writeVector2d); }
  void vector3d(Ref<QvGeVector3d> value, const QvDxfGroup& group = {}) { file(group, value, &QvDbDwgFiler::readVector3d, &QvDbDwgFiler::writeVector3d); }
  void softPointer(Ref<QvDbObjectId> id, const QvDxfGroup& group = {}) { file(group, id, &QvDbDwgFiler::readSoftPointerId, &QvDbDwgFiler::writeSoftPointerId); }
  void hardPointer(Ref<QvDbObjectId> id, const QvDxfGroup& group = {}) { file(group, id, &QvDbDwgFiler::readHardPointerId, &QvDbDwgFiler::writeHardPointerId); }
  void softOwner(Ref<QvDbObjectId> id, const QvDxfGroup& group = {}) { file(group, id, &QvDbDwgFiler::readSoftOwnerId, &QvDbDwgFiler::writeSoftOwnerId); }
  void hardOwner(Ref<QvDbObjectId> id, const QvDxfGroup& group = {}) { file(group, id, &QvDbDwgFiler::readHardOwnerId, &QvDbDwgFiler::writeHardOwnerId); }
  void color(Ref<QvCmColor> value, const QvDxfGroup& group = {})
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading)
      value.readDwgColor(m_filer);
    else
      value.writeDwgColor(m_filer);
  }
  // A byte array: DWG gives its 32-bit count and the bytes, DXF chunks of at most 127
  // bytes under the group's code, which a reader appends to the array.
  void binary(Ref<QvBinaryData> data, const QvDxfGroup& group = {})
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading) {
      m_filer->readBinary(data, m_filer->readInt32());
    }
    else {
      m_filer->writeInt32(std::int32_t(data.length()));
      if (!data.isEmpty())
        m_filer->writeBytes(data.begin(), data.length());
    }
  }
  // The elements of an array, each filed by the declaration ElementFields; the caller
  // files their count, and a reader sizes the array first. A DXF reader appends an element
  // at the group `first`, the first that each element writes, and files the other groups
  // of the declaration in the last element.
  template <class Array, class ElementFields>
  void elements(Array& items, ElementFields fields, const QvDxfGroup& first = {})
  {
    if (first.notInDwg)
      return;
    for (std::uint32_t i = 0; i < items.length(); ++i) {
      if constexpr (Reading)
        fields(*this, items.writableItem(i));
      else
        fields(*this, items[i]);
    }
  }
  // One bit of a flag word, filed as a bool (or a 16-bit 1 or 0); DXF gives it as the
  // group's value, any value but 0 setting it.
  template <class F, class T>
  void flagBit(F& flags, T bit, const QvDxfGroup& group = {})
  {
    fileFlag(group, flags, bit, &QvDbDwgFiler::readBool, &QvDbDwgFiler::writeBool);
  }
  template <class F, class T>
  void int16Flag(F& flags, T bit, const QvDxfGroup& group = {})
  {
    fileFlag(group, flags, bit, &QvDbDwgFiler::readInt16, &QvDbDwgFiler::writeInt16);
  }
  // The bits of the mask of a flag word, filed as a byte; reading keeps the other bits.
  template <class F, class T>
  void uint8Bits(F& flags, T mask, const QvDxfGroup& group = {})
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading)
      flags = F((flags & ~mask) | (m_filer->readUInt8() & mask));
    else
      m_filer->writeUInt8(std::uint8_t(flags & mask));
  }
  // A 32-, 16- or 8-bit value kept in a field of another integer type.
  template <class T>
  void int32As(T& value, const QvDxfGroup& group = {})
  {
    fileAs<std::int32_t>(group, value, &QvDbDwgFiler::readInt32, &QvDbDwgFiler::writeInt32);
  }
  template <class T>
  void int16As(T& value, const QvDxfGroup& group = {})
  {
    fileAs<std::int16_t>(group, value, &QvDbDwgFiler::readInt16, &QvDbDwgFiler::writeInt16);
  }
  template <class T>
  void uint8As(T& value, const QvDxfGroup& group = {})
  {
    fileAs<std::uint8_t>(group, value, &QvDbDwgFiler::readUInt8, &QvDbDwgFiler::writeUInt8);
  }
  // A DWG step of its own: the reader runs read(filer), the writer write(filer).
  template <class Read, class Write>
  void dwg(Read&& read, Write&& write)
  {
    if constexpr (Reading)
      read(m_filer);
    else
      write(m_filer);
  }
  // A DXF step of its own: nothing in DWG.
  template <class Read, class Write>
  void dxf(const QvDxfGroup&, Read&&, Write&&)
  {
  }
  // A DXF group only written here, left to the caller when read: nothing in DWG.
  template <class Write>
  void dxfOut(const QvDxfGroup&, Write&&)
  {
  }

private:
  template <class T, class Read, class Write>
  void file(const QvDxfGroup& group, T& value, Read read, Write write)
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading)
      value = (m_filer->*read)();
    else
      (m_filer->*write)(value);
  }
  template <class Stored, class T, class Read, class Write>
  void fileAs(const QvDxfGroup& group, T& value, Read read, Write write)
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading)
      value = std::remove_const_t<T>((m_filer->*read)());
    else
      (m_filer->*write)(Stored(value));
  }
  template <class F, class T, class Read, class Write>
  void fileFlag(const QvDxfGroup& group, F& flags, T bit, Read read, Write write)
  {
    if (group.notInDwg)
      return;
    if constexpr (Reading)
      flags = (m_filer->*read)() ? F(flags | bit) : F(flags & ~bit);
    else
      (m_filer->*write)((flags & bit) != 0);
  }

  QvDbDwgFiler* m_filer;
};

using QvDwgIn = QvDwgIo<true>;
using QvDwgOut = QvDwgIo<false>;

// The DWG filing members of a class whose own part is the declaration Fields, run over
// the Impl that impl() answers after the base's part; the expanding file includes
// QvDxfFieldIo.h for the run helpers.
#define QV_DWG_FIELDS_FILING(Class, Base, impl, Fields)      \
  int Class::readDwgData(QvDbDwgFiler* filer)                \
  {                                                          \
    if (const int result = Base::readDwgData(filer))         \
      return result;                                         \
    readDwgFields<Fields>(filer, *impl());                   \
    return eOk;                                              \
  }                                                          \
  void Class::writeDwgData(QvDbDwgFiler* filer) const        \
  {                                                          \
    Base::writeDwgData(filer);                               \
    writeDwgFields<Fields>(filer, std::as_const(*impl()));   \
  }
