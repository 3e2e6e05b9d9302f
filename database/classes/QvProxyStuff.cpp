#include "database/classes/QvProxyStuff.h"

#include "database/classes/QvProxyClass.h"
#include "database/classes/QvProxyFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dwg/QvDwgFileSplitStream.h"
#include "fileio/dwg/QvDwgR21FileSplitStream.h"
#include "objects/proxy/QvDbProxyEntityData.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

constexpr std::int32_t kProxyEntityClassId = 498;
constexpr std::int32_t kProxyObjectClassId = 499;
constexpr const char16_t* kRoundTripMarker = u"AcadProxyRoundTripData";
// The round-trip record names the class by its place in the drawing's classes plus this.
constexpr std::int32_t kRoundTripClassBase = 500;
// The maintenance version of data demoted for an older file.
constexpr int kRoundTripMaintenance = 9;

// The reference kind of a handle code of a file's handle part: the ownership and
// pointer codes as they are, the relative codes soft pointers.
std::int32_t kindOfHandleCode(std::uint8_t code)
{
  switch (code) {
  case 2:
    return kSoftOwnershipRef;
  case 3:
    return kHardOwnershipRef;
  case 5:
    return kHardPointerRef;
  default:
    return kSoftPointerRef;
  }
}

void writeIdOfKind(QvDbDwgFiler* filer, const QvProxyReference& reference)
{
  switch (reference.kind) {
  case kHardPointerRef:
    filer->writeHardPointerId(reference.id);
    break;
  case kSoftOwnershipRef:
    filer->writeSoftOwnerId(reference.id);
    break;
  case kHardOwnershipRef:
    filer->writeHardOwnerId(reference.id);
    break;
  default:
    filer->writeSoftPointerId(reference.id);
    break;
  }
}

QvDbObjectId readIdOfKind(QvDbDwgFiler* filer, std::int32_t kind)
{
  switch (kind) {
  case kHardPointerRef:
    return filer->readHardPointerId();
  case kSoftOwnershipRef:
    return filer->readSoftOwnerId();
  case kHardOwnershipRef:
    return filer->readHardOwnerId();
  default:
    return filer->readSoftPointerId();
  }
}

QvRxClass* registeredClassNamed(const QvString& name)
{
  const QvSmartPtr<QvRxDictionary> classes = classDictionary();
  return classes ? static_cast<QvRxClass*>(classes->itemByName(name).get()) : nullptr;
}

void writeBits(QvDbDwgFiler* filer, const QvDwgBitBuffer& bits)
{
  filer->writeInt32(std::int32_t(std::min<std::uint64_t>(bits.bitCount, 0x7FFFFFFF)));
  filer->writeInt32(std::int32_t(bits.bytes.size()));
  if (!bits.bytes.empty())
    filer->writeBytes(bits.bytes.data(), std::uint32_t(bits.bytes.size()));
}

void readBits(QvDbDwgFiler* filer, QvDwgBitBuffer& bits)
{
  const std::int32_t bitCount = filer->readInt32();
  const std::int32_t byteCount = filer->readInt32();
  if (bitCount < 0 || byteCount < 0 || (std::int64_t(bitCount) + 7) / 8 != byteCount)
    throw QvError(eInvalidInput);
  QvBinaryData bytes;
  filer->readBinary(bytes, byteCount);
  bits.bytes.assign(bytes.begin(), bytes.end());
  bits.bitCount = std::uint64_t(bitCount);
}

// Binary groups of the code, in chunks.
void writeChunks(QvDbDxfFiler* filer, int code, const std::uint8_t* bytes, std::size_t size)
{
  for (std::size_t at = 0; at < size; at += kDxfBinaryChunkBytes)
    filer->writeBinaryChunk(code, bytes + at, std::uint32_t(std::min<std::size_t>(kDxfBinaryChunkBytes, size - at)));
}

// The value of a 64-bit group where the filer gives one (text files do); -1 where it
// steps over the value.
std::int64_t int64GroupValue(QvDbDxfFiler* filer)
{
  try {
    return filer->readInt32();
  }
  catch (const QvError&) {
    return -1;
  }
}

// The bytes of a bit count: the buffer cut or padded with zeros.
void fitToBits(QvDwgBitBuffer& bits, std::int64_t bitCount)
{
  bits.bitCount = bitCount > 0 ? std::uint64_t(bitCount) : 0;
  bits.bytes.resize(std::size_t((bits.bitCount + 7) / 8), 0);
}

// The groups of DXF-form data; nothing when its bits do not decode, so that damaged
// data goes out as its bits, which read back the same.
std::optional<std::vector<QvSmartPtr<QvResBuf>>> dxfFormGroups(const QvProxyStuff& kept, QvDbDatabase* database)
{
  std::vector<QvSmartPtr<QvResBuf>> groups;
  try {
    QvProxy2OrigDxfFiler reader;
    reader.openForReading(database, kept);
    while (!reader.atObjectEnd())
      groups.push_back(reader.readItem());
  }
  catch (const QvError&) {
    return std::nullopt;
  }
  return groups;
}

int keptVersionOf(std::int32_t formatVersion)
{
  return int(std::uint32_t(formatVersion) & 0xFFFF);
}

void writeItems(QvDbDxfFiler* filer, const std::vector<QvSmartPtr<QvResBuf>>& items)
{
  for (const QvSmartPtr<QvResBuf>& item : items)
    filer->writeItem(item.get());
}

// The objects a walk of owned references has reached so far, on this thread: a cycle of
// ownership, which only a damaged file makes, ends at an object already visited.
thread_local std::unordered_set<const QvIdStub*>* tVisited = nullptr;

// Gives each object the kept references own, opened for write, the step, once per walk.
template <class Step>
void forEachOwnedOnce(const QvDbObject* holder, const std::vector<QvProxyReference>& references, Step step)
{
  std::unordered_set<const QvIdStub*> visited;
  const bool outermost = !tVisited;
  if (outermost)
    tVisited = &visited;
  struct EndWalk
  {
    bool outermost;
    ~EndWalk()
    {
      if (outermost)
        tVisited = nullptr;
    }
  } endWalk{outermost};
  tVisited->insert(holder->objectImpl()->objectId().stub());
  for (const QvProxyReference& reference : references) {
    if (reference.kind != kSoftOwnershipRef && reference.kind != kHardOwnershipRef)
      continue;
    if (!tVisited->insert(reference.id.stub()).second)
      continue;
    if (const QvSmartPtr<QvDbObject> owned = reference.id.fetchObject(kForWrite))
      step(owned.get());
  }
}

}

bool QvProxyStuff::keepsEntity() const
{
  const QvRxClass* entityClass = QvDbEntity::classDescriptor();
  return proxiedClass && entityClass && proxiedClass->inheritsFrom(entityClass);
}

// ---- DWG ----

void QvProxyStuff::readDwgData(QvDbDwgFiler* filer)
{
  if (filer->filerKind() != kFileFiler) {
    demoted = filer->readBool();
    dxfForm = filer->readBool();
    const std::int32_t index = filer->readInt32();
    proxiedClass = nullptr;
    if (index >= 0) {
      if (QvDbDatabase* database = filer->database())
        if (std::uint32_t(index) < database->databaseImpl()->classes().count())
          proxiedClass = static_cast<QvRxClass*>(database->databaseImpl()->classes().itemAt(std::uint32_t(index)).get());
    }
    else {
      proxiedClass = registeredClassNamed(filer->readString());
    }
    formatVersion = filer->readInt32();
    readBits(filer, data);
    readBits(filer, strings);
    const std::int32_t count = filer->readInt32();
    if (count < 0)
      throw QvError(eInvalidInput);
    references.clear();
    // Appended as read: a damaged count fails at the end of the data.
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t kind = filer->readUInt8();
      references.push_back(QvProxyReference{readIdOfKind(filer, kind), kind});
    }
    return;
  }

  int maintenance = 0;
  const int version = filer->dwgVersion(&maintenance);
  if (proxiedClass) {
    dxfForm = false;
    formatVersion = std::int32_t(std::uint32_t(version) | std::uint32_t(maintenance) << 16);
  }
  else {
    if (version <= kDwgR14)
      filer->readInt32();
    const std::int32_t number = filer->readInt32();
    QvDbFilerController* controller = filer->controller();
    proxiedClass = controller ? controller->classByNumber(number) : nullptr;
    if (!proxiedClass)
      throw QvError(eNoClassId);
    if (version <= kDwgR14) {
      dxfForm = true;
    }
    else {
      if (version > kDwgR2000)
        filer->readString();
      formatVersion = filer->readInt32();
      dxfForm = filer->readBool();
      if (dxfForm) {
        filer->readInt32();
        filer->readInt32();
      }
    }
  }
  auto* split = dynamic_cast<QvDwgFileSplitStream*>(filer);
  if (!split)
    throw QvError(eNotApplicable);
  data = split->readRemainingData();
  strings = QvDwgBitBuffer();
  references.clear();
  for (const QvDwgReadReference& reference : split->readRemainingReferences())
    references.push_back(QvProxyReference{reference.id, kindOfHandleCode(reference.code)});
}

void QvProxyStuff::writeDwgData(QvDbDwgFiler* filer) const
{
  if (filer->filerKind() == kFileFiler)
    return writeDwgFile(filer);
  filer->writeBool(demoted);
  filer->writeBool(dxfForm);
  std::int32_t index = -1;
  QvDbDatabase* database = filer->database();
  if (proxiedClass && database) {
    const QvRxClassesDictionaryImpl& classes = database->databaseImpl()->classes();
    const std::int32_t found = classes.indexOf(proxiedClass->className());
    if (found >= 0 && classes.itemAt(std::uint32_t(found)).get() == proxiedClass.get())
      index = found;
  }
  filer->writeInt32(index);
  if (index < 0)
    filer->writeString(proxiedClass ? proxiedClass->className() : QvString());
  filer->writeInt32(formatVersion);
  writeBits(filer, data);
  writeBits(filer, strings);
  filer->writeInt32(std::int32_t(references.size()));
  for (const QvProxyReference& reference : references) {
    filer->writeUInt8(std::uint8_t(reference.kind));
    writeIdOfKind(filer, reference);
  }
}

void QvProxyStuff::writeDwgFile(QvDbDwgFiler* filer) const
{
  QvDwgStream* output = dwgStreamOf(filer);
  if (!output)
    throw QvError(eNotApplicable);
  auto* proxyFiler = dynamic_cast<QvDwgProxyFiler*>(filer);
  QvDwgStream& textOutput = proxyFiler ? proxyFiler->stringBits() : *output;
  const int version = filer->dwgVersion();
  if (!saveUnwrapped) {
    QvDbFilerController* controller = filer->controller();
    const std::int32_t number = controller && proxiedClass ? controller->classNumberOf(proxiedClass.get()) : -1;
    if (number < 0)
      throw QvError(eNoClassId);
    const std::int32_t classId = keepsEntity() ? kProxyEntityClassId : kProxyObjectClassId;
    if (version <= kDwgR14) {
      filer->writeInt32(classId);
      filer->writeInt32(number);
    }
    else {
      filer->writeInt32(number);
      if (version > kDwgR2000)
        filer->writeString(QvString(u"cn:") + proxiedClass->className());
      filer->writeInt32(formatVersion);
      filer->writeBool(dxfForm);
      if (dxfForm) {
        filer->writeInt32(classId);
        filer->writeInt32(number);
      }
    }
  }
  const bool splitTexts = version > kDwgR2004;
  if (dxfForm && (strings.bitCount != 0) != splitTexts) {
    // The texts move to where the file's version keeps them.
    QvProxy2OrigDxfFiler reader;
    reader.openForReading(filer->database(), *this);
    QvProxy2ProxyDxfFiler writer;
    writer.openForWriting(filer->database(), version, *output, splitTexts ? &textOutput : nullptr);
    while (!reader.atObjectEnd())
      writer.copyItem(&reader);
    writer.finish();
  }
  else {
    output->writeBits(dataForVersion(version));
    if (splitTexts && strings.bitCount)
      textOutput.writeBits(strings);
  }
  for (const QvProxyReference& reference : references)
    writeIdOfKind(filer, reference);
  saveUnwrapped = false;
}

QvDwgBitBuffer QvProxyStuff::dataForVersion(int version) const
{
  if (dxfForm || version > kDwgR2004 || keptVersionOf(formatVersion) <= kDwgR2004)
    return data;
  return mergeStringTrailer(data, strings);
}

void QvProxyStuff::splitTrailer()
{
  QvDwgStream bits;
  bits.attachBuffer(data.bytes.data(), std::uint32_t(data.bytes.size()));
  bits.setBitLength(data.bitCount);
  QvDwgStringTrailer trailer;
  try {
    trailer = splitStringTrailer(bits, 0, data.bitCount);
  }
  catch (const QvError&) {
    // No trailer that holds together: the data stays whole.
    return;
  }
  if (trailer.hasStrings) {
    bits.setBitLength(trailer.stringEnd);
    bits.seekBits(trailer.stringStart);
    strings = bits.readRemainingBits();
  }
  bits.seekBits(0);
  bits.setBitLength(trailer.stringStart);
  data = bits.readRemainingBits();
}

bool QvProxyStuff::prepareSaveUnwrapped(const QvDbFiler* filer) const
{
  const int version = filer->dwgVersion();
  const int keptVersion = keptVersionOf(formatVersion);
  const bool dxfFiler = dynamic_cast<const QvDbDxfFiler*>(filer) != nullptr;
  saveUnwrapped = filer->filerKind() == kFileFiler && dxfFiler == dxfForm &&
                  (keptVersion == version || (keptVersion < version && version <= kDwgR14));
  // DXF-form data that does not decode goes out as a proxy, with its bits.
  if (saveUnwrapped && dxfForm && !dxfFormGroups(*this, filer->database()))
    saveUnwrapped = false;
  return saveUnwrapped;
}

QvRxClass* QvProxyStuff::classForSave(QvRxClass* proxyClass) const
{
  return saveUnwrapped && proxiedClass ? proxiedClass.get() : proxyClass;
}

// ---- Round trip through older files ----

void QvProxyStuff::readRoundTripHook(QvDbObject* object, int mode, int version)
{
  const bool found = readRoundTripData(object);
  QvDbDatabase* database = object->objectImpl()->database();
  if (database && !database->databaseImpl()->hasActiveLoader())
    forEachOwnedOnce(object, references,
                     [&](QvDbObject* owned) { owned->objectImpl()->readRoundTripData(owned, mode, version); });
  if (found)
    restoreFromProxy(object, nullptr);
}

std::uint32_t QvProxyStuff::proxyFlags() const
{
  return proxiedClass ? proxiedClass->proxyFlagBits() : 0;
}

bool QvProxyStuff::allowsClone(const QvDbIdMapping* wblockMapping) const
{
  if (proxyFlags() & kProxyCloningAllowed)
    return true;
  if (!wblockMapping)
    return false;
  const std::int32_t context = wblockMapping->deepCloneContext();
  return context == kCloneWithoutPaperSpace || context == kCloneWblockProxies;
}

void QvProxyStuff::listClassIn(QvDbDatabase* database) const
{
  if (!proxiedClass)
    throw QvError(eNoClassId);
  QvRxClassesDictionaryImpl& classes = database->databaseImpl()->classes();
  if (classes.indexOf(proxiedClass->className()) < 0)
    classes.setItem(proxiedClass->className(), proxiedClass.get());
}

void QvProxyStuff::changeFormatVersion(QvDbDatabase* database, std::int32_t version)
{
  if (!dxfForm || version == formatVersion) {
    formatVersion = version;
    return;
  }
  // DXF-form data is encoded again: its texts follow the format.
  const QvProxyStuff source = *this;
  formatVersion = version;
  QvProxy2OrigDxfFiler reader;
  reader.openForReading(database, source);
  QvProxy2OrigDxfFiler writer;
  writer.openForWriting(database, *this);
  while (!reader.atObjectEnd())
    writer.copyItem(&reader);
  writer.finish();
}

void QvProxyStuff::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbDatabase* database = object->objectImpl()->database();
  const int keptVersion = keptVersionOf(formatVersion);
  if (database && proxiedClass && version < keptVersion && version <= kDwgR14) {
    QvRxClassesDictionaryImpl& classes = database->databaseImpl()->classes();
    const std::int32_t index = classes.indexOf(proxiedClass->className());
    QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
    if (!chain)
      chain = newResBufString(kXDataAppNameCode, kAcadApplicationName);
    QvResBuf* last = chain.get();
    while (last->nextInChain())
      last = last->nextInChain();
    last->setNext(buildResBufChain({newResBufString(1000, kRoundTripMarker),
                                    newResBufInt32(1071, index >= 0 ? index + kRoundTripClassBase : 0),
                                    newResBufInt32(1071, formatVersion), newResBufInt16(1070, dxfForm ? 1 : 0)})
                      .get());
    object->setXData(chain.get());
    // The wrapper class, listed in the drawing's classes so that the save numbers it.
    QvRxClass* wrapper = dynamic_cast<QvDbEntity*>(object) ? QvProxyEntityWrapperClass::classDescriptor()
                                                           : QvProxyObjectWrapperClass::classDescriptor();
    if (!wrapper)
      throw QvError(eNotInitializedYet);
    demoted = true;
    proxiedClass = wrapper;
    listClassIn(database);
    changeFormatVersion(database, std::int32_t(std::uint32_t(version) | std::uint32_t(kRoundTripMaintenance) << 16));
  }
  forEachOwnedOnce(object, references,
                   [&](QvDbObject* owned) { owned->objectImpl()->writeRoundTripData(owned, mode, version); });
}

bool QvProxyStuff::readRoundTripData(QvDbObject* object)
{
  const QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  for (QvResBuf* before = chain.get(); before && before->nextInChain(); before = before->nextInChain()) {
    QvResBuf* marker = before->nextInChain();
    QvResBuf* classIndex = marker->nextInChain();
    QvResBuf* version = classIndex ? classIndex->nextInChain() : nullptr;
    QvResBuf* form = version ? version->nextInChain() : nullptr;
    if (marker->restype() != 1000 || marker->getString() != kRoundTripMarker || !form ||
        classIndex->restype() != 1071 || version->restype() != 1071 || form->restype() != 1070)
      continue;
    QvDbDatabase* database = object->objectImpl()->database();
    const std::int64_t index = std::int64_t(classIndex->getInt32()) - kRoundTripClassBase;
    if (!database || index < 0 || index >= std::int64_t(database->databaseImpl()->classes().count()))
      throw QvError(eNoClassId);
    QvRxClass* found =
        static_cast<QvRxClass*>(database->databaseImpl()->classes().itemAt(std::uint32_t(index)).get());
    if (!found)
      throw QvError(eNoClassId);
    proxiedClass = found;
    const bool keptDxfForm = form->getInt16() != 0;
    if (keptDxfForm == dxfForm)
      changeFormatVersion(database, version->getInt32());
    else
      formatVersion = version->getInt32();
    dxfForm = keptDxfForm;
    demoted = false;
    before->setNext(form->nextInChain());
    object->setXData(chain.get());
    return true;
  }
  return false;
}

// ---- DXF ----

int QvProxyStuff::readDxfData(QvDbDxfFiler* filer, QvBinaryData* graphics, const QvDbObject* owner)
{
  data = QvDwgBitBuffer();
  strings = QvDwgBitBuffer();
  references.clear();
  QvBinaryData graphicsBytes;
  std::vector<std::uint8_t> dataBytes;
  std::vector<std::uint8_t> stringBytes;
  std::vector<std::uint8_t>* chunkTarget = nullptr;
  std::int64_t dataBits = 0;
  std::int64_t stringBits = 0;
  bool sizedByGroups = false;
  bool graphicsChunks = false;
  int result = eOk;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    switch (code) {
    case 1:
      proxiedClass = nullptr;
      if (QvDbDatabase* database = filer->database())
        proxiedClass =
            static_cast<QvRxClass*>(database->databaseImpl()->classes().itemByName(filer->readString()).get());
      if (!proxiedClass)
        result = eNoClassId;
      break;
    case 70:
      dxfForm = filer->readInt16() != 0;
      break;
    case 71:
      formatVersion = std::int32_t((std::uint32_t(formatVersion) & 0xFFFF0000u) |
                                   std::uint16_t(filer->readInt16()));
      break;
    case 97:
      formatVersion = std::int32_t((std::uint32_t(formatVersion) & 0xFFFFu) |
                                   std::uint32_t(filer->readInt32()) << 16);
      break;
    case 95:
      formatVersion = filer->readInt32();
      break;
    case 91: {
      const std::int32_t number = filer->readInt32();
      QvDbFilerController* controller = filer->controller();
      QvRxClass* found = controller ? controller->classByNumber(number) : nullptr;
      if (found) {
        proxiedClass = found;
        break;
      }
      result = eNoClassId;
      if (QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr) {
        const QvDbDatabase* database = filer->database();
        audit->printError(owner,
                          auditMessage(database, kMessageNameAndInteger,
                                       auditMessage(database, kMessageProxyClassId).text(), number),
                          auditMessage(database, kMessageInvalid), auditMessage(database, kMessageSkip));
        audit->addErrorsFound(1);
        audit->addErrorsFixed(1);
      }
      break;
    }
    case 92:
    case 160:
      // The graphics size: 32 bits before the 2010 form, 64 after.
      graphicsChunks = true;
      chunkTarget = nullptr;
      break;
    case 93:
      dataBits = filer->readInt32();
      graphicsChunks = false;
      chunkTarget = dataBits ? &dataBytes : nullptr;
      break;
    case 161:
      // The 2010 form: the data's size in bits (161) and in bytes (162), 64-bit values
      // that binary files step over; the data then comes in 311 groups.
      dataBits = int64GroupValue(filer);
      graphicsChunks = false;
      chunkTarget = &dataBytes;
      sizedByGroups = true;
      break;
    case 162:
      graphicsChunks = false;
      chunkTarget = &dataBytes;
      sizedByGroups = true;
      break;
    case 96:
      stringBits = filer->readInt32();
      graphicsChunks = false;
      chunkTarget = stringBits ? &stringBytes : nullptr;
      break;
    case 310:
    case 311: {
      QvBinaryData chunk;
      filer->readBinaryChunk(chunk);
      if (graphicsChunks) {
        for (std::uint8_t byte : chunk)
          graphicsBytes.append(byte);
      }
      else if (chunkTarget) {
        chunkTarget->insert(chunkTarget->end(), chunk.begin(), chunk.end());
      }
      break;
    }
    default:
      if (code >= 330 && code < 370) {
        references.push_back(QvProxyReference{filer->readObjectId(), (code - 330) / 10});
        break;
      }
      filer->pushBackItem();
      filer->readItem();
      break;
    }
  }
  if (sizedByGroups && (dataBits <= 0 || std::uint64_t(dataBits) > dataBytes.size() * 8))
    dataBits = std::int64_t(dataBytes.size()) * 8;
  data.bytes = std::move(dataBytes);
  fitToBits(data, dataBits);
  strings.bytes = std::move(stringBytes);
  fitToBits(strings, stringBits);
  if (graphics && !graphicsBytes.isEmpty())
    *graphics = graphicsBytes;
  // DWG data of the 2007 form in an older file carries its texts as a trailer.
  if (!dxfForm && keptVersionOf(formatVersion) > kDwgR2004 && filer->dwgVersion() <= kDwgR2004 && !strings.bitCount &&
      data.bitCount)
    splitTrailer();
  // DXF-form data goes on under the kept class's own subclass markers.
  if (dxfForm && !filer->atObjectEnd() && !filer->atExtendedData())
    captureObjectDxf(filer);
  return result;
}

int QvProxyStuff::captureObjectDxf(QvDbDxfFiler* filer)
{
  dxfForm = true;
  int maintenance = 0;
  const int version = filer->dwgVersion(&maintenance);
  if (formatVersion == 0)
    formatVersion = std::int32_t(std::uint32_t(version) | std::uint32_t(maintenance) << 16);
  QvProxy2OrigDxfFiler capture;
  capture.openForWriting(filer->database(), *this);
  while (!filer->atObjectEnd() && !filer->atExtendedData())
    capture.copyItem(filer);
  capture.finish();
  return eOk;
}

void QvProxyStuff::writeDxfData(QvDbDxfFiler* filer, const QvBinaryData* graphics) const
{
  if (saveUnwrapped) {
    saveUnwrapped = false;
    if (const std::optional<std::vector<QvSmartPtr<QvResBuf>>> groups = dxfFormGroups(*this, filer->database()))
      writeItems(filer, *groups);
    return;
  }
  const int version = filer->dwgVersion();
  const bool entity = graphics != nullptr;
  if (version >= kDwgR14)
    filer->writeSubclassMarker(entity ? kProxyEntityMarker : kProxyObjectMarker);
  else
    filer->writeSubclassMarker(entity ? kZombieEntityMarker : kZombieObjectMarker);
  filer->writeInt32(90, keepsEntity() ? kProxyEntityClassId : kProxyObjectClassId);
  std::int32_t number = -1;
  if (QvDbFilerController* controller = filer->controller()) {
    try {
      number = controller->classNumberOf(proxiedClass.get());
    }
    catch (const QvError&) {
    }
  }
  if (number >= 0)
    filer->writeInt32(91, number);
  else
    filer->writeString(1, proxiedClass ? proxiedClass->className() : QvString());
  if (version > kDwgR14) {
    filer->writeInt32(95, formatVersion);
    filer->writeInt16(70, dxfForm ? 1 : 0);
  }
  if (entity) {
    static const std::uint8_t kEmptyGraphics[8] = {8, 0, 0, 0, 0, 0, 0, 0};
    const bool empty = graphics->isEmpty();
    const std::uint8_t* bytes = empty ? kEmptyGraphics : graphics->dataOrNull();
    const std::size_t size = empty ? sizeof(kEmptyGraphics) : graphics->length();
    filer->writeInt32(92, std::int32_t(size));
    writeChunks(filer, 310, bytes, size);
  }
  if (dxfForm) {
    if (const std::optional<std::vector<QvSmartPtr<QvResBuf>>> groups = dxfFormGroups(*this, filer->database())) {
      writeItems(filer, *groups);
      return;
    }
  }
  if (strings.bitCount && version > kDwgR2004) {
    filer->writeInt32(96, std::int32_t(strings.bitCount));
    writeChunks(filer, 311, strings.bytes.data(), strings.bytes.size());
  }
  const QvDwgBitBuffer written = dataForVersion(version);
  filer->writeInt32(93, std::int32_t(written.bitCount));
  writeChunks(filer, 310, written.bytes.data(), written.bytes.size());
  for (const QvProxyReference& reference : references)
    filer->writeObjectId(330 + 10 * reference.kind, reference.id);
  if (!references.empty())
    filer->writeInt32(94, 0);
}

// ---- Rebuilding the kept object ----

namespace {

// The new object reads the kept data after the proxy's common part (the entity's or the
// object's), which goes through a copy filer; the proxy then hands its identity over.
void readKeptInto(QvDbObject* proxy, const QvProxyStuff& kept, QvDbObject* restored)
{
  QvDbDatabase* database = proxy->objectImpl()->database();
  const QvDbObjectId owner = proxy->objectImpl()->ownerId();
  restored->objectImpl()->setDatabase(database);
  if (kept.dxfForm) {
    QvProxy2OrigDxfFiler reader;
    reader.openForReading(database, kept);
    if (restored->readDxfData(&reader) != eOk)
      return;
    QvDbDwgCopyFiler common(database);
    auto* entity = dynamic_cast<QvDbEntity*>(proxy);
    auto* restoredEntity = dynamic_cast<QvDbEntity*>(restored);
    if (entity && restoredEntity) {
      entity->QvDbEntity::writeDwgData(&common);
      common.rewind();
      restoredEntity->QvDbEntity::readDwgData(&common);
    }
    else {
      proxy->QvDbObject::writeDwgData(&common);
      common.rewind();
      restored->QvDbObject::readDwgData(&common);
    }
    proxy->handOverIdentityTo(restored, true, true);
  }
  else {
    QvProxyStuff written;
    written.formatVersion = kept.formatVersion;
    QvDwgProxyFiler filer;
    filer.openForWriting(database, written);
    kept.saveUnwrapped = true;
    try {
      proxy->writeDwgData(&filer);
    }
    catch (const QvError&) {
      kept.saveUnwrapped = false;
      throw;
    }
    filer.finish();
    proxy->handOverIdentityTo(restored, true, true);
    filer.openForReading(database, written);
    // A read that fails gives the identity back to the proxy.
    int result = eOk;
    try {
      result = restored->readDwgData(&filer);
    }
    catch (const QvError&) {
      restored->handOverIdentityTo(proxy, true, true);
      throw;
    }
    if (result != eOk) {
      restored->handOverIdentityTo(proxy, true, true);
      return;
    }
  }
  restored->objectImpl()->setOwnerId(owner);
}

}

QvSmartPtr<QvDbObject> restoreFromProxy(QvDbObject* proxy, QvDbFilerController* controller)
{
  const QvProxyStuff* kept = keptProxyDataOf(proxy);
  if (!kept || !kept->proxiedClass || keptVersionOf(kept->formatVersion) > kDwgR2007)
    return nullptr;
  const QvString className = kept->proxiedClass->className();
  QvSmartPtr<QvDbObject> restored(QvRxClass::findByName(className));
  if (!restored || keptProxyDataOf(restored.get()))
    return nullptr;
  try {
    readKeptInto(proxy, *kept, restored.get());
    if (restored->objectImpl()->objectId().isNullId())
      return nullptr;
    applyKeptProxyTransform(restored.get());
    return restored;
  }
  catch (const QvError&) {
    if (QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr) {
      audit->printError(proxy, QvString(u"Can't restore ") + className + u" from Proxy", u"Invalid", u"Skip");
      audit->addErrorsFound(1);
    }
    return nullptr;
  }
}
