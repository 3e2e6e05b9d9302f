#pragma once
#include "fileio/dwg/QvDwgFileController.h"

#include <cstdint>
#include <vector>

class QvDwgFileSplitStream;
class QvDwgFileStream;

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

  // One entry of the object map: the id and the file address of its record.
  struct MapEntry
  {
    QvDbObjectId id;
    std::uint32_t address = 0;
  };

  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  // The object of the record at the address: its handle must name an id of the map
  // that waits for that record. A record that cannot be read leaves its id lost and
  // throws; memory that runs out throws eOutOfMemory.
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
  // The record at the bytes: its size (one or two 15-bit words), the bit-coded part and
  // the CRC over both, all within the bytes available.
  static std::vector<std::uint8_t> checkedRecord(const std::uint8_t* bytes, std::size_t available);
  void applyFileHeader(int version, int maintenance, std::uint8_t writerRelease, std::uint8_t writerMaintenance,
                       std::uint16_t codePage);
  // The header variables and the classes out of their sentinel-framed sections.
  void readHeaderSection(const std::vector<std::uint8_t>& section);
  // A filer over a header or classes section's data.
  QvSmartPtr<QvDwgFileStream> openSectionData(const std::vector<std::uint8_t>& data);
  void readClassesSection(const std::vector<std::uint8_t>& section);
  // The map's pages; every address lies before objectsEnd.
  void readObjectMap(const std::vector<std::uint8_t>& bytes, std::uint64_t objectsEnd);
  void readTemplate(const std::vector<std::uint8_t>& bytes);

private:
  QvSmartPtr<QvDbObject> readObjectAt(std::uint64_t offset);
  static std::uint32_t recordSizeBytes(const std::uint8_t* bytes, std::size_t available);
  static std::uint32_t recordSize(const std::uint8_t* bytes, std::uint32_t sizeBytes);
  void readFileHeader();
  void checkLocators();
  // The bytes of the section the locator names.
  std::vector<std::uint8_t> readLocatedSection(int number);
  void readSecondHeader();
  void readTemplate();
  void readAuxiliarySections();
  void moveTo(std::uint32_t address);
  std::uint8_t readByte();
  std::uint16_t readShort();
  std::uint32_t readLong();
  // The object's common part after its type and handle: extended data, an entity's
  // saved graphics and owner.
  void readObjectBody(QvDbObject* object, QvDwgFileSplitStream& filer, bool isEntity);
  // Takes back what the file's release keeps for newer ones (the round trip); a failure
  // is reported to the host and leaves the object as read.
  void readRoundTrip(QvDbObject* object);
  // The class's own fields: the result code of their reader's failure, else eOk.
  static int errorCodeOfClassRead(QvDbObject* object, QvDwgFileSplitStream& filer);
  QvDbObjectId spaceRecordId(bool paperSpace);

  QvSmartPtr<QvStreamWithCrc16> m_crcStream;
  std::uint32_t m_fileSize = 0;
  std::vector<MapEntry> m_map;
  std::vector<QvDbObjectId> m_improperlyRead;
  QvString m_arrowheadNames[3];
  QvDbObjectId m_modelSpaceId;
  QvDbObjectId m_paperSpaceId;
};
