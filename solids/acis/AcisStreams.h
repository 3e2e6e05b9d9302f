#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The token streams of ACIS save files: SAT text and SAB binary, read from a byte
// buffer and written into one.
namespace ACIS {

// Token kinds: the SAB tag of each token, also the kind of a kept token.
enum TokenKind : int
{
  kTagLong = 4,
  kTagDouble = 6,
  kTagString8 = 7,
  kTagString16 = 8,
  kTagString32 = 9,
  kTagTrue = 10,
  kTagFalse = 11,
  kTagPointer = 12,
  kTagNameLast = 13,
  kTagNamePart = 14,
  kTagSubtypeStart = 15,
  kTagSubtypeEnd = 16,
  kTagRecordEnd = 17,
  kTagWord = 18,
  kTagPosition = 19,
  kTagVector = 20,
  kTagEnum = 21,
};

// The save versions at which the format changes.
enum SaveVersion : int
{
  kVersionEnumWords = 106,
  kVersionEyeAttribs = 107,
  kVersionHeaderStrings = 200,
  kVersionEdgeParams = 500,
  kVersionCopyAction = 600,
  kVersionStringMarker = 700,
  kVersionAsmHeader = 20800,
  kVersionHeaderFlags = 21200,
  kDefaultSaveVersion = 400,
};
// Versions a file may carry: 105 to 1100, 20800 and 21200.
bool isAcceptedVersion(std::int32_t version);

// A kept token: its text as it reads in SAT and its kind. Positions and vectors keep
// their three numbers, identifiers their joined name.
struct Token
{
  std::string text;
  int kind = kTagWord;
  bool operator==(const Token&) const = default;
};
using TokenList = std::vector<Token>;

// The two words of one kind of logical, and two more that reading also accepts.
struct LogicalWords
{
  const char* trueWord;
  const char* falseWord;
  const char* otherTrueWord = nullptr;
  const char* otherFalseWord = nullptr;
};
inline constexpr LogicalWords kPlainLogical{"True", "False"};
inline constexpr LogicalWords kReverseLogical{"reversed", "forward"};
inline constexpr LogicalWords kRotateLogical{"rotate", "no_rotate"};
inline constexpr LogicalWords kReflectLogical{"reflect", "no_reflect"};
inline constexpr LogicalWords kShearLogical{"shear", "no_shear"};
inline constexpr LogicalWords kSidedLogical{"double", "single"};
inline constexpr LogicalWords kContainmentLogical{"in", "out"};
inline constexpr LogicalWords kFiniteIntervalLogical{"F", "I"};
inline constexpr LogicalWords kOriginLostLogical{"origin_lost", "origin_live"};
inline constexpr LogicalWords kSetbackLogical{"set", "free"};
inline constexpr LogicalWords kVDirLogical{"reverse_v", "forward_v", "reverse", "forward"};

// An enumeration's rows, sorted by value.
struct EnumRow
{
  const char* name;
  std::int32_t value;
};
using EnumTable = std::span<const EnumRow>;
// The row name of a value; null when the table has no such value.
const char* enumName(EnumTable table, std::int32_t value);
// A row name (any case), or a decimal row index that writes back as given; else 13.
std::int32_t parseEnumWord(EnumTable table, std::string_view word);

// The placement of a body: matrix, scale and three flags.
struct TransformValue
{
  QvGeMatrix4x4 matrix;
  double scale = 1.0;
  bool rotate = false;
  bool reflect = false;
  bool shear = false;
};

// Bytes being read, with the count left; reading past the end throws eEndOfFile.
class ByteSource
{
public:
  explicit ByteSource(std::span<const std::uint8_t> bytes)
      : m_bytes(bytes)
  {
  }
  std::size_t position() const { return m_position; }
  void setPosition(std::size_t position) { m_position = position; }
  std::size_t left() const { return m_bytes.size() - m_position; }
  bool atEnd() const { return m_position >= m_bytes.size(); }
  std::uint8_t peek() const;
  std::uint8_t get();
  // count bytes; more than are left is malformed (13).
  std::string_view take(std::size_t count);
  void skipBlanks();
  // A text token: blanks skipped, then up to the next blank or control character.
  std::string_view token();

private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_position = 0;
};

class AUXStreamIn
{
public:
  AUXStreamIn(ByteSource& source, std::int32_t version)
      : m_source(source)
      , m_version(version)
  {
  }
  virtual ~AUXStreamIn() = default;
  std::int32_t version() const { return m_version; }
  void setVersion(std::int32_t version) { m_version = version; }
  ByteSource& source() { return m_source; }
  const std::string& currentTypeName() const { return m_typeName; }

  virtual bool isBinary() const = 0;
  virtual std::int32_t readLong() = 0;
  virtual double readDouble() = 0;
  virtual std::string readString() = 0;
  virtual bool readLogical(const LogicalWords& words) = 0;
  virtual std::int32_t readEnum(EnumTable table) = 0;
  // The record index of a reference; -1 for none.
  virtual std::int32_t readPointer() = 0;
  virtual QvGePoint3d readPosition() = 0;
  QvGeVector3d readVector();
  virtual std::string readTypeName() = 0;
  // A text record's leading "-n": true with n; false (position kept) without one.
  virtual bool readRecordNumber(std::int32_t& index) = 0;
  virtual void readRecordEnd() = 0;
  virtual void readSubtypeStart() = 0;
  virtual void readSubtypeEnd() = 0;
  // Every token up to the record end. With insideSubtype, up to the bracket that
  // closes the subtype being read, which is consumed; nested brackets are counted.
  virtual void readUnknownData(TokenList& tokens, bool insideSubtype) = 0;
  virtual void readHeaderNumbers(std::int32_t numbers[4]) = 0;

  void readInterval(QvGeParamRange& range);
  QvGeMatrix4x4 readMatrix();
  TransformValue readTransform();

protected:
  ByteSource& m_source;
  std::int32_t m_version;
  std::string m_typeName;
};

class AUXStreamInTextOD : public AUXStreamIn
{
public:
  using AUXStreamIn::AUXStreamIn;
  bool isBinary() const override { return false; }
  std::int32_t readLong() override;
  double readDouble() override;
  std::string readString() override;
  bool readLogical(const LogicalWords& words) override;
  std::int32_t readEnum(EnumTable table) override;
  std::int32_t readPointer() override;
  QvGePoint3d readPosition() override;
  std::string readTypeName() override;
  bool readRecordNumber(std::int32_t& index) override;
  void readRecordEnd() override;
  void readSubtypeStart() override;
  void readSubtypeEnd() override;
  void readUnknownData(TokenList& tokens, bool insideSubtype) override;
  void readHeaderNumbers(std::int32_t numbers[4]) override;
};

class AUXStreamInBinaryOD : public AUXStreamIn
{
public:
  using AUXStreamIn::AUXStreamIn;
  bool isBinary() const override { return true; }
  std::int32_t readLong() override;
  double readDouble() override;
  std::string readString() override;
  bool readLogical(const LogicalWords& words) override;
  std::int32_t readEnum(EnumTable table) override;
  std::int32_t readPointer() override;
  QvGePoint3d readPosition() override;
  std::string readTypeName() override;
  bool readRecordNumber(std::int32_t& index) override;
  void readRecordEnd() override;
  void readSubtypeStart() override;
  void readSubtypeEnd() override;
  void readUnknownData(TokenList& tokens, bool insideSubtype) override;
  void readHeaderNumbers(std::int32_t numbers[4]) override;

private:
  // The tag of a value that may come as SAT text inside a text run: kTagWord while a
  // run is open or one opens here.
  std::uint8_t valueTag();
  // A tag-18 run's byte count, checked against the bytes left.
  void openRun();
  // Whether a text run goes on past its blanks.
  bool inRun();
  // A value read from a text run: its separator skipped, its bytes counted.
  template <class Read> auto runValue(Read read);
  // A 32-bit value of the binary tag, or one read from a text run.
  template <class Read> std::int32_t tagOrRunLong(std::uint8_t binaryTag, Read read);
  // A kept token of a text run: a string, a pointer or a word.
  void readRunToken(TokenList& tokens);
  std::int64_t m_runLeft = 0;
};

class AUXStreamOut
{
public:
  AUXStreamOut(std::string& bytes, std::int32_t version, double resolution)
      : m_bytes(bytes)
      , m_version(version)
      , m_resolution(resolution)
  {
  }
  virtual ~AUXStreamOut() = default;
  std::int32_t version() const { return m_version; }
  virtual bool isBinary() const = 0;
  // Whether values go out as SAT text: always for text, in a binary stream while
  // nested text is on.
  virtual bool isTextForm() const = 0;
  // From here to the record's end a binary stream writes its values as SAT text in
  // tag-18 runs; a text stream ignores it.
  virtual void beginNestedText() {}
  virtual void endNestedText() {}

  virtual void writeLong(std::int32_t value) = 0;
  virtual void writeDouble(double value) = 0;
  virtual void writeString(std::string_view text) = 0;
  virtual void writeWord(std::string_view word) = 0;
  virtual void writeLogical(bool value, const LogicalWords& words) = 0;
  // An enumeration value with its word (a table row, or a kept word).
  virtual void writeEnumValue(std::int32_t value, std::string_view word) = 0;
  void writeEnum(std::int32_t value, EnumTable table);
  virtual void writeEntityRef(std::int32_t index) = 0;
  virtual void writePosition(const QvGePoint3d& point) = 0;
  virtual void writeVector(const QvGeVector3d& vector) = 0;
  virtual void writeTypeName(std::string_view name) = 0;
  virtual void writeRecordNumber(std::int32_t index) = 0;
  virtual void writeRecordEnd() = 0;
  virtual void writeSubtypeStart() = 0;
  virtual void writeSubtypeEnd() = 0;
  virtual void newLine() = 0;
  virtual void writeHeaderNumbers(const std::int32_t numbers[4]) = 0;
  // Kept tokens, as read.
  void writeTokenList(const TokenList& tokens);

  void writeInterval(const QvGeParamRange& range);
  void writeMatrix(const QvGeMatrix4x4& matrix);
  void writeTransform(const TransformValue& transform);
  void writeHeaderStrings(const std::string strings[3], const double values[3]);
  void writeEndMarker();

protected:
  std::string& m_bytes;
  std::int32_t m_version;
  double m_resolution;
};

class AUXStreamOutTextOD : public AUXStreamOut
{
public:
  using AUXStreamOut::AUXStreamOut;
  bool isBinary() const override { return false; }
  bool isTextForm() const override { return true; }
  void writeLong(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeString(std::string_view text) override;
  void writeWord(std::string_view word) override;
  void writeLogical(bool value, const LogicalWords& words) override;
  void writeEnumValue(std::int32_t value, std::string_view word) override;
  void writeEntityRef(std::int32_t index) override;
  void writePosition(const QvGePoint3d& point) override;
  void writeVector(const QvGeVector3d& vector) override;
  void writeTypeName(std::string_view name) override;
  void writeRecordNumber(std::int32_t index) override;
  void writeRecordEnd() override;
  void writeSubtypeStart() override;
  void writeSubtypeEnd() override;
  void newLine() override;
  void writeHeaderNumbers(const std::int32_t numbers[4]) override;

private:
  void writeText(std::string_view text);
  int m_depth = 0;
};

// Words go out as SAT text in one tag-18 run that the next other token or the record
// end closes; with nested text on, values do too. Type names, subtype brackets and the
// header numbers are always binary: they close the run before them, so the bytes keep
// the order of the writes.
class AUXStreamOutBinaryOD : public AUXStreamOut
{
public:
  using AUXStreamOut::AUXStreamOut;
  bool isBinary() const override { return true; }
  bool isTextForm() const override { return m_nestedText; }
  void beginNestedText() override { m_nestedText = true; }
  void endNestedText() override;
  void writeLong(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeString(std::string_view text) override;
  void writeWord(std::string_view word) override;
  void writeLogical(bool value, const LogicalWords& words) override;
  void writeEnumValue(std::int32_t value, std::string_view word) override;
  void writeEntityRef(std::int32_t index) override;
  void writePosition(const QvGePoint3d& point) override;
  void writeVector(const QvGeVector3d& vector) override;
  void writeTypeName(std::string_view name) override;
  void writeRecordNumber(std::int32_t index) override;
  void writeRecordEnd() override;
  void writeSubtypeStart() override;
  void writeSubtypeEnd() override;
  void newLine() override;
  void writeHeaderNumbers(const std::int32_t numbers[4]) override;

private:
  void tag(std::uint8_t value);
  void raw32(std::int32_t value);
  void rawDouble(double value);
  void endTextRun();
  std::string m_run;
  // Writes the text of the run.
  AUXStreamOutTextOD m_text{m_run, m_version, m_resolution};
  bool m_nestedText = false;
};

// Text forms of numbers in the C locale: 17 significant digits round trip a double.
std::string formatDouble(double value);
// A whole token as a 32-bit integer; false when it is not one.
bool parseLong(std::string_view token, std::int32_t& value);
// A double at the token's start; 0.0 when there is none or it is not finite.
double parseDouble(std::string_view token);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace ACIS
