#pragma once
#include "database/drawing/QvDbR12Completion.h"
#include "fileio/dwg/QvDwgFileController.h"
#include "fileio/dwg/QvFlatFiler.h"
#include "geometry/QvGePoint3d.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QvDbBlockTableRecord;
class QvDbEntity;
class QvDbSymbolTable;
class QvDbSymbolTableRecord;

// The values of drawings of R12 and older: those of the flat filer, and names kept in
// fields of a fixed size. Its controller is the loader that reads through it.
class QvR12DwgFiler : public QvFlatFiler
{
public:
  // Reads the stream for the controller; both are required (eInvalidInput).
  void open(QvStreamBuf* stream, QvDbFilerController* controller);
  QvDbFilerController* controller() const override { return m_controller; }
  // The bytes of a field of size bytes, up to its first zero byte.
  std::string readFixedName(std::uint32_t size);
  // A 16-bit length and that many bytes, as they stand in the file; a negative length
  // throws eDwgObjectImproperlyRead.
  std::string readCountedBytes();

private:
  QvDbFilerController* m_controller = nullptr;
};

// Where the entity, block and extras sections of a drawing of R12 and older lie, cut to
// the file.
struct QvDwgFileSectionsInfo
{
  std::uint32_t entitiesStart = 0;
  std::uint32_t entitiesEnd = 0;
  std::uint32_t blocksStart = 0;
  std::uint32_t blocksSize = 0;
  std::uint32_t extrasStart = 0;
  std::uint32_t extrasSize = 0;
};

// The tables of a drawing of R12 and older by the loader's index, 1 to 10.
enum QvDwgR12Table : int
{
  kR12BlockTable = 1,
  kR12LinetypeTable,
  kR12LayerTable,
  kR12StyleTable,
  kR12ViewTable,
  kR12UcsTable,
  kR12ViewportTable,
  kR12AppIdTable,
  kR12DimStyleTable,
  kR12VxTable,
  kR12TableCount
};

// What the loader learns of the file before and while it reads the records: the table
// directory, the header values that name records, and the header's view.
struct DwgR12FileInfo
{
  // Linetype indexes that stand for ByBlock and ByLayer.
  static constexpr std::int16_t kByBlockLinetype = 0x7FFE;
  static constexpr std::int16_t kByLayerLinetype = 0x7FFF;
  // A record dropped after the load unless something refers to it.
  static constexpr std::uint8_t kDroppableRecord = 0x80;
  // The start of a block whose definition is not read.
  static constexpr std::uint32_t kNoBlockOffset = 0xFFFFFFFF;

  // Where a table's records lie, and what was read of them in file order.
  struct TableEntry
  {
    std::int16_t recordSize = 0;
    std::int32_t recordCount = 0;
    std::int32_t offset = 0;
    std::vector<QvString> names;
    std::vector<QvDbObjectId> ids;
    std::vector<std::uint8_t> used;
  };
  // A VX record and the file offset of the viewport entity it belongs to.
  struct ViewportRecord
  {
    QvDbObjectId id;
    std::int64_t entityOffset = -1;
  };

  TableEntry tables[kR12TableCount];
  std::int16_t currentLayer = -1;
  std::int16_t currentLinetype = -1;
  std::int16_t currentStyle = -1;
  std::int16_t currentDimStyle = -1;
  std::int16_t ucsName = -1;
  std::int16_t paperUcsName = -1;
  // The number of the current paper-space viewport; its VX record becomes the current one.
  std::int16_t currentViewportNumber = 0;
  std::string arrowheads[3];
  QvDbHeaderView view;
  QvGePoint3d viewTarget;
  double lensLength = 50.0;
  double viewTwist = 0.0;
  double frontClip = 0.0;
  double backClip = 0.0;
  std::int16_t ucsIcon = 0;
  std::vector<std::uint32_t> blockOffsets;
  std::vector<ViewportRecord> viewportRecords;
};

// The reader of drawings whose first bytes are "AC1001" to "AC1009": the file header,
// the header variables, the ten tables of fixed-size records, and the entity, block and
// extras sections with every entity type of those releases. Each record becomes an
// object of its class, filled through its own setters and fields and added to the
// database. Every section bound, record count, record size, jump and table index from
// the file is checked before it is used: structure that cannot be right throws
// eInvalidInput or eInvalidIndex, a check value that does not match
// eDwgCrcDoesNotMatch, a file header that names no entity section after the header
// eDwgNeedsRecovery, and a jump that comes back to a place already read ends its list.
// A recovering reader derives from it and replaces the operations from readHeader on.
class QvDwgR12FileLoader : public QvDwgFileController, protected QvDwgFileSectionsInfo, protected DwgR12FileInfo
{
  QV_DECLARE_MEMBERS(QvDwgR12FileLoader);

  // Wraps the stream in a CRC-16 stream, binds the database, and refuses a stream
  // whose version string is not "AC1001" to "AC1009" with eBadDwgFile.
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  // Every object is read during the load: none is read on demand.
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override { return {}; }
  bool supportsPartialLoading() const override { return false; }

  // The file header and the header variables.
  virtual void readHeader();
  // Every record of one table.
  virtual void readTable(int table);
  // One record, read from a filer over its bytes.
  virtual void readTableRecord(int table, QvR12DwgFiler& filer, QvDbSymbolTable* records, std::int32_t index);
  // The next record of the current list: false at its end; the entity is null for a
  // record that yields none.
  virtual bool readEntity(QvSmartPtr<QvDbEntity>& entity);
  // Binds the object to the file's handle (0: the next free one) as a loaded object; a
  // handle that another object holds gives the object a new one.
  virtual QvDbObjectId addObject(std::uint64_t handle, QvDbObject* object);
  // Puts the stream at the file offset; the section names the place for a recovering
  // reader, which may refuse it.
  virtual bool seekTo(std::uint32_t offset, const char16_t* section);
  // eDwgCrcDoesNotMatch unless the running check value is 0.
  virtual void checkCrc(const char16_t* section);
  // A section that the file header places, whole or from the offset on, beyond the end
  // of the file: eDwgNeedsRecovery naming the section and the offset.
  virtual void sectionBeyondEnd(const char* section, std::uint32_t offset, bool whole);
  // The id of the table's record at the index, marked used; null when the table has
  // none there. An index past the records of a table that has some throws eInvalidIndex;
  // a table without records of the file gives the record at that place of its own.
  virtual QvDbObjectId tableRecordId(int table, std::int32_t index);

  // The id of a directory entry's record, marked used when asked; eInvalidIndex past it.
  QvDbObjectId recordIdAt(int table, std::uint32_t index, bool mark);

protected:
  // The record class name of the table, "AcDbLayerTableRecord" for the layers.
  static const char16_t* recordClassName(int table);
  // The table's name, "LAYER" for the layers.
  static const char16_t* tableName(int table);
  // The record being read: its type, where it starts, its length as the file gives it
  // (0 until read), and the end of its list.
  int recordType() const { return m_entity.type; }
  std::uint32_t recordStart() const { return m_entity.start; }
  std::uint16_t recordLength() const { return m_entity.length; }
  std::uint32_t listEnd() const { return m_listEnd; }
  bool recordDeleted() const { return m_entity.deleted; }
  // The record read yields nothing further, as a deleted one.
  void skipRecord() { m_entity.deleted = true; }
  // The owner whose vertices or attributes are being read; null outside them.
  QvDbEntity* subEntityOwner() const { return m_subEntityOwner; }
  // The record just read goes back to the stream, to be read again after the owner's
  // sub-entities, which a sequence end made in its place closes.
  QvSmartPtr<QvDbEntity> closeSubEntities();
  std::uint32_t fileSize() const { return m_fileSize; }
  // The section bounds cut to the file: a section past it or ending before it starts
  // is empty at its start. The bounds stated are kept for checkSectionsInFile.
  void clampSections();
  // Each section that holds bytes and whose stated bounds pass the end of the file goes
  // to sectionBeyondEnd: a cut file would lose what lay there without a word.
  void checkSectionsInFile();
  // The table's record of the name, made with the name when the table has none.
  QvDbObjectId generatedRecordId(int table, const QvString& name);
  // A name or text of the file, in the drawing's code page.
  QvString textOf(const std::string& bytes) const;
  // A new object of the registered class of the name; eNotInitializedYet without one.
  static QvRxObjectPtr newObjectOf(const char16_t* className);
  // The loading phases, from the header to the default records, under the meter's text.
  void loadDrawing(const char16_t* progressText);
  QvStreamWithCrc16* crcStream() const { return m_crc.get(); }
  int fileVersion() const { return m_version; }

  // ---- Header ----
  void readFileHeader(QvR12DwgFiler& in);
  void readHeaderVariables(QvR12DwgFiler& in);
  static void readLocator(QvR12DwgFiler& in, TableEntry& entry);

  // ---- Tables ----
  void fixRecordName(int table, QvDbSymbolTableRecord* record, QvString& name, std::int32_t index);
  void resolveDuplicateName(int table, QvDbSymbolTableRecord* record, QvString& name, std::int32_t index);
  void reportRecordRepair(int table, const QvString& name, const QvString& value, const QvString& validation,
                          const QvString& repair);
  void readTableBody(int table, QvR12DwgFiler& in, QvDbSymbolTableRecord* record);
  void completeTables();
  void purgeTableRecords(int table);
  void finishTables();

  // ---- Entities ----
  void readBlocks();
  void readEntityList(QvDbBlockTableRecord* model, QvDbBlockTableRecord* paper, std::uint32_t jumpBase,
                      std::uint32_t end);
  // The vertices or attributes of the owner up to its sequence end: false when the list
  // ends without one.
  bool readSubEntities(QvDbEntity* owner);
  // Whether sub-entities follow the current record.
  bool ownsSubEntities() const;
  // The properties every record gives before its body, kept until its entity exists.
  void readCommonEntityData(QvR12DwgFiler& in);
  // The entity of the record's type with its body; null for records that make none.
  QvSmartPtr<QvDbEntity> readEntityBody(QvR12DwgFiler& in);
  QvSmartPtr<QvDbEntity> readPolyline(QvR12DwgFiler& in);
  QvSmartPtr<QvDbEntity> readVertex(QvR12DwgFiler& in);
  QvSmartPtr<QvDbEntity> readDimension(QvR12DwgFiler& in);
  // Adds the entity under the record's handle with its layer, linetype, colour and
  // extended data.
  void adoptEntity(QvDbEntity* entity);
  void convertExtendedData(QvDbEntity* entity);
  void linkViewport(QvDbEntity* viewport);
  void progress(std::uint32_t length);

private:
  QvSmartPtr<QvStreamWithCrc16> m_crc;
  int m_version = 0;
  int m_maintenance = 0;
  std::uint32_t m_fileSize = 0;
  QvDwgFileSectionsInfo m_statedSections;
  std::int16_t m_codePage = 0;
  std::uint32_t m_progressStep = 1;
  std::int64_t m_progressLeft = 0;

  // The record being read and the list it belongs to.
  struct EntityState
  {
    int type = 0;
    bool deleted = false;
    std::uint8_t flags = 0;
    std::uint16_t opts = 0;
    std::int16_t layer = 0;
    std::uint16_t length = 0;
    std::uint8_t extendedFlags = 0;
    bool paper = false;
    double elevation = 0.0;
    double thickness = 0.0;
    std::uint64_t handle = 0;
    std::vector<std::uint8_t> extendedData;
    std::uint32_t start = 0;
    std::int16_t color = -1;
    QvDbObjectId linetype;
    bool noZ = false;
  } m_entity;
  QvDbBlockTableRecord* m_modelOwner = nullptr;
  QvDbBlockTableRecord* m_paperOwner = nullptr;
  std::uint32_t m_jumpBase = 0;
  std::uint32_t m_listEnd = 0;
  bool m_inBlock = false;
  std::set<std::uint32_t> m_jumpTargets;
  int m_polylineFlags = 0;
  double m_defaultStartWidth = 0.0;
  double m_defaultEndWidth = 0.0;
  bool m_attributesFollow = false;
  QvDbEntity* m_subEntityOwner = nullptr;
  std::vector<std::uint8_t> m_buffer;
};

// The loader the filer controller makes for drawings of R12 and older.
class QvDwgR12Loader : public QvDwgR12FileLoader
{
  QV_DECLARE_MEMBERS(QvDwgR12Loader);

  // Reads the whole drawing, then hands the database back.
  void finish() override;
};
