#pragma once
#include "fileio/dwg/QvDwgFileController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The name refusals give the part of the file that holds the object records.
inline constexpr const char* kObjectsSection = "AcDb:AcDbObjects";

class QvDwgFileSplitStream;
class QvDwgFileStream;

// The sentinels before and after the sections of an R13 to R2000 file that a reader
// looks for.
inline constexpr std::uint8_t kDwgHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                   0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr std::uint8_t kDwgClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                    0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
inline constexpr std::uint8_t kDwgClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                  0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};
inline constexpr std::uint8_t kDwgSecondHeaderStart[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                         0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};

// The file header's check value is run from 0 and then mixed with this constant of the
// count of its section locators.
std::uint16_t dwgLocatorCountMix(std::uint32_t count);

// How many threads check the object records of a drawing's bytes (their sizes and check
// values) before all its objects load: 0 (the default) one per core, up to four, for
// drawings of many objects; 1 the loading thread alone. Objects are made and their
// fields read on the loading thread either way, in map order.
void setDwgRecordThreads(unsigned threads);
unsigned dwgRecordThreads();

// The loader of R13 to R2000 drawings. Its attach reads the file's structure: the file
// header and its section locators, the header variables, the classes, the object map
// (each id then holds a load resolver), the second header and the template; objects
// are read in map order by loadObjects, or one by one when their ids are first opened.
// Every size, count and address read is checked against the file before it is used; a
// section's check value that does not match throws eDwgCrcDoesNotMatch, and structure
// that cannot be right eDwgNeedsRecovery.
class QvDwgFileLoader : public QvDwgInController
{
  QV_DECLARE_MEMBERS(QvDwgFileLoader);

  // One entry of the object map: the id and the file address of its record; a
  // recovering load also notes the class of the record and whether it was read.
  struct MapEntry
  {
    QvDbObjectId id;
    std::uint32_t address = 0;
    QvRxClass* objectClass = nullptr;
    bool loaded = false;
    bool invalid = false;
  };

  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  // The object of the record at the address: its handle must name an id of the map
  // that waits for that record. A record that cannot be read leaves its id lost and
  // throws, naming the objects' section and where the record lies; memory that runs
  // out throws eOutOfMemory.
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override;
  void loadObjects() override;
  // The R13 and R14 arrowhead names become blocks, and the standard records that are
  // missing are made.
  void completeLoad() override;
  bool readsOnDemand() const override { return loadsPartially(); }

  const std::vector<MapEntry>& objectMap() const { return m_map; }
  // The objects whose class read less or more than their record holds.
  const std::vector<QvDbObjectId>& improperlyReadIds() const { return m_improperlyRead; }

protected:
  // The file's structure, from attachDatabase: file header, sections, object map.
  virtual void readFileStructure();
  // The bit-coded part of the object record at the offset, its size and check value
  // checked.
  virtual std::vector<std::uint8_t> readObjectRecord(std::uint64_t offset);
  // The bytes the records lie in (offsets count from their start), in memory for the
  // load of all objects; none for a loader whose record reads report what they find,
  // which must stay on the loading thread.
  virtual std::span<const std::uint8_t> recordArea();
  // The byte of the file that a refusal names for the record at the offset: the
  // record's own here.
  virtual std::uint64_t recordFileAddress(std::uint64_t offset) const { return offset; }
  // Where the bit-coded part of a checked record lies, from the start of its bytes.
  struct RecordSpan
  {
    std::size_t start = 0;
    std::uint32_t size = 0;
  };
  // The record at the offset of the area, as readObjectRecord answers it, and where it
  // lies in the area: the same on any thread.
  static std::vector<std::uint8_t> recordIn(std::span<const std::uint8_t> area, std::uint64_t offset);
  static RecordSpan recordSpanIn(std::span<const std::uint8_t> area, std::uint64_t offset);
  // The record at the bytes: its size (one or two 15-bit words), the bit-coded part and
  // the CRC over both, all within the bytes available.
  static std::vector<std::uint8_t> checkedRecord(const std::uint8_t* bytes, std::size_t available);
  static RecordSpan checkRecord(const std::uint8_t* bytes, std::size_t available);
  void applyFileHeader(int version, int maintenance, std::uint8_t writerRelease, std::uint8_t writerMaintenance,
                       std::uint16_t codePage);
  // The header variables and the classes out of their sentinel-framed sections.
  void readHeaderSection(const std::vector<std::uint8_t>& section);
  // The same out of the data of the sections, the frame taken off.
  void readHeaderData(const std::vector<std::uint8_t>& data);
  void readClassesData(const std::vector<std::uint8_t>& data);
  // The names and proxy flags read of the class record being read; empty between records.
  struct ClassRecordRead
  {
    QvString application;
    QvString className;
    QvString dxfName;
    std::uint32_t proxyFlags = 0;
  };
  const ClassRecordRead& classRecordRead() const { return m_classRecordRead; }
  // A filer over a header or classes section's data.
  QvSmartPtr<QvDwgFileStream> openSectionData(const std::vector<std::uint8_t>& data);
  void readClassesSection(const std::vector<std::uint8_t>& section);
  // The map's pages; every address lies before objectsEnd.
  void readObjectMap(const std::vector<std::uint8_t>& bytes, std::uint64_t objectsEnd);
  // Answers the MEASUREMENT value read; only 0 and 1 are taken.
  std::uint16_t readTemplate(const std::vector<std::uint8_t>& bytes);
  // The check value of the section (kDwgHeaderSection, kDwgClassesSection or
  // kDwgObjectMapSection) does not hold: throws eDwgCrcDoesNotMatch; a recovering load
  // may report it and have the section read all the same.
  virtual void sectionCheckFailed(int section);
  // Runs the read of one part of the file's structure: damage it meets without a reason
  // of its own is named by the part and the address where it starts.
  static void readFilePart(const char* name, std::uint64_t address, const std::function<void()>& read);
  // Whether an object whose class fails part-way through its fields is dropped (its id
  // left lost) rather than kept as far as it was read.
  virtual bool dropsHalfReadObjects() const { return false; }
  // An object made for a record whose reading then failed leaves its id, which is left
  // lost; a recovering load may keep it erased instead.
  virtual void discardFailedObject(QvDbObject* object, const QvDbObjectId& id);

  QvSmartPtr<QvDbObject> readObjectAt(std::uint64_t offset);
  // A new object of the record's class: a stand-in for a class not built yet.
  static QvSmartPtr<QvDbObject> newRecordObject(QvRxClass* objectClass);
  // The object's common part after its type and handle: extended data, an entity's
  // saved graphics and owner.
  void readObjectBody(QvDbObject* object, QvDwgFileSplitStream& filer, bool isEntity);
  // An entity's saved graphics of the size, with the bits left in the record: more
  // than the record holds throws eDwgNeedsRecovery.
  virtual void checkGraphicsSize(const QvDbObject* entity, std::uint32_t size, std::uint64_t bitsLeft);
  // Whether an entity whose mode bits name both spaces is put in paper space; otherwise
  // the record names no owner and throws eDwgNeedsRecovery.
  virtual bool takesBothSpaceBitsAsPaper() const { return false; }
  // Takes back what the file's release keeps for newer ones (the round trip); a failure
  // is reported to the host and leaves the object as read.
  void readRoundTrip(QvDbObject* object);
  // The class's own fields: the result code of their reader's failure, else eOk.
  static int errorCodeOfClassRead(QvDbObject* object, QvDwgFileSplitStream& filer);
  // A read object is closed, unchanged and no longer new; its id (which the read of
  // what older releases keep may have given to a new object) clean since the load.
  static void settleLoadedObject(QvDbObject* object, const QvDbObjectId& id);
  static std::uint32_t recordSizeBytes(const std::uint8_t* bytes, std::size_t available);
  static std::uint32_t recordSize(const std::uint8_t* bytes, std::uint32_t sizeBytes);
  void moveTo(std::uint32_t address);

  QvSmartPtr<QvStreamWithCrc16> m_crcStream;
  std::uint32_t m_fileSize = 0;
  std::vector<MapEntry> m_map;
  QvString m_arrowheadNames[3];

private:
  class CheckedRecords;

  ClassRecordRead m_classRecordRead;

  // A record's bit-coded part: where it lies in the record area while all objects
  // load, else a copy of its own.
  struct TakenRecord
  {
    std::vector<std::uint8_t> copy;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
  };
  // The record at the offset: checked beforehand while all objects load, else read.
  TakenRecord takeRecord(std::uint64_t offset);
  void readFileHeader();
  void checkLocators();
  // The bytes of the section the locator names.
  std::vector<std::uint8_t> readLocatedSection(int number);
  // The name a refusal gives the section of the locator number, "ObjectMap" for the map.
  static const char* sectionName(int number);
  void readSecondHeader();
  // Where the second header lies: after the free-space section, else after the map.
  std::uint32_t secondHeaderAddress() const;
  void readTemplate();
  void readAuxiliarySections();
  std::uint8_t readByte();
  std::uint16_t readShort();
  std::uint32_t readLong();
  QvDbObjectId spaceRecordId(bool paperSpace);

  std::vector<QvDbObjectId> m_improperlyRead;
  // The bytes before the object map while all objects load: the file's own bytes
  // when its stream holds them all, else a copy.
  std::span<const std::uint8_t> m_recordArea;
  std::unique_ptr<std::uint8_t[]> m_recordCopy;
  // The records all objects load from, while they do.
  std::span<const std::uint8_t> m_loadArea;
  CheckedRecords* m_checkedRecords = nullptr;
  QvDbObjectId m_modelSpaceId;
  QvDbObjectId m_paperSpaceId;
};
