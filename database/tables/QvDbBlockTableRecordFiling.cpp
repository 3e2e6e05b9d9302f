#include "database/tables/QvDbBlockTableRecord.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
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

bool isReference(const BlockImpl& d)
{
  return d.hasFlag(kBlockExternalReference) || d.hasFlag(kBlockOverlay);
}

// Kinds 5 and 8 are filed like the copy and the id filer.
int filedKind(int kind)
{
  return kind == 5 ? kCopyFiler : kind == kPurgeFiler ? kIdFiler : kind;
}

bool isCloneKind(int kind)
{
  return kind == kDeepCloneFiler || kind == kWblockCloneFiler;
}

// Files and clones take the full name from the name; the id translation keeps it.
void readFullName(BlockImpl& d, QvDbDwgFiler* filer, int kind)
{
  if (kind == kFileFiler) {
    d.blockFlags &= ~(kBlockLoadFailed | kBlockAnonymousNamePending);
    d.setFlag(kRecordXrefResolved, false);
  }
  if (kind == kFileFiler || isCloneKind(kind))
    d.fullName = d.name;
  else if (kind != kIdXlateFiler)
    d.fullName = filer->readString();
}

void writeFullName(const BlockImpl& d, QvDbDwgFiler* filer, int kind)
{
  if (kind != kFileFiler && kind != kIdXlateFiler && !isCloneKind(kind))
    filer->writeString(d.fullName);
}

// A block files its entity list. An external reference has none of its own: copies keep
// its flag word and its drawing, the id filer walks the drawing's model space.
void readEntityList(BlockImpl& d, QvDbDwgFiler* filer, int kind)
{
  if (!isReference(d)) {
    d.readDwgList(filer);
  }
  else {
    d.setFlag(kRecordXrefResolved, false);
    d.blockFlags &= ~kBlockLoadFailed;
    if (kind == kFileFiler)
      d.setFlag(kRecordReferenced, false);
    if (kind == kCopyFiler) {
      d.blockFlags = filer->readUInt8();
      if (d.hasFlag(kRecordXrefResolved))
        d.xrefDatabase.assignObject(reinterpret_cast<QvDbDatabase*>(filer->readPointerSized()));
    }
    else {
      d.clearEntities();
    }
  }
  d.blockFlags &= ~kBlockDrawing;
}

void writeEntityList(const BlockImpl& d, QvDbDwgFiler* filer, int kind)
{
  if (isReference(d)) {
    if (kind == kCopyFiler) {
      filer->writeUInt8(std::uint8_t(d.blockFlags));
      if (d.hasFlag(kRecordXrefResolved))
        filer->writePointerSized(reinterpret_cast<std::uintptr_t>(d.xrefDatabase.get()));
    }
    else if (kind == kIdFiler && d.xrefDatabase) {
      // Purging sees what the reference uses: the model space of its drawing.
      const QvSmartPtr<QvDbBlockTableRecord> modelSpace =
          QvDbBlockTableRecord::cast(modelSpaceRecordId(d.xrefDatabase.get()).fetchObject(kForRead).get());
      if (modelSpace)
        modelSpace->blockImpl()->writeDwgList(filer);
    }
  }
  else if (isCloneKind(kind) && !d.layoutId.isNullId()) {
    // A layout's entities are not cloned with its block.
    filer->writeInt32(0);
  }
  else {
    d.writeDwgList(filer);
  }
}

// From AC1500 on the references of the block and its nested external references, each
// behind its marker, up to the end marker.
void readReferenceEntries(BlockImpl& d, QvDbDwgFiler* filer)
{
  d.blockReferences.clear();
  d.nestedXrefIds.clear();
  for (std::uint8_t marker = filer->readUInt8(); marker != kEndOfReferences; marker = filer->readUInt8()) {
    if (marker == kBlockReferenceEntry) {
      const QvDbObjectId id = filer->readSoftPointerId();
      if (!id.wasErased())
        d.blockReferences.append(id);
    }
    else if (marker == kNestedXrefEntry) {
      d.nestedXrefIds.append(filer->readSoftPointerId());
    }
  }
}

void writeReferenceEntries(const BlockImpl& d, QvDbDwgFiler* filer)
{
  d.blockReferences.forEach([&](const QvDbObjectId& id) {
    if (!id.wasErased()) {
      filer->writeUInt8(kBlockReferenceEntry);
      filer->writeSoftPointerId(id);
    }
  });
  for (const QvDbObjectId& id : d.nestedXrefIds) {
    if (!id.wasErased()) {
      filer->writeUInt8(kNestedXrefEntry);
      filer->writeSoftPointerId(id);
      filer->addReference(id, kHardPointerRef);
    }
  }
  filer->writeUInt8(kEndOfReferences);
}

// DXF gives the references in the application group "{BLKREFS", which nests by "{" and
// "}": reference ids inside are rebuilt by the references themselves, nested external
// references are kept.
void readReferencesGroup(BlockImpl& d, QvDbDxfFiler* filer)
{
  if (filer->readString() != u"{BLKREFS")
    return;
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
      d.nestedXrefIds.append(filer->readObjectId());
    }
  }
}

void writeReferencesGroup(const BlockImpl& d, QvDbDxfFiler* filer)
{
  if (d.blockReferences.isEmpty())
    return;
  filer->writeString(102, u"{BLKREFS");
  d.blockReferences.forEach([&](const QvDbObjectId& id) { filer->writeObjectId(331, id); });
  for (const QvDbObjectId& id : d.nestedXrefIds)
    filer->writeObjectId(332, id);
  filer->writeString(102, u"}");
}

// The block's part. DXF gives it from AC1500 on (group 70 holds the insertion units, not
// the flags; the name 2 read goes to both names); DWG files the flags, the entity list
// between the markers, origin and path, then the references, the layout and the preview.
struct BlockFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int version = io.version();
    const int kind = filedKind(io.filerKind());
    io.dxf(QvDxfGroup(2), [&](auto* filer) { d.setNameDirect(filer->readString()); }, [](auto*) {});
    if (version >= kDwgAC1500) {
      io.hardPointer(d.layoutId, QvDxfGroup(340).currentOnly().dxfOnly());
      io.binary(d.preview, QvDxfGroup(310).currentOnly().dxfOnly());
      io.dxf(QvDxfGroup(102).currentOnly(), [&](auto* filer) { readReferencesGroup(d, filer); },
             [&](auto* filer) { writeReferencesGroup(d, filer); });
    }
    if (version > kDwgR2004) {
      io.int16(d.insertUnits, QvDxfGroup(70).currentOnly().dxfOnly());
      io.boolean(d.explodable, QvDxfGroup(280).currentOnly().dxfOnly());
      io.uint8(d.blockScaling, QvDxfGroup(281).currentOnly().dxfOnly());
    }

    io.dwg([&](auto* filer) { readFullName(d, filer, kind); }, [&](auto* filer) { writeFullName(d, filer, kind); });
    io.flagBit(d.flags, kBlockAnonymous);
    io.flagBit(d.flags, kBlockHasAttributeDefinitions);
    io.flagBit(d.flags, kBlockExternalReference);
    io.flagBit(d.flags, kBlockOverlay);
    if (version > kDwgR14)
      io.flagBit(d.blockFlags, kBlockUnloaded);
    io.hardOwner(d.blockBeginId);
    io.dwg([&](auto* filer) { readEntityList(d, filer, kind); }, [&](auto* filer) { writeEntityList(d, filer, kind); });
    io.hardOwner(d.blockEndId);
    io.point3d(d.origin);
    io.string(d.xrefPath);
    if (version > kDwgR14) {
      io.dwg([&](auto* filer) { readReferenceEntries(d, filer); },
             [&](auto* filer) { writeReferenceEntries(d, filer); });
      io.hardPointer(d.layoutId);
      io.string(d.description);
      io.binary(d.preview);
    }
    if (version > kDwgR2004) {
      io.int16(d.insertUnits);
      io.boolean(d.explodable);
      io.uint8(d.blockScaling);
    }
  }
};

}

// ---- DWG ----

int QvDbBlockTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  BlockImpl* d = blockImpl();
  readDwgFields<BlockFields>(filer, *d);
  d->linkXrefPath(filer->filerKind() == kFileFiler);
  const int version = filer->dwgVersion();
  if (filer->filerKind() == kFileFiler && !d->name.isEmpty() && d->name[0] == u'*') {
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
  if (filer->filerKind() == kFileFiler) {
    auto* self = const_cast<QvDbBlockTableRecord*>(this);
    self->blockBeginEntity(kForRead);
    self->blockEndEntity(kForRead);
  }
  writeDwgFields<BlockFields>(filer, std::as_const(*blockImpl()));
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

QV_RECORD_DXF_FIELDS_FILING(QvDbBlockTableRecord, QvDbSymbolTableRecord, blockImpl, BlockFields)
