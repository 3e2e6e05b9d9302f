#pragma once
#include "database/conversion/QvDbIdMapping.h"
#include "database/dependencies/FileDependencyLink.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvEntityContainer.h"
#include "geometry/QvGePoint3d.h"

class QvDbBlockBegin;
class QvDbBlockEnd;

// Record flag bits of a block record (DXF 70 of its BLOCK entity), besides those every
// record has.
inline constexpr std::uint8_t kBlockAnonymous = 0x1;
inline constexpr std::uint8_t kBlockHasAttributeDefinitions = 0x2;
inline constexpr std::uint8_t kBlockExternalReference = 0x4;
inline constexpr std::uint8_t kBlockOverlay = 0x8;

// Bits of the block record's own flag word.
enum QvDbBlockFlag : std::uint32_t
{
  // The last load of the referenced drawing failed; drawing does not retry.
  kBlockLoadFailed = 0x1,
  // The external reference is not to be loaded (DXF 71 of the BLOCK entity).
  kBlockUnloaded = 0x2,
  // The asterisk name still needs its number.
  kBlockAnonymousNamePending = 0x4,
  // Being drawn: guards against a block that contains a reference to itself.
  kBlockDrawing = 0x8,
  // The referenced drawing file was not found at the last load.
  kBlockFileNotFound = 0x10,
};

// The entity list of a block record, in pages of 16 ids.
class QvDbBlockTableRecordImpl : public QvDbSymbolTableRecordImpl, public QvEntityContainer
{
public:
  QvDbBlockTableRecordImpl()
      : QvEntityContainer(16)
  {
  }
  // Lets go of an attached drawing first.
  ~QvDbBlockTableRecordImpl() override;

  QvDbObjectImpl* ownerImpl() const override { return const_cast<QvDbBlockTableRecordImpl*>(this); }
  QvEntityContainer* entityContainer() override { return this; }
  // Entities other than block begin and end, sequence ends, vertices, face records and
  // attributes.
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;

  // The full name: with its number for an anonymous block.
  QvString getName() const override { return fullName; }
  // A name equal to the base name changes nothing; empty throws eEmptyRecordName; an
  // asterisk name other than the model- and paper-space names must be two characters
  // (eInvalidBlockName) and makes the block anonymous, numbered by its position in its
  // table. A name held by another live record throws QvError_DuplicateRecordName.
  void assignName(const QvString& newName) override;
  bool dxfFilesFlags() const override { return false; }
  // An external reference or overlay keeps its name; an anonymous block only takes
  // "|REF" when attaching with duplicate-record handling 3.
  bool renameForXref(int cloneContext, int duplicateHandling, const QvString& recordName, int number,
                     const QvString& xrefName) override;

  // Full name and base name both become the name.
  void setNameDirect(const QvString& newName);
  // The full name of a name read from a file of the release: split into its prefix and
  // number when it parses (the pending flag cleared), kept whole otherwise (set).
  void setNameFromFile(const QvString& newName, int release);
  // Gives an asterisk name its number: the position in the table for -1.
  void completeAnonymousName(int number);
  // The object's checks, then the BLOCK and ENDBLK entities (an erased one comes back,
  // a missing or foreign one is made anew), line breaks in the description, the entity
  // list, and the attribute-definitions flag of a layout's block.
  void audit(QvDbAuditInfo* info) override;
  // What files up to the 2004 format keep for newer ones: R14 and older drop the old
  // reference list ("ACAD_BLKREFS") and mark an external reference unloaded by
  // "ACAD_UNLOAD"; then the edit flags ("AcDbBlockTableRecordData" / "Edit") and the
  // insert units ("DesignCenter Data" in the "ACAD" extended data); then the record's part.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // The full name as a name read from a file of the current release.
  void takeFullName(const QvString& fullName) override;

  std::uint32_t blockFlags = kBlockAnonymousNamePending;
  QvDbObjectId layoutId;
  QvGePoint3d origin = QvGePoint3d::originPoint;
  QvString description;
  QvString fullName;
  QvBinaryData preview;
  // The references registered with the block; removed ones leave a null entry.
  QvLinkedArray<QvDbObjectId> blockReferences{16};
  QvDbObjectId blockBeginId;
  QvDbObjectId blockEndId;
  QvString xrefPath;
  // The referenced drawing in the database's list of file dependencies.
  FileDependencyLink xrefLink{u"Acad:XRef"};
  // Gives the link the stored path (the list follows when updateList is set).
  void linkXrefPath(bool updateList);
  QvArray<QvDbObjectId> nestedXrefIds;
  QvSmartPtr<QvDbDatabase> xrefDatabase;
  // The mapping that attached the drawing: its cloned ids stand for the host's records
  // while the drawing is attached.
  QvSmartPtr<QvDbIdMapping> xrefMapping;
  std::int16_t insertUnits = 0;
  // 0 any scaling, 1 uniform scaling only.
  std::uint8_t blockScaling = 0;
  bool explodable = true;
};

// Splits an asterisk name into its prefix: the paper- or model-space name of the release,
// else the first two characters when the first digit stands at position 2. A name
// without asterisk answers true and keeps itself; an ill-formed one answers true only for
// releases below 17 (and keeps itself).
bool splitAnonymousName(const QvString& name, QvString& prefix, int release);

// A block: the record of the block table that owns a list of entities.
class QvDbBlockTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbBlockTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbBlockTableRecord);

  // Appends the entity to the block; an attribute definition appended to a block that is
  // no layout's marks the block as having attribute definitions.
  QvDbObjectId appendEntity(QvDbEntity* entity);
  // The entities in their order; a loaded external reference walks its drawing's model
  // space.
  QvSmartPtr<QvDbObjectIterator> makeEntityIterator(bool atBeginning = true, bool skipErased = true,
                                                    bool sortedByDrawOrder = false) const;
  // The BLOCK and ENDBLK entities opened in the mode, made when missing; null for a
  // record outside a database that has none.
  QvSmartPtr<QvDbBlockBegin> blockBeginEntity(int mode);
  QvSmartPtr<QvDbBlockEnd> blockEndEntity(int mode);

  bool isAnonymous() const;
  bool hasAttributeDefinitions() const;
  // An attribute definition joined the block: it has attribute definitions, unless it
  // is a layout's.
  void noteAttributeDefinitionAdded();
  bool isFromExternalReference() const;
  bool isFromOverlayReference() const;
  bool isMarkedUnloaded() const;
  QvDbObjectId linkedLayoutId() const;
  void setLinkedLayoutId(const QvDbObjectId& id);
  bool hasLinkedLayout() const;
  QvGePoint3d origin() const;
  void setOrigin(const QvGePoint3d& origin);
  QvString comments() const;
  void setComments(const QvString& description);
  QvString xrefPathName() const;
  void setXrefPathName(const QvString& path);
  QvDbDatabase* attachedXrefDatabase() const;
  // Holds the drawing of an external reference: with one the origin becomes its INSBASE
  // and the block is resolved; without one neither resolved nor failed, and the ids of
  // the drawing no longer stand for the host's records.
  void attachXrefDatabase(QvDbDatabase* database);
  // Loads the drawing of an external reference or overlay that is neither unloaded,
  // failed nor resolved (QvDbXrefLoading.h); a failure only marks the block.
  void resolveExternalReference() const;
  // 0 not an external reference, 2 unloaded, 3 unreferenced, 1 resolved, 4 file not
  // found, 5 unresolved.
  int xrefState() const;
  std::int16_t insertUnits() const;
  void setInsertUnits(std::int16_t units);
  // 1 when only uniform scaling is allowed.
  std::uint8_t scalingMode() const;
  void setScalingMode(std::uint8_t mode);
  bool isExplodable() const;
  void setExplodable(bool explodable);
  // Frees the entity list (for an unloaded external reference).
  void clearEntityList();
  QvArray<QvDbObjectId> nestedXrefIds() const;
  void addNestedXrefId(const QvDbObjectId& id);
  void clearNestedXrefIds();

  // The references that show the block: registered, neither null nor erased, in
  // order; transitively through the blocks that own them unless direct only. With
  // forceValidity the record must be in a database (eNoDatabase).
  void blockReferenceIds(QvArray<QvDbObjectId>& ids, bool directOnly = true, bool forceValidity = false);
  // Whether any reference is registered (removed ones count until the list is read again).
  bool hasBlockReferences() const;
  // Registers a reference with a block (erased blocks included, which come back); false
  // when either id is null.
  static bool addBlockReferenceId(const QvDbObjectId& blockId, const QvDbObjectId& referenceId);
  // Overwrites the first registration of the reference with the null id.
  static void removeBlockReferenceId(const QvDbObjectId& blockId, const QvDbObjectId& referenceId);

  // Stores the full name with a partial undo record (used when the table renames the block).
  void setFullNameWithUndo(const QvString& name);
  void replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass) override;

  // Makes a missing BLOCK and ENDBLK after a change; counts the referenced drawing once.
  void closeHook() override;
  // The referenced drawing leaves the list while the record is erased.
  int erasePermission(bool erasing) const override;
  // The referenced drawing leaves the list as if the record were erased.
  void handOverHook(QvDbObject* newObject) override;
  // An overlay cloned while a drawing is attached stands as the host's shared empty
  // anonymous block; a clone of a resolved reference is written unresolved.
  QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping& mapping) const override;

  // The base's flags with 0x2 added.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // Draws each entity nested, in draw order when the drawing's SORTENTS asks for it and
  // the block has a sort table; a block already being drawn further up draws nothing.
  // An external reference not loaded yet is loaded first.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The box of the entities' extents, relative to the block's base point;
  // eInvalidExtents when no entity has extents.
  int geometricExtents(QvGeExtents3d& extents) const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The preview, the reference entries and the nested external references are read
  // anew.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  QvDbBlockTableRecordImpl* blockImpl() const { return static_cast<QvDbBlockTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbBlockTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }
  bool readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form) override;

private:
  template <class Marker>
  QvSmartPtr<Marker> markerEntity(QvDbObjectId QvDbBlockTableRecordImpl::*field, int mode);
  void setRecordFlag(std::uint8_t bit, bool on);
};
