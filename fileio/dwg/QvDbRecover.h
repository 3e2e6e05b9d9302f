#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <vector>

class QvDbBlockTable;
class QvDbDatabase;
class QvDbObject;
class QvStreamBuf;

// The messages of a recovering load.
enum QvRecoverMessage : int
{
  kRecoverDwgFile = 143,
  kRecoverCreated = 206,
  kRecoverRemoved = 207,
  kRecoverOwnerId = 228,
  kRecoverStart = 384,
  kRecoverHeaderLocator = 385,
  kRecoverClassesLocator = 386,
  kRecoverObjectMapLocator = 387,
  kRecoverLocatorRecords = 388,
  kRecoverCrcMismatch = 389,
  kRecoverSkip = 390,
  kRecoverAddress = 391,
  kRecoverFileTooShort = 392,
  kRecoverFailed = 393,
  kRecoverFailedInfo = 394,
  kRecoverMapRebuilt = 396,
  kRecoverTotalObjects = 397,
  kRecoverLoadedObjects = 398,
  kRecoverTotalErrors = 399,
  kRecoverHeaderErrors = 400,
  kRecoverSections = 401,
  kRecoverObjectMap = 402,
  kRecoverHeader = 403,
  kRecoverSecondHeader = 404,
  kRecoverClasses = 405,
  kRecoverHandseedBelowNext = 406,
  kRecoverObject = 407,
  kRecoverFreeSpaceSize = 408,
  kRecoverFreeSpace = 409,
  kRecoverTemplate = 410,
  kRecoverPreviewImage = 411,
  kRecoverUnknownSection = 412,
  kRecoverSecondHeaderAfterFreeSpace = 413,
  kRecoverSecondHeaderByAddress = 414,
  kRecoverSecondHeaderMissing = 415,
  kRecoverResize = 416,
  kRecoverReconstruct = 417,
  kRecoverMapErrors = 418,
  kRecoverRecover = 419,
  kRecoverAdd = 420,
  kRecoverRemainsEntry = 421,
  kRecoverClassMissing = 422,
  kRecoverAddClass = 423,
  kRecoverClassesList = 424,
  kRecoverObjectSkipped = 425,
  kRecoverInvalidOffset = 426,
  kRecoverInvalidSize = 427,
  kRecoverInvalidSizeAt = 428,
  kRecoverHandleDiffers = 429,
  kRecoverInvalidData = 430,
  kRecoverRecordSkipped = 431,
  kRecoverRootObject = 432,
  kRecoverRootTablesFailed = 433,
  kRecoverNamedEntry = 434,
  kRecoverInvalidClassType = 435,
  kRecoverMlineStyleStandard = 436,
  kRecoverPlotStyleNormal = 437,
  kRecoverRegAppAcad = 438,
  kRecoverLinetypeByBlock = 439,
  kRecoverLinetypeByLayer = 440,
  kRecoverLinetypeContinuous = 441,
  kRecoverLayerZero = 442,
  kRecoverPaperSpaceLayout = 443,
  kRecoverModelSpaceLayout = 444,
  kRecoverPaperSpace = 445,
  kRecoverModelSpace = 446,
  kRecoverSectionLost = 447,
  kRecoverGraphicsLength = 448,
  kRecoverMended = 458,
};

// What every recovering loader shares: the audit record its findings go to, the count
// of the damage it found, and the whole file in memory for the searches of sentinels.
// A damage finding is counted, then reported under "Dwg file" with a finding, a
// validation and an action text; without an audit record only the count grows.
class QvDbRecover
{
public:
  QvDbRecover() = default;
  QvDbRecover(const QvDbRecover&) = delete;
  QvDbRecover& operator=(const QvDbRecover&) = delete;
  virtual ~QvDbRecover() = default;

  // Keeps the audit record; null throws eNullObjectPointer.
  void keepRecoverAudit(QvDbAuditInfo* audit);
  // Starts the recovery of the database: the audit record repairs what it finds, and
  // its first line says that a drawing is recovered.
  void beginRecover(QvDbDatabase* database);
  // The closing lines of the report.
  virtual void endRecover() = 0;

  int errorCount() const { return m_errorCount; }
  void reportFinding(const QvString& finding, const QvString& validation, const QvString& action);
  void reportObjectFinding(const QvDbObject* object, const QvString& finding, const QvString& validation,
                           const QvString& action);
  // A line of information; not counted.
  void reportInfo(const QvString& text);
  // The size of an object record that states the size where room bytes are left for it
  // and its two check bytes: a size that runs past them is the finding, with "Resize",
  // and shrinks to what is left before the check bytes; no room for a byte of data
  // then throws eDwgNeedsRecovery.
  std::uint32_t recordSizeWithin(std::uint32_t size, std::uint64_t room, const QvString& finding);
  // The text of a message number of the database's host, formatted with the arguments.
  template <class... Arguments> QvString message(int code, Arguments... arguments) const
  {
    return auditMessage(m_recovered, code, arguments...);
  }

  // The whole file, read once from the stream, whose position stays; an empty file is
  // "File too short" and throws eRecoveryFailed.
  const std::vector<std::uint8_t>& fileBytes(QvStreamBuf* stream);
  // Where the pattern first occurs in the file; 0 when it does not.
  std::uint32_t findSentinel(QvStreamBuf* stream, const std::uint8_t* pattern, std::uint32_t length);
  // Whether the address lies inside the file; an address that does not is the finding
  // "NAME address X" with "Skip".
  bool checkAddress(QvStreamBuf* stream, std::uint32_t address, const QvString& name);

  // The two space blocks of the table, which is open for write: paper space as the table
  // names it, model space as the drawing (its header) does, the table taking the
  // drawing's record. One that does not open is reported ("ModelSpace" or "PaperSpace",
  // "Created"): a model space the table still holds becomes the drawing's again; else
  // the block is made again under its id, so that the entities naming it as their owner
  // find it, or as a new record. One that stands without its layout, where the release
  // has layouts, is reported: its layout is made as the load ends.
  void ensureSpaceBlocks(QvDbBlockTable* blocks, bool hasLayouts);
  // Entities of the map that the block they name as owner does not list (a list broken
  // by lost neighbours, a block made again) are appended to it, once damage was found.
  void appendStrayEntities(const std::vector<QvDwgFileLoader::MapEntry>& map);

protected:
  QvDbDatabase* recoveredDatabase() const { return m_recovered; }

private:
  // Counts a finding with the audit record: found, and fixed when the action is a repair.
  void countFinding(const QvString& action);

  std::vector<std::uint8_t> m_fileBytes;
  bool m_fileRead = false;
  QvDbAuditInfo* m_audit = nullptr;
  QvDbDatabase* m_recovered = nullptr;
  int m_errorCount = 0;
};
