#pragma once
#include "database/core/QvIdFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "runtime/QvArray.h"

class QvDbIdMapping;

// Loading the drawing of an external-reference block: the drawing is read into a
// database of its own, its layers (with the linetypes and text styles they use), its
// registered applications and plot-style names are cloned into the host as records
// that depend on the block and are named "BLOCK|NAME", the references it holds become
// external-reference blocks of the host, and the block draws the drawing's model space.
// Ids of the referenced drawing that were cloned stand for their host counterparts.

// 0 when the drawing is attached (or was already); eNoDatabase for a block outside a
// database; eFileNotFound when no regular file is found, which marks the block failed
// and not found so that drawing does not look for it again; the code of any error met
// while reading or merging (the host's transaction is aborted, the block marked
// failed). A block marked unloaded is loaded again.
int loadXrefBlock(QvDbBlockTableRecord* block);
// Each block opened for write and loaded; the last failure, 0 when all succeeded.
int loadXrefBlocks(const QvArray<QvDbObjectId>& blockIds);
// Detaches the drawing: without VISRETAIN the block's dependent layers, linetypes and
// text styles are erased; the block is marked unloaded (also when nothing was loaded).
// eNoDatabase for a block outside a database.
void unloadXrefBlock(QvDbBlockTableRecord* block);
void unloadXrefBlocks(const QvArray<QvDbObjectId>& blockIds);

// Records the nested references of the attached drawing as external-reference blocks of
// the host (overlays and references back to the host map to the host's shared empty
// anonymous block); host blocks of earlier nested references that nothing references
// any more are erased. A host block of the name that is no external reference throws
// QvError_DuplicateRecordName.
void mergeNestedXrefs(QvDbIdMapping& mapping, QvDbBlockTableRecord* block);
// The path a nested reference keeps in the host: found as the referenced drawing finds
// it and, when it is a relative path with folders, made relative to the host drawing.
// foundPath receives the file found (searched from the host when the referenced drawing
// does not find it).
QvString resolveNestedXrefPath(const QvString& path, QvString& foundPath, QvDbDatabase* referenced,
                               QvDbDatabase* host);
// Erases the table's records that depend on the block and are not resolved; a resolved
// one writes itself into the filer when one is given, which marks resolved what it
// points to.
void purgeUnresolvedDependents(const QvDbObjectId& tableId, const QvDbObjectId& blockId, QvDbDwgFiler* filer);
// Erases every live record of the table that depends on the block.
void eraseDependentRecords(const QvDbObjectId& tableId, const QvDbObjectId& blockId);

// An id filer that marks resolved each dependent record of the class that an object
// points to through a hard pointer: what a resolved record uses survives the purge.
template <class Record>
class QvDbXrefPurgeFiler : public QvIdFiler
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  void writeHardPointerId(const QvDbObjectId& id) override
  {
    if (id.wasErased())
      return;
    const QvSmartPtr<Record> record = Record::cast(id.fetchObject(kForRead).get());
    if (record && record->isDependent())
      QvSmartPtr<Record>(id.openObjectOrThrow(kForWrite))->recordImpl()->setFlag(kRecordXrefResolved, true);
  }
  void writeSoftOwnerId(const QvDbObjectId& id) override {}
  void writeHardOwnerId(const QvDbObjectId& id) override {}
  void writeSoftPointerId(const QvDbObjectId& id) override {}
};
