#pragma once
#include "database/ids/QvDbHandle.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

// The codes of handle references: what kind of reference, or how the handle follows
// from the handle of the object that holds the reference.
enum QvDwgReferenceCode : std::uint8_t
{
  kDwgRefSoftOwner = 2,
  kDwgRefHardOwner = 3,
  kDwgRefSoftPointer = 4,
  kDwgRefHardPointer = 5,
  // One above, one below the object's handle.
  kDwgRefNextHandle = 6,
  kDwgRefPreviousHandle = 8,
  // The stored value above, below the object's handle.
  kDwgRefPlusOffset = 10,
  kDwgRefMinusOffset = 12,
};

// A handle reference as a file stores it.
struct QvDwgHandleRef
{
  std::uint8_t code = 0;
  // The handle itself, or the offset of codes 10 and 12.
  std::uint64_t value = 0;

  // The handle named, counted from the handle of the object holding the reference for
  // the relative codes; a result below 0 or past 64 bits throws eDwgNeedsRecovery.
  QvDbHandleValue resolve(QvDbHandleValue objectHandle) const;
};

// Bits copied out of a stream: whole bytes, then the last 1 to 7 bits in the high bits
// of one more byte.
struct QvDwgBitBuffer
{
  std::vector<std::uint8_t> bytes;
  std::uint64_t bitCount = 0;
};

// The bit stream of DWG data: values packed most significant bit first, multi-byte raw
// values low byte first. It reads and writes over a byte array of its own; reads stop at
// the end (the array's bits, or a limit set before that) and throw eEndOfFile rather
// than pass it; counts read from the data are checked against the bits left before
// anything is allocated. Malformed codes throw eDwgNeedsRecovery. Writes grow the array
// and move the end along. Doubles read from the data whose exponent is all zeros or all
// ones (denormals, infinities, NaN) read as 0.0.
class QvDwgStream
{
public:
  // Reads and writes over a copy of the bytes, from the first; the end lies at size x 8.
  void attachBuffer(const std::uint8_t* data, std::uint32_t size);
  // The same over the bytes themselves, taken without a copy.
  void adoptBuffer(std::vector<std::uint8_t>&& bytes);
  // Reads over bytes that stay with their owner, who keeps them alive and unchanged while
  // this stream reads them; a write first copies them into a buffer of its own.
  void viewBuffer(const std::uint8_t* data, std::uint32_t size);
  // The bytes the stream owns: empty while it views another's.
  const std::vector<std::uint8_t>& buffer() const { return m_bytes; }
  // The bytes read, owned or viewed, and their count.
  const std::uint8_t* data() const { return m_view ? m_view : m_bytes.data(); }
  std::size_t byteCount() const { return m_view ? m_viewSize : m_bytes.size(); }

  std::uint64_t tellBits() const { return m_position; }
  // A position past the end throws eEndOfFile.
  void seekBits(std::uint64_t position);
  // The end of the data: where reads stop and up to where writes have reached.
  std::uint64_t bitLength() const { return m_end; }
  // Moves the end within the array (a section's data inside a file); past the array
  // throws eEndOfFile.
  void setBitLength(std::uint64_t end);
  std::uint64_t bitsRemaining() const { return m_position < m_end ? m_end - m_position : 0; }
  bool isExhausted() const { return m_position >= m_end; }
  // Drops the bytes after the end, keeping the last partial byte.
  void trimToWrittenLength();
  // Moves to the next byte boundary: skipping bits when reading, writing zero bits
  // when writing.
  void skipToByteBoundary();
  void padToByteBoundary();

  // B, BB, 3B: one bit, two bits, and the bit triplet of 0, 2, 6 or 7 (0, 10, 110,
  // 111); another triplet value cannot be written (eInvalidInput).
  bool readBit();
  void writeBit(bool value);
  std::uint8_t readTwoBits();
  void writeTwoBits(std::uint8_t value);
  std::uint8_t readBitTriplet();
  void writeBitTriplet(std::uint8_t value);

  // RC, RS, RL, RD: raw values.
  std::uint8_t readRawChar();
  void writeRawChar(std::uint8_t value);
  std::uint16_t readRawShort();
  void writeRawShort(std::uint16_t value);
  std::uint32_t readRawLong();
  void writeRawLong(std::uint32_t value);
  double readRawDouble();
  void writeRawDouble(double value);
  void readRawBytes(void* destination, std::uint64_t count);
  void writeRawBytes(const void* source, std::uint64_t count);
  // 2RD.
  QvGePoint2d readRawPoint2d();
  void writeRawPoint2d(const QvGePoint2d& point);

  // BS: 00 a raw short, 01 a raw unsigned char, 10 the value 0, 11 the value 256.
  std::int16_t readBitShort();
  void writeBitShort(std::int16_t value);
  // BL: 00 a raw long, 01 a raw unsigned char, 10 the value 0.
  std::int32_t readBitLong();
  void writeBitLong(std::int32_t value);
  // BLL: a 3-bit byte count (0 to 7), then the bytes low first; values of 2^56 and
  // more cannot be written (eInvalidInput).
  std::uint64_t readBitLongLong();
  void writeBitLongLong(std::uint64_t value);
  // BD: 00 a raw double, 01 the value 1.0, 10 the value 0.0 (not -0.0).
  double readBitDouble();
  void writeBitDouble(double value);
  // DD: a double against a default: 00 the default, 01 the low 4 bytes differ and
  // follow, 10 the low 6 bytes differ and follow (bytes 4 and 5 first, then 0 to 3),
  // 11 a raw double.
  double readDefaultedDouble(double defaultValue);
  void writeDefaultedDouble(double value, double defaultValue);
  // 3BD, and three DD against the coordinates of a default point.
  QvGePoint3d readBitPoint3d();
  void writeBitPoint3d(const QvGePoint3d& point);
  QvGePoint3d readDefaultedPoint3d(const QvGePoint3d& defaultPoint);
  void writeDefaultedPoint3d(const QvGePoint3d& point, const QvGePoint3d& defaultPoint);

  // MC: 7 bits a byte, low group first, bit 0x80 set on every byte but the last. The
  // unsigned form takes up to 10 bytes; the signed one keeps the sign in bit 0x40 of
  // its last byte and takes up to 6. More bytes, or a value that does not fit the
  // result, throw eDwgNeedsRecovery. The byte count is stored when asked for.
  std::uint64_t readModularChar(int* byteCount = nullptr);
  void writeModularChar(std::uint64_t value);
  std::int32_t readSignedModularChar(int* byteCount = nullptr);
  void writeSignedModularChar(std::int32_t value);
  // MS: raw shorts of 15 bits each, low first, bit 0x8000 set on all but the last; up
  // to 3 shorts for a 32-bit value.
  std::uint32_t readModularShort();
  void writeModularShort(std::uint32_t value);

  // H: the code in 4 bits, a byte count in 4 bits (up to 8), the handle's bytes most
  // significant first. Writing uses the fewest bytes.
  QvDwgHandleRef readHandleRef();
  void writeHandleRef(std::uint8_t code, std::uint64_t value);

  // TV: a BS length, then that many bytes in the drawing's code page (the text ends at
  // the first zero byte). TU: a BS length, then UTF-16 units (ending at the first 0).
  // T is TV up to the 2004 format and TU from the 2007 format on (version above 25),
  // carried here in the data stream itself: the separate string stream of 2007 objects
  // is the object reader's. Texts longer than a BS holds throw eStringTooLong.
  QvString readNarrowText(int codePage);
  void writeNarrowText(const QvString& text, int codePage);
  QvString readWideText();
  void writeWideText(const QvString& text);
  QvString readText(int version, int codePage);
  void writeText(const QvString& text, int version, int codePage);

  // OT: the object type, a BS in every release up to the 2007 format.
  std::int16_t readObjectType() { return readBitShort(); }
  void writeObjectType(std::int16_t type) { writeBitShort(type); }

  // Every bit from the position to the end; the position moves to the end.
  QvDwgBitBuffer readRemainingBits();
  // Whole bytes, then the leftover bits high bit first.
  void writeBits(const QvDwgBitBuffer& bits);

  // The CRC that closes a section or record: after moving to the byte boundary, the
  // CRC (RS) of the bytes from fromByte up to here, run from the seed. The read throws
  // eDwgCrcDoesNotMatch when the stored CRC differs.
  void checkCrc(std::uint16_t seed, std::uint64_t fromByte);
  void writeCrc(std::uint16_t seed, std::uint64_t fromByte);

private:
  void requireBits(std::uint64_t count) const;
  std::uint64_t takeBits(unsigned count);
  // The same without the checks and the single load, near the end of the bytes.
  std::uint64_t takeBitsOneByOne(unsigned count);
  void putBits(std::uint64_t value, unsigned count);
  std::uint16_t crcUpToPosition(std::uint16_t seed, std::uint64_t fromByte) const;
  // Makes the viewed bytes the stream's own before a write.
  void ownBytes();

  std::vector<std::uint8_t> m_bytes;
  // The viewed bytes, null while the stream reads its own.
  const std::uint8_t* m_view = nullptr;
  std::size_t m_viewSize = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_end = 0;
};
