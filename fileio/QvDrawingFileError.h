#pragma once
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

// The messages that say why a drawing file is not read.
enum QvDrawingFileMessage : int
{
  kReleaseNotReadMessage = 459,
  kNotADrawingMessage = 460,
  kEmptyFileMessage = 474,
  kNotRecoveredMessage = 468,
  kNotRecoveredBecauseMessage = 472,
  kPageMapBeyondEndMessage = 374,
  kPageBeyondEndMessage = 375,
  kFileShorterThanStatedMessage = 376,
  kFileEndsInPageMessage = 377,
  kObjectMapBeyondEndMessage = 367,
  kObjectsNotFoundMessage = 368,
  kFileEndsInFileHeaderMessage = 369,
  kFileHeaderDamagedMessage = 370,
  kFileHeaderCheckMessage = 372,
  kPageMapDamagedMessage = 373,
  kSectionMapDamagedMessage = 378,
  kSectionDamagedMessage = 382,
  kDamageAtByteMessage = 475,
  kSectionBeyondEndMessage = 478,
  kDwfHeaderMissingMessage = 491,
  kDwfDirectoryDamagedMessage = 492,
  kDwfEntryMissingMessage = 493,
  kDwfEntryDamagedMessage = 494,
  kDwfEntryNotXmlMessage = 495,
};

// An error that says why a drawing file is not read in a text of its own (from the
// message table) in place of its result code's text; the code stays for callers to go
// by. Damage found in the file's structure keeps its reason apart, for a recovery that
// fails on it to give again.
class QvError_DrawingFile : public QvError
{
public:
  QvError_DrawingFile(int resultCode, const QvString& text, const QvString& reason = QvString());
  // Why a read found the file damaged: the reason of a drawing-file error, or the whole
  // text of any other error that says more than its result code's text (a DXF reader's
  // names the line or offset of the group); empty when nothing more is said.
  static QvString reasonOf(const QvError& error);
  // Whether the error is a drawing-file error with a reason: one that names the part of
  // the file that is damaged.
  static bool namesDamagedPart(const QvError& error);
};

// The results of a plain read that a read with recovery may overcome: damaged check
// values, sections, maps and records, the record lengths, types and table indexes of
// drawings of R12 and older, and the groups and records of DXF files.
inline bool isDamageResult(int code)
{
  return code == eDwgCrcDoesNotMatch || code == eDwgNeedsRecovery || code == eDwgObjectImproperlyRead ||
         code == eBadDwgFile || code == eEndOfFile || code == eInvalidInput || code == eIllegalEntityType ||
         code == eInvalidIndex || code == eInvalidGroupCode || code == eBadDxfSequence;
}

// Whether the error refuses the file for what it is rather than for damage: a release not
// read, no drawing, an empty file, a password required, memory run out. A plain read
// refuses the file alike.
bool isRefusalOfTheFile(const QvError& error);

// Structure of a DWG file that cannot be right at the byte offset, for the reason (a
// message number): the result code (eDwgNeedsRecovery, or eRecoveryFailed where a
// recovery meets it) and "<its text>: <reason> (at byte <offset>)", e.g. "Dwg file needs
// recovery: the file ends inside its file header (at byte 128)".
[[noreturn]] void throwDwgDamage(int reasonMessage, std::uint64_t offset, int resultCode = eDwgNeedsRecovery);
[[noreturn]] void throwDwgDamage(const QvString& reason, int resultCode);
// The reason with the byte offset where the damage lies: "<reason> (at byte <offset>)".
QvString dwgDamageReason(const QvString& reason, std::uint64_t offset);
// The reason of a section that the file places, from the offset on, beyond its end.
QvString sectionBeyondEndReason(const char* section, std::uint64_t offset);
// Runs the read of one structure of a DWG file: an error it meets that neither refuses the
// file nor names a damaged part is thrown again, with its result code, with the reason (a
// message number with its arguments), which says where the damage lies, at the offset
// that offsetOf gives once the read has failed.
template <class Read, class OffsetOf, class... Arguments>
decltype(auto) readGivingDamageReason(Read&& read, OffsetOf&& offsetOf, int reasonMessage, Arguments... arguments)
{
  try {
    return read();
  }
  catch (const QvError& error) {
    if (isRefusalOfTheFile(error) || QvError_DrawingFile::namesDamagedPart(error))
      throw;
    throwDwgDamage(dwgDamageReason(errorMessageServices().messageText(reasonMessage, arguments...), offsetOf()),
                   error.resultCode());
  }
}
// The error of a recovering read that failed: the result code, "The drawing is damaged
// and could not be recovered", followed by the reason when one is known.
QvError recoveryFailure(int resultCode, const QvString& reason);
// A drawing of a release the loaders do not read, named by the first 6 bytes of its file
// (a text of six characters or fewer): eInvalidDwgVersion, with the release found and
// the releases read. Bytes that are no release name (six letters, digits or points) are
// no drawing: notADrawing().
QvError releaseNotRead(const char* release);
// A file that is neither a DWG nor a DXF drawing (no DWG release, and a first line that
// is no DXF group code): eInvalidGroupCode, as for the group it fails on.
QvError notADrawing();
// A file of no bytes: eEndOfFile.
QvError emptyFile();
