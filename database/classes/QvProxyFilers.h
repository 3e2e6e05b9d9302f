#pragma once
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbDxfFiler.h"
#include "fileio/dwg/QvDwgFileStream.h"

#include <cstddef>
#include <memory>

// The DXF filer over DXF groups kept as DWG bits, the DXF form of a proxy's data: each
// group is its code as a BS and then its value. Numbers go by the code's value type
// (booleans, 8- and 16-bit integers a BS, signed ones sign-extended; 32-bit a BL; reals
// and angles, radians, a BD), points, vectors and scales three BD (a 2D value with
// z = 0), texts and handle texts the text primitive of the version on the text stream,
// byte chunks a BS count (read as 0 to 65535) and the bytes. Ids take no bits: each is
// the next entry of the reference list. A group code 0 ends the groups. It reports a
// copy filer.
class QvProxyDxfFiler : public QvDbDxfFiler
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int filerKind() const override { return kCopyFiler; }
  QvDbDatabase* database() const override { return m_database; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override;

  // At the end of the bits or before the codes 0, 100 and 1001.
  bool atFieldsEnd() override;
  bool atObjectEnd() override;
  bool atExtendedData() override;
  bool atSubclass(const QvString& name) override;
  // A value left unread is skipped first.
  std::int32_t nextCode() override;
  // Goes back to the start of the group last taken, its value read or not.
  void pushBackItem() override;

  // Each needs its group's code taken first (eBadDxfSequence); an id past the last
  // reference is eInvalidIndex.
  QvString readString() override;
  bool readBool() override { return readScalar() != 0; }
  std::int8_t readInt8() override { return std::int8_t(std::int64_t(readScalar())); }
  std::int16_t readInt16() override { return std::int16_t(std::int64_t(readScalar())); }
  std::int32_t readInt32() override { return std::int32_t(std::int64_t(readScalar())); }
  std::uint8_t readUInt8() override { return std::uint8_t(std::int64_t(readScalar())); }
  std::uint16_t readUInt16() override { return std::uint16_t(std::int64_t(readScalar())); }
  std::uint32_t readUInt32() override { return std::uint32_t(std::int64_t(readScalar())); }
  QvDbHandleValue readHandle() override;
  QvDbObjectId readObjectId() override;
  double readAngle() override { return readScalar(); }
  double readDouble() override { return readScalar(); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;
  void readBinaryChunk(QvBinaryData& data) override;

  void writeString(int code, const QvString& value) override;
  void writeName(int code, const QvString& value) override { writeString(code, value); }
  void writeBool(int code, bool value) override { writeScalar(code, value ? 1.0 : 0.0); }
  void writeInt8(int code, std::int8_t value) override { writeScalar(code, value); }
  void writeUInt8(int code, std::uint8_t value) override { writeScalar(code, value); }
  void writeInt16(int code, std::int16_t value) override { writeScalar(code, value); }
  void writeUInt16(int code, std::uint16_t value) override { writeScalar(code, value); }
  void writeInt32(int code, std::int32_t value) override { writeScalar(code, value); }
  void writeUInt32(int code, std::uint32_t value) override { writeScalar(code, value); }
  void writeHandle(int code, const QvDbHandleValue& value) override;
  void writeObjectId(int code, const QvDbObjectId& id) override;
  void writeAngle(int code, double radians, int = -1) override { writeScalar(code, radians); }
  void writeDouble(int code, double value, int = -1) override { writeScalar(code, value); }
  void writePoint2d(int code, const QvGePoint2d& value, int = -1) override;
  void writePoint3d(int code, const QvGePoint3d& value, int = -1) override;
  void writeVector2d(int code, const QvGeVector2d& value, int = -1) override;
  void writeVector3d(int code, const QvGeVector3d& value, int = -1) override;
  void writeScale3d(int code, const QvGeScaleFactors& value, int = -1) override;
  // More than 65535 bytes is eInvalidInput.
  void writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length) override;

protected:
  QvProxyDxfFiler() = default;

  // Reading over the data bits, texts on their own bits or (null) the data's, ids
  // from the list; writing appends to them (ids too, unless the list is null).
  void startReading(QvDbDatabase* database, int formatVersion, QvDwgStream* data, QvDwgStream* text,
                    const std::vector<QvProxyReference>* references);
  void startWriting(QvDbDatabase* database, int formatVersion, QvDwgStream* data, QvDwgStream* text,
                    std::vector<QvProxyReference>* references);
  // Writes the closing group code 0.
  void writeEnd();

private:
  enum class State
  {
    NoCode,
    ValuePending,
    Writing,
  };

  void attach(State state, QvDbDatabase* database, int formatVersion, QvDwgStream* data, QvDwgStream* text);
  QvDwgStream& textStream() { return m_text ? *m_text : *m_data; }
  int codePage() const;
  int valueType() const;
  // The code must have been taken; its value is then being read.
  void takeValue();
  void skipValue();
  double readScalar();
  void writeCode(int code);
  void writeScalar(int code, double value);
  void writeTriple(int code, double x, double y, double z);
  QvGePoint3d readTriple();

  State m_state = State::NoCode;
  QvDbDatabase* m_database = nullptr;
  std::int32_t m_formatVersion = 0;
  QvDwgStream* m_data = nullptr;
  QvDwgStream* m_text = nullptr;
  const std::vector<QvProxyReference>* m_readReferences = nullptr;
  std::vector<QvProxyReference>* m_writtenReferences = nullptr;
  std::size_t m_nextReference = 0;
  std::int32_t m_code = 0;
  // Where the group last taken began, in the data and text bits and the references.
  std::uint64_t m_groupStart = 0;
  std::uint64_t m_groupTextStart = 0;
  std::size_t m_groupReference = 0;
};

// Serves one kept record: reads its DXF-form data as DXF groups, or captures groups
// into it. Its version is the record's format version.
class QvProxy2OrigDxfFiler : public QvProxyDxfFiler
{
public:
  // Texts come from the record's string bits when it has them.
  void openForReading(QvDbDatabase* database, const QvProxyStuff& kept);
  // The record's data, strings and references are replaced; texts go to string bits
  // for a format of the 2007 form and later.
  void openForWriting(QvDbDatabase* database, QvProxyStuff& kept);
  // A writer closes the groups with code 0 and stores the bits and their counts.
  void finish();

private:
  QvProxyStuff* m_kept = nullptr;
  QvDwgStream m_dataBits;
  std::unique_ptr<QvDwgStream> m_textBits;
};

// Writes DXF-form groups through a given bit stream, texts there too or on their own
// given stream, when kept data is encoded again for another string placement; ids take
// no bits and no list (the record keeps its own references).
class QvProxy2ProxyDxfFiler : public QvProxyDxfFiler
{
public:
  void openForWriting(QvDbDatabase* database, int formatVersion, QvDwgStream& output, QvDwgStream* textOutput);
  void finish() { writeEnd(); }
};

// The DWG file filer through which a real object reads or writes a kept record's
// DWG-form data: the bits in the record's format version, texts on their own bits when
// the record has string bits, ids as the record's references in order (writing gives
// them their kinds, reading takes the next whatever its kind; past the last is
// eInvalidIndex).
class QvDwgProxyFiler : public QvDwgFileStream
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  void openForReading(QvDbDatabase* database, const QvProxyStuff& kept);
  // Writing into the record's data (and string bits for the 2007 form) and references.
  void openForWriting(QvDbDatabase* database, QvProxyStuff& kept);
  // A writer stores the bits and the references in the record.
  void finish();

  QvDbDatabase* database() const override { return m_database; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override;
  bool tracksReferences() const override { return false; }
  // Where texts go: their own bits for the 2007 form, else the data.
  QvDwgStream& stringBits() { return textBits(); }

  QvDbObjectId readSoftOwnerId() override { return nextReference(); }
  QvDbObjectId readHardOwnerId() override { return nextReference(); }
  QvDbObjectId readHardPointerId() override { return nextReference(); }
  QvDbObjectId readSoftPointerId() override { return nextReference(); }
  void writeSoftOwnerId(const QvDbObjectId& id) override { m_references.push_back({id, kSoftOwnershipRef}); }
  void writeHardOwnerId(const QvDbObjectId& id) override { m_references.push_back({id, kHardOwnershipRef}); }
  void writeSoftPointerId(const QvDbObjectId& id) override { m_references.push_back({id, kSoftPointerRef}); }
  void writeHardPointerId(const QvDbObjectId& id) override { m_references.push_back({id, kHardPointerRef}); }

protected:
  QvDwgStream& textBits() override { return m_textBits ? *m_textBits : bits(); }

private:
  QvDbObjectId nextReference();

  QvDbDatabase* m_database = nullptr;
  QvProxyStuff* m_kept = nullptr;
  std::int32_t m_formatVersion = 0;
  std::vector<QvProxyReference> m_references;
  std::size_t m_nextReference = 0;
  std::unique_ptr<QvDwgStream> m_textBits;
};
