#pragma once
#include "runtime/QvStreamBuf.h"

#include <cstddef>
#include <cstdint>

// The 16-bit CRC of drawing files (the reflected 0xA001 polynomial, one table step per
// byte): the file header, the header and classes sections and every object record of
// R13 to R2000 files carry it. Sections start from 0xC0C1, the file header from 0.
inline constexpr std::uint16_t kDwgSectionCrcSeed = 0xC0C1;
std::uint16_t dwgCrc8(std::uint16_t seed, const std::uint8_t* data, std::size_t size);

// The common reflected CRC-32 (polynomial 0xEDB88320) of the 2004 format's header block:
// run from 0xFFFFFFFF and inverted at the end; the value passed and returned is the
// inverted one, so that runs can be chained from 0.
std::uint32_t dwgCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// The seeded sum check of the 2004 format's pages: two 16-bit sums, the bytes and the
// running totals, each reduced modulo 0xFFF1 after every 0x15B0 bytes.
std::uint32_t dwgPageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size);

// A stream that runs a check value over every byte read or written through it,
// forwarding everything to the stream it wraps (a wrapper without a stream throws
// eNullObjectPointer).
class QvStreamWithCrc : public QvStreamBuf
{
  QV_DECLARE_MEMBERS(QvStreamWithCrc);

  QvStreamBuf* wrapped() const { return m_stream.get(); }
  void setWrapped(QvStreamBuf* stream) { m_stream = stream; }

  QvString streamName() const override;
  bool atEnd() override { return inner()->atEnd(); }
  std::uint32_t position() override { return inner()->position(); }
  std::uint32_t size() override { return inner()->size(); }
  void cutAtPosition() override { inner()->cutAtPosition(); }
  void toStart() override { inner()->toStart(); }
  std::uint32_t moveTo(std::int32_t offset, int origin) override { return inner()->moveTo(offset, origin); }
  std::uint8_t readByte() override;
  void readBlock(void* destination, std::uint32_t count) override;
  void writeByte(std::uint8_t value) override;
  void writeBlock(const void* source, std::uint32_t count) override;

protected:
  QvStreamWithCrc() = default;
  QvStreamBuf* inner() const;
  // Runs the check value over bytes that passed.
  virtual void runCrc(const std::uint8_t* data, std::size_t size) = 0;

private:
  QvSmartPtr<QvStreamBuf> m_stream;
};

// The 16-bit CRC of drawing files. Running on over a stored CRC (low byte first)
// brings the value to 0, which is how readers check a section they have passed.
class QvStreamWithCrc16 : public QvStreamWithCrc
{
  QV_DECLARE_MEMBERS(QvStreamWithCrc16);

  // The CRC starts at 0; the wrapper holds a reference to the stream.
  static QvSmartPtr<QvStreamWithCrc16> wrap(QvStreamBuf* stream);

  std::uint16_t crc() const { return m_crc; }
  void setCrc(std::uint16_t seed) { m_crc = seed; }
  // Throws eDwgCrcDoesNotMatch unless the running value is 0.
  void checkZero() const;

protected:
  void runCrc(const std::uint8_t* data, std::size_t size) override { m_crc = dwgCrc8(m_crc, data, size); }

private:
  std::uint16_t m_crc = 0;
};

// The CRC-32 of the 2004 format's header block, from 0 (see dwgCrc32).
class QvStreamWithCrc32 : public QvStreamWithCrc
{
  QV_DECLARE_MEMBERS(QvStreamWithCrc32);

  static QvSmartPtr<QvStreamWithCrc32> wrap(QvStreamBuf* stream);

  std::uint32_t crc() const { return m_crc; }
  void setCrc(std::uint32_t seed) { m_crc = seed; }

protected:
  void runCrc(const std::uint8_t* data, std::size_t size) override { m_crc = dwgCrc32(m_crc, data, size); }

private:
  std::uint32_t m_crc = 0;
};

// The stream as a CRC-16 stream; null when it is none.
QvStreamWithCrc16* queryCrc16Stream(QvStreamBuf* stream);
