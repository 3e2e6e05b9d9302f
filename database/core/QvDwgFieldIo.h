#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDwgFiler.h"

#include <cstdint>

// One declaration of a class's DWG fields serves both directions: the class writes a
// template that visits its fields in filing order, and runs it with QvDwgIn to read them
// from a filer or with QvDwgOut (over its const data) to write them.
class QvDwgIn
{
public:
  static constexpr bool kReading = true;

  explicit QvDwgIn(QvDbDwgFiler* filer)
      : m_filer(filer)
  {
  }
  QvDbDwgFiler* filer() const { return m_filer; }

  void boolean(bool& value) { value = m_filer->readBool(); }
  void uint8(std::uint8_t& value) { value = m_filer->readUInt8(); }
  void int16(std::int16_t& value) { value = m_filer->readInt16(); }
  void int32(std::int32_t& value) { value = m_filer->readInt32(); }
  void real(double& value) { value = m_filer->readDouble(); }
  void string(QvString& value) { value = m_filer->readString(); }
  void point2d(QvGePoint2d& value) { value = m_filer->readPoint2d(); }
  void point3d(QvGePoint3d& value) { value = m_filer->readPoint3d(); }
  void vector2d(QvGeVector2d& value) { value = m_filer->readVector2d(); }
  void vector3d(QvGeVector3d& value) { value = m_filer->readVector3d(); }
  void softPointer(QvDbObjectId& id) { id = m_filer->readSoftPointerId(); }
  void hardPointer(QvDbObjectId& id) { id = m_filer->readHardPointerId(); }
  void softOwner(QvDbObjectId& id) { id = m_filer->readSoftOwnerId(); }
  void hardOwner(QvDbObjectId& id) { id = m_filer->readHardOwnerId(); }
  void color(QvCmColor& value) { value.readDwgColor(m_filer); }
  // One bit of a flag word, filed as a bool.
  template <class T>
  void flagBit(T& flags, T bit)
  {
    flags = m_filer->readBool() ? T(flags | bit) : T(flags & ~bit);
  }
  // A 16-bit value kept in a field of another integer type.
  template <class T>
  void int16As(T& value)
  {
    value = T(m_filer->readInt16());
  }
  template <class T>
  void uint8As(T& value)
  {
    value = T(m_filer->readUInt8());
  }

private:
  QvDbDwgFiler* m_filer;
};

class QvDwgOut
{
public:
  static constexpr bool kReading = false;

  explicit QvDwgOut(QvDbDwgFiler* filer)
      : m_filer(filer)
  {
  }
  QvDbDwgFiler* filer() const { return m_filer; }

  void boolean(const bool& value) { m_filer->writeBool(value); }
  void uint8(const std::uint8_t& value) { m_filer->writeUInt8(value); }
  void int16(const std::int16_t& value) { m_filer->writeInt16(value); }
  void int32(const std::int32_t& value) { m_filer->writeInt32(value); }
  void real(const double& value) { m_filer->writeDouble(value); }
  void string(const QvString& value) { m_filer->writeString(value); }
  void point2d(const QvGePoint2d& value) { m_filer->writePoint2d(value); }
  void point3d(const QvGePoint3d& value) { m_filer->writePoint3d(value); }
  void vector2d(const QvGeVector2d& value) { m_filer->writeVector2d(value); }
  void vector3d(const QvGeVector3d& value) { m_filer->writeVector3d(value); }
  void softPointer(const QvDbObjectId& id) { m_filer->writeSoftPointerId(id); }
  void hardPointer(const QvDbObjectId& id) { m_filer->writeHardPointerId(id); }
  void softOwner(const QvDbObjectId& id) { m_filer->writeSoftOwnerId(id); }
  void hardOwner(const QvDbObjectId& id) { m_filer->writeHardOwnerId(id); }
  void color(const QvCmColor& value) { value.writeDwgColor(m_filer); }
  template <class T>
  void flagBit(const T& flags, T bit)
  {
    m_filer->writeBool((flags & bit) != 0);
  }
  template <class T>
  void int16As(const T& value)
  {
    m_filer->writeInt16(std::int16_t(value));
  }
  template <class T>
  void uint8As(const T& value)
  {
    m_filer->writeUInt8(std::uint8_t(value));
  }

private:
  QvDbDwgFiler* m_filer;
};
