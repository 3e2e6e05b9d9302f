#pragma once
#include "runtime/QvStreamBuf.h"

#include <cstddef>
#include <cstdint>

// The 16-bit CRC of drawing files (the reflected 0xA001 polynomial, one table step per
// byte): the file header, the header and classes sections and every object record of
// R13 to R2000 files carry it. Sections start from 0xC0C1, the file header from 0.
inline constexpr std::uint16_t kDwgSectionCrcSeed = 0xC0C1;
std::uint16_t dwgCrc8(std::uint16_t seed, const std::uint8_t* data, std::size_t size);

// The common reflected CRC-32 (0xEDB88320, from all ones, inverted at the end): the
// check of the 2004 format's encrypted file header.
std::uint32_t dwgCrc32(const std::uint8_t* data, std::size_t size);

// The seeded sum check of the 2004 format's pages: two 16-bit sums, the bytes and the
// running totals, each reduced modulo 0xFFF1 after every 0x15B0 bytes.
std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size);

// A stream that runs the CRC over every byte read or written through it, forwarding
// everything to the stream it wraps. Running on over a stored CRC (low byte first)
// brings the value to 0, which is how readers check a section they have passed.
class QvStreamWithCrc16 : public QvStreamBuf
{
public:
  // The CRC starts at 0; the wrapper holds a reference to the stream.
  static QvSmartPtr<QvStreamWithCrc16> wrap(QvStreamBuf* stream);

  std::uint16_t crc() const { return m_crc; }
  void setCrc(std::uint16_t seed) { m_crc = seed; }
  // Throws eDwgCrcDoesNotMatch unless the running value is 0.
  void checkZero() const;
  QvStreamBuf* wrapped() const { return m_stream.get(); }

  QvString streamName() const override { return m_stream->streamName(); }
  bool atEnd() override { return m_stream->atEnd(); }
  std::uint32_t position() override { return m_stream->position(); }
  std::uint32_t size() override { return m_stream->size(); }
  void cutAtPosition() override { m_stream->cutAtPosition(); }
  void toStart() override { m_stream->toStart(); }
  std::uint32_t moveTo(std::int32_t offset, int origin) override { return m_stream->moveTo(offset, origin); }
  std::uint8_t readByte() override;
  void readBlock(void* destination, std::uint32_t count) override;
  void writeByte(std::uint8_t value) override;
  void writeBlock(const void* source, std::uint32_t count) override;

protected:
  explicit QvStreamWithCrc16(QvStreamBuf* stream)
      : m_stream(stream)
  {
  }

private:
  QvSmartPtr<QvStreamBuf> m_stream;
  std::uint16_t m_crc = 0;
};

// The stream as a CRC stream; null when it is none.
QvStreamWithCrc16* queryCrc16Stream(QvStreamBuf* stream);
