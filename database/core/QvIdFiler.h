#pragma once
#include "database/core/QvDbDwgFiler.h"

// A DWG filer that carries no data: reads give neutral values and writes are dropped.
// Derived filers (audit, owner update, purge) decide what to do with the ids an
// object writes.
class QvIdFiler : public QvDbDwgFiler
{
public:
  int statusCode() const override { return eOk; }
  void clearStatus() override {}
  int filerKind() const override { return kIdFiler; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override;
  void setController(QvDbFilerController* controller) override { m_controller = controller; }
  QvDbFilerController* controller() const override { return m_controller; }

  void seekBits(std::int64_t offset, std::int32_t origin) override {}
  std::int64_t tellBits() const override { return 0; }

  bool readBool() override { return false; }
  QvString readString() override { return QvString(); }
  void readBytes(void* buffer, std::uint32_t count) override {}
  std::int8_t readInt8() override { return 0; }
  std::uint8_t readUInt8() override { return 0; }
  std::int16_t readInt16() override { return 0; }
  std::int32_t readInt32() override { return 0; }
  double readDouble() override { return 0.0; }
  QvDbHandleValue readHandle() override { return QvDbHandleValue(); }
  QvDbObjectId readSoftOwnerId() override { return QvDbObjectId(); }
  QvDbObjectId readHardOwnerId() override { return QvDbObjectId(); }
  QvDbObjectId readHardPointerId() override { return QvDbObjectId(); }
  QvDbObjectId readSoftPointerId() override { return QvDbObjectId(); }
  QvGePoint2d readPoint2d() override { return QvGePoint2d::originPoint; }
  QvGePoint3d readPoint3d() override { return QvGePoint3d::originPoint; }
  QvGeVector2d readVector2d() override { return QvGeVector2d::zeroVector; }
  QvGeVector3d readVector3d() override { return QvGeVector3d::zeroVector; }
  QvGeScaleFactors readScale3d() override { return QvGeScaleFactors::identity; }

  void writeBool(bool value) override {}
  void writeString(const QvString& value) override {}
  void writeBytes(const void* buffer, std::uint32_t count) override {}
  void writeInt8(std::int8_t value) override {}
  void writeUInt8(std::uint8_t value) override {}
  void writeInt16(std::int16_t value) override {}
  void writeInt32(std::int32_t value) override {}
  void writeDouble(double value) override {}
  void writeHandle(const QvDbHandleValue& value) override {}
  void writePoint2d(const QvGePoint2d& value) override {}
  void writePoint3d(const QvGePoint3d& value) override {}
  void writeVector2d(const QvGeVector2d& value) override {}
  void writeVector3d(const QvGeVector3d& value) override {}
  void writeScale3d(const QvGeScaleFactors& value) override {}

private:
  QvDbFilerController* m_controller = nullptr;
};
