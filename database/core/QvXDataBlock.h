#pragma once
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;
class QvStreamBuf;

// The little-endian 16-bit words of a packed xdata block.
std::uint16_t xdataUInt16At(const std::uint8_t* bytes);
void putXDataUInt16(std::uint8_t* bytes, std::uint32_t value);

// The group codes of extended data, and the restype that ends a chain in DWG form.
inline constexpr int kFirstXDataCode = 1000;
inline constexpr int kXDataAppNameCode = 1001;
inline constexpr int kXDataTextCode = 1000;
inline constexpr int kXDataControlCode = 1002;
inline constexpr int kXDataLayerNameCode = 1003;
inline constexpr int kXDataBinaryCode = 1004;
inline constexpr int kXDataHandleCode = 1005;
inline constexpr int kXDataPointCode = 1010;
inline constexpr int kXDataDirectionCode = 1011;
inline constexpr int kXDataRealCode = 1040;
inline constexpr int kXDataInt16Code = 1070;
inline constexpr int kXDataInt32Code = 1071;
inline constexpr int kLastXDataCode = 1071;
inline constexpr int kEndOfResBufs = -1;

// The registered application of the name in the database's table; null when there is
// none (or no database).
QvDbObjectId registeredAppId(const QvDbDatabase* database, const QvString& name);
// A binary chunk item (1004) of the stream's first length bytes.
QvSmartPtr<QvResBuf> newBinaryChunkOfStream(QvStreamBuf* stream, std::uint32_t length);

// One application's entry in an xdata block.
struct QvXDataEntry
{
  // Where the entry starts in the block, and where its packed items start.
  std::uint32_t offset = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t dataLength = 0;
  // The application: by id, or by name (narrow text).
  QvDbObjectId appId;
  QvString appName;

  std::uint32_t end() const { return dataOffset + dataLength; }
};

// The extended data of an object: one entry per application, back to back, each the
// application's reference, a 16-bit data length and the packed items. An entry names
// its application by the id of its registered-application record (the stub address,
// 64 bits) or by its name (16-bit byte count and narrow text). Items are in the classic
// layout (narrow strings) or the R21 one (UTF-16 strings). The bytes are shared with
// copies of the block until one of them writes.
struct QvXDataBlock
{
  static constexpr std::uint32_t kIdReferenceSize = sizeof(std::uintptr_t);
  static constexpr std::uint32_t kLengthSize = 2;

  QvBinaryData bytes;
  bool appsById = false;
  bool classicLayout = false;

  // The entry at the offset; false at the end of the block.
  bool entryAt(std::uint32_t offset, QvXDataEntry& entry) const;
  // The bytes an entry for the application takes before its data.
  std::uint32_t headerSize(const QvString& appName) const;
  // Replaces the old size bytes at the offset by an entry with the application and
  // data (none for an empty data array: the entry is removed).
  void replaceEntry(std::uint32_t offset, std::uint32_t oldSize, const QvDbObjectId& appId,
                    const QvString& appName, const QvBinaryData& data);
};
