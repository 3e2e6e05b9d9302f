#pragma once
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbR12Completion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QvDbBlockTable;
class QvDbEntity;
namespace QvDxfLoaderShared {
struct TableKind;
}
class QvDbBlockTableRecord;
class QvDbSymbolTable;
class QvDbSymbolTableRecord;

// Reads one whole DXF drawing, text or binary, into a database: the header, the class
// records, the tables with their records, the blocks, the entities and the objects.
// Each record becomes an object of the class its DXF name stands for and reads its own
// groups through the filer; a record whose class is not built yet becomes a stand-in
// of that class that keeps every group. The loader is the filer's controller, so that
// readers reach loadObjectAt and the class table through it.
class QvDbDxfLoader : public QvDbFilerController
{
  QV_DECLARE_MEMBERS(QvDbDxfLoader);

  QvDbDxfLoader();
  ~QvDbDxfLoader() override;

  // Makes the filer of the stream: the binary one when it starts with the binary
  // sentinel, else the text one.
  void setStream(QvStreamBuf* stream) override;
  // The object whose 0 group comes next (at the position when it is not 0); null when
  // the record was skipped. A record whose class fails to read its own groups becomes a
  // stand-in of its class keeping them, reported once; the records of the file's
  // structure (symbol table records, dictionaries) and errors that come out of the
  // records a record reads (its vertices or attributes) fail the load instead.
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t position) override;
  // Reads the whole file, completes the database and detaches it.
  void finish() override;
  // The thumbnail of a file of R2000 or later, found from the end of the file without
  // reading the drawing: the bitmap of its last section when that is THUMBNAILIMAGE.
  // Older files and files without one give none; a damaged thumbnail throws
  // eDwgNeedsRecovery.
  void readPrologueForPreview(QvDwgPreviewImage& preview) override;
  bool supportsPartialLoading() const override { return false; }
  bool readsDxf() const override { return true; }

  QvDbDxfFiler* filer() const { return m_filer.get(); }

  // The class table: DXF names, compared without regard to case, to classes.
  void setClassForDxfName(const QvString& dxfName, QvRxClass* recordClass);
  QvRxClass* findClassItemByDxfName(const QvString& dxfName) const;
  // The object of a record of the name; reading is the record being read that the
  // record belongs to (a polyline gives its vertices their kind).
  QvSmartPtr<QvDbObject> createObjectByDxfName(const QvString& dxfName, const QvDbObjectId& reading = {});

  bool addLoadResolver(std::unique_ptr<QvDxfLoadResolver> resolver) override;

  // The header values that name records, and the active viewport's view values, held
  // until the tables are read.
  struct PendingHeader
  {
    std::map<std::u16string, QvString> names;
    QvDbHeaderView view;
  };
  const PendingHeader& pendingHeader() const { return m_pending; }

  // Reads from the filer's position: the position after a leading HEADER section's name
  // (0 when the file does not begin with one); the version and handle seed found there.
  std::int32_t scanHeaderVersion(int& version, QvDbHandleValue& handseed);
  // The HEADER section's variables, the filer standing after the section's name.
  void readHeaderSection();
  // After the sections: the held header names become ids, the active viewport is made.
  void applyPendingHeaderValues();

private:
  QvSmartPtr<QvDbObject> readRecord(std::uint64_t position);
  void loadDrawing();
  void loadSections(bool r12);
  // The name of the next section, empty at the end of the file. The records of a section
  // that is not read run to its ENDSEC; a SECTION or EOF inside a section ends it too.
  QvString nextSection();
  // The section that the group of the code, read last between sections, begins: empty
  // when it begins none and was passed over, none at the EOF that ends the file.
  std::optional<QvString> sectionAtTopLevel(int code);
  // A record found at the place where the SECTION of the section named should stand,
  // right before the section's name: a recovery reports it, a plain read refuses the file.
  void inferSectionKeyword(const QvString& place, const QvString& found, const QvString& section);
  // An EOF at the place with groups after it: a recovery reports it and reads on, a plain
  // read refuses the file.
  void inferEarlyEof(const QvString& place);
  // Whether nothing but blanks follows the EOF read last; the position is kept.
  bool endsFile();
  // After a section's name that names no section nor is inferred from what it holds: the
  // records up to its ENDSEC are passed over as the section of the name.
  void passOverUnnamedSection(const QvString& inferred, const QvString& name);
  // The name of the section whose SECTION was read last, the filer after it. A name that
  // is empty, unknown or lost is inferred from what the section holds; a recovery reports
  // it, a plain read refuses the file naming the place. A section that says nothing of
  // what it is gives an empty name, reported, and is passed over.
  QvString readSectionName();
  static bool isSectionName(const QvString& name);
  // A section name at the place that is empty, unknown or lost (not named), found there as
  // the text says: a recovery reports the section inferred, or one passed over when none
  // is; a plain read refuses the file, naming the place, unless a named section says
  // nothing of what it is, which is reported and passed over.
  void inferSectionName(const QvString& place, const QvString& found, const QvString& name, bool named,
                        const QvString& inferred);
  // The section that the records from the filer's position belong to, by the first of
  // them (a variable, a class, a table or its record, a block, an entity or an object);
  // empty when it says none. The position is kept.
  QvString sectionOfContent();
  // The group that starts the next record: a 0 group, its value upper-cased, else the
  // code of another group, which stays pending.
  struct RecordStart
  {
    int code = 0;
    QvString name;
  };
  RecordStart nextRecordStart();
  // A group of a section of records that starts none (not a 0 group), the filer on it: a
  // recovery reports it and passes over the groups up to the next record; a plain read
  // refuses the file, naming the record expected.
  void passOverStrayGroups(const QvString& section, const QvString& expected);
  // The group of the code, read last, that starts no record or variable of the section: a
  // recovery reports it; a plain read refuses the file, naming what was expected.
  void reportStrayGroup(const QvString& section, int code, const QvString& expected);
  // A record name where a section of records reads none of its kind, the filer after it:
  // a recovery reports it and passes over the record; a plain read refuses the file.
  void passOverStrayRecord(const QvString& section, const QvString& name, const QvString& expected);
  // At an ENDSEC of a section of records: whether it ends the section. When recovering,
  // one followed by groups, or by a record that starts no section and belongs to none
  // other, stands out of place: it is reported, the groups after it passed over, and the
  // section reads on.
  bool endsSection(const QvString& section);
  // At an ENDSEC of the section, when recovering: whether it stands out of place, which is
  // then reported and the groups after it passed over. Else the position is kept.
  bool passOverStrayEndsec(const QvString& section);
  // The known section name of a group right after the record whose 0 group was read last
  // (whose SECTION keyword it then stands in place of), else empty; the position is kept.
  QvString sectionNamedNext();
  // Whether the record whose 0 group comes next begins a section other than the one
  // named: one standing in place of a SECTION, or one of another section's kind. The
  // position is kept.
  bool startsOtherSection(const QvString& section);
  // Where the group read last lies: "line N" of a text file, "offset N" of a binary one.
  QvString lastGroupPlace() const;
  QvString placeOf(std::int32_t groupStart) const;
  // Damage at the group read last: the code's text, the place, the group found there and
  // what was expected ("Bad Dxf sequence (line 12: group code 5 where ENDSEC was expected)").
  [[noreturn]] void throwMisplaced(int resultCode, const QvString& found, const QvString& expected) const;
  [[noreturn]] void throwMisplacedAt(const QvString& place, int resultCode, const QvString& found,
                                     const QvString& expected) const;
  // A structure record missing or out of place at the group read last, which the reading
  // takes as there or passes over: a recovery reports it under the item; a plain read
  // refuses the file with eBadDxfSequence.
  void inferStructure(const QvString& item, const QvString& value, const QvString& validation, const QvString& found,
                      const QvString& expected);
  // An error of a plain read that arose at the place, within the part of the file named
  // (a record, a section), and names no place of its own under a result that says the
  // file is damaged: the same with the place and the part, under such a result.
  QvError placedError(const QvError& error, const QvString& place, const QvString& within) const;
  void readClassesSection();
  void readTablesSection();
  // The table of a TABLE whose name, read at the place, names none, the filer after the
  // table's handle: the one its first record belongs to, which a recovery reports and a
  // plain read refuses naming the place; null when that names none either. The position
  // is kept.
  const QvDxfLoaderShared::TableKind* tableOfRecords(const QvString& name, const QvString& place);
  // The records of the table up to its ENDTAB. When recovering, a table header, a record
  // of another table or a section marker ends the table too, with a report.
  void readTableRecords(QvDbSymbolTable* table, const QvString& tableName);
  // Whether the record start is a section marker that comes before the section's ENDSEC;
  // a recovery reports it and leaves it to be read, a plain read refuses the file.
  bool endsSectionEarly(const QvString& start, const QvString& section);
  // The owner (330) that the record being read names before its first subclass marker;
  // the position is kept.
  QvDbHandleValue peekOwnerHandle();
  // The block record that the BLOCK being read names as its owner when the BLOCK gives
  // no name, else null; the position is kept.
  QvSmartPtr<QvDbBlockTableRecord> ownerOfNamelessBlock();
  // A new block record without a name in the block table, for an R12 BLOCK that gives
  // none: it takes an anonymous name, reported.
  QvSmartPtr<QvDbBlockTableRecord> addNamelessBlock();
  void readBlocksSection();
  // An entity or ENDBLK between blocks, whose BLOCK was lost (its groups read as the
  // ENDBLK's before them): when recovering a file of R13 or later, it goes to the block
  // record that its owner group names, reported once for a run of them. False, the filer
  // after the record's 0 group, when it names none.
  bool adoptOrphanBlockRecord(const QvString& name);
  // The ENDBLK of the block record, the filer after its 0 group.
  void readBlockEnd(QvDbBlockTableRecord* record);
  // The block record that the BLOCK being read names as its owner, made under that
  // handle with the BLOCK's name when no record holds it (its table or record was lost):
  // a recovery reports it, a plain read refuses the file. The position is kept.
  void makeLostBlockRecord();
  void readEntitiesSection();
  // Appends the entity to the block record. One the record does not hold (a vertex away
  // from its polyline) is reported and left unowned by a recovery, and fails a plain read.
  void appendToBlock(QvDbBlockTableRecord* record, QvDbEntity* entity);
  void readObjectsSection();
  // The THUMBNAILIMAGE section appended to the database's preview image when the
  // database keeps it; a damaged one adds nothing and is reported.
  void keepThumbnail();
  // The bitmap of a THUMBNAILIMAGE section, the filer after the section's name: its
  // chunks (310) joined, the byte count (90) passed over. Chunks that are not whole
  // hexadecimal text, or a bitmap shorter than its information header states, throw
  // eDwgNeedsRecovery.
  std::vector<std::uint8_t> readThumbnail();
  // The tables, and the model and paper space, that a file left out.
  void makeMissingTables();
  // The layout dictionary that the root dictionary names, made again with the layouts it
  // owned when its record was lost.
  void restoreLayoutDictionary();
  void makeSpaces();
  // Each record of the section up to its ENDSEC, read and handed over (null when it was
  // skipped) with the file position where the record starts.
  void readSectionObjects(const QvString& section,
                          const std::function<void(const QvSmartPtr<QvDbObject>&, std::int32_t start)>& visit);
  QvDbHandleValue readRecordHandle();
  QvString peekName(int nameCode = 2);
  // Reads ahead through the groups of the record being read, handing each code to take
  // until it answers true: up to the record's end, or with wholeRecord false up to its
  // first subclass marker or extended data. The filer's position is kept.
  void peekGroups(bool wholeRecord, const std::function<bool(int code)>& take);
  void skipToNextRecord();
  // Passes over the groups of the HEADER section up to the next variable or the
  // section's end.
  void skipToNextVariable();
  // The class a record of a DXF name that stands for several classes belongs to, learnt
  // from its subclass markers, from the polyline being read for a vertex, or from its
  // flags; the position is kept.
  QvRxClass* classFromRecord(const QvString& dxfName, const QvDbObjectId& reading);
  // Whether the record of the object, the filer after its handle, is an entity of a file
  // of R13 or later whose own groups come without their subclass marker in front: no
  // marker before them, or one marker alone in the record. The position is kept.
  bool lacksMarkers(const QvDbObject* object);
  // The id of a handle, or of a new handle when another object holds that one.
  QvDbObjectId claimId(const QvDbHandleValue& handle, const QvString& dxfName);
  void report(const QvString& item, const QvString& value, const QvString& validation, const QvString& action);
  void progress();
  void runLoadResolvers();
  void bindXrefDependentRecords(const QvDbObjectId& tableId);
  // A record read into a table from the offset: added, or read over the default record of
  // its name. One the table refuses is reported and left out by a recovery, and fails a
  // plain read naming its place.
  void addRecord(QvDbSymbolTable* table, QvDbObject* record, std::int32_t start);
  // A block record written under an anonymous name whose extended data give it the true
  // name of a space the table lacks takes that name, and with it the space's place.
  void nameStandInSpace(QvDbBlockTable* table, QvDbBlockTableRecord* record);
  // Reports a VPORT record read without a name, which is not added to its table.
  void dropNamelessViewport(const QvDbSymbolTableRecord* record);
  // The record that stands in for a space when the BLOCK being read names it as its
  // owner (group 330), else null; the filer's position is kept.
  QvDbObjectId standInOwner();
  // Whether the record whose 0 group starts at the position carries a non-zero group
  // 67; the filer's position is kept.
  bool recordInPaperSpace(std::int32_t start);

  // A name looked up lately and its class (null: none).
  struct NamedClass
  {
    QvString dxfName;
    QvRxClass* recordClass = nullptr;
  };
  static constexpr std::size_t kRecentNames = 4;

  QvSmartPtr<QvDbDxfFiler> m_filer;
  std::map<std::u16string, QvSmartPtr<QvRxClass>, std::less<>> m_classes;
  // The records of a file come under a few names again and again, each name in the one
  // string the filer shares: those strings find their class without a search.
  mutable NamedClass m_recentNames[kRecentNames];
  mutable std::size_t m_nextRecentName = 0;
  std::vector<std::unique_ptr<QvDxfLoadResolver>> m_resolvers;
  PendingHeader m_pending;
  std::uint32_t m_progressCount = 0;
  std::uint32_t m_progressStep = 1;
  bool m_r12DefaultsMade = false;
  // The header gave a handle seed: records of R12 files keep the handles they carry.
  bool m_keepsR12Handles = false;
  // Block records read under an anonymous name that stand in for a space.
  std::vector<QvDbObjectId> m_standIns;
  // Records being read inside one another.
  int m_nesting = 0;
  // The section being read, from its SECTION to its ENDSEC.
  QvString m_section;
  bool m_inSection = false;
  // The section that a SECTION or the end of the file ended before its ENDSEC: a SECTION
  // without a name right after goes on with it.
  QvString m_endedEarly;
  // A first section whose name was damaged or lost, set by scanHeaderVersion: its name,
  // where it stands, what was found there and the section inferred (the header, or none
  // for a stray SECTION); or one whose SECTION keyword was damaged (found is the record
  // in its place).
  struct DamagedName
  {
    bool keyword = false;
    bool named = false;
    QvString name;
    QvString place;
    QvString found;
    QvString inferred;
  };
  std::optional<DamagedName> m_damagedHeaderName;
  // Where a stray EOF before the first section stands, set by scanHeaderVersion; empty
  // when there is none.
  QvString m_leadingEofPlace;
  // The header names a release newer than the latest one the system knows, read as that.
  bool m_newerRelease = false;
  // The first OBJECTS section gave the root dictionary.
  bool m_rootRead = false;
  // The block record that records between blocks went to last.
  QvDbObjectId m_orphansOwner;
  // The last record read ended in an error.
  bool m_recordFailed = false;
};
