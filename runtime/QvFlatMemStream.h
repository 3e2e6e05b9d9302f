#pragma once
#include "runtime/QvStreamBuf.h"

// A stream over a memory block that the caller owns and that must outlive it; it
// never grows. Offsets count from the block's start, so toStart moves in front of
// the start offset given at creation.
class QvFlatMemStream : public QvStreamBuf
{
public:
  // Usable bytes are those from start up to start + length; the position begins at
  // start. A range past 32 bits, or a null block with a range, throws eInvalidInput.
  static QvSmartPtr<QvStreamBuf> makeStream(std::uint8_t* data, std::uint32_t length,
                                            std::uint32_t start = 0);

  std::uint32_t position() override { return m_position; }
  std::uint32_t size() override { return m_end; }
  std::uint32_t moveTo(std::int32_t offset, int origin) override;
  std::uint8_t readByte() override;
  void readBlock(void* destination, std::uint32_t count) override;
  void writeByte(std::uint8_t value) override;
  void writeBlock(const void* source, std::uint32_t count) override;
  // Writes the bytes between from and to (nothing unless to > from) without moving.
  void copyRangeTo(QvStreamBuf* destination, std::uint32_t from, std::uint32_t to) override;

protected:
  QvFlatMemStream(std::uint8_t* data, std::uint32_t length, std::uint32_t start);

private:
  std::uint8_t* m_data;
  std::uint32_t m_end;
  std::uint32_t m_position;
};
