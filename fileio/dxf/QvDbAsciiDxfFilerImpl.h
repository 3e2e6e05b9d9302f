#pragma once
#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"
#include "fileio/dxf/QvDxfTextGroups.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MappedFileStream;

// The DXF filer over a text stream: each group is a code line and a value line. The
// value line is kept as its bytes, so any typed read may parse it; strings are in the
// drawing's code page up to AC1018 and UTF-8 after, with control characters escaped by
// a caret. Lines written end with CR LF; lines read end with CR, LF, CR LF or LF CR.
// Errors of reading name the line, counted from where reading began (or the start
// after a seek to it). A large file read whole into memory has its groups read ahead on
// a second thread (see setDxfScanMinimum).
class QvDbAsciiDxfFilerImpl : public QvDbCommonDxfFilerImpl
{
public:
  QvDbAsciiDxfFilerImpl() { m_lineBuffer.reserve(1024); }

  void seek(std::int32_t offset, std::int32_t origin) override;
  // The start of a pending group, else the stream's position. The line there is kept,
  // so that a seek back to it still names lines in its errors.
  std::int32_t tell() const override;
  int precision() const override { return m_precision; }
  // Digits after the point of doubles written with precision -1; values below half a
  // unit of the last digit are written as 0.0.
  void setPrecision(int digits) override;
  bool atFieldsEnd() override;
  bool atObjectEnd() override;
  bool atExtendedData() override;
  bool atSubclass(const QvString& name) override;
  std::int32_t nextCode() override;
  void pushBackItem() override { m_pending = true; }
  QvString placeOf(std::int32_t groupStart) const override;
  QvString lastGroupPlace() const override;

  QvString readString() override;
  bool readBool() override;
  std::int8_t readInt8() override;
  std::int16_t readInt16() override;
  std::int32_t readInt32() override;
  std::uint8_t readUInt8() override;
  std::uint16_t readUInt16() override;
  std::uint32_t readUInt32() override;
  QvDbHandleValue readHandle() override;
  QvDbObjectId readObjectId() override;
  double readAngle() override;
  double readDouble() override;
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;
  void readBinaryChunk(QvBinaryData& data) override;
  // Whether the value read is a whole binary chunk: hexadecimal digits, two per byte
  // (the chunk read takes any other character as 0).
  bool valueIsHexadecimal() const;

  void writeString(int code, const QvString& value) override;
  void writeName(int code, const QvString& value) override;
  void writeBool(int code, bool value) override;
  void writeInt8(int code, std::int8_t value) override;
  void writeUInt8(int code, std::uint8_t value) override;
  void writeInt16(int code, std::int16_t value) override;
  void writeUInt16(int code, std::uint16_t value) override;
  void writeInt32(int code, std::int32_t value) override;
  void writeUInt32(int code, std::uint32_t value) override;
  void writeHandle(int code, const QvDbHandleValue& value) override;
  void writeObjectId(int code, const QvDbObjectId& id) override;
  void writeAngle(int code, double radians, int precision = -1) override;
  void writeDouble(int code, double value, int precision = -1) override;
  void writePoint2d(int code, const QvGePoint2d& value, int precision = -1) override;
  void writePoint3d(int code, const QvGePoint3d& value, int precision = -1) override;
  void writeVector2d(int code, const QvGeVector2d& value, int precision = -1) override;
  void writeVector3d(int code, const QvGeVector3d& value, int precision = -1) override;
  void writeScale3d(int code, const QvGeScaleFactors& value, int precision = -1) override;
  void writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length) override;

  // The text of a double as the writer formats it with the precision (-1: the filer's).
  std::string formatDouble(double value, int precision) const;
  // The text of a vector component: 16 significant digits.
  static std::string formatVectorComponent(double value);

private:
  // Whether the value read is the text, compared without a string of its own when it
  // is plain text.
  bool valueIs(const QvString& text);
  bool valueIsPlain() const { return m_valuePlain >= 0 ? m_valuePlain != 0 : isPlainDxfText(m_value); }
  // Reads the next group unless one is pending, and leaves it pending.
  void peekGroup();
  void readGroup();
  // The code and value of the group at the position, which moves behind it: taken from
  // the groups parsed lately or scanned ahead when it is one of them, else parsed.
  void takeGroupAt(QvStreamBuf* input, std::uint32_t& position);
  // The line at the position of a stream that does not hold the whole file, without its
  // end, read into the line buffer; moves the position behind the end. A line longer
  // than limit bytes throws tooLongCode, or with tooLongCode eOk is cut at the limit,
  // the rest of it left as the next line.
  std::string_view readLine(QvStreamBuf* input, std::uint32_t& position, std::size_t limit, int tooLongCode);
  // The bytes of a stream that holds the whole file in memory, else null. Another stream
  // or other bytes make the groups parsed lately forgotten and stop their scan.
  const char* bytesInPlace(QvStreamBuf* input);
  void forgetParsedGroups();
  // Starts the scan of groups ahead of the reading when the bytes are many enough.
  void startScan(const char* bytes, std::uint32_t size, std::uint32_t from);
  static std::size_t parsedGroupSlot(std::uint32_t start);
  // The error with the number of the line last read (counted from the file's start when
  // a seek left it unknown).
  QvError lineError(int resultCode) const;
  // The number of the lines that end before the offset.
  std::int64_t linesBefore(std::int32_t offset) const;
  double parseDouble() const;
  // The next group must carry the code; otherwise it stays pending. True when read.
  bool takeGroupWithCode(int code);
  // A coordinate group (Y or Z) of the point of the code: the next group, or, as other
  // writers place them, a later one of the record before its extended data and before
  // the next point of the same code. A group found later is passed over when the reading
  // reaches it; the pending group stays. True when found.
  bool takeCoordinate(int code, int pointCode, double& value);
  bool isTakenAhead(std::int32_t groupStart) const;

  void writeCodeLine(int code);
  void writeLine(const std::string& text);
  void writeValueLine(int code, const std::string& text);
  void writeNumberLine(int code, long long value, int width);

  static constexpr std::int64_t kUnknownLine = -1;
  static constexpr std::size_t kLineMarks = 8;
  static constexpr int kParsedGroupBits = 6;

  struct LineMark
  {
    std::int32_t offset = -1;
    std::int64_t line = kUnknownLine;
  };

  // The stream last asked for its bytes (held, so that no other takes its address) and
  // the file stream it is, if it is one.
  QvSmartPtr<QvStreamBuf> m_viewStream;
  const MappedFileStream* m_file = nullptr;
  bool m_pending = false;
  // The number of the line last read.
  std::int64_t m_line = 0;
  // Where the group last read starts, and the line before it.
  std::int32_t m_groupStart = 0;
  std::int64_t m_groupLine = 0;
  mutable LineMark m_marks[kLineMarks];
  mutable std::size_t m_nextMark = 0;
  std::int16_t m_code = 0;
  // The value of the group read: in the bytes of a stream that holds the whole file (the
  // stream is held), else in the buffer the lines of other streams are read into.
  std::string_view m_value;
  std::string m_lineBuffer;
  // Whether the value is plain text (isPlainDxfText), when the scan told; else -1.
  std::int8_t m_valuePlain = -1;
  // The value's number, when the scan gave it.
  bool m_hasReal = false;
  double m_real = 0.0;
  // The starts of the groups of the record taken ahead of their place.
  std::vector<std::int32_t> m_takenAhead;
  // Groups parsed lately in a stream that holds the whole file, by where they start: a
  // record's groups are read again after a look ahead (for its subclass markers, a
  // coordinate out of its place), and those come from here. The values lie in the
  // stream's bytes.
  QvDxfTextGroup m_parsed[std::size_t(1) << kParsedGroupBits];
  const char* m_parsedBytes = nullptr;
  // The groups of those bytes read ahead on a second thread, once asked for; it goes
  // before the stream whose bytes it reads.
  std::unique_ptr<QvDxfGroupScanner> m_scanner;
  bool m_scanAsked = false;
  int m_precision = 16;
  double m_zeroThreshold = 5e-17;
};
