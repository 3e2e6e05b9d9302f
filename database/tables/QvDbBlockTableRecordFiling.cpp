#include "database/tables/QvDbBlockTableRecord.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"

#include <algorithm>

using BlockImpl = QvDbBlockTableRecordImpl;

namespace {

// Markers of the reference entries of AC1500 and later files.
enum ReferenceMarker : std::uint8_t
{
  kEndOfReferences = 0,
  kBlockReferenceEntry = 1,
  kNestedXrefEntry = 2,
};

bool isReference(const BlockImpl* d)
{
  return d->hasFlag(kBlockExternalReference) || d->hasFlag(kBlockOverlay);
}

// Kinds 5 and 8 are filed like the copy and the id filer.
int filedKind(const QvDbDwgFiler* filer)
{
  const int kind = filer->filerKind();
  return kind == 5 ? kCopyFiler : kind == kPurgeFiler ? kIdFiler : kind;
}

}

// ---- DWG ----

int QvDbBlockTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  BlockImpl* d = blockImpl();
  const int kind = filedKind(filer);
  const int version = filer->dwgVersion();
  switch (kind) {
  case kFileFiler:
    d->blockFlags &= ~(kBlockLoadFailed | kBlockAnonymousNamePending);
    d->setFlag(kRecordXrefResolved, false);
    d->fullName = d->name;
    break;
  case kDeepCloneFiler:
  case kWblockCloneFiler:
    d->fullName = d->name;
    break;
  case kIdXlateFiler:
    break;
  default:
    d->fullName = filer->readString();
    break;
  }
  for (const std::uint8_t bit : {kBlockAnonymous, kBlockHasAttributeDefinitions, kBlockExternalReference, kBlockOverlay})
    d->setFlag(bit, filer->readBool());
  if (version > kDwgR14)
    d->blockFlags = filer->readBool() ? d->blockFlags | kBlockUnloaded : d->blockFlags & ~kBlockUnloaded;
  d->blockBeginId = filer->readHardOwnerId();

  if (!isReference(d)) {
    d->readDwgList(filer);
  }
  else {
    d->setFlag(kRecordXrefResolved, false);
    d->blockFlags &= ~kBlockLoadFailed;
    if (kind == kFileFiler)
      d->setFlag(kRecordReferenced, false);
    if (kind == kCopyFiler) {
      d->blockFlags = filer->readUInt8();
      if (d->hasFlag(kRecordXrefResolved))
        d->xrefDatabase.assignObject(reinterpret_cast<QvDbDatabase*>(filer->readPointerSized()));
    }
    else {
      d->clearEntities();
    }
  }
  d->blockFlags &= ~kBlockDrawing;
  d->blockEndId = filer->readHardOwnerId();
  d->origin = filer->readPoint3d();
  d->xrefPath = filer->readString();

  if (version > kDwgR14) {
    d->blockReferences.clear();
    d->nestedXrefIds.clear();
    for (std::uint8_t marker = filer->readUInt8(); marker != kEndOfReferences; marker = filer->readUInt8()) {
      if (marker == kBlockReferenceEntry) {
        const QvDbObjectId id = filer->readSoftPointerId();
        if (!id.wasErased())
          d->blockReferences.append(id);
      }
      else if (marker == kNestedXrefEntry) {
        d->nestedXrefIds.append(filer->readSoftPointerId());
      }
    }
    d->layoutId = filer->readHardPointerId();
    d->description = filer->readString();
    filer->readBinary(d->preview, filer->readInt32());
  }
  if (version > kDwgR2004) {
    d->insertUnits = filer->readInt16();
    d->explodable = filer->readBool();
    d->blockScaling = filer->readUInt8();
  }

  if (kind == kFileFiler && !d->name.isEmpty() && d->name[0] == u'*') {
    const char16_t last = d->name[d->name.length() - 1];
    if (last >= u'0' && last <= u'9')
      d->setNameFromFile(d->name, version);
    // An anonymous dimension block that nothing references does not survive the load.
    if (version > kDwgR14 && d->fullName.length() > 1 && d->fullName[1] == u'D' && d->blockReferences.isEmpty())
      d->setErasedFlag(true);
  }
  d->blockBeginId.fetchObject(kForRead, true);
  return eOk;
}

void QvDbBlockTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  const BlockImpl* d = blockImpl();
  const int kind = filedKind(filer);
  const int version = filer->dwgVersion();
  if (kind != kFileFiler && kind != kIdXlateFiler && kind != kDeepCloneFiler && kind != kWblockCloneFiler)
    filer->writeString(d->fullName);
  for (const std::uint8_t bit : {kBlockAnonymous, kBlockHasAttributeDefinitions, kBlockExternalReference, kBlockOverlay})
    filer->writeBool(d->hasFlag(bit));
  if (version > kDwgR14)
    filer->writeBool((d->blockFlags & kBlockUnloaded) != 0);
  if (kind == kFileFiler) {
    auto* self = const_cast<QvDbBlockTableRecord*>(this);
    self->blockBeginEntity(kForRead);
    self->blockEndEntity(kForRead);
  }
  filer->writeHardOwnerId(d->blockBeginId);

  if (isReference(d)) {
    if (kind == kCopyFiler) {
      filer->writeUInt8(std::uint8_t(d->blockFlags));
      if (d->hasFlag(kRecordXrefResolved))
        filer->writePointerSized(reinterpret_cast<std::uintptr_t>(d->xrefDatabase.get()));
    }
    else if (kind == kIdFiler && d->xrefDatabase) {
      // Purging sees what the reference uses: the model space of its drawing.
      const QvSmartPtr<QvDbBlockTableRecord> modelSpace =
          QvDbBlockTableRecord::cast(modelSpaceRecordId(d->xrefDatabase.get()).fetchObject(kForRead).get());
      if (modelSpace)
        modelSpace->blockImpl()->writeDwgList(filer);
    }
  }
  else if ((kind == kDeepCloneFiler || kind == kWblockCloneFiler) && !d->layoutId.isNullId()) {
    // A layout's entities are not cloned with its block.
    filer->writeInt32(0);
  }
  else {
    d->writeDwgList(filer);
  }
  filer->writeHardOwnerId(d->blockEndId);
  filer->writePoint3d(d->origin);
  filer->writeString(d->xrefPath);

  if (version > kDwgR14) {
    d->blockReferences.forEach([&](const QvDbObjectId& id) {
      if (!id.wasErased()) {
        filer->writeUInt8(kBlockReferenceEntry);
        filer->writeSoftPointerId(id);
      }
    });
    for (const QvDbObjectId& id : d->nestedXrefIds) {
      if (!id.wasErased()) {
        filer->writeUInt8(kNestedXrefEntry);
        filer->writeSoftPointerId(id);
        filer->addReference(id, kHardPointerRef);
      }
    }
    filer->writeUInt8(kEndOfReferences);
    filer->writeHardPointerId(d->layoutId);
    filer->writeString(d->description);
    filer->writeInt32(std::int32_t(d->preview.length()));
    if (!d->preview.isEmpty())
      filer->writeBytes(d->preview.begin(), d->preview.length());
  }
  if (version > kDwgR2004) {
    filer->writeInt16(d->insertUnits);
    filer->writeBool(d->explodable);
    filer->writeUInt8(d->blockScaling);
  }
}

// ---- DXF ----

int QvDbBlockTableRecord::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  BlockImpl* d = blockImpl();
  d->preview.clear();
  d->blockReferences.clear();
  d->nestedXrefIds.clear();
  return QvDbSymbolTableRecord::readDxfData(filer);
}

bool QvDbBlockTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  BlockImpl* d = blockImpl();
  switch (code) {
  case 2:
    d->setNameDirect(filer->readString());
    return true;
  case 70:
    d->insertUnits = filer->readInt16();
    return true;
  case 280:
    d->explodable = filer->readUInt8() != 0;
    return true;
  case 281:
    d->blockScaling = filer->readUInt8();
    return true;
  case 310: {
    QvBinaryData chunk;
    filer->readBinaryChunk(chunk);
    for (std::uint8_t byte : chunk)
      d->preview.append(byte);
    return true;
  }
  case 340:
    d->layoutId = filer->readObjectId();
    return true;
  case 102: {
    if (filer->readString() != u"{BLKREFS")
      return true;
    // The group nests by "{" and "}"; reference ids inside are rebuilt by the
    // references themselves, nested external references are kept.
    for (int depth = 1; depth > 0 && !filer->atObjectEnd();) {
      const int inner = filer->nextCode();
      if (inner == 102) {
        const QvString text = filer->readString();
        depth += text.isEmpty() ? 0 : text[0] == u'{' ? 1 : text[0] == u'}' ? -1 : 0;
      }
      else if (inner == 331) {
        filer->readObjectId();
      }
      else if (inner == 332) {
        d->nestedXrefIds.append(filer->readObjectId());
      }
    }
    return true;
  }
  default:
    return false;
  }
}

void QvDbBlockTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  const BlockImpl* d = blockImpl();
  const int version = filer->dwgVersion();
  if (version < kDwgAC1500)
    return;
  filer->writeObjectId(340, d->layoutId);
  for (std::uint32_t offset = 0; offset < d->preview.length(); offset += 127)
    filer->writeBinaryChunk(310, d->preview.begin() + offset, std::min<std::uint32_t>(127, d->preview.length() - offset));
  if (!d->blockReferences.isEmpty()) {
    filer->writeString(102, u"{BLKREFS");
    d->blockReferences.forEach([&](const QvDbObjectId& id) { filer->writeObjectId(331, id); });
    for (const QvDbObjectId& id : d->nestedXrefIds)
      filer->writeObjectId(332, id);
    filer->writeString(102, u"}");
  }
  if (version > kDwgR2004) {
    filer->writeInt16(70, d->insertUnits);
    filer->writeUInt8(280, d->explodable ? 1 : 0);
    filer->writeUInt8(281, d->blockScaling);
  }
}
