#include "fileio/dwg/QvDwgStream.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace {

std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex)
{
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A stream holding just the bits given.
QvDwgStream streamOf(const std::string& hex, std::uint64_t bits)
{
  const std::vector<std::uint8_t> bytes = bytesOfHex(hex);
  QvDwgStream stream;
  stream.attachBuffer(bytes.data(), std::uint32_t(bytes.size()));
  stream.setBitLength(bits);
  return stream;
}

std::string writtenHex(QvDwgStream& stream)
{
  stream.trimToWrittenLength();
  return hexOf(stream.buffer());
}

std::uint64_t doubleBits(double value)
{
  return std::bit_cast<std::uint64_t>(value);
}

// One primitive: its bits as the format defines them (worked out by hand from the
// format's rules; the last byte padded with zeros), how to write the value and how to
// read it back and check it.
struct PrimitiveCase
{
  const char* name;
  std::uint64_t bits;
  const char* hex;
  std::function<void(QvDwgStream&)> write;
  std::function<void(QvDwgStream&)> readAndCheck;
};

const std::vector<PrimitiveCase>& primitiveCases()
{
  using S = QvDwgStream;
  static const std::vector<PrimitiveCase> cases = {
      {"B", 1, "80", [](S& s) { s.writeBit(true); }, [](S& s) { EXPECT_TRUE(s.readBit()); }},
      {"BB", 2, "80", [](S& s) { s.writeTwoBits(2); }, [](S& s) { EXPECT_EQ(s.readTwoBits(), 2); }},
      {"3B 0", 1, "00", [](S& s) { s.writeBitTriplet(0); }, [](S& s) { EXPECT_EQ(s.readBitTriplet(), 0); }},
      {"3B 6", 3, "C0", [](S& s) { s.writeBitTriplet(6); }, [](S& s) { EXPECT_EQ(s.readBitTriplet(), 6); }},
      {"3B 7", 3, "E0", [](S& s) { s.writeBitTriplet(7); }, [](S& s) { EXPECT_EQ(s.readBitTriplet(), 7); }},
      {"BS 0", 2, "80", [](S& s) { s.writeBitShort(0); }, [](S& s) { EXPECT_EQ(s.readBitShort(), 0); }},
      {"BS 256", 2, "C0", [](S& s) { s.writeBitShort(256); }, [](S& s) { EXPECT_EQ(s.readBitShort(), 256); }},
      {"BS 255", 10, "7FC0", [](S& s) { s.writeBitShort(255); }, [](S& s) { EXPECT_EQ(s.readBitShort(), 255); }},
      {"BS -32768", 18, "002000", [](S& s) { s.writeBitShort(-32768); },
       [](S& s) { EXPECT_EQ(s.readBitShort(), -32768); }},
      {"BL 0", 2, "80", [](S& s) { s.writeBitLong(0); }, [](S& s) { EXPECT_EQ(s.readBitLong(), 0); }},
      {"BL 200", 10, "7200", [](S& s) { s.writeBitLong(200); }, [](S& s) { EXPECT_EQ(s.readBitLong(), 200); }},
      {"BL 256", 34, "0000400000", [](S& s) { s.writeBitLong(256); },
       [](S& s) { EXPECT_EQ(s.readBitLong(), 256); }},
      {"BL -1", 34, "3FFFFFFFC0", [](S& s) { s.writeBitLong(-1); }, [](S& s) { EXPECT_EQ(s.readBitLong(), -1); }},
      {"BLL 0", 3, "00", [](S& s) { s.writeBitLongLong(0); }, [](S& s) { EXPECT_EQ(s.readBitLongLong(), 0u); }},
      {"BLL 0x102", 19, "404020", [](S& s) { s.writeBitLongLong(0x102); },
       [](S& s) { EXPECT_EQ(s.readBitLongLong(), 0x102u); }},
      {"BD 1", 2, "40", [](S& s) { s.writeBitDouble(1.0); }, [](S& s) { EXPECT_EQ(s.readBitDouble(), 1.0); }},
      {"BD 0", 2, "80", [](S& s) { s.writeBitDouble(0.0); },
       [](S& s) { EXPECT_EQ(doubleBits(s.readBitDouble()), 0u); }},
      // -0.0 is written whole; its exponent of zeros reads back as 0.0.
      {"BD -0", 66, "000000000000002000", [](S& s) { s.writeBitDouble(-0.0); },
       [](S& s) { EXPECT_EQ(doubleBits(s.readBitDouble()), 0u); }},
      {"BD 2.5", 66, "000000000000011000", [](S& s) { s.writeBitDouble(2.5); },
       [](S& s) { EXPECT_EQ(s.readBitDouble(), 2.5); }},
      {"DD same", 2, "00", [](S& s) { s.writeDefaultedDouble(1.0, 1.0); },
       [](S& s) { EXPECT_EQ(s.readDefaultedDouble(1.0), 1.0); }},
      {"DD low 4 bytes", 34, "4004000000",
       [](S& s) { s.writeDefaultedDouble(std::bit_cast<double>(0x3FF0000000001000ull), 1.0); },
       [](S& s) { EXPECT_EQ(doubleBits(s.readDefaultedDouble(1.0)), 0x3FF0000000001000ull); }},
      {"DD low 6 bytes", 50, "8D048000000000",
       [](S& s) { s.writeDefaultedDouble(std::bit_cast<double>(0x3FF0123400000000ull), 1.0); },
       [](S& s) { EXPECT_EQ(doubleBits(s.readDefaultedDouble(1.0)), 0x3FF0123400000000ull); }},
      {"DD full", 66, "C00000000000001000", [](S& s) { s.writeDefaultedDouble(2.0, 1.0); },
       [](S& s) { EXPECT_EQ(s.readDefaultedDouble(1.0), 2.0); }},
      {"RS", 16, "3412", [](S& s) { s.writeRawShort(0x1234); }, [](S& s) { EXPECT_EQ(s.readRawShort(), 0x1234); }},
      {"RL", 32, "78563412", [](S& s) { s.writeRawLong(0x12345678); },
       [](S& s) { EXPECT_EQ(s.readRawLong(), 0x12345678u); }},
      {"RD", 64, "000000000000F83F", [](S& s) { s.writeRawDouble(1.5); },
       [](S& s) { EXPECT_EQ(s.readRawDouble(), 1.5); }},
      {"MC 0", 8, "00", [](S& s) { s.writeModularChar(0); }, [](S& s) { EXPECT_EQ(s.readModularChar(), 0u); }},
      {"MC 128", 16, "8001", [](S& s) { s.writeModularChar(128); },
       [](S& s) { EXPECT_EQ(s.readModularChar(), 128u); }},
      {"MC max", 80, "FFFFFFFFFFFFFFFFFF01", [](S& s) { s.writeModularChar(~0ull); },
       [](S& s) {
         int used = 0;
         EXPECT_EQ(s.readModularChar(&used), ~0ull);
         EXPECT_EQ(used, 10);
       }},
      // The format description's own example.
      {"MC 112823273", 32, "E997E635", [](S& s) { s.writeSignedModularChar(112823273); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), 112823273); }},
      {"MC 4610", 16, "8224", [](S& s) { s.writeSignedModularChar(4610); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), 4610); }},
      {"MC -1", 8, "41", [](S& s) { s.writeSignedModularChar(-1); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), -1); }},
      {"MC 64", 16, "C000", [](S& s) { s.writeSignedModularChar(64); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), 64); }},
      {"MC -64", 16, "C040", [](S& s) { s.writeSignedModularChar(-64); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), -64); }},
      {"MC int max", 40, "FFFFFFFF07", [](S& s) { s.writeSignedModularChar(2147483647); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), 2147483647); }},
      {"MC int min", 40, "8080808048", [](S& s) { s.writeSignedModularChar(-2147483647 - 1); },
       [](S& s) { EXPECT_EQ(s.readSignedModularChar(), -2147483647 - 1); }},
      {"MS 0x7FFF", 16, "FF7F", [](S& s) { s.writeModularShort(0x7FFF); },
       [](S& s) { EXPECT_EQ(s.readModularShort(), 0x7FFFu); }},
      {"MS 0x8000", 32, "00800100", [](S& s) { s.writeModularShort(0x8000); },
       [](S& s) { EXPECT_EQ(s.readModularShort(), 0x8000u); }},
      {"MS max", 48, "FFFFFFFF0300", [](S& s) { s.writeModularShort(0xFFFFFFFF); },
       [](S& s) { EXPECT_EQ(s.readModularShort(), 0xFFFFFFFFu); }},
      {"H 3.1F", 16, "311F", [](S& s) { s.writeHandleRef(3, 0x1F); },
       [](S& s) {
         const QvDwgHandleRef h = s.readHandleRef();
         EXPECT_EQ(h.code, 3);
         EXPECT_EQ(h.value, 0x1Fu);
       }},
      {"H 5.0", 8, "50", [](S& s) { s.writeHandleRef(5, 0); },
       [](S& s) {
         const QvDwgHandleRef h = s.readHandleRef();
         EXPECT_EQ(h.code, 5);
         EXPECT_EQ(h.value, 0u);
       }},
      {"H 2.8 bytes", 72, "280102030405060708", [](S& s) { s.writeHandleRef(2, 0x0102030405060708); },
       [](S& s) { EXPECT_EQ(s.readHandleRef().value, 0x0102030405060708u); }},
      {"TV", 26, "40905080", [](S& s) { s.writeNarrowText(u"AB", 30); },
       [](S& s) { EXPECT_EQ(s.readNarrowText(30), QvString(u"AB")); }},
      {"T R2000", 18, "407A40", [](S& s) { s.writeText(u"\u00e9", 23, 30); },
       [](S& s) { EXPECT_EQ(s.readText(23, 30), QvString(u"\u00e9")); }},
      {"T R2007", 26, "407A4000", [](S& s) { s.writeText(u"\u00e9", 27, 30); },
       [](S& s) { EXPECT_EQ(s.readText(27, 30), QvString(u"\u00e9")); }},
  };
  return cases;
}

TEST(QvDwgStreamTest, PrimitivesWriteTheirFormatBitsAndReadBack)
{
  for (const PrimitiveCase& entry : primitiveCases()) {
    SCOPED_TRACE(entry.name);
    QvDwgStream written;
    entry.write(written);
    EXPECT_EQ(written.bitLength(), entry.bits);
    EXPECT_EQ(writtenHex(written), entry.hex);

    QvDwgStream reading = streamOf(entry.hex, entry.bits);
    entry.readAndCheck(reading);
    EXPECT_TRUE(reading.isExhausted());
  }
}

TEST(QvDwgStreamTest, EveryTruncationOfAPrimitiveThrowsEndOfFile)
{
  for (const PrimitiveCase& entry : primitiveCases()) {
    for (std::uint64_t cut = 0; cut < entry.bits; ++cut) {
      SCOPED_TRACE(std::string(entry.name) + " cut at " + std::to_string(cut));
      QvDwgStream reading = streamOf(entry.hex, entry.bits);
      reading.setBitLength(cut);
      EXPECT_EQ(errorCodeOf([&] { entry.readAndCheck(reading); }), eEndOfFile);
    }
  }
}

TEST(QvDwgStreamTest, EdgeValuesRoundTrip)
{
  const std::int32_t longs[] = {0, 1, 255, 256, -1, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()};
  const std::int16_t shorts[] = {0, 1, 255, 256, 257, -1, -32768, 32767};
  const double doubles[] = {0.0, 1.0, -1.0, 0.1, DBL_MAX, -DBL_MAX, DBL_MIN, 412148564080.0};
  const std::uint64_t modular[] = {0, 1, 127, 128, 16383, 16384, 0xFFFFFFFF, 1ull << 63, ~0ull};
  const std::uint32_t modularShorts[] = {0, 1, 0x7FFF, 0x8000, 0x3FFFFFFF, 0x40000000, 0xFFFFFFFF};
  const std::uint64_t handles[] = {0, 1, 0xFF, 0x100, 0xFFFFFFFF, 0x0100000000000000, ~0ull};

  QvDwgStream stream;
  for (std::int32_t value : longs) {
    stream.writeBitLong(value);
    stream.writeSignedModularChar(value);
  }
  for (std::int16_t value : shorts)
    stream.writeBitShort(value);
  for (double value : doubles) {
    stream.writeBitDouble(value);
    stream.writeDefaultedDouble(value, 1.0);
    stream.writeDefaultedDouble(value, -value);
  }
  for (std::uint64_t value : modular)
    stream.writeModularChar(value);
  for (std::uint32_t value : modularShorts)
    stream.writeModularShort(value);
  for (std::uint8_t code = 0; code < 16; ++code) {
    for (std::uint64_t value : handles)
      stream.writeHandleRef(code, value);
  }

  QvDwgStream reading;
  reading.attachBuffer(stream.buffer().data(), std::uint32_t(stream.buffer().size()));
  reading.setBitLength(stream.bitLength());
  for (std::int32_t value : longs) {
    EXPECT_EQ(reading.readBitLong(), value);
    EXPECT_EQ(reading.readSignedModularChar(), value);
  }
  for (std::int16_t value : shorts)
    EXPECT_EQ(reading.readBitShort(), value);
  for (double value : doubles) {
    EXPECT_EQ(doubleBits(reading.readBitDouble()), doubleBits(value)) << value;
    EXPECT_EQ(doubleBits(reading.readDefaultedDouble(1.0)), doubleBits(value)) << value;
    EXPECT_EQ(doubleBits(reading.readDefaultedDouble(-value)), doubleBits(value)) << value;
  }
  for (std::uint64_t value : modular)
    EXPECT_EQ(reading.readModularChar(), value);
  for (std::uint32_t value : modularShorts)
    EXPECT_EQ(reading.readModularShort(), value);
  for (std::uint8_t code = 0; code < 16; ++code) {
    for (std::uint64_t value : handles) {
      const QvDwgHandleRef h = reading.readHandleRef();
      EXPECT_EQ(h.code, code);
      EXPECT_EQ(h.value, value);
    }
  }
  EXPECT_TRUE(reading.isExhausted());
}

TEST(QvDwgStreamTest, DoublesWithAnExponentOfZerosOrOnesReadAsZero)
{
  const double untrusted[] = {-0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
  for (double value : untrusted) {
    QvDwgStream stream;
    stream.writeRawDouble(value);
    stream.writeBitDouble(value);
    stream.writeDefaultedDouble(value, 1.0);
    stream.seekBits(0);
    EXPECT_EQ(doubleBits(stream.readRawDouble()), 0u);
    EXPECT_EQ(doubleBits(stream.readBitDouble()), 0u);
    EXPECT_EQ(doubleBits(stream.readDefaultedDouble(1.0)), 0u);
  }
}

TEST(QvDwgStreamTest, MalformedCodesNeedRecovery)
{
  struct Malformed
  {
    const char* name;
    const char* hex;
    std::uint64_t bits;
    std::function<void(QvDwgStream&)> read;
  };
  const Malformed cases[] = {
      {"BL code 11", "C0", 2, [](QvDwgStream& s) { s.readBitLong(); }},
      {"BD code 11", "C0", 2, [](QvDwgStream& s) { s.readBitDouble(); }},
      {"MC of 11 bytes", "8080808080808080808000", 88, [](QvDwgStream& s) { s.readModularChar(); }},
      {"MC past 64 bits", "80808080808080808002", 80, [](QvDwgStream& s) { s.readModularChar(); }},
      {"signed MC of 7 bytes", "80808080808000", 56, [](QvDwgStream& s) { s.readSignedModularChar(); }},
      {"signed MC past 32 bits", "8080808010", 40, [](QvDwgStream& s) { s.readSignedModularChar(); }},
      {"MS of 4 shorts", "0080008000800000", 64, [](QvDwgStream& s) { s.readModularShort(); }},
      {"MS past 32 bits", "FFFFFFFF0400", 48, [](QvDwgStream& s) { s.readModularShort(); }},
      {"handle of 9 bytes", "39", 8, [](QvDwgStream& s) { s.readHandleRef(); }},
  };
  for (const Malformed& entry : cases) {
    SCOPED_TRACE(entry.name);
    QvDwgStream stream = streamOf(entry.hex, entry.bits);
    EXPECT_EQ(errorCodeOf([&] { entry.read(stream); }), eDwgNeedsRecovery);
  }
}

TEST(QvDwgStreamTest, RelativeHandlesResolveAgainstTheObjectHandle)
{
  auto resolved = [](std::uint8_t code, std::uint64_t value, std::uint64_t objectHandle) {
    return QvDwgHandleRef{code, value}.resolve(objectHandle).value();
  };
  EXPECT_EQ(resolved(kDwgRefHardPointer, 0x42, 0x10), 0x42u);
  EXPECT_EQ(resolved(kDwgRefNextHandle, 0, 0x10), 0x11u);
  EXPECT_EQ(resolved(kDwgRefPreviousHandle, 0, 0x10), 0x0Fu);
  EXPECT_EQ(resolved(kDwgRefPlusOffset, 5, 0x10), 0x15u);
  EXPECT_EQ(resolved(kDwgRefMinusOffset, 5, 0x10), 0x0Bu);
  EXPECT_EQ(errorCodeOf([&] { resolved(kDwgRefPreviousHandle, 0, 0); }), eDwgNeedsRecovery);
  EXPECT_EQ(errorCodeOf([&] { resolved(kDwgRefMinusOffset, 0x11, 0x10); }), eDwgNeedsRecovery);
  EXPECT_EQ(errorCodeOf([&] { resolved(kDwgRefPlusOffset, 2, ~0ull - 1); }), eDwgNeedsRecovery);
  EXPECT_EQ(errorCodeOf([&] { resolved(kDwgRefNextHandle, 0, ~0ull); }), eDwgNeedsRecovery);
}

TEST(QvDwgStreamTest, TextsCheckTheirLengthAndEndAtAZero)
{
  // A length of 65535 with three bytes behind it fails before anything is allocated.
  QvDwgStream claimsMore;
  claimsMore.writeBitShort(-1);
  claimsMore.writeRawBytes("abc", 3);
  claimsMore.seekBits(0);
  EXPECT_EQ(errorCodeOf([&] { claimsMore.readNarrowText(30); }), eEndOfFile);
  claimsMore.seekBits(0);
  EXPECT_EQ(errorCodeOf([&] { claimsMore.readWideText(); }), eEndOfFile);

  QvDwgStream stream;
  stream.writeBitShort(3);
  stream.writeRawBytes("m\0x", 3);
  stream.writeNarrowText(QvString(), 30);
  stream.seekBits(0);
  EXPECT_EQ(stream.readNarrowText(30), QvString(u"m"));
  EXPECT_EQ(stream.readNarrowText(30), QvString());
  EXPECT_TRUE(stream.isExhausted());

  // Characters outside the code page travel as escapes, which read back as the characters.
  QvDwgStream escaped;
  escaped.writeNarrowText(u"\u4e2d", 30);
  EXPECT_EQ(escaped.bitLength(), 10u + 8 * 7);
  escaped.seekBits(0);
  EXPECT_EQ(escaped.readNarrowText(30), QvString(u"\u4e2d"));

  QvDwgStream tooLong;
  EXPECT_EQ(errorCodeOf([&] { tooLong.writeNarrowText(QvString(u'a', 65536), 30); }), eStringTooLong);
  EXPECT_EQ(errorCodeOf([&] { tooLong.writeWideText(QvString(u'a', 65536)); }), eStringTooLong);
}

TEST(QvDwgStreamTest, WritesThatTheFormatCannotHoldAreRefused)
{
  QvDwgStream stream;
  EXPECT_EQ(errorCodeOf([&] { stream.writeBitTriplet(3); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { stream.writeBitLongLong(1ull << 56); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { stream.writeHandleRef(16, 1); }), eInvalidInput);
  EXPECT_EQ(stream.bitLength(), 0u);
}

TEST(QvDwgStreamTest, PositionsStayWithinTheData)
{
  QvDwgStream stream = streamOf("A5F0", 12);
  EXPECT_EQ(errorCodeOf([&] { stream.seekBits(13); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream.setBitLength(17); }), eEndOfFile);
  stream.seekBits(3);
  EXPECT_EQ(stream.bitsRemaining(), 9u);
  stream.skipToByteBoundary();
  EXPECT_EQ(stream.tellBits(), 8u);
  EXPECT_EQ(errorCodeOf([&] { stream.readRawChar(); }), eEndOfFile);
  stream.setBitLength(16);
  EXPECT_EQ(stream.readRawChar(), 0xF0);
}

// Raw bytes and the values after them read back at every bit offset, close to the end of
// the data and far from it.
TEST(QvDwgStreamTest, RawBytesReadBackAtEveryBitOffset)
{
  const std::string text = "0123456789ABCDEFGHIJ";
  for (unsigned offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    QvDwgStream written;
    for (unsigned i = 0; i < offset; ++i)
      written.writeBit(true);
    written.writeRawBytes(text.data(), text.size());
    written.writeBitLong(0x12345678);
    written.writeRawShort(0x7E81);

    QvDwgStream reading = streamOf(writtenHex(written), written.bitLength());
    for (unsigned i = 0; i < offset; ++i)
      EXPECT_TRUE(reading.readBit());
    std::string read(text.size(), '\0');
    reading.readRawBytes(read.data(), read.size());
    EXPECT_EQ(read, text);
    EXPECT_EQ(reading.readBitLong(), 0x12345678);
    EXPECT_EQ(reading.readRawShort(), 0x7E81);
    EXPECT_TRUE(reading.isExhausted());
  }
}

// Raw bytes of every count up to past a few words, at every bit offset, write the bits
// that writing them one by one writes, over a stream of set bits (the bits around them
// stay), and read back when they end the data.
TEST(QvDwgStreamTest, RawByteRunsMatchSingleBytesAtEveryBitOffset)
{
  const std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTU\x80\xFF";
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (std::size_t count : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 33u}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
      QvDwgStream together;
      QvDwgStream single;
      for (QvDwgStream* stream : {&together, &single}) {
        for (unsigned i = 0; i < offset + 8 * count + 11; ++i)
          stream->writeBit(true);
        stream->seekBits(offset);
      }
      together.writeRawBytes(text.data(), count);
      for (std::size_t i = 0; i < count; ++i)
        single.writeRawChar(std::uint8_t(text[i]));
      EXPECT_EQ(writtenHex(together), writtenHex(single));
      EXPECT_EQ(together.tellBits(), single.tellBits());

      QvDwgStream ending;
      for (unsigned i = 0; i < offset; ++i)
        ending.writeBit(false);
      ending.writeRawBytes(text.data(), count);
      QvDwgStream reading = streamOf(writtenHex(ending), ending.bitLength());
      reading.seekBits(offset);
      std::string read(count, '\0');
      reading.readRawBytes(read.data(), count);
      EXPECT_EQ(read, text.substr(0, count));
      EXPECT_TRUE(reading.isExhausted());
    }
  }
}

// Values of up to 64 bits read back at every bit offset and every distance of their end
// from the end of the bytes, over bytes of the stream's own and over viewed ones.
TEST(QvDwgStreamTest, WideValuesReadBackAtEveryBitOffsetAndDistanceFromTheEnd)
{
  constexpr double kDouble = -412148564080.125;
  constexpr std::uint64_t kHandle = 0xF1E2D3C4B5A69788;
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (unsigned tailBits = 0; tailBits <= 80; tailBits += 5) {
      SCOPED_TRACE(std::to_string(offset) + " bits before, " + std::to_string(tailBits) + " after");
      QvDwgStream written;
      for (unsigned i = 0; i < offset; ++i)
        written.writeBit(i % 2 == 0);
      written.writeRawDouble(kDouble);
      written.writeHandleRef(5, kHandle);
      written.writeDefaultedDouble(kDouble, 3.0);
      written.writeRawLong(0x89ABCDEF);
      for (unsigned i = 0; i < tailBits; ++i)
        written.writeBit(true);
      const std::string hex = writtenHex(written);
      const std::vector<std::uint8_t> bytes = bytesOfHex(hex);

      QvDwgStream own = streamOf(hex, written.bitLength());
      QvDwgStream viewed;
      viewed.viewBuffer(bytes.data(), std::uint32_t(bytes.size()));
      viewed.setBitLength(written.bitLength());
      for (QvDwgStream* reading : {&own, &viewed}) {
        for (unsigned i = 0; i < offset; ++i)
          EXPECT_EQ(reading->readBit(), i % 2 == 0);
        EXPECT_EQ(doubleBits(reading->readRawDouble()), doubleBits(kDouble));
        const QvDwgHandleRef handle = reading->readHandleRef();
        EXPECT_EQ(handle.code, 5);
        EXPECT_EQ(handle.value, kHandle);
        EXPECT_EQ(doubleBits(reading->readDefaultedDouble(3.0)), doubleBits(kDouble));
        EXPECT_EQ(reading->readRawLong(), 0x89ABCDEFu);
        EXPECT_EQ(reading->bitsRemaining(), tailBits);
      }
    }
  }
}

// A viewed stream reads the owner's bytes in place; a write copies them first, so that
// the owner's bytes never change.
TEST(QvDwgStreamTest, AViewReadsInPlaceAndCopiesBeforeAWrite)
{
  const std::vector<std::uint8_t> bytes = bytesOfHex("A5F00F");
  QvDwgStream stream;
  stream.viewBuffer(bytes.data(), std::uint32_t(bytes.size()));
  EXPECT_TRUE(stream.buffer().empty());
  EXPECT_EQ(stream.readRawChar(), 0xA5);
  stream.seekBits(0);
  stream.writeRawChar(0x3C);
  EXPECT_EQ(hexOf(bytes), "A5F00F");
  EXPECT_EQ(hexOf(stream.buffer()), "3CF00F");
  EXPECT_EQ(stream.readRawShort(), 0x0FF0);

  QvDwgStream empty;
  empty.viewBuffer(nullptr, 0);
  EXPECT_TRUE(empty.isExhausted());
  EXPECT_EQ(errorCodeOf([&] { empty.readBit(); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { empty.viewBuffer(nullptr, 1); }), eInvalidInput);
}

TEST(QvDwgStreamTest, RemainingBitsCopyOutAndBackIn)
{
  QvDwgStream source = streamOf("ABCDEF", 21);
  source.readBit();
  source.readBit();
  const QvDwgBitBuffer bits = source.readRemainingBits();
  EXPECT_EQ(bits.bitCount, 19u);
  EXPECT_TRUE(source.isExhausted());
  // ABCDEF without its first two bits: 10 1111 0011 0111 1011 1 (19 bits).
  EXPECT_EQ(hexOf(bits.bytes), "AF37A0");

  QvDwgStream target;
  target.writeTwoBits(2);
  target.writeBits(bits);
  EXPECT_EQ(target.bitLength(), 21u);
  EXPECT_EQ(writtenHex(target), "ABCDE8");
}

}
