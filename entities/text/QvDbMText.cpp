#include "entities/text/QvDbMText.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/text/QvTextIterator.h"
#include "entities/QvDbCurve.h"
#include "entities/text/QvTextFields.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/fields/QvDbField.h"
#include "runtime/QvCodePageMapper.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMText, QvDbEntity, 44)
QV_DEFINE_DB_FACTORY(QvDbMText, QvDbMTextImpl)

namespace {

constexpr double kDirectionTolerance = 1e-10;
constexpr int kDwgVersionWithDefinedHeight = kDwgR2004 + 1;
constexpr int kDwgVersionWithBackground = kDwgR2000 + 1;
constexpr int kDwgVersionWithLineSpacing = kDwgAC1500;
constexpr std::uint8_t kBackgroundFill = 0x1;
// The mask takes the colour behind the drawing.
constexpr std::uint8_t kBackgroundOfDrawing = 0x2;
// The grey behind field text, 0x00BBGGRR.
constexpr std::uint32_t kFieldBoxColor = 0x00C0C0C0;

constexpr const char16_t* kMTextMarker = u"AcDbMText";
constexpr const char16_t* kContentsRecordKey = u"ACAD_MTEXT_RT";
constexpr const char16_t* kLineSpacingBegin = u"MTEXTBEGIN";
constexpr const char16_t* kLineSpacingEnd = u"MTEXTEND";
constexpr const char16_t* kBackgroundBegin = u"ACAD_MTEXT_BBRT";
constexpr const char16_t* kBackgroundEnd = u"ACAD_MTEXT_BERT";

constexpr int kMessageSetToInt = 194;
constexpr int kMessageXAxisDirection = 252;

bool isText(const QvResBuf& item, const char16_t* text)
{
  return item.restype() == 1000 && item.getString() == text;
}

QvDbAuditInfo* auditOf(const QvDbFiler* filer)
{
  const QvDbFilerController* controller = filer->controller();
  return controller ? controller->auditInfo() : nullptr;
}

QvDbObjectId standardTextStyleOf(const QvDbDatabase* database)
{
  if (!database)
    return QvDbObjectId();
  const QvSmartPtr<QvDbSymbolTable> table(kQvNoCheck, database->textStyleTableId().openObjectOrThrow(kForRead).get());
  return table ? table->getAt(kStandardName) : QvDbObjectId();
}

QvDbObjectId styleOrStandard(const QvDbMTextImpl& d)
{
  return d.textStyleId.isNullId() ? standardTextStyleOf(d.database()) : d.textStyleId;
}

// A direction read from a file: made unit length, or (1, 0, 0) when it has none; each
// repair reported to the audit.
QvGeVector3d checkedXDirection(const QvGeVector3d& direction, QvDbAuditInfo* info, const QvDbObjectId& id,
                               const QvDbDatabase* database)
{
  const double squared = direction.normSquared();
  const double length = std::sqrt(squared);
  if (std::fabs(squared - 1.0) <= kDirectionTolerance * kDirectionTolerance || std::fabs(length - 1.0) <= kDirectionTolerance)
    return direction;
  const bool normalizes = length >= kDirectionTolerance * kDirectionTolerance;
  if (info) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    info->printError(id.fetchObject(kForRead, true).get(), auditMessage(database, kMessageXAxisDirection),
                     auditMessage(database, kMessageInvalid),
                     normalizes ? auditMessage(database, kMessageNormalized) : QvString(u"1.0 0.0 0.0"));
  }
  return normalizes ? direction / length : QvGeVector3d::xAxisVector;
}

QvGeVector3d directionOfAngle(double angle, const QvGeVector3d& normal)
{
  return multiplyMatrixVector(QvGeMatrix4x4::frameOfNormal(normal),
                              QvGeVector3d(std::cos(angle), std::sin(angle), 0.0));
}

// The DWG form of the MText part. The normal is the extrusion form, the contents the
// narrow form before R2007.
struct MTextDwgFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& m = const_cast<QvDbMTextImpl&>(d);
    const int v = io.version();
    io.point3d(d.location);
    io.dwg([&](QvDbDwgFiler* filer) { m.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.vector3d(d.xDirection);
    io.real(d.width);
    if (v >= kDwgVersionWithDefinedHeight)
      io.real(d.definedHeight);
    io.real(d.textHeight);
    io.int16As(d.attachment);
    io.int16As(d.drawingDirection);
    io.real(d.actualHeight);
    io.real(d.actualWidth);
    io.dwg([&](QvDbDwgFiler* filer) { m.contents = filer->readString(); },
           [&](QvDbDwgFiler* filer) {
             if (filer->dwgVersion() >= kDwgR2007)
               filer->writeString(d.contents);
             else
               filer->writeString(QvString(encodeMTextForCodePage(d.contents, d.database(), styleOrStandard(d))));
           });
    io.dwg([&](QvDbDwgFiler* filer) { m.textStyleId = filer->readHardPointerId(); },
           [&](QvDbDwgFiler* filer) { filer->writeHardPointerId(styleOrStandard(d)); });
    if (v >= kDwgVersionWithLineSpacing) {
      io.int16(d.lineSpacingStyle);
      io.real(d.lineSpacingFactor);
      io.dwg([](QvDbDwgFiler* filer) { filer->readBool(); }, [](QvDbDwgFiler* filer) { filer->writeBool(false); });
    }
    if (v >= kDwgVersionWithBackground) {
      io.int32As(d.backgroundFlags);
      if (io.when(d.backgroundFlags & kBackgroundFill)) {
        io.real(d.backgroundScaleFactor);
        io.color(d.backgroundColor);
        io.int32(d.backgroundTransparency);
      }
    }
  }
};

// Narrow contents cut into chunks of whole characters and escapes, each handed on with
// its group: 3, and 1 for the last.
template <class Take>
void forEachNarrowChunk(const QvAnsiString& encoded, const QvDbDatabase* database, Take&& take)
{
  QvNarrowTextState state;
  QvTextIterator::initAt(state, encoded, database ? database->currentDWGCODEPAGE() : 0);
  QvAnsiString chunk;
  for (int code; (code = QvTextIterator::copyUpToNarrow(state, kDxfTextChunk, chunk)) != kTextChunkNone;)
    take(code, QvString(chunk));
}

}

void writeDxfMTextContents(QvDbDxfFiler* filer, const QvString& contents, QvDbDatabase* database,
                           const QvDbObjectId& style)
{
  const bool narrow = filer->dwgVersion() < kDwgR2007;
  if (contents.length() < kDxfTextChunk) {
    filer->writeString(1, narrow ? QvString(encodeMTextForCodePage(contents, database, style)) : contents);
    return;
  }
  if (!narrow) {
    QvTextIterator iterator(contents.text(), -1, true, 0, 0, nullptr);
    QvString chunk;
    for (int code; (code = iterator.copyUpTo(kDxfTextChunk, chunk)) != kTextChunkNone;)
      filer->writeString(code, chunk);
    return;
  }
  forEachNarrowChunk(encodeMTextForCodePage(contents, database, style), database,
                     [&](int code, const QvString& chunk) { filer->writeString(code, chunk); });
}

namespace {

// The round trip of an MText read from DXF needs its extended data and extension
// dictionary, which the file gives later: it runs once the file is read.
class MTextRoundTripResolver : public QvDxfLoadResolver
{
public:
  explicit MTextRoundTripResolver(const QvDbObjectId& id)
      : m_id(id)
  {
  }
  void resolve(QvDbDatabase*) override
  {
    const QvSmartPtr<QvDbMText> text(kQvNoCheck, m_id.fetchObject(kForWrite).get());
    if (!text)
      return;
    text->mtextImpl()->readRoundTripSections();
    text->mtextImpl()->readContentsRecord(text.get());
  }

private:
  QvDbObjectId m_id;
};

// The items of a section of the "ACAD" extended data: pairs of a 1070 tag and a value,
// up to the end marker or the end of the list. Answers the position after the section.
template <class Apply>
std::size_t readSection(const std::vector<QvSmartPtr<QvResBuf>>& items, std::size_t begin, const char16_t* end,
                        Apply&& apply)
{
  std::size_t at = begin + 1;
  while (at < items.size() && !isText(*items[at], end)) {
    if (items[at]->restype() != 1070)
      throw QvError(eInvalidResBuf);
    const std::int16_t tag = items[at]->getInt16();
    if (at + 1 >= items.size())
      break;
    apply(tag, *items[at + 1]);
    at += 2;
  }
  return std::min(at + 1, items.size());
}

using SectionValues = std::vector<std::pair<std::int16_t, QvSmartPtr<QvResBuf>>>;

// A section appended to the "ACAD" extended data: its begin text, each value after its
// 1070 tag, its end text.
void appendSection(std::vector<QvSmartPtr<QvResBuf>>& items, const char16_t* begin, const char16_t* end,
                   const SectionValues& values)
{
  items.push_back(newResBufString(1000, begin));
  for (const auto& [tag, value] : values) {
    items.push_back(newResBufInt16(1070, tag));
    items.push_back(value);
  }
  items.push_back(newResBufString(1000, end));
}

// The entry of the extension dictionary under the key, opened for write; null without one.
QvSmartPtr<QvDbObject> contentsRecordOf(QvDbObject* object, QvSmartPtr<QvDbDictionary>* dictionary = nullptr)
{
  const QvDbObjectId extensionId = object->extensionDictionaryId();
  if (extensionId.isNullId())
    return {};
  QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, extensionId.fetchObject(kForWrite).get());
  if (!extension || !extension->has(kContentsRecordKey))
    return {};
  if (dictionary)
    *dictionary = extension;
  return extension->getAt(kContentsRecordKey).fetchObject(kForWrite, true);
}

void removeContentsRecord(QvDbObject* object, QvDbDictionary* extension, QvDbObject* record)
{
  if (record)
    record->setErased(true);
  extension->remove(kContentsRecordKey);
  if (extension->numEntries() == 0)
    object->releaseExtensionDictionary();
}

int codePageOf(const QvDbDatabase* database)
{
  return database ? database->currentDWGCODEPAGE() : kDefaultNarrowCodePage;
}

// The digit of "\M+N" that names a big font's code page.
char digitOfBigFontCodePage(int codePage)
{
  switch (codePage) {
  case 22: case 38: return '1';
  case 41: return '2';
  case 40: return '3';
  case 42: return '4';
  case 39: return '5';
  default: return '0';
  }
}

void appendHex(QvArray<char>& bytes, const char* prefix, unsigned value)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char* p = prefix; *p; ++p)
    bytes.append(*p);
  for (int shift = 12; shift >= 0; shift -= 4)
    bytes.append(kDigits[(value >> shift) & 0xF]);
}

void appendCode(QvArray<char>& bytes, std::uint16_t code)
{
  if (code >> 8)
    bytes.append(char(code >> 8));
  bytes.append(char(code & 0xFF));
}

}

// ---- Encoding ----

QvAnsiString encodeMTextForCodePage(const QvString& contents, QvDbDatabase* database, const QvDbObjectId& styleId)
{
  const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, styleId.fetchObject(kForRead).get());
  const int drawingCodePage = codePageOf(database);
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  std::vector<QvMTextParagraph> paragraphs;
  if (style)
    stack.front().putBigFontFileName(style->bigFontFileName());
  QvMTextIterator iterator(contents, false, drawingCodePage);
  iterator.encodingMode = true;
  iterator.database = database;
  iterator.parseFragments(fragments, stack, paragraphs, false);

  // For each character the fragment whose text it stands in, when that one has a big font.
  std::vector<const QvMTextFragment*> bigFontOf(std::size_t(contents.length()), nullptr);
  for (const QvMTextFragment& f : fragments) {
    if (f.bigFontFileName().isEmpty() || f.runStart < 0)
      continue;
    for (int i = f.runStart; i < f.runStart + f.runLength && i < contents.length(); ++i)
      bigFontOf[std::size_t(i)] = &f;
  }

  QvArray<char> bytes;
  for (int i = 0; i < contents.length(); ++i) {
    const char16_t ch = contents[i];
    std::uint16_t code = 0;
    if (ch < 127) {
      bytes.append(char(ch));
      continue;
    }
    if (const QvMTextFragment* f = bigFontOf[std::size_t(i)]) {
      if (unicodeToCodePage(ch, drawingCodePage, &code) == eOk) {
        appendCode(bytes, code);
        continue;
      }
      const int charset = int((f->fontDescriptor.flags >> 8) & 0xFF);
      const int fontCodePage = charset ? codePageOfCharset(charset) : drawingCodePage;
      const int bigFontCodePage = codePageOfBigFont(f->bigFontFileName());
      std::uint16_t unused = 0;
      const bool fontLacks = fontCodePage == drawingCodePage || unicodeToCodePage(ch, fontCodePage, &unused) != eOk;
      if (fontLacks && bigFontCodePage && unicodeToCodePage(ch, bigFontCodePage, &code) == eOk) {
        const char prefix[] = {'\\', 'M', '+', digitOfBigFontCodePage(bigFontCodePage), 0};
        appendHex(bytes, prefix, code);
        continue;
      }
      appendHex(bytes, "\\U+", ch);
      continue;
    }
    if (unicodeToCodePage(ch, kDefaultNarrowCodePage, &code) == eOk)
      appendCode(bytes, code);
    else
      appendHex(bytes, "\\U+", ch);
  }
  return QvAnsiString(bytes.begin(), int(bytes.length()), drawingCodePage);
}

double mtextRoundTripChecksum(const QvAnsiString& text)
{
  double sum = 0.0;
  for (int i = 0; i < text.length(); ++i)
    sum += double(i + 1) * double(static_cast<signed char>(text.text()[i]));
  return sum;
}

// ---- The record ----

QvDbObjectId QvDbMTextImpl::resolvedTextStyle()
{
  if (textStyleId.isNullId())
    textStyleId = standardTextStyleOf(database());
  return textStyleId;
}

void QvDbMTextImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvDbDatabase* owner = database();
  QvDbObject* self = objectId().fetchObject(kForRead, true).get();
  const bool fix = info->repairsErrors();
  int findings = 0;
  const auto report = [&](const QvString& item, const QvString& problem, const QvString& repair) {
    ++findings;
    info->printError(self, item, problem, repair);
  };
  if (lineSpacingStyle != 1 && lineSpacingStyle != 2) {
    report(QvString::format(u"Line spacing style (%d)", int(lineSpacingStyle)), QvString::format(u"Not %d or %d", 1, 2),
           auditMessage(owner, kMessageSetToInt, 1));
    if (fix)
      lineSpacingStyle = 1;
  }
  // The attachments are the nine points of the frame.
  if (attachment < 1 || attachment > 9) {
    report(QvString::format(u"Attachment point (%d)", int(attachment)), auditMessage(owner, kMessageNotInRange, 1, 9),
           auditMessage(owner, kMessageSetToInt, 1));
    if (fix)
      attachment = 1;
  }
  if (drawingDirection < 1 || drawingDirection > 5) {
    report(QvString::format(u"Drawing direction (%d)", int(drawingDirection)), auditMessage(owner, kMessageNotInRange, 1, 5),
           auditMessage(owner, kMessageSetToInt, 1));
    if (fix)
      drawingDirection = 1;
  }
  const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, textStyleId.fetchObject(kForRead).get());
  if (!textStyleId.isNullId() && (!style || style->holdsShapeFile())) {
    report(auditMessage(owner, kMessageTextStyle, auditIdText(textStyleId).text()), auditMessage(owner, kMessageInvalid),
           auditMessage(owner, kMessageSetToDefault));
    if (fix) {
      if (!owner)
        throw QvError(eNoDatabase);
      textStyleId = standardTextStyleOf(owner);
    }
  }
  if (self) {
    QvSmartPtr<QvDbDictionary> extension;
    const QvSmartPtr<QvDbObject> record = contentsRecordOf(self, &extension);
    if (extension && !QvDbXrecord::cast(record.get())) {
      report(QvString::format(u"Extension dictionary entry \"%ls\" %ls", kContentsRecordKey,
                              auditObjectText(record.get()).text()),
             auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageRemoved));
      if (fix)
        removeContentsRecord(self, extension.get(), record.get());
    }
  }
  info->addErrorsFound(findings);
  if (fix)
    info->addErrorsFixed(findings);
}

// ---- Filing ----

int QvDbMText::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbMTextImpl* d = impl();
  d->fragmentCache.clear();
  readDwgFields<MTextDwgFields>(filer, *d);
  QvDbAuditInfo* info = auditOf(filer);
  d->normal = QvDbEntityImpl::auditNormalVector(d->normal, info, d->objectId());
  d->xDirection = checkedXDirection(d->xDirection, info, d->objectId(), d->database());
  if (filer->filerKind() == kFileFiler && d->textHeight == 0.0 && d->database())
    d->textHeight = d->database()->currentTEXTSIZE();
  return eOk;
}

void QvDbMText::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<MTextDwgFields>(filer, std::as_const(*impl()));
}

int QvDbMText::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbMTextImpl* d = impl();
  // A layout of what was there before would show stale text.
  d->fragmentCache.clear();
  if (!filer->atSubclass(kMTextMarker))
    return eOk;
  QvDbAuditInfo* info = auditOf(filer);
  d->contents.setEmpty();
  bool directionGiven = false;
  double angle = 0.0;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 1: case 3: d->contents += filer->readString(); break;
    case 7: {
      const QvString name = filer->readString();
      QvDbDatabase* database = d->database() ? d->database() : filer->database();
      if (!database)
        throw QvError(eNoDatabase);
      const QvSmartPtr<QvDbSymbolTable> table(kQvNoCheck, database->textStyleTableId().openObjectOrThrow(kForRead).get());
      const QvDbObjectId found = table ? table->getAt(name) : QvDbObjectId();
      if (!found.isNullId()) {
        d->textStyleId = found;
      }
      else if (info) {
        info->addErrorsFound(1);
        info->addErrorsFixed(1);
        info->printError(this, auditMessage(database, kMessageTextStyle, name.text()), auditMessage(database, kMessageInvalid),
                         symbolTableRecordName(styleOrStandard(*d)));
      }
      break;
    }
    case 10: d->location = filer->readPoint3d(); break;
    case 11:
      d->xDirection = checkedXDirection(filer->readVector3d(), info, d->objectId(), d->database());
      directionGiven = true;
      break;
    case 40: d->textHeight = filer->readDouble(); break;
    case 41: d->width = filer->readDouble(); break;
    case 42: d->actualWidth = filer->readDouble(); break;
    case 43: d->actualHeight = filer->readDouble(); break;
    case 44: d->lineSpacingFactor = filer->readDouble(); break;
    case 45: d->backgroundScaleFactor = filer->readDouble(); break;
    case 46: d->definedHeight = filer->readDouble(); break;
    case 50: angle = filer->readAngle(); break;
    case 63:
      filer->pushBackItem();
      d->backgroundColor.readDxfColor(filer, 1);
      break;
    case 71: d->attachment = std::uint8_t(filer->readInt16()); break;
    case 72: d->drawingDirection = std::uint8_t(filer->readInt16()); break;
    case 73: d->lineSpacingStyle = filer->readInt16(); break;
    case 90: d->backgroundFlags = std::uint8_t(filer->readInt32()); break;
    case 210: d->normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), info, d->objectId()); break;
    case 441: d->backgroundTransparency = filer->readInt32(); break;
    case 101:
      // The embedded object (column data) of newer files ends the fields; its groups
      // reuse the codes above, so it is passed over whole.
      while (!filer->atFieldsEnd())
        filer->nextCode();
      break;
    default: break;
    }
  }
  if (!directionGiven && std::fabs(angle) > kDirectionTolerance)
    d->xDirection = directionOfAngle(angle, d->normal);
  if (d->textHeight == 0.0 && d->database())
    d->textHeight = d->database()->currentTEXTSIZE();
  if (filer->dwgVersion() <= kDwgR2000 && filer->controller() && !d->objectId().isNullId())
    filer->controller()->addLoadResolver(std::make_unique<MTextRoundTripResolver>(d->objectId()));
  return eOk;
}

void QvDbMText::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  const QvDbMTextImpl* d = impl();
  const int version = filer->dwgVersion();
  filer->writeSubclassMarker(kMTextMarker);
  filer->writePoint3d(10, d->location);
  filer->writeDouble(40, d->textHeight < 1e-16 ? 0.0 : d->textHeight);
  filer->writeDouble(41, d->width);
  if (version >= kDwgVersionWithDefinedHeight)
    filer->writeDouble(46, d->definedHeight);
  filer->writeInt16(71, d->attachment);
  filer->writeInt16(72, d->drawingDirection);
  if (!d->database())
    throw QvError(eNoDatabase);
  const QvDbObjectId style = styleOrStandard(*d);
  writeDxfMTextContents(filer, d->contents, d->database(), style);
  if (style != standardTextStyleOf(d->database()))
    filer->writeString(7, symbolTableRecordName(style));
  filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zAxisVector);
  filer->writeVector3dIfNotDefault(11, d->xDirection, QvGeVector3d::xAxisVector);
  if (version > kDwgR14) {
    filer->writeInt16(73, d->lineSpacingStyle);
    filer->writeDouble(44, d->lineSpacingFactor);
  }
  if (version > kDwgR2000 && d->backgroundFlags) {
    filer->writeInt32(90, d->backgroundFlags);
    d->backgroundColor.writeDxfColor(filer, 1);
    filer->writeDouble(45, d->backgroundScaleFactor);
    filer->writeInt32(441, d->backgroundTransparency);
  }
}

// ---- Accessors ----

QvDbMTextImpl* QvDbMText::changing()
{
  requireWriteAccess();
  impl()->fragmentCache.clear();
  return impl();
}

QvGePoint3d QvDbMText::locationPoint() const
{
  requireReadAccess();
  return impl()->location;
}

void QvDbMText::putLocation(const QvGePoint3d& point)
{
  changing()->location = point;
}

QvGeVector3d QvDbMText::normalVector() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbMText::putNormal(const QvGeVector3d& normal)
{
  QvDbMTextImpl* d = changing();
  const double length = normal.norm();
  if (!(length > kDirectionTolerance))
    throw QvError(eInvalidInput);
  d->normal = normal / length;
}

QvGeVector3d QvDbMText::xDirectionVector() const
{
  requireReadAccess();
  return impl()->xDirection;
}

void QvDbMText::putDirection(const QvGeVector3d& direction)
{
  const QvGeVector3d unit = direction.unitCopy();
  changing()->xDirection = unit;
}

void QvDbMText::putRotation(double angle)
{
  QvDbMTextImpl* d = changing();
  d->xDirection = directionOfAngle(angle, d->normal);
}

double QvDbMText::width() const
{
  requireReadAccess();
  return impl()->width;
}

void QvDbMText::putWidth(double width)
{
  changing()->width = width;
}

double QvDbMText::textHeight() const
{
  requireReadAccess();
  return impl()->textHeight;
}

void QvDbMText::putTextHeight(double height)
{
  changing()->textHeight = height;
}

QvDbObjectId QvDbMText::textStyle()
{
  requireReadAccess();
  return impl()->resolvedTextStyle();
}

void QvDbMText::putTextStyle(const QvDbObjectId& styleId)
{
  QvDbMTextImpl* d = changing();
  d->textStyleId = styleId;
  d->adoptDatabaseOf(styleId);
}

std::uint8_t QvDbMText::attachment() const
{
  requireReadAccess();
  return impl()->attachment;
}

void QvDbMText::putAttachment(std::uint8_t attachment)
{
  changing()->attachment = attachment;
}

int QvDbMText::horizontalMode() const
{
  switch (attachment()) {
  case 2: case 5: case 8: return 1;
  case 3: case 6: case 9: return 2;
  default: return 0;
  }
}

void QvDbMText::putHorizontalMode(int mode)
{
  QvDbMTextImpl* d = changing();
  if (mode < 0 || mode > 2)
    throw QvError(eNotApplicable);
  const int rowStart = d->attachment >= 4 && d->attachment <= 9 ? (d->attachment - 1) / 3 * 3 + 1 : 1;
  d->attachment = std::uint8_t(rowStart + mode);
}

int QvDbMText::verticalMode() const
{
  const std::uint8_t a = attachment();
  if (a >= 4 && a <= 6)
    return 2;
  return a >= 7 && a <= 9 ? 1 : 3;
}

void QvDbMText::putVerticalMode(int mode)
{
  QvDbMTextImpl* d = changing();
  if (mode < 1 || mode > 3)
    throw QvError(eNotApplicable);
  const int column = horizontalMode();
  const int rowStart = mode == 1 ? 7 : mode == 2 ? 4 : 1;
  d->attachment = std::uint8_t(rowStart + column);
}

std::uint8_t QvDbMText::drawingDirection() const
{
  requireReadAccess();
  return impl()->drawingDirection;
}

QvString QvDbMText::contents() const
{
  requireReadAccess();
  return impl()->contents;
}

int QvDbMText::putContents(const QvString& contents)
{
  QvDbMTextImpl* d = changing();
  d->contents = contents;
  return contents.length();
}

double QvDbMText::lineSpacingFactor() const
{
  requireReadAccess();
  return impl()->lineSpacingFactor;
}

std::int16_t QvDbMText::lineSpacingStyle() const
{
  requireReadAccess();
  return impl()->lineSpacingStyle;
}

std::uint8_t QvDbMText::backgroundFlags() const
{
  requireReadAccess();
  return impl()->backgroundFlags;
}

double QvDbMText::backgroundScaleFactor() const
{
  requireReadAccess();
  return impl()->backgroundScaleFactor;
}

QvCmColor QvDbMText::backgroundColor() const
{
  requireReadAccess();
  return impl()->backgroundColor;
}

double QvDbMText::definedHeight() const
{
  requireReadAccess();
  return impl()->definedHeight;
}

double QvDbMText::actualWidth() const
{
  requireReadAccess();
  return impl()->actualWidth;
}

double QvDbMText::actualHeight() const
{
  requireReadAccess();
  return impl()->actualHeight;
}

// ---- Transformation ----

namespace {

// The colour the layout gives text without a colour code: the entity's own at drawing.
constexpr EntityColor kOwnColor{std::uint32_t(kColorNone) << 24};

// From the MText's own frame to the world: x along its direction, z along its normal,
// the origin at its location.
QvGeMatrix4x4 frameOf(const QvDbMTextImpl& d)
{
  const QvGeVector3d normal = d.normal.unitCopy();
  QvGeVector3d x = d.xDirection - normal * d.xDirection.dot(normal);
  x = x.isZeroLength() ? QvGeMatrix4x4::frameOfNormal(normal).xColumn() : x.unitCopy();
  QvGeMatrix4x4 frame;
  frame.assignAxes(d.location, x, normal.cross(x), normal);
  return frame;
}

} // namespace

QvMTextLayoutInput QvDbMTextImpl::layoutInput(const QvDbDatabase* drawing) const
{
  QvMTextLayoutInput in;
  in.contents = contents;
  giTextStyleFromRecordId(textStyleId.isNullId() ? standardTextStyleOf(drawing) : textStyleId, in.style);
  // Directions 1 and 2 flow across, 3 and 4 down, others as the style does.
  if (drawingDirection >= 1 && drawingDirection <= 4)
    in.style.putVertical(drawingDirection >= 3);
  in.color = kOwnColor;
  in.width = width;
  in.textHeight = textHeight;
  in.lineSpacingFactor = lineSpacingFactor;
  in.lineSpacingStyle = lineSpacingStyle;
  in.attachment = attachment;
  in.codePage = codePageOf(drawing);
  in.wordsOnly = wordsOnly;
  return in;
}

namespace {

// The layout cache, filled when empty by measuring in the context; the text of a field
// stands for the contents.
const std::vector<QvMTextPlacedFragment>& laidOut(const QvDbMText& mtext, QvDbMTextImpl& d,
                                                  const QvGiContextForDbDatabase& context)
{
  if (!d.fragmentCache.empty())
    return d.fragmentCache;
  QvMTextLayoutInput in = d.layoutInput(context.database());
  // The field's text keeps its field markers, so that its fields show on boxes.
  if (std::optional<QvString> fieldText = heldFieldText(mtext, QvDbField::kDrawMode)) {
    in.contents = *fieldText;
    in.fieldsEnabled = true;
  }
  QvMTextLayout layout = layoutMText(context, in);
  d.fragmentCache = std::move(layout.fragments);
  d.actualWidth = layout.actualWidth;
  d.actualHeight = layout.actualHeight;
  return d.fragmentCache;
}

// The box of the laid-out text, underlines and overlines included, in the world.
QvGeExtents3d extentsOf(const std::vector<QvMTextPlacedFragment>& fragments, const QvGeMatrix4x4& frame,
                        const QvGiContextForDbDatabase& context)
{
  QvGeExtents3d box;
  for (const QvMTextPlacedFragment& fragment : fragments) {
    if (!fragment.text.isEmpty()) {
      QvGePoint3d minimum, maximum;
      context.measureTextExtents(fragment.style, fragment.text.text(), fragment.text.length(), true, false, minimum,
                                 maximum, nullptr);
      if (minimum.x != maximum.x || minimum.y != maximum.y) {
        const QvGeVector3d at = fragment.position - QvGePoint3d::originPoint;
        for (const QvGePoint3d& corner : {minimum, QvGePoint3d(maximum.x, minimum.y, 0.0), maximum,
                                          QvGePoint3d(minimum.x, maximum.y, 0.0)})
          box.addPoint(multiplyMatrixPoint(frame, corner + at));
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (fragment.hasUnderline)
        box.addPoint(multiplyMatrixPoint(frame, fragment.underline[i]));
      if (fragment.hasOverline)
        box.addPoint(multiplyMatrixPoint(frame, fragment.overline[i]));
    }
  }
  return box;
}

// A context over the MText's database, or the drawing's when it has none, for measuring.
class MeasuringContext : public QvGiMeasuringContext
{
public:
  MeasuringContext(const QvDbMTextImpl& d, const QvGiContext* drawing)
      : QvGiMeasuringContext(d.database() ? d.database() : drawing ? drawing->database() : nullptr, drawing)
  {
  }
};

bool isVertical(const QvDbMTextImpl& d)
{
  if (d.drawingDirection >= 1 && d.drawingDirection <= 4)
    return d.drawingDirection >= 3;
  const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, styleOrStandard(d).fetchObject(kForRead).get());
  return style && style->isVertical();
}

// The background mask: the frame grown by the scale factor's margin of text heights;
// the negative factors pick a margin of 0.1 or 0.25 heights, and two of each widen the
// left side or raise the top.
std::array<QvGePoint3d, 4> maskCorners(const QvDbMTextImpl& d, const QvGePoint3dArray& frame)
{
  double a = d.backgroundScaleFactor;
  const auto near = [&](double value) { return std::fabs(a - value) <= kDirectionTolerance; };
  bool widenLeft = false, raiseTop = false;
  if (a < 0.0) {
    widenLeft = near(-1.1) || near(-1.25);
    raiseTop = !widenLeft && (near(-2.2) || near(-2.5));
    a = near(-1.1) || near(-2.2) ? 1.1 : 1.25;
  }
  const QvGeMatrix4x4 axes = frameOf(d);
  const QvGeVector3d x = axes.xColumn();
  const QvGeVector3d up = axes.yColumn();
  const double margin = (a - 1.0) * d.textHeight;
  const QvGeVector3d across = x * margin;
  const QvGeVector3d above = up * margin;
  std::array<QvGePoint3d, 4> c = {frame[0] + above - across, frame[2] - above - across, frame[3] - above + across,
                                  frame[1] + above + across};
  if (widenLeft) {
    c[0] -= x * (1.8 * d.textHeight);
    c[1] -= x * (1.8 * d.textHeight);
  }
  if (raiseTop) {
    c[0] += up * (0.8 * d.textHeight);
    c[3] += up * (0.8 * d.textHeight);
  }
  return c;
}

// The packed colour of a colour 0x00BBGGRR.
std::uint32_t packedOfRgb(std::uint32_t rgb)
{
  return std::uint32_t(kColorByColor) << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

} // namespace

bool showsFieldBoxes(const QvDbDatabase* database)
{
  return database && database->hostServices() && database->hostServices()->getFIELDDISPLAY() != 0;
}

void drawFieldBox(QvGiCommonDraw& draw, const QvGePoint3d* corners)
{
  QvGiSubEntityTraits& traits = draw.traitsInterface();
  const int ownFill = traits.fillKind();
  const std::uint32_t ownColor = traits.packedColor();
  traits.setFillKind(kFillAlways);
  traits.setPackedColor(packedOfRgb(kFieldBoxColor));
  draw.geometryInterface().drawPolygon(4, corners);
  traits.setFillKind(ownFill);
  traits.setPackedColor(ownColor);
}

void QvDbMText::computeActualSize() const
{
  requireReadAccess();
  if (!impl()->fragmentCache.empty())
    return;
  const MeasuringContext context(*impl(), nullptr);
  laidOut(*this, *impl(), *context);
}

QvGePoint3dArray QvDbMText::frameCornerPoints() const
{
  computeActualSize();
  const QvDbMTextImpl& d = *impl();
  const bool down = isVertical(d);
  const double reference = std::fabs(d.width) <= kDirectionTolerance ? 0.0 : d.width;
  const double w = down ? d.actualWidth : (reference != 0.0 ? reference : d.actualWidth);
  const double h = down ? (reference != 0.0 ? reference : d.actualHeight) : d.actualHeight;
  const int a = d.attachment >= 2 && d.attachment <= 9 ? d.attachment : 1;
  const int column = (a - 1) % 3;
  const int row = (a - 1) / 3;
  const double left = column == 0 ? 0.0 : column == 1 ? -w / 2.0 : -w;
  const double top = row == 0 ? 0.0 : row == 1 ? h / 2.0 : h;
  const QvGeMatrix4x4 frame = frameOf(d);
  QvGePoint3dArray corners;
  for (const QvGePoint3d& p : {QvGePoint3d(left, top, 0.0), QvGePoint3d(left + w, top, 0.0),
                               QvGePoint3d(left, top - h, 0.0), QvGePoint3d(left + w, top - h, 0.0)})
    corners.append(multiplyMatrixPoint(frame, p));
  return corners;
}

int QvDbMText::geometricExtents(QvGeExtents3d& extents) const
{
  extents = QvGeExtents3d();
  for (const QvGePoint3d& corner : frameCornerPoints())
    extents.addPoint(corner);
  return eOk;
}

bool QvDbMText::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  QvDbMTextImpl* d = impl();
  const MeasuringContext context(*d, worldDraw->drawContext());
  const std::vector<QvMTextPlacedFragment>& fragments = laidOut(*this, *d, *context);
  const bool forExtents = worldDraw->regenKind() == kGiForExtents;
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  const std::uint32_t ownColor = traits.packedColor();
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  if ((d->backgroundFlags & kBackgroundFill) != 0) {
    const int ownFill = traits.fillKind();
    if (!forExtents) {
      traits.setFillKind(kFillAlways);
      if ((d->backgroundFlags & kBackgroundOfDrawing) == 0)
        traits.setPackedColor(packedOfRgb(std::uint32_t(d->backgroundColor.red()) |
                                          std::uint32_t(d->backgroundColor.green()) << 8 |
                                          std::uint32_t(d->backgroundColor.blue()) << 16));
      else if (const auto* drawing = dynamic_cast<const QvGiContextForDbDatabase*>(worldDraw->drawContext()))
        traits.setPackedColor(packedOfRgb(drawing->canvasColor()));
    }
    const std::array<QvGePoint3d, 4> mask = maskCorners(*d, frameCornerPoints());
    geometry.drawPolygon(4, mask.data());
    traits.setFillKind(ownFill);
    traits.setPackedColor(ownColor);
    // The mask stands for the whole MText in the extents.
    if (forExtents)
      return true;
  }
  if (forExtents) {
    // Text adds nothing to the extents by itself: the box of its glyphs stands for it.
    const QvGeExtents3d box = extentsOf(fragments, frameOf(*d), *context);
    if (box.isValidExtents())
      worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
    return true;
  }
  const bool fieldBoxes = showsFieldBoxes((*context).database());
  geometry.pushModelMatrix(frameOf(*d));
  for (const QvMTextPlacedFragment& fragment : fragments) {
    if (fragment.isField && fieldBoxes && !fragment.text.isEmpty())
      drawFieldBox(*worldDraw, fragment.fieldBox);
    traits.setPackedColor(fragment.color.word() == kOwnColor.word() ? ownColor : fragment.color.word());
    if (!fragment.text.isEmpty())
      geometry.drawTextStyled(fragment.position, QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector,
                              fragment.text.text(), fragment.text.length(), true, fragment.style);
    if (fragment.hasUnderline)
      geometry.drawPolyline(2, fragment.underline);
    if (fragment.hasOverline)
      geometry.drawPolyline(2, fragment.overline);
  }
  geometry.popModelMatrix();
  traits.setPackedColor(ownColor);
  return true;
}

int QvDbMText::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  QvDbMTextImpl* d = impl();
  const double scale = matrix.axisScale();
  const QvGeVector3d oldY = d->normal.cross(d->xDirection);
  const QvGeVector3d xDirection = multiplyMatrixVector(matrix, d->xDirection) / scale;
  const QvGeVector3d normal = multiplyMatrixVector(matrix, d->normal) / scale;
  const QvGeVector3d yDirection = multiplyMatrixVector(matrix, oldY) / scale;
  const bool mirrors = xDirection.cross(yDirection).dot(normal) < 0.0;
  // A mirror follows MIRRTEXT: without a database it fails before anything changes.
  if (mirrors && !d->database())
    throw QvError(eNoDatabase);
  changing();
  const QvGeVector3d oldXInPlane = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(d->normal), d->xDirection);
  d->location = multiplyMatrixPoint(matrix, d->location);
  d->xDirection = xDirection;
  d->normal = normal;
  d->textHeight *= scale;
  d->width *= scale;
  if (mirrors) {
    if (d->database()->currentMIRRTEXT()) {
      d->normal = -d->normal;
    }
    else {
      const QvGeVector3d newXInPlane = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(normal), xDirection);
      const bool flipsAcross = (newXInPlane.x > kDirectionTolerance && oldXInPlane.x < -kDirectionTolerance) ||
                               (newXInPlane.x < -kDirectionTolerance && oldXInPlane.x > kDirectionTolerance);
      const int a = d->attachment;
      if (a >= 1 && a <= 9) {
        const int row = (a - 1) / 3;
        const int column = (a - 1) % 3;
        if (flipsAcross)
          d->attachment = std::uint8_t(row * 3 + (2 - column) + 1);
        else
          d->attachment = std::uint8_t((2 - row) * 3 + column + 1);
      }
      if (flipsAcross)
        d->xDirection = -d->xDirection;
    }
  }
  transformXData(matrix);
  return eOk;
}

QvDbObjectId QvDbMText::attachField(const QvString& propertyName, QvDbField* field)
{
  const QvDbObjectId id = QvDbEntity::attachField(propertyName, field);
  takePlainFieldText(*field, mtextImpl()->contents);
  return id;
}

int QvDbMText::detachField(const QvDbObjectId& fieldId)
{
  requireWriteAccess();
  return QvDbEntity::detachField(fieldId);
}

void QvDbMText::closeHook()
{
  if (graphicsChanged())
    impl()->fragmentCache.clear();
}

// ---- Round trip ----

void QvDbMTextImpl::readRoundTripSections()
{
  std::vector<QvSmartPtr<QvResBuf>> items = resBufItems(getXData(kAcadApplicationName, false));
  bool lineSpacingRead = false;
  bool backgroundRead = false;
  bool found = false;
  QvString colorName;
  QvString bookName;
  std::size_t at = 1;
  while (at < items.size()) {
    const bool lineSpacing = isText(*items[at], kLineSpacingBegin);
    const bool background = isText(*items[at], kBackgroundBegin);
    if (!lineSpacing && !background) {
      ++at;
      continue;
    }
    found = true;
    std::size_t end;
    if (lineSpacing) {
      const bool apply = !lineSpacingRead;
      lineSpacingRead = true;
      end = readSection(items, at, kLineSpacingEnd, [&](std::int16_t tag, const QvResBuf& value) {
        if (!apply)
          return;
        if (tag == 44)
          lineSpacingFactor = value.getDouble();
        else if (tag == 73)
          lineSpacingStyle = value.getInt16();
      });
    }
    else {
      const bool apply = !backgroundRead;
      backgroundRead = true;
      end = readSection(items, at, kBackgroundEnd, [&](std::int16_t tag, const QvResBuf& value) {
        if (!apply)
          return;
        switch (tag) {
        case 46: backgroundScaleFactor = value.getDouble(); break;
        case 64: backgroundColor = QvCmColor::fromWord(std::uint32_t(value.getInt32())); break;
        case 65: colorName = value.getString(); break;
        case 66: bookName = value.getString(); break;
        case 91: backgroundFlags = std::uint8_t(value.getInt32()); break;
        case 442: backgroundTransparency = value.getInt32(); break;
        default: break;
        }
      });
    }
    items.erase(items.begin() + std::ptrdiff_t(at), items.begin() + std::ptrdiff_t(end));
  }
  if (backgroundRead)
    backgroundColor.setNames(colorName, bookName);
  if (found)
    setXData(resBufChain(items).get(), false);
}

void QvDbMTextImpl::readContentsRecord(QvDbObject* object)
{
  QvSmartPtr<QvDbDictionary> extension;
  const QvSmartPtr<QvDbXrecord> record(kQvNoCheck, contentsRecordOf(object, &extension).get());
  if (!record)
    return;
  double storedChecksum = 0.0;
  QvString stored;
  for (QvSmartPtr<QvResBuf> item = record->dataChain(database()); item; item = QvSmartPtr<QvResBuf>(item->nextInChain())) {
    if (item->restype() == 40)
      storedChecksum = item->getDouble();
    else if (item->restype() == 1)
      stored += item->getString();
  }
  if (stored.isEmpty())
    return;
  const int codePage = codePageOf(database());
  if (std::fabs(mtextRoundTripChecksum(QvAnsiString(contents, codePage)) - storedChecksum) > kDirectionTolerance)
    return;
  contents = stored;
  removeContentsRecord(object, extension.get(), record.get());
}

void QvDbMTextImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  readRoundTripSections();
  readContentsRecord(object);
  setStatus(kStatusGraphicsChanged, false);
}

void QvDbMTextImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  // R12 has no MText: the entities its drawing makes take its place.
  if (version <= kDwgR12) {
    replaceByExplosion(object, version);
    return;
  }
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  std::vector<QvSmartPtr<QvResBuf>> items = resBufItems(getXData(kAcadApplicationName, false));
  const std::size_t before = items.size();
  if (items.empty())
    items.push_back(newResBufString(1001, kAcadApplicationName));
  if (version <= kDwgR14 && (lineSpacingFactor != 1.0 || lineSpacingStyle != 1)) {
    SectionValues values;
    if (lineSpacingStyle != 1)
      values.emplace_back(73, newResBufInt16(1070, lineSpacingStyle));
    if (lineSpacingFactor != 1.0)
      values.emplace_back(44, newResBufDouble(1040, lineSpacingFactor));
    appendSection(items, kLineSpacingBegin, kLineSpacingEnd, values);
  }
  if (version <= kDwgR2000 && (backgroundFlags & kBackgroundFill)) {
    appendSection(items, kBackgroundBegin, kBackgroundEnd,
                  {{91, newResBufInt32(1071, backgroundFlags)},
                   {46, newResBufDouble(1040, backgroundScaleFactor)},
                   {64, newResBufInt32(1071, std::int32_t(backgroundColor.colorWord()))},
                   {65, newResBufString(1000, backgroundColor.colorName())},
                   {66, newResBufString(1000, backgroundColor.bookName())},
                   {442, newResBufInt32(1071, backgroundTransparency)}});
  }
  if (items.size() != before && items.size() > 1)
    setXData(resBufChain(items).get(), false);
  if (version <= kDwgR2000)
    writeContentsRecord(object);
  setStatus(kStatusGraphicsChanged, false);
}

void QvDbMTextImpl::writeContentsRecord(QvDbObject* object)
{
  QvMTextIterator scan(contents, true, codePageOf(database()));
  if (scan.scanForParagraphCodes())
    return;
  const QvDbObjectId style = resolvedTextStyle();
  const QvAnsiString before = encodeMTextForCodePage(contents, database(), style);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database());
  QvMTextLayoutInput in = layoutInput(database());
  // Without a height of its own the text takes the style's.
  if (std::fabs(textHeight) <= kDirectionTolerance)
    in.textHeight = in.style.textSize;
  contents = flattenMTextParagraphs(context, in);
  context.bindDatabase(nullptr);
  std::vector<QvSmartPtr<QvResBuf>> data = {
      newResBufDouble(40, mtextRoundTripChecksum(encodeMTextForCodePage(contents, database(), style)))};
  if (before.length() < kDxfTextChunk)
    data.push_back(newResBufString(1, QvString(before)));
  else
    forEachNarrowChunk(before, database(),
                       [&](int, const QvString& chunk) { data.push_back(newResBufString(1, chunk)); });
  object->extensionXrecord(kContentsRecordKey, 1)->setDataChain(resBufChain(data).get());
}
