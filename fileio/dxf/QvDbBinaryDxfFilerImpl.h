#pragma once
#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"

#include <cstdint>
#include <string>

// The DXF filer over a binary stream: after the 22-byte sentinel, each group is its
// code (two bytes, or one with 255 escaping a two-byte code) and its value in binary
// form by the code's type. Each group is decoded whole when it is reached, into a
// buffer that the typed reads take their value from (a text becomes a string when it
// is first read as one); pushing back moves the stream back to the group's start. A code without a value type, or a stream that ends inside
// a group, fails (eInvalidGroupCode, eEndOfFile): past either the groups are lost.
class QvDbBinaryDxfFilerImpl : public QvDbCommonDxfFilerImpl
{
public:
  // Any width other than 1 reads two-byte codes.
  explicit QvDbBinaryDxfFilerImpl(int codeWidth = 2);

  // Whether the stream begins with the sentinel "AutoCAD Binary DXF" (any letter case);
  // the position is kept.
  static bool isBinaryDxf(QvStreamBuf* stream);
  // Writes the file's first bytes: the sentinel, its line end and end-of-file mark and a
  // zero, after which the groups begin.
  static void writeSentinel(QvStreamBuf* stream);
  // Moves the stream to the first group and answers the code width its first bytes tell.
  static int startOfGroups(QvStreamBuf* stream);

  void seek(std::int32_t offset, std::int32_t origin) override;
  int precision() const override { return -1; }
  void setPrecision(int) override {}
  bool atFieldsEnd() override;
  bool atObjectEnd() override;
  bool atExtendedData() override;
  bool atSubclass(const QvString& name) override;
  std::int32_t nextCode() override;
  void pushBackItem() override;
  QvString placeOf(std::int32_t groupStart) const override;
  QvString lastGroupPlace() const override { return placeOf(std::int32_t(m_itemStart)); }

  QvString readString() override { return decodedValue()->getString(); }
  bool readBool() override { return decodedValue()->getBool(); }
  std::int8_t readInt8() override { return decodedValue()->getInt8(); }
  std::int16_t readInt16() override { return decodedValue()->getInt16(); }
  std::int32_t readInt32() override { return decodedValue()->getInt32(); }
  std::uint8_t readUInt8() override { return std::uint8_t(decodedValue()->getInt8()); }
  std::uint16_t readUInt16() override { return std::uint16_t(decodedValue()->getInt16()); }
  std::uint32_t readUInt32() override { return std::uint32_t(decodedValue()->getInt32()); }
  QvDbHandleValue readHandle() override { return decodedValue()->getHandle(); }
  QvDbObjectId readObjectId() override;
  double readAngle() override { return decodedValue()->getDouble(); }
  double readDouble() override { return decodedValue()->getDouble(); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;
  void readBinaryChunk(QvBinaryData& data) override { data = decodedValue()->getBinary(); }

  void writeString(int code, const QvString& value) override;
  void writeName(int code, const QvString& value) override { writeString(code, value); }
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

private:
  // Reads the next group whole into the value buffer; answers its code.
  std::int32_t decodeGroup();
  std::int16_t readCode();
  // Reads a zero-terminated value into m_text.
  void readZeroTerminated();
  double readDoubleValue();
  template <class T>
  T readScalar();
  // Reads every coordinate group of an R12 point after X: Y and Z when their codes follow.
  QvGePoint3d readSeparatePoint(int coordinates);
  // The next group must carry the code; otherwise the stream moves back. True when read.
  bool takeGroupWithCode(int code);

  void writeCode(int code);
  void writeBytes(const void* bytes, std::uint32_t count);
  template <class T>
  void writeScalar(int code, T value);
  void writeText(int code, const std::string& text);
  void writeCoordinates(int code, const double* values, int count);

  // The last group decoded lies from m_itemStart to m_itemEnd; pushed back, it is given
  // again without decoding while the stream has not moved elsewhere.
  std::uint32_t m_itemStart = 0;
  std::uint32_t m_itemEnd = 0;
  bool m_pushedBack = false;
  std::int16_t m_code = 0;
  // The buffer of the group read, its text made a string first when it is pending.
  QvResBuf* decodedValue();
  // The buffer of the group read: points have one of their own, so that groups of
  // other types in between do not remake its value.
  QvSmartPtr<QvResBuf> m_pointValue;
  QvSmartPtr<QvResBuf> m_otherValue;
  QvResBuf* m_value;
  // The bytes of a text group whose string is not made yet.
  std::string m_text;
  bool m_textPending = false;
  int m_codeWidth;
};
