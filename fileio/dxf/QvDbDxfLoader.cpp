#include "fileio/dxf/QvDbDxfLoader.h"

#include "database/drawing/QvDbR12Completion.h"

#include "database/classes/QvProxyClass.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvRxEvent.h"
#include "database/core/QvXDataBlock.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"
#include "fileio/dxf/QvDxfLoaderShared.h"
#include "fileio/dxf/QvDxfTextGroups.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxIterator.h"
#include "runtime/QvStreamBuf.h"
#include "runtime/QvWideChar.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

QV_DEFINE_MEMBERS(QvDbDxfLoader, QvDbFilerController, u"QvDbDxfLoader")

using namespace QvDxfLoaderShared;

namespace {

constexpr int kHandleCode = 5;
constexpr int kDimStyleHandleCode = 105;
constexpr int kSubclassCode = 100;
constexpr int kFlagsCode = 70;
constexpr int kRowCountCode = 71;
constexpr int kMaxNesting = 16;
constexpr int kPaperSpaceCode = 67;
constexpr int kBlockNameAgainCode = 3;
constexpr int kApplicationCode = 102;
constexpr int kExtensionDictionaryCode = 360;
// The name a nameless block is given: an anonymous one, which the table numbers.
constexpr const char16_t* kAnonymousBlockName = u"*U";

// The applications whose extended data keep the true name of a block record written
// under an anonymous one.
constexpr const char16_t* kTrueNameApplications[] = {u"ACDBDYNAMICBLOCKTRUENAME", u"ACDBDYNAMICBLOCKTRUENAME2"};

// The class table's key of a DXF name: its lower-case form.
std::u16string classKey(const QvString& dxfName)
{
  std::u16string key(dxfName.text(), std::size_t(dxfName.length()));
  std::transform(key.begin(), key.end(), key.begin(), qvToLower);
  return key;
}

// The DXF names that stand for several classes: which one a record is comes from its
// last known subclass marker, or in files without markers from its flags.
struct SharedNameKind
{
  std::u16string_view dxfName;
  const char16_t* marker;
  const char16_t* className;
};

constexpr SharedNameKind kSharedNameKinds[] = {
    {u"POLYLINE", u"AcDb2dPolyline", u"AcDb2dPolyline"},
    {u"POLYLINE", u"AcDb3dPolyline", u"AcDb3dPolyline"},
    {u"POLYLINE", u"AcDbPolyFaceMesh", u"AcDbPolyFaceMesh"},
    {u"POLYLINE", u"AcDbPolygonMesh", u"AcDbPolygonMesh"},
    {u"VERTEX", u"AcDb2dVertex", u"AcDb2dVertex"},
    {u"VERTEX", u"AcDb3dPolylineVertex", u"AcDb3dPolylineVertex"},
    {u"VERTEX", u"AcDbPolygonMeshVertex", u"AcDbPolygonMeshVertex"},
    {u"VERTEX", u"AcDbPolyFaceMeshVertex", u"AcDbPolyFaceMeshVertex"},
    {u"VERTEX", u"AcDbFaceRecord", u"AcDbFaceRecord"},
    {u"INSERT", u"AcDbBlockReference", u"AcDbBlockReference"},
    {u"INSERT", u"AcDbMInsertBlock", u"AcDbMInsertBlock"},
    {u"DIMENSION", u"AcDbAlignedDimension", u"AcDbAlignedDimension"},
    {u"DIMENSION", u"AcDbRotatedDimension", u"AcDbRotatedDimension"},
    {u"DIMENSION", u"AcDb2LineAngularDimension", u"AcDb2LineAngularDimension"},
    {u"DIMENSION", u"AcDb3PointAngularDimension", u"AcDb3PointAngularDimension"},
    {u"DIMENSION", u"AcDbDiametricDimension", u"AcDbDiametricDimension"},
    {u"DIMENSION", u"AcDbRadialDimension", u"AcDbRadialDimension"},
    {u"DIMENSION", u"AcDbOrdinateDimension", u"AcDbOrdinateDimension"},
};

// The dimension classes by the type in the low four bits of an R12 dimension's flags;
// the types past these are none.
constexpr const char16_t* kDimensionByType[] = {
    u"AcDbRotatedDimension",   u"AcDbAlignedDimension", u"AcDb2LineAngularDimension",
    u"AcDbDiametricDimension", u"AcDbRadialDimension",  u"AcDb3PointAngularDimension",
    u"AcDbOrdinateDimension",
};

// The class of a marker-less record of a shared name, by its flags (70) and, for an
// insert, its row count (71). An R12 insert that gives either count is a multiple insert,
// even of one place; a newer file's insert without markers is one when a count is above 1.
const char16_t* classFromFlags(const QvString& dxfName, std::int32_t flags, std::int32_t rows, bool r12CountGiven)
{
  if (dxfName.compareNoCase(u"POLYLINE") == 0) {
    if (flags & 64)
      return u"AcDbPolyFaceMesh";
    if (flags & 16)
      return u"AcDbPolygonMesh";
    return flags & 8 ? u"AcDb3dPolyline" : u"AcDb2dPolyline";
  }
  if (dxfName.compareNoCase(u"VERTEX") == 0) {
    if ((flags & 128) && (flags & 64))
      return u"AcDbPolyFaceMeshVertex";
    if (flags & 128)
      return u"AcDbFaceRecord";
    if (flags & 64)
      return u"AcDbPolygonMeshVertex";
    return flags & 32 ? u"AcDb3dPolylineVertex" : u"AcDb2dVertex";
  }
  if (dxfName.compareNoCase(u"INSERT") == 0)
    return r12CountGiven || flags > 1 || rows > 1 ? u"AcDbMInsertBlock" : u"AcDbBlockReference";
  const std::size_t type = std::size_t(flags & 15);
  return type < std::size(kDimensionByType) ? kDimensionByType[type] : nullptr;
}

// The records whose failure is the file's: its symbol table records and dictionaries.
bool isFileStructure(const QvDbObject* object)
{
  return QvSmartPtr<QvDbSymbolTableRecord>(kQvNoCheck, object) || QvSmartPtr<QvDbDictionary>(kQvNoCheck, object);
}

// The vertex class of each polyline class, for vertices whose flags and markers do not
// say what they are: a polyface mesh's by its flags, as its vertices and face records
// share the kind.
struct VertexOfPolyline
{
  const char16_t* polylineClass;
  const char16_t* vertexClass;
};

constexpr VertexOfPolyline kVertexOfPolyline[] = {
    {u"AcDb2dPolyline", u"AcDb2dVertex"},
    {u"AcDb3dPolyline", u"AcDb3dPolylineVertex"},
    {u"AcDbPolygonMesh", u"AcDbPolygonMeshVertex"},
};

const char16_t* vertexClassOf(const QvRxClass* polylineClass)
{
  for (const VertexOfPolyline& kind : kVertexOfPolyline)
    if (polylineClass && polylineClass->className() == kind.polylineClass)
      return kind.vertexClass;
  return nullptr;
}

bool isSharedName(const QvString& dxfName)
{
  // Most names differ in length from every shared one.
  const std::size_t length = std::size_t(dxfName.length());
  return std::any_of(std::begin(kSharedNameKinds), std::end(kSharedNameKinds), [&](const SharedNameKind& kind) {
    return kind.dxfName.size() == length && dxfName.compareNoCase(kind.dxfName.data()) == 0;
  });
}

// The tables whose external-reference dependent records are bound after the load.
constexpr QvDbObjectId QvDbDatabaseImpl::*kBoundTables[] = {
    &QvDbDatabaseImpl::blockTableId,  &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabaseImpl::layerTableId,
    &QvDbDatabaseImpl::textStyleTableId, &QvDbDatabaseImpl::viewTableId, &QvDbDatabaseImpl::ucsTableId,
    &QvDbDatabaseImpl::regAppTableId, &QvDbDatabaseImpl::dimStyleTableId,
};

constexpr int kThumbnailChunkCode = 310;
constexpr std::uint32_t kSearchBlock = 1024;
constexpr std::string_view kSectionWord = "SECTION";
// How far before the word a text file's code line may begin: blanks, "0" and a line end.
constexpr std::uint32_t kCodeLineReach = 16;

// The offset of the last occurrence of the word in the stream, read backward in blocks
// that overlap by the word's length less one; -1 when it does not occur.
std::int64_t lastOccurrence(QvStreamBuf* input, std::string_view word)
{
  std::string block;
  for (std::uint32_t end = input->size(); end >= word.size();) {
    const std::uint32_t from = end > kSearchBlock ? end - kSearchBlock : 0;
    block.resize(end - from);
    input->moveTo(std::int32_t(from), kSeekFromStart);
    input->readBlock(block.data(), std::uint32_t(block.size()));
    if (const std::size_t at = block.rfind(word); at != std::string::npos)
      return std::int64_t(from) + std::int64_t(at);
    if (from == 0)
      break;
    end = from + std::uint32_t(word.size()) - 1;
  }
  return -1;
}

// Where the 0 group of the file's last section starts: the last "SECTION" of the file
// is the value of a 0 group, after its code line ("0" alone between blanks) in a text
// file and after its two code bytes, ending in a zero, in a binary one. -1 when the
// last "SECTION" is no such value: a thumbnail's own bytes never hold the word.
std::int64_t lastSectionStart(QvStreamBuf* input, bool binary)
{
  const std::int64_t at = lastOccurrence(input, kSectionWord);
  if (at < 0)
    return -1;
  const std::uint32_t from = std::uint32_t(std::max<std::int64_t>(0, at - kCodeLineReach));
  const std::uint32_t end = std::min<std::uint32_t>(input->size(), std::uint32_t(at + kSectionWord.size() + 1));
  std::string bytes(end - from, '\0');
  input->moveTo(std::int32_t(from), kSeekFromStart);
  input->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  const std::string_view before(bytes.data(), std::size_t(at - from));
  const std::string_view after = std::string_view(bytes).substr(before.size() + kSectionWord.size());
  if (binary)
    return before.ends_with(std::string_view("\0\0", 2)) && after == std::string_view("\0", 1) ? at - 2 : -1;
  const auto isLineEnd = [](char ch) { return ch == '\r' || ch == '\n'; };
  if (after.empty() || !isLineEnd(after[0]))
    return -1;
  // Back over the line end before the word (one or two characters) to the code line,
  // which begins after the line end before it, or at the start of the file.
  std::size_t codeEnd = before.size();
  for (int i = 0; i < 2 && codeEnd > 0 && isLineEnd(before[codeEnd - 1]); ++i)
    --codeEnd;
  if (codeEnd == before.size() || codeEnd == 0)
    return -1;
  const std::size_t lineEnd = before.find_last_of("\r\n", codeEnd - 1);
  if (lineEnd == std::string_view::npos && from != 0)
    return -1;
  const std::size_t codeStart = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  std::string_view code = before.substr(codeStart, codeEnd - codeStart);
  code.remove_prefix(std::min(code.size(), code.find_first_not_of(" \t")));
  code.remove_suffix(code.size() - std::min(code.size(), code.find_last_not_of(" \t") + 1));
  return code == "0" ? std::int64_t(from + codeStart) : -1;
}

// Binds a new object to an id that may already stand for it (references read ahead).
void placeObject(QvDbDatabase* database, QvDbObject* object, const QvDbObjectId& id)
{
  database->bindLoadedObject(object, id);
  database->noteObjectClass(object);
}

}

QvDbDxfLoader::QvDbDxfLoader()
{
  if (const QvSmartPtr<QvRxDictionary> classes = classDictionary()) {
    for (QvSmartPtr<QvRxDictionaryIterator> it = classes->makeIterator(1); it && !it->atEnd(); it->advance()) {
      auto* descriptor = static_cast<QvRxClass*>(it->currentObject().get());
      if (descriptor && !descriptor->dxfClassName().isEmpty())
        setClassForDxfName(descriptor->dxfClassName(), descriptor);
    }
  }
  if (QvRxClass* line = registeredClass(u"AcDbLine"))
    setClassForDxfName(u"3DLINE", line);
  if (QvRxClass* proxy = registeredClass(u"AcDbProxyEntity"))
    setClassForDxfName(u"ACAD_ZOMBIE_ENTITY", proxy);
  if (QvRxClass* proxy = registeredClass(u"AcDbProxyObject"))
    setClassForDxfName(u"ACAD_ZOMBIE_OBJECT", proxy);
}

QvDbDxfLoader::~QvDbDxfLoader()
{
  if (m_filer)
    m_filer->setController(nullptr);
}

void QvDbDxfLoader::setStream(QvStreamBuf* stream)
{
  QvDbFilerController::setStream(stream);
  if (m_filer)
    m_filer->setController(nullptr);
  m_filer = nullptr;
  if (!stream)
    return;
  if (QvDbBinaryDxfFilerImpl::isBinaryDxf(stream)) {
    m_filer = QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(QvDbBinaryDxfFilerImpl::startOfGroups(stream));
  }
  else {
    // A text whose first line is no group code is no drawing at all.
    char first[kDxfCodeLineLimit];
    stream->toStart();
    const std::uint32_t length = std::min<std::uint32_t>(sizeof first, stream->size());
    stream->readBlock(first, length);
    stream->toStart();
    if (length != 0 && !dxfGroupCode(std::string_view(first, dxfLineEnd(first, first + length))))
      throw notADrawing();
    m_filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  }
  m_filer->setController(this);
}

// ---- Class table ----

void QvDbDxfLoader::setClassForDxfName(const QvString& dxfName, QvRxClass* recordClass)
{
  m_classes[classKey(dxfName)] = recordClass;
  std::fill(std::begin(m_recentNames), std::end(m_recentNames), NamedClass{});
}

QvRxClass* QvDbDxfLoader::findClassItemByDxfName(const QvString& dxfName) const
{
  if (dxfName.isEmpty())
    return nullptr;
  for (const NamedClass& recent : m_recentNames)
    if (recent.dxfName.sharesBlockWith(dxfName))
      return recent.recordClass;
  // The names of a file's records are short: their keys are made on the stack.
  constexpr std::size_t kShortName = 32;
  const std::size_t length = std::size_t(dxfName.length());
  std::u16string longKey;
  char16_t shortKey[kShortName];
  char16_t* key = shortKey;
  if (length > kShortName) {
    longKey.resize(length);
    key = longKey.data();
  }
  std::transform(dxfName.text(), dxfName.text() + length, key, qvToLower);
  const auto found = m_classes.find(std::u16string_view(key, length));
  QvRxClass* recordClass = found == m_classes.end() ? nullptr : found->second.get();
  m_recentNames[m_nextRecentName] = NamedClass{dxfName, recordClass};
  m_nextRecentName = (m_nextRecentName + 1) % kRecentNames;
  return recordClass;
}

QvSmartPtr<QvDbObject> QvDbDxfLoader::createObjectByDxfName(const QvString& dxfName, const QvDbObjectId& reading)
{
  QvRxClass* recordClass = isSharedName(dxfName) ? classFromRecord(dxfName, reading) : findClassItemByDxfName(dxfName);
  if (!recordClass)
    return nullptr;
  // A class record of the file makes the registered class of its name when there is one.
  if (auto* fileClass = recordClass->classOf() == QvProxyClass::classDescriptor()
                            ? dynamic_cast<QvProxyClass*>(recordClass)
                            : nullptr) {
    if (QvRxClass* registered = registeredClass(fileClass->className().text()))
      recordClass = registered;
  }
  QvSmartPtr<QvDbObject> object(kQvNoCheck, recordClass->instantiate().get());
  if (!object)
    object = makeUnbuiltObject(recordClass);
  return object;
}

QvRxClass* QvDbDxfLoader::classFromRecord(const QvString& dxfName, const QvDbObjectId& reading)
{
  const std::int32_t start = m_filer->tell();
  const char16_t* className = nullptr;
  std::int32_t flags = 0;
  std::int32_t rows = 0;
  bool flagsRead = false;
  bool rowsRead = false;
  while (!m_filer->atObjectEnd()) {
    const int code = m_filer->nextCode();
    if (code == kSubclassCode) {
      const QvString marker = m_filer->readString();
      for (const SharedNameKind& kind : kSharedNameKinds)
        if (dxfName.compareNoCase(kind.dxfName.data()) == 0 && marker == kind.marker)
          className = kind.className;
    }
    else if (code == kFlagsCode && !flagsRead) {
      flags = m_filer->readInt16();
      flagsRead = true;
    }
    else if (code == kRowCountCode && !rowsRead) {
      rows = m_filer->readInt16();
      rowsRead = true;
    }
  }
  m_filer->seek(start, kSeekFromStart);
  // A vertex without a marker takes its kind from the polyline it belongs to, as other
  // writers leave out the flag that says so.
  if (!className && dxfName.compareNoCase(u"VERTEX") == 0 && !reading.isNullId() && reading.stub()->object)
    className = vertexClassOf(reading.stub()->object->classOf());
  if (!className)
    className = classFromFlags(dxfName, flags, rows, (flagsRead || rowsRead) && m_filer->dwgVersion() <= kDwgR12);
  return className ? registeredClass(className) : nullptr;
}

bool QvDbDxfLoader::addLoadResolver(std::unique_ptr<QvDxfLoadResolver> resolver)
{
  m_resolvers.push_back(std::move(resolver));
  return true;
}

void QvDbDxfLoader::runLoadResolvers()
{
  std::vector<std::unique_ptr<QvDxfLoadResolver>> queued;
  queued.swap(m_resolvers);
  for (auto it = queued.rbegin(); it != queued.rend(); ++it)
    (*it)->resolve(database());
}

// ---- Loading ----

void QvDbDxfLoader::finish()
{
  if (!m_filer || !database())
    throw QvError(eNoDatabase);
  QvDbDatabase* drawing = database();
  setLoading(true);
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->dxfInStarted(drawing); });
  try {
    loadDrawing();
  }
  catch (...) {
    raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->dxfInAborted(drawing); });
    throw;
  }
  setLoading(false);
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->dxfInCompleted(drawing); });
  detachDatabase();
}

void QvDbDxfLoader::report(const QvString& item, const QvString& value, const QvString& validation,
                           const QvString& action)
{
  if (QvDbAuditInfo* audit = auditInfo()) {
    audit->addErrorsFound(1);
    audit->addErrorsFixed(1);
    audit->printError(item, value, validation, action);
  }
  else {
    warnHost(database(), item + u" " + value + u": " + validation + u", " + action);
  }
}

QvString QvDbDxfLoader::lastGroupPlace() const
{
  return static_cast<const QvDbCommonDxfFilerImpl*>(m_filer.get())->lastGroupPlace();
}

QvString QvDbDxfLoader::placeOf(std::int32_t groupStart) const
{
  return static_cast<const QvDbCommonDxfFilerImpl*>(m_filer.get())->placeOf(groupStart);
}

void QvDbDxfLoader::throwMisplaced(int resultCode, const QvString& found, const QvString& expected) const
{
  throwMisplacedAt(lastGroupPlace(), resultCode, found, expected);
}

void QvDbDxfLoader::throwMisplacedAt(const QvString& place, int resultCode, const QvString& found,
                                     const QvString& expected) const
{
  throw QvError_WithDetail(resultCode, u"(" + place + u": " + found + u" where " + expected + u" was expected)");
}

QvError QvDbDxfLoader::placedError(const QvError& error, const QvString& place, const QvString& within) const
{
  const int code = error.resultCode();
  const QvString standard = errorMessageServices().messageText(code);
  const bool placed = error.messageText() != standard;
  // A record of a section that is not of the section's kind says where it lies itself.
  if (isRefusalOfTheFile(error) || (placed && (isDamageResult(code) || code == eNotThatKindOfClass)))
    return error;
  if (isDamageResult(code))
    return QvError_WithDetail(code, u"(" + place + u": in " + within + u")");
  return QvError_WithDetail(eDwgObjectImproperlyRead, u"(" + place + u": " + standard + u" in " + within + u")");
}

void QvDbDxfLoader::progress()
{
  const std::uint32_t target = std::uint32_t(m_filer->tell()) / m_progressStep;
  while (m_progressCount < target && m_progressCount < 100) {
    meterStep();
    ++m_progressCount;
  }
}

void QvDbDxfLoader::loadDrawing()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  startMeter(u"Loading DXF file...");
  // A recovery repairs what it finds, as it reports.
  if (QvDbAuditInfo* audit = auditInfo())
    audit->setRepairsErrors(true);
  m_progressCount = 0;
  m_progressStep = std::max<std::uint32_t>(stream()->size() / 100, 1);
  setMeterLimit(100);
  const bool empty = data->blockTableId.isNullId();

  int version = kDwgVersionAC1009;
  QvDbHandleValue seed;
  const std::int32_t start = m_filer->tell();
  const std::int32_t headerAt = scanHeaderVersion(version, seed);
  m_filer->seek(start, kSeekFromStart);
  if (version == kDwgVersionUnknown)
    throw QvError(eInvalidDwgVersion);
  setFileVersion(version, 0);
  m_keepsR12Handles = !seed.isNull();
  if (empty) {
    // Set first: the default contents and records made below depend on it.
    data->sourceKind = 1;
    data->databaseVersion = version;
    drawing->setFileVersion(version);
    data->setVersionRead(version, 0);
    if (!seed.isNull())
      data->setHandseedFloor(seed);
    if (version <= kDwgVersionAC1009)
      drawing->createDefaultContents(0);
    if (headerAt != 0) {
      if (!m_leadingEofPlace.isEmpty())
        inferEarlyEof(m_leadingEofPlace);
      // A HEADER section whose SECTION is missing begins with its name.
      if (m_filer->nextCode() == kNameCode)
        inferStructure(u"HEADER", lastGroupPlace(), u"SECTION missing", groupCodeText(kNameCode), u"SECTION");
      if (m_damagedHeaderName) {
        const DamagedName& damage = *m_damagedHeaderName;
        if (damage.keyword)
          inferSectionKeyword(damage.place, damage.found, damage.inferred);
        else
          inferSectionName(damage.place, damage.found, damage.name, damage.named, damage.inferred);
      }
      m_filer->seek(headerAt, kSeekFromStart);
      m_section = u"HEADER";
      m_inSection = true;
      try {
        readHeaderSection();
      }
      catch (const QvError& error) {
        throw placedError(error, lastGroupPlace(), u"the HEADER section");
      }
    }
  }
  try {
    loadSections(version <= kDwgVersionAC1009 && empty);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eEndOfFile || !auditInfo())
      throw placedError(error, lastGroupPlace(), u"the " + m_section + u" section");
    report(auditMessage(database(), kMessageDxfFile), auditMessage(database(), kMessageFileTooShort), QvString(),
           QvString());
  }
  if (empty) {
    makeMissingTables();
    // A view the header saved makes the active viewport of a drawing that has none,
    // before the defaults would make a plain one; without it the defaults stand.
    if (m_pending.view.viewHeight > 0.0)
      addActiveViewportFromHeader(drawing, m_pending.view);
    data->ensureDefaultRecords(auditInfo(), true);
    // Files of R2000 and later keep their layouts in the layout dictionary.
    if (version >= kDwgVersionAC1015)
      restoreLayoutDictionary();
    if (version > kDwgVersionAC1015)
      ensureLayoutsAfterLoad(drawing);
    for (const QvDbObjectId& space : {drawing->modelSpaceRecordId(), drawing->paperSpaceRecordId()}) {
      QvSmartPtr<QvDbBlockTableRecord> record(space.openObjectOrThrow(kForWrite));
      record->blockBeginEntity(kForRead);
      record->blockEndEntity(kForRead);
    }
    applyPendingHeaderValues();
  }
  runLoadResolvers();
  for (QvDbObjectId QvDbDatabaseImpl::*table : kBoundTables)
    bindXrefDependentRecords(data->*table);
  stopMeter();
}

void QvDbDxfLoader::loadSections(bool r12)
{
  for (QvString name = nextSection(); !name.isEmpty(); name = nextSection()) {
    const bool readsRecords = name == u"TABLES" || name == u"BLOCKS" || name == u"ENTITIES" || name == u"OBJECTS";
    if (r12 && !m_r12DefaultsMade && readsRecords && name != u"TABLES") {
      addR12StandardRecords(database());
      m_r12DefaultsMade = true;
    }
    if (name == u"THUMBNAILIMAGE") {
      keepThumbnail();
      continue;
    }
    if (name == u"CLASSES")
      readClassesSection();
    else if (name == u"TABLES")
      readTablesSection();
    else if (name == u"BLOCKS")
      readBlocksSection();
    else if (name == u"ENTITIES")
      readEntitiesSection();
    else if (name == u"OBJECTS")
      readObjectsSection();
    else
      continue;
    if (r12 && !m_r12DefaultsMade && name == u"TABLES") {
      addR12StandardRecords(database());
      m_r12DefaultsMade = true;
    }
    progress();
  }
  if (r12 && !m_r12DefaultsMade) {
    addR12StandardRecords(database());
    m_r12DefaultsMade = true;
  }
}

QvDbDxfLoader::RecordStart QvDbDxfLoader::nextRecordStart()
{
  RecordStart start{m_filer->nextCode(), QvString()};
  if (start.code != 0) {
    m_filer->pushBackItem();
    return start;
  }
  start.name = m_filer->readString();
  // Most files write the names upper-case already: the text the filer holds is kept.
  const char16_t* chars = start.name.text();
  if (std::any_of(chars, chars + start.name.length(), [](char16_t ch) { return qvToUpper(ch) != ch; }))
    start.name.toUpperInPlace();
  return start;
}

void QvDbDxfLoader::skipToNextRecord()
{
  while (m_filer->nextCode() != 0) {
  }
  m_filer->pushBackItem();
}

void QvDbDxfLoader::readClassesSection()
{
  for (;;) {
    const RecordStart start = nextRecordStart();
    if (start.code != 0) {
      passOverStrayGroups(u"CLASSES", u"CLASS or ENDSEC");
      continue;
    }
    if (start.name == u"ENDSEC") {
      if (endsSection(u"CLASSES"))
        return;
      continue;
    }
    if (endsSectionEarly(start.name, u"CLASSES"))
      return;
    if (start.name != u"CLASS") {
      passOverStrayRecord(u"CLASSES", start.name, u"CLASS or ENDSEC");
      continue;
    }
    QvString dxfName, className, application;
    std::uint32_t proxyFlags = 0;
    bool wasProxy = true;
    bool isEntity = false;
    while (!m_filer->atObjectEnd()) {
      switch (m_filer->nextCode()) {
      case 1: dxfName = m_filer->readString(); break;
      case 2: className = m_filer->readString(); break;
      case 3: application = m_filer->readString(); break;
      case 90: proxyFlags = std::uint32_t(m_filer->readInt32()); break;
      case 280: wasProxy = m_filer->readInt16() != 0; break;
      case 281: isEntity = m_filer->readInt16() != 0; break;
      default: break;
      }
    }
    QvSmartPtr<QvProxyClass> record = newProxyClassObject();
    record->setFromRecord(application, className, dxfName, wasProxy, isEntity, proxyFlags);
    bindFileClass(record.get(), -1);
    if (!dxfName.isEmpty())
      setClassForDxfName(dxfName, record.get());
  }
}

void QvDbDxfLoader::readTablesSection()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  for (;;) {
    const RecordStart start = nextRecordStart();
    const QvString& value = start.name;
    bool headed = start.code == 0 && value == u"TABLE";
    if (start.code == kNameCode) {
      // A table whose TABLE is missing begins with its name.
      inferStructure(u"TABLES", lastGroupPlace(), u"TABLE missing", groupCodeText(start.code), u"TABLE or ENDSEC");
      headed = true;
    }
    else if (start.code != 0) {
      passOverStrayGroups(u"TABLES", u"TABLE or ENDSEC");
      continue;
    }
    else if (value == u"ENDSEC") {
      if (endsSection(u"TABLES"))
        return;
      continue;
    }
    QvString name;
    QvString namePlace;
    QvDbHandleValue handle;
    if (headed) {
      while (m_filer->nextCode() != kNameCode) {
      }
      name = m_filer->readString();
      name.toUpperInPlace();
      namePlace = lastGroupPlace();
      handle = readRecordHandle();
    }
    else if (endsSectionEarly(value, u"TABLES")) {
      return;
    }
    else if (!auditInfo()) {
      throwMisplaced(eBadDxfSequence, recordText(value), u"TABLE or ENDSEC");
    }
    else if (tableKindNamed(value)) {
      // Records whose table header is missing: the table they name as their owner
      // opens, under the handle they give it.
      m_filer->pushBackItem();
      name = value;
      const std::int32_t start = m_filer->tell();
      m_filer->nextCode();
      m_filer->readString();
      handle = peekOwnerHandle();
      m_filer->seek(start, kSeekFromStart);
      if (handle.isNull())
        handle = drawing->handseed();
    }
    else {
      report(u"TABLES", value, u"Invalid", u"Skip");
      skipToNextRecord();
      continue;
    }
    const TableKind* kind = tableKindNamed(name);
    if (!kind && headed && (kind = tableOfRecords(name, namePlace)))
      name = kind->name;
    if (!kind) {
      report(u"Database", QvString::format(u"Unknown Symbol Table %ls", name.text()), u"Invalid", u"Ignored");
      for (;;) {
        while (m_filer->nextCode() != 0) {
        }
        if (m_filer->readString().compareNoCase(u"ENDTAB") == 0)
          break;
      }
      continue;
    }
    QvDbObjectId id = data->*kind->id;
    if (id.isNullId()) {
      id = claimId(handle, name);
      QvRxClass* tableClass = registeredClass(kind->className);
      const QvSmartPtr<QvDbSymbolTable> made(tableClass ? tableClass->instantiate() : QvRxObjectPtr());
      if (!made)
        throw QvError(eNotInitializedYet);
      placeObject(drawing, made.get(), id);
      data->*kind->id = id;
    }
    // Open for write as a table that was there: closing it runs the table's close hook.
    const QvSmartPtr<QvDbSymbolTable> table(id.openObjectOrThrow(kForWrite));
    if (headed) {
      const QvDbObjectId reading = currentObjectId();
      setCurrentObjectId(id);
      table->readDxf(m_filer.get());
      setCurrentObjectId(reading);
    }
    else {
      report(name, auditIdText(id), u"Table header missing", u"Recovered");
    }
    readTableRecords(table.get(), name);
    progress();
  }
}

QvDbHandleValue QvDbDxfLoader::peekOwnerHandle()
{
  // The reactors of an application group ({ACAD_REACTORS ... }) carry code 330 too.
  bool inApplicationGroup = false;
  QvDbHandleValue owner;
  peekGroups(false, [&](int code) {
    if (code == kApplicationCode)
      inApplicationGroup = m_filer->readString().firstChars(1) == u"{";
    const bool found = code == kOwnerCode && !inApplicationGroup;
    if (found)
      owner = m_filer->readHandle();
    return found;
  });
  return owner;
}

void QvDbDxfLoader::readTableRecords(QvDbSymbolTable* table, const QvString& tableName)
{
  const QvString expected = u"a " + tableName + u" record or ENDTAB";
  for (;;) {
    const RecordStart next = nextRecordStart();
    if (next.code != 0) {
      passOverStrayGroups(tableName, expected);
      continue;
    }
    const QvString& type = next.name;
    if (type == u"ENDTAB")
      return;
    m_filer->pushBackItem();
    // A table that runs into the next one, a record of another table or the end of the
    // section ends there: what follows is read in its own place.
    if (type == u"TABLE" || type == u"ENDSEC" || isSectionMarker(type) || (type != tableName && tableKindNamed(type))) {
      inferStructure(tableName, auditIdText(table->objectImpl()->objectId()), u"ENDTAB missing", recordText(type),
                     expected);
      return;
    }
    // Files of R12 and older are read over a database with the standard records: a
    // record of the same name is read into the one there.
    const std::int32_t start = m_filer->tell();
    if (dwgVersion() <= kDwgVersionAC1009) {
      m_filer->nextCode();
      m_filer->readString();
      const QvString name = peekName();
      const QvDbObjectId existing = name.isEmpty() ? QvDbObjectId() : table->getAt(name);
      if (!existing.isNullId()) {
        QvSmartPtr<QvDbObject> record = existing.openObjectOrThrow(kForWrite);
        const QvDbObjectId reading = currentObjectId();
        setCurrentObjectId(existing);
        record->readDxf(m_filer.get());
        setCurrentObjectId(reading);
        skipToNextRecord();
        continue;
      }
      m_filer->seek(start, kSeekFromStart);
    }
    const QvSmartPtr<QvDbObject> record = loadObjectAt(0);
    if (record)
      addRecord(table, record.get(), start);
  }
}

void QvDbDxfLoader::addRecord(QvDbSymbolTable* table, QvDbObject* object, std::int32_t start)
{
  QvSmartPtr<QvDbSymbolTableRecord> record(kQvNoCheck, object);
  if (!record || !record->classOf()->inheritsFrom(table->tableImpl()->recordClass())) {
    report(table->tableImpl()->dxfTableName(), auditIdText(object->objectImpl()->objectId()), u"Invalid", u"Skip");
    return;
  }
  const QvSmartPtr<QvDbBlockTable> blocks(kQvNoCheck, table);
  // Other writers leave block names empty: such a block becomes an anonymous one, which
  // the table numbers.
  const bool nameless = blocks && record->getName().isEmpty();
  if (nameless) {
    QvDbBlockTableRecordImpl* block = QvSmartPtr<QvDbBlockTableRecord>(record)->blockImpl();
    block->setNameDirect(kAnonymousBlockName);
    block->setFlag(kBlockAnonymous, true);
  }
  if (blocks)
    nameStandInSpace(blocks.get(), QvSmartPtr<QvDbBlockTableRecord>(record).get());
  // A viewport record without a name is left out and the read goes on.
  if (QvDbViewportTable::cast(table) && record->getName().isEmpty()) {
    dropNamelessViewport(record.get());
    return;
  }
  try {
    table->add(record.get());
    if (nameless)
      report(u"BLOCK_RECORD", auditIdText(record->objectImpl()->objectId()), u"Empty record name",
             u"Set to " + record->getName());
  }
  catch (const QvError& error) {
    const QvString tableName = table->tableImpl()->dxfTableName();
    if (error.resultCode() == eDuplicateRecordName)
      report(tableName, record->getName(), u"Duplicate record name", u"Skip");
    else if (auditInfo())
      report(tableName, auditIdText(record->objectImpl()->objectId()), error.messageText(), u"Skip");
    else
      throw placedError(error, placeOf(start), u"the " + tableName + u" record");
  }
}

void QvDbDxfLoader::dropNamelessViewport(const QvDbSymbolTableRecord* record)
{
  const QvDbDatabase* drawing = database();
  const QvString problem = auditMessage(drawing, kMessageRecordNameEmpty);
  const QvString action = auditMessage(drawing, kMessageIgnored);
  if (QvDbAuditInfo* audit = auditInfo()) {
    audit->addErrorsFound(1);
    audit->addErrorsFixed(1);
    audit->printError(record, problem, auditMessage(drawing, kMessageInvalid), action);
  }
  else {
    warnHost(drawing, u"VPORT: " + problem + u" - " + action);
  }
}

void QvDbDxfLoader::nameStandInSpace(QvDbBlockTable* table, QvDbBlockTableRecord* record)
{
  const QvString name = record->getName();
  if (name.isEmpty() || name[0] != u'*')
    return;
  const struct
  {
    const QvString& spaceName;
    QvDbObjectId id;
  } spaces[] = {{modelSpaceName(dwgVersion()), table->modelSpaceId()},
                {paperSpaceName(dwgVersion()), table->paperSpaceId()}};
  for (const char16_t* application : kTrueNameApplications) {
    const QvSmartPtr<QvResBuf> chain = record->objectImpl()->getXData(application, false);
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
      if (item->restype() != kXDataTextCode)
        continue;
      for (const auto& space : spaces) {
        if (space.id.isNullId() && item->getString().compareNoCase(space.spaceName) == 0 &&
            name.compareNoCase(space.spaceName) != 0) {
          report(u"BLOCK_RECORD", auditIdText(record->objectImpl()->objectId()), name + u" stands in for a space",
                 space.spaceName);
          record->blockImpl()->setNameDirect(space.spaceName);
          m_standIns.push_back(record->objectImpl()->objectId());
          return;
        }
      }
    }
  }
}

void QvDbDxfLoader::readBlocksSection()
{
  QvDbDatabase* drawing = database();
  // Blocks whose BLOCK_RECORD table was lost make their records in a table of their own.
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  if (data->blockTableId.isNullId())
    data->blockTableId = drawing->addObject(QvDbBlockTable::makeObject().get());
  for (;;) {
    const RecordStart start = nextRecordStart();
    if (start.code == 0 && start.name == u"ENDSEC") {
      if (endsSection(u"BLOCKS"))
        return;
      continue;
    }
    if (start.code != 0) {
      // A block whose BLOCK is missing begins with the BLOCK's own groups.
      inferStructure(u"BLOCKS", lastGroupPlace(), u"BLOCK missing", groupCodeText(start.code), u"BLOCK or ENDSEC");
    }
    else if (start.name != u"BLOCK") {
      if (endsSectionEarly(start.name, u"BLOCKS"))
        return;
      if (!adoptOrphanBlockRecord(start.name))
        passOverStrayRecord(u"BLOCKS", start.name, u"BLOCK or ENDSEC");
      continue;
    }
    else if (const QvString place = lastGroupPlace(); m_filer->atObjectEnd()) {
      // A BLOCK without a group of its own, such as a doubled one, is dropped.
      if (!auditInfo())
        throwMisplaced(eBadDxfSequence, recordText(nextRecordStart().name), u"a group of the BLOCK");
      report(u"BLOCKS", place, u"BLOCK without groups", u"Skip");
      continue;
    }
    QvDbObjectId recordId;
    QvDbHandleValue handle;
    QvSmartPtr<QvDbBlockTableRecord> unnamed;
    if (dwgVersion() > kDwgVersionAC1009) {
      handle = readRecordHandle();
      unnamed = ownerOfNamelessBlock();
      if (!unnamed)
        makeLostBlockRecord();
    }
    else {
      // An R12 BLOCK makes its record: one without a name takes the name it gives again
      // (group 3), so that a space's entities stay in the space, the BLOCK's read
      // reporting its empty name; one without either makes a nameless record, which takes
      // an anonymous name as those of the later releases do.
      QvString name = peekName();
      if (name.isEmpty())
        name = peekName(kBlockNameAgainCode);
      if (name.isEmpty())
        unnamed = addNamelessBlock();
      recordId = unnamed ? unnamed->objectImpl()->objectId()
                         : symbolTableRecordId(drawing->databaseImpl()->blockTableId, name);
      handle = drawing->handseed();
    }
    // The BLOCK and ENDBLK of a record that stands in for a space name it by its
    // anonymous name: they are skipped, and the space's own are made when the file is read.
    const QvDbObjectId standIn = standInOwner();
    QvDbObjectId ownerId = standIn;
    QvDbObjectId beginId;
    if (!standIn.isNullId()) {
      skipToNextRecord();
    }
    else {
      const QvSmartPtr<QvDbBlockBegin> begin = QvDbBlockBegin::makeObject();
      beginId = claimId(handle, u"BLOCK");
      placeObject(drawing, begin.get(), beginId);
      if (!recordId.isNullId())
        begin->assignOwner(recordId);
      setCurrentObjectId(beginId);
      // A BLOCK without a name takes that of the record it names as its owner, a space's
      // too, which no name index holds.
      const bool anonymous = unnamed && unnamed->blockImpl()->hasFlag(kBlockAnonymous);
      if (unnamed)
        begin->assignOwner(unnamed->objectImpl()->objectId());
      begin->readDxf(m_filer.get());
      if (anonymous)
        unnamed->blockImpl()->setFlag(kBlockAnonymous, true);
      setCurrentObjectId(QvDbObjectId());
      ownerId = begin->objectImpl()->ownerId();
      if (ownerId.isNullId())
        throwMisplaced(eBadDxfSequence, u"a BLOCK of no block record", u"its block record");
    }
    QvSmartPtr<QvDbBlockTableRecord> record(ownerId.openObjectOrThrow(kForWrite));
    if (standIn.isNullId())
      record->blockImpl()->blockBeginId = beginId;

    // Another block, the end of the section or groups that start no record (those of an
    // ENDBLK whose 0 group is lost) end a block whose ENDBLK is missing, as other readers
    // take it; it is reported, and the block gets an ENDBLK of its own.
    bool readEnd = true;
    for (;;) {
      const std::int32_t recordAt = m_filer->tell();
      const RecordStart next = nextRecordStart();
      if (next.code == 0 && next.name == u"ENDBLK")
        break;
      if (next.code == 0 && next.name == u"ENDSEC" && auditInfo()) {
        // An ENDSEC out of place inside a block is passed over, and the block reads on;
        // else it is read again to end the block and the section.
        if (passOverStrayEndsec(u"BLOCKS"))
          continue;
        m_filer->seek(recordAt, kSeekFromStart);
        m_filer->nextCode();
        m_filer->readString();
      }
      if (next.code != 0 || next.name == u"BLOCK" || next.name == u"ENDSEC" || isSectionMarker(next.name)) {
        report(record->getName(), lastGroupPlace(), u"ENDBLK missing", u"Recovered");
        readEnd = next.code != 0;
        break;
      }
      m_filer->pushBackItem();
      const QvSmartPtr<QvDbObject> object = loadObjectAt(0);
      if (!object)
        continue;
      // A block holds entities only; anything else stays in the database unowned.
      const QvSmartPtr<QvDbEntity> entity(kQvNoCheck, object.get());
      if (!entity) {
        report(u"BLOCK", auditIdText(object->objectImpl()->objectId()), u"Not an entity", u"Skip");
        continue;
      }
      appendToBlock(record.get(), entity.get());
    }
    if (!readEnd) {
      m_filer->pushBackItem();
      if (standIn.isNullId())
        record->blockEndEntity(kForRead);
      continue;
    }
    if (!standIn.isNullId()) {
      skipToNextRecord();
      continue;
    }
    readBlockEnd(record.get());
    progress();
  }
}

void QvDbDxfLoader::readBlockEnd(QvDbBlockTableRecord* record)
{
  const QvDbObjectId endId = claimId(readRecordHandle(), u"ENDBLK");
  const QvSmartPtr<QvDbBlockEnd> end = QvDbBlockEnd::makeObject();
  placeObject(database(), end.get(), endId);
  setCurrentObjectId(endId);
  end->readDxf(m_filer.get());
  setCurrentObjectId(QvDbObjectId());
  end->assignOwner(record->objectImpl()->objectId());
  record->blockImpl()->blockEndId = endId;
}

void QvDbDxfLoader::readEntitiesSection()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  // A file without a BLOCK_RECORD table before its entities leaves the database without
  // a block table.
  const bool hasBlocks = !data->blockTableId.isNullId();
  QvDbObjectId modelSpace = hasBlocks ? drawing->modelSpaceRecordId() : QvDbObjectId();
  QvDbObjectId paperSpace = hasBlocks ? drawing->paperSpaceRecordId() : QvDbObjectId();
  if (modelSpace.isNullId() || paperSpace.isNullId()) {
    makeSpaces();
    modelSpace = drawing->modelSpaceRecordId();
    paperSpace = drawing->paperSpaceRecordId();
  }
  const QvSmartPtr<QvDbBlockTableRecord> spaces[] = {
      QvSmartPtr<QvDbBlockTableRecord>(modelSpace.openObjectOrThrow(kForWrite)),
      QvSmartPtr<QvDbBlockTableRecord>(paperSpace.openObjectOrThrow(kForWrite))};
  // Owners other than the spaces that entities named, each reported once.
  std::set<std::uint64_t> strangeOwners;
  readSectionObjects(u"ENTITIES", [&](const QvSmartPtr<QvDbObject>& object, std::int32_t start) {
    if (!object)
      return;
    // An entity of this section belongs to model space, or to paper space when its
    // group 67 says so, whatever owner it names. Anything else stays in the database
    // unowned.
    const QvSmartPtr<QvDbEntity> entity(kQvNoCheck, object.get());
    if (!entity) {
      if (!auditInfo())
        throw QvError_WithDetail(eNotThatKindOfClass, u"(" + placeOf(start) + u": " + object->classOf()->className() +
                                                          u" where an entity was expected)");
      report(u"ENTITIES", auditIdText(object->objectImpl()->objectId()), u"Not an entity", u"Skip");
      return;
    }
    const QvDbObjectId owner = entity->objectImpl()->ownerId();
    const QvSmartPtr<QvDbBlockTableRecord>* space = std::find_if(
        std::begin(spaces), std::end(spaces), [&](const auto& candidate) { return candidate->objectImpl()->objectId() == owner; });
    if (space == std::end(spaces)) {
      space = &spaces[recordInPaperSpace(start) ? 1 : 0];
      if (!owner.isNullId() && strangeOwners.insert(owner.handleOf().value()).second)
        report(u"ENTITIES", auditIdText(owner), u"Owner is no space", (*space)->getName());
    }
    appendToBlock(space->get(), entity.get());
  });
}

void QvDbDxfLoader::appendToBlock(QvDbBlockTableRecord* record, QvDbEntity* entity)
{
  entity->assignOwner(QvDbObjectId());
  try {
    record->appendEntity(entity);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eIllegalEntityType || !auditInfo())
      throw;
    report(record->getName(), auditIdText(entity->objectImpl()->objectId()), error.messageText(), u"Skip");
  }
}

bool QvDbDxfLoader::lacksMarkers(const QvDbObject* object)
{
  if (dwgVersion() <= kDwgVersionAC1009 || !QvSmartPtr<QvDbEntity>(kQvNoCheck, object))
    return false;
  // Other writers leave out every marker, or every one but the entity's: own groups
  // before the first marker (the handle, the owner and the application groups of
  // reactors (330) and extension dictionary come there), or one marker alone. The look
  // ends at the second marker, a few groups into a record that has its markers.
  bool ownGroups = false;
  int markers = 0;
  peekGroups(true, [&](int code) {
    if (code == kSubclassCode)
      return ++markers > 1;
    ownGroups = markers == 0 && code != kHandleCode && code != kApplicationCode && code != kOwnerCode &&
                code != kExtensionDictionaryCode;
    return ownGroups;
  });
  return ownGroups || markers == 1;
}

QvDbObjectId QvDbDxfLoader::standInOwner()
{
  if (m_standIns.empty())
    return QvDbObjectId();
  const QvDbHandleValue owner = peekOwnerHandle();
  const QvDbObjectId id = owner.isNull() ? QvDbObjectId() : database()->idFromHandle(owner);
  return std::find(m_standIns.begin(), m_standIns.end(), id) != m_standIns.end() ? id : QvDbObjectId();
}

QvSmartPtr<QvDbBlockTableRecord> QvDbDxfLoader::ownerOfNamelessBlock()
{
  bool named = false;
  peekGroups(true, [&](int code) {
    named = code == kNameCode && !m_filer->readString().isEmpty();
    return named;
  });
  const QvDbHandleValue owner = named ? QvDbHandleValue() : peekOwnerHandle();
  if (owner.isNull())
    return nullptr;
  QvSmartPtr<QvDbBlockTableRecord> record(kQvNoCheck, database()->idFromHandle(owner).fetchObject(kForWrite).get());
  return record && record->objectImpl()->ownerId() == database()->databaseImpl()->blockTableId ? record : nullptr;
}

QvSmartPtr<QvDbBlockTableRecord> QvDbDxfLoader::addNamelessBlock()
{
  QvDbDatabase* drawing = database();
  const QvSmartPtr<QvDbBlockTable> table(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbBlockTableRecord> record = QvDbBlockTableRecord::makeObject();
  drawing->addObject(record.get(), table->objectImpl()->objectId(), drawing->handseed());
  addRecord(table.get(), record.get(), m_filer->tell());
  return record;
}

bool QvDbDxfLoader::recordInPaperSpace(std::int32_t start)
{
  const std::int32_t end = m_filer->tell();
  m_filer->seek(start, kSeekFromStart);
  m_filer->nextCode();
  bool paper = false;
  peekGroups(true, [&](int code) {
    if (code == kPaperSpaceCode)
      paper = m_filer->readInt16() != 0;
    return code == kPaperSpaceCode;
  });
  m_filer->seek(end, kSeekFromStart);
  return paper;
}

void QvDbDxfLoader::makeSpaces()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  if (data->blockTableId.isNullId())
    data->blockTableId = drawing->addObject(QvDbBlockTable::makeObject().get());
  const QvSmartPtr<QvDbBlockTable> blocks(data->blockTableId.openObjectOrThrow(kForWrite));
  const QvString names[] = {modelSpaceName(dwgVersion()), paperSpaceName(dwgVersion())};
  for (const QvString& name : names) {
    if (!blocks->getAt(name).isNullId())
      continue;
    QvSmartPtr<QvDbBlockTableRecord> record = QvDbBlockTableRecord::makeObject();
    record->setName(name);
    blocks->add(record.get());
  }
}

void QvDbDxfLoader::readObjectsSection()
{
  readSectionObjects(u"OBJECTS", [&](const QvSmartPtr<QvDbObject>& object, std::int32_t) {
    if (object && !m_rootRead)
      database()->databaseImpl()->namedObjectsDictionaryId = object->objectImpl()->objectId();
    m_rootRead = true;
  });
}

void QvDbDxfLoader::keepThumbnail()
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  if (!data->keepsPreviewImage)
    return;
  try {
    const std::vector<std::uint8_t> chunks = readThumbnail();
    data->previewImage.bitmap.insert(data->previewImage.bitmap.end(), chunks.begin(), chunks.end());
  }
  catch (const QvError& error) {
    if (error.resultCode() != eDwgNeedsRecovery)
      throw;
    report(u"THUMBNAILIMAGE", QvString(), u"Invalid", u"Ignored");
  }
}

std::vector<std::uint8_t> QvDbDxfLoader::readThumbnail()
{
  const auto* text = dynamic_cast<const QvDbAsciiDxfFilerImpl*>(m_filer.get());
  std::vector<std::uint8_t> bitmap;
  QvBinaryData chunk;
  // The byte count (90) is passed over, and the chunks' bytes are kept as read, whether
  // they make a whole bitmap or not: who shows the preview checks it. A text value that
  // is no even count of hexadecimal digits has no bytes to give, and the ones after it
  // would stand out of place: that thumbnail is refused.
  while (!m_filer->atFieldsEnd()) {
    if (m_filer->nextCode() == kThumbnailChunkCode) {
      if (text && !text->valueIsHexadecimal())
        throw QvError(eDwgNeedsRecovery);
      m_filer->readBinaryChunk(chunk);
      bitmap.insert(bitmap.end(), chunk.begin(), chunk.end());
    }
  }
  return bitmap;
}

void QvDbDxfLoader::readPrologueForPreview(QvDwgPreviewImage& preview)
{
  QvStreamBuf* input = stream();
  if (!input || !m_filer)
    throw QvError(eNullObjectPointer);
  int version = kDwgVersionAC1009;
  QvDbHandleValue seed;
  if (scanHeaderVersion(version, seed) == 0 || version <= kDwgVersionAC1014 || version == kDwgVersionUnknown)
    return;
  setFileVersion(version, 0);
  const std::int64_t start = lastSectionStart(input, QvDbBinaryDxfFilerImpl::isBinaryDxf(input));
  if (start < 0)
    return;
  m_filer->seek(std::int32_t(start), kSeekFromStart);
  if (nextSection() == u"THUMBNAILIMAGE")
    preview.bitmap = readThumbnail();
}

void QvDbDxfLoader::readSectionObjects(
    const QvString& section, const std::function<void(const QvSmartPtr<QvDbObject>&, std::int32_t start)>& visit)
{
  for (;;) {
    const RecordStart next = nextRecordStart();
    if (next.code != 0) {
      passOverStrayGroups(section, u"a record or ENDSEC");
      continue;
    }
    if (next.name == u"ENDSEC") {
      if (endsSection(section))
        return;
      continue;
    }
    if (endsSectionEarly(next.name, section))
      return;
    if (isStrayStructure(next.name)) {
      passOverStrayRecord(section, next.name, u"a record or ENDSEC");
      continue;
    }
    m_filer->pushBackItem();
    const std::int32_t start = m_filer->tell();
    const QvSmartPtr<QvDbObject> object = loadObjectAt(0);
    skipToNextRecord();
    visit(object, start);
  }
}

QvDbHandleValue QvDbDxfLoader::readRecordHandle()
{
  QvDbDatabase* drawing = database();
  if (dwgVersion() > kDwgVersionAC1009) {
    const int code = m_filer->nextCode();
    if (code == kHandleCode || code == kDimStyleHandleCode) {
      const QvDbHandleValue handle = m_filer->readHandle();
      if (!handle.isNull())
        return handle;
    }
    else {
      m_filer->pushBackItem();
    }
    return drawing->handseed();
  }
  if (!m_keepsR12Handles)
    return drawing->handseed();
  QvDbHandleValue found;
  peekGroups(false, [&](int code) {
    if (code == kHandleCode || code == kDimStyleHandleCode)
      found = m_filer->readHandle();
    return !found.isNull();
  });
  if (found.isNull() || !drawing->idFromHandle(found).isNullId())
    return drawing->handseed();
  return found;
}

QvDbObjectId QvDbDxfLoader::claimId(const QvDbHandleValue& handle, const QvString& dxfName)
{
  QvDbDatabase* drawing = database();
  const QvDbObjectId id = drawing->idFromHandle(handle, true);
  if (!id.stub()->object)
    return id;
  // Two records claim the handle: the later one gets a new handle.
  report(dxfName, auditIdText(id), u"Handle in use", u"New handle");
  return drawing->idFromHandle(drawing->handseed(), true);
}

QvString QvDbDxfLoader::peekName(int nameCode)
{
  QvString name;
  peekGroups(false, [&](int code) {
    if (code == nameCode)
      name = m_filer->readString();
    return !name.isEmpty();
  });
  return name;
}

void QvDbDxfLoader::peekGroups(bool wholeRecord, const std::function<bool(int code)>& take)
{
  const std::int32_t start = m_filer->tell();
  while (!(wholeRecord ? m_filer->atObjectEnd() : m_filer->atFieldsEnd())) {
    if (take(m_filer->nextCode()))
      break;
  }
  m_filer->seek(start, kSeekFromStart);
}

QvSmartPtr<QvDbObject> QvDbDxfLoader::loadObjectAt(std::uint64_t position)
{
  // An error that leaves a record is the file's: the records around it pass it on.
  m_recordFailed = false;
  try {
    return readRecord(position);
  }
  catch (...) {
    m_recordFailed = true;
    throw;
  }
}

QvSmartPtr<QvDbObject> QvDbDxfLoader::readRecord(std::uint64_t position)
{
  QvDbDatabase* drawing = database();
  if (position != 0)
    m_filer->seek(std::int32_t(position), kSeekFromStart);
  const std::int32_t recordAt = m_filer->tell();
  if (const int code = m_filer->nextCode(); code != 0)
    throwMisplaced(eInvalidGroupCode, groupCodeText(code), u"a record (group code 0)");
  const QvString dxfName = m_filer->readString();
  // Records read records of their own (vertices, attributes): a file that nests them
  // without end must not take the stack.
  if (m_nesting >= kMaxNesting)
    throwMisplaced(eBadDxfSequence, recordText(dxfName), u"no record nested so deep");
  const auto within = [&] { return u"the " + dxfName + u" record of " + placeOf(recordAt); };
  struct Nesting
  {
    int& depth;
    explicit Nesting(int& value) : depth(++value) {}
    ~Nesting() { --depth; }
  } nesting(m_nesting);
  const QvDbObjectId reading = currentObjectId();
  setCurrentObjectId(QvDbObjectId());
  const QvDbObjectId id = claimId(readRecordHandle(), dxfName);
  setCurrentObjectId(id);
  struct Restore
  {
    QvDbDxfLoader* loader;
    QvDbObjectId id;
    ~Restore() { loader->setCurrentObjectId(id); }
  } restore{this, reading};

  QvSmartPtr<QvDbObject> object = createObjectByDxfName(dxfName, reading);
  int result = eDwgObjectImproperlyRead;
  if (object) {
    placeObject(drawing, object.get(), id);
    const std::int32_t start = m_filer->tell();
    auto* filer = static_cast<QvDbCommonDxfFilerImpl*>(m_filer.get());
    struct Markers
    {
      QvDbCommonDxfFilerImpl* filer;
      std::int32_t outer;
      ~Markers() { filer->setMarkerlessRecord(outer); }
    } markers{filer, filer->markerlessRecord()};
    filer->setMarkerlessRecord(lacksMarkers(object.get()) ? start : -1);
    std::optional<QvError> failure;
    try {
      result = object->readDxf(m_filer.get());
      // A class that refuses its groups without throwing cannot read them either.
      if (result != eOk && result != 1 && result != eWasErased && !isFileStructure(object.get()))
        failure = QvError(result);
    }
    catch (const QvError& error) {
      if (!m_recordFailed && !isFileStructure(object.get()))
        failure = error;
      else if (!auditInfo())
        throw placedError(error, lastGroupPlace(), within());
    }
    if (result == 1 || failure) {
      // The class asks to be kept as it was read, or its own fields cannot be read: a
      // stand-in of it reads the groups again.
      QvSmartPtr<QvDbObject> standIn = makeUnbuiltObject(object->classOf());
      drawing->dropLoadedObject(object.get(), id);
      object = standIn;
      placeObject(drawing, object.get(), id);
      m_filer->seek(start, kSeekFromStart);
      try {
        result = object->readDxf(m_filer.get());
      }
      catch (const QvError&) {
        // Groups that no stand-in takes are damage to the file itself.
        if (!auditInfo())
          throw placedError(failure ? *failure : QvError(eBadDxfSequence), lastGroupPlace(), within());
        result = eDwgObjectImproperlyRead;
      }
      if (result == eOk && failure)
        report(dxfName, auditIdText(id), failure->messageText(), u"Kept as read");
    }
    if (result == eWasErased || (result == eOk && id.wasErased())) {
      // An index read whole takes itself out of the drawing.
      skipToNextRecord();
      progress();
      return nullptr;
    }
    if (result == eOk)
      object = id.fetchObject(kForWrite);
    else
      drawing->dropLoadedObject(object.get(), id);
  }
  if (result != eOk || !object) {
    report(dxfName, auditIdText(id), u"Invalid", u"Skip");
    skipToNextRecord();
    object = nullptr;
  }
  progress();
  return object;
}

void QvDbDxfLoader::bindXrefDependentRecords(const QvDbObjectId& tableId)
{
  if (tableId.isNullId())
    return;
  QvDbDatabase* drawing = database();
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  const QvArray<QvDbObjectId> ids = table->recordIds();
  for (std::uint32_t i = 0; i < ids.length(); ++i) {
    if (ids[i].wasErased())
      continue;
    QvSmartPtr<QvDbSymbolTableRecord> record(kQvNoCheck, ids[i].fetchObject(kForWrite).get());
    if (!record || !record->isDependent())
      continue;
    if (const QvSmartPtr<QvDbTextStyleTableRecord> style(kQvNoCheck, record.get()); style && style->holdsShapeFile()) {
      style->setErased(true);
      continue;
    }
    const QvString name = record->getName();
    const int bar = name.findFirstChar(u'|');
    if (bar > 0)
      record->setXrefBlockId(symbolTableRecordId(drawing->databaseImpl()->blockTableId, name.firstChars(bar)));
  }
}
