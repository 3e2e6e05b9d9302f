#pragma once
#include "database/core/QvDbObjectReactor.h"
#include "database/core/QvDbReactorArray.h"
#include "database/core/QvXDataBlock.h"
#include "database/ids/QvDbObjectId.h"
#include "graphics/gi/QvGiDrawable.h"
#include "runtime/QvArray.h"

#include <cstdint>
#include <memory>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbDictionary;
class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbField;
class QvDbFiler;
class QvDbIdentityObserver;
class QvDbIdMapping;
struct QvDbIdPair;
class QvDbUndoFiler;
class QvDbXrecord;
class QvEntityContainer;
class QvGeMatrix4x4;
class QvGsCache;

// Status word of a database object.
enum QvDbObjectStatus : std::uint16_t
{
  kStatusProxy = 0x1,
  kStatusCloned = 0x2,
  kStatusFilesWithClassVersion = 0x4,
  kStatusGraphicsChanged = 0x8,
  // Made and not yet closed for the first time.
  kStatusNew = 0x20,
  kStatusOpenForNotify = 0x40,
  kStatusNotifying = 0x80,
  kStatusOpenForRead = 0x100,
  kStatusOpenForUndo = 0x200,
  kStatusOpenForWrite = 0x400,
  // The erase state when the object was opened.
  kStatusErasedAtOpen = 0x800,
  kStatusInTransaction = 0x1000,
  kStatusModified = 0x2000,
  // The erase state was set by undoing or redoing an append.
  kStatusAppendUndone = 0x4000,
  kStatusReserved = 0x8000,
  // What a new object starts with: new, changed, open for write and read.
  kStatusInitial = kStatusNew | kStatusModified | kStatusOpenForWrite | kStatusOpenForRead,
  // What closing keeps.
  kStatusKeptOnClose = kStatusProxy | kStatusCloned | kStatusFilesWithClassVersion | kStatusReserved,
};

// Partial undo records of the object part: the QvDbObject class tag, this opcode, its operands.
enum QvDbObjectUndoOpcode : std::int16_t
{
  kUndoUnerase = 0,
  kUndoErase = 1,
  kUndoAppend = 2,
  kUndoAppendUnerase = 3,
  // The identity was handed over: the class of the former holder and its observer's record.
  kUndoHandOver = 4,
  // Ids were swapped with the other id: 5, plus 1 when the extended data were swapped,
  // plus 2 when the extension dictionaries were.
  kUndoSwapIds = 5,
  kUndoSwapIdsLast = 8,
  kUndoLevels = 9,
};

// The data of a database object. Classes extend it; the public object holds a pointer
// to it, usually to a record in its own allocation (QvObjectWithImpl).
class QvDbObjectImpl
{
public:
  QvDbObjectImpl() = default;
  QvDbObjectImpl(const QvDbObjectImpl&) = delete;
  QvDbObjectImpl& operator=(const QvDbObjectImpl&) = delete;
  // Releases the transient reactors.
  virtual ~QvDbObjectImpl() = default;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }

  // Marks the object changed in this open, or no longer; entities also mark their graphics.
  virtual void setModifiedFlag(bool modified);
  // Whether erasing without undo may drop the object for good.
  virtual bool mayDropWhenErased() const { return true; }
  // An object that this one contains has changed.
  virtual void containerHook(QvDbObject* contained) {}
  // The list of entities the object owns (blocks, old-style polylines, inserts); none in
  // the base.
  virtual QvEntityContainer* entityContainer() { return nullptr; }
  // Follows hand-overs of the object's identity; none in the base.
  virtual QvDbIdentityObserver* identityObserver() { return nullptr; }

  // Round-trip data (QvDbRoundTrip.cpp): what a file of an older version cannot hold,
  // written before the object is saved in that version (mode 0 for a file save) and read
  // back after such a file has been loaded.
  virtual void writeRoundTripData(QvDbObject* object, int mode, int version);
  virtual void readRoundTripData(QvDbObject* object, int mode, int version);
  // Whether the extended data of the application (its name compared without case) hold
  // a 1000 item of exactly the text.
  bool hasXDataText(const QvString& appName, const QvString& text) const;
  // Checks the object's references and, when the audit repairs, repairs them: the
  // extension dictionary, the persistent reactors, then the extended data. Classes add
  // their own checks after the base's.
  virtual void audit(QvDbAuditInfo* info);
  // Checks each application of the extended data: its registered-application record,
  // the group codes of its items and the handles its 1003 and 1005 items name.
  virtual void auditXData(QvDbAuditInfo* info);

  // 1 write (also when open for notify), 0 read, 2 notify, -1 closed.
  int openMode() const;
  // Adds the bits of a mode; -1 closes (keeping only kStatusKeptOnClose) and resets
  // the undo levels and the nesting counter. Answers the mode plus one.
  int setOpenMode(int mode);
  void setErasedFlag(bool erased);

  QvDbObjectId ownerId() const;
  // Throws 76 for an object outside a database.
  void setOwnerId(const QvDbObjectId& owner);

  std::uint16_t status() const { return m_status; }
  bool hasStatus(std::uint16_t bits) const { return (m_status & bits) != 0; }
  void setStatus(std::uint16_t bits, bool on) { m_status = on ? m_status | bits : m_status & ~bits; }

  const QvDbObjectId& objectId() const { return m_id; }
  QvDbDatabase* database() const { return m_database; }
  // For an object outside any database: the database its references and copies belong to.
  void setDatabase(QvDbDatabase* database) { m_database = database; }
  std::int32_t referenceCount() const { return m_refCount; }
  std::int32_t undoCopyLevel() const { return m_undoCopyLevel; }
  std::int32_t changeLevel() const { return m_changeLevel; }
  // While above 0 the object records no undo; for the database object, nothing in the
  // database does.
  std::int32_t nestingCount() const { return m_nesting; }
  // True raises the counter, false lowers it down to 0.
  void adjustNesting(bool raise);
  // Lowers both recorded undo levels to the level where they are higher.
  void lowerUndoLevels(std::int32_t level);

  // Extended data. A chain is a 1001 buffer with the application's name and the
  // application's items, for each application. The empty name asks for every
  // application; with raw references 1003 layers travel as handle texts.
  QvXDataBlock* xdataBlock() const { return m_xdata.get(); }
  QvSmartPtr<QvResBuf> getXData(const QvString& appName, bool rawReferences) const;
  // Replaces the sections of the applications the chain names (a 1001 alone removes
  // one); the others stay. The chain must start with 1001 (42); an application that is
  // not registered, or an empty name, throws 69; a section of 16384 bytes or more 66.
  void setXData(const QvResBuf* chain, bool rawReferences);
  // The block in DWG form, converted first to the file's layout (classic before AC701a).
  void writeXDataDwg(QvDbDwgFiler* filer);
  void readXDataDwg(QvDbDwgFiler* filer);
  // The sections after the object's groups: 1001 and the items.
  void writeXDataDxf(QvDbDxfFiler* filer) const;
  void readXDataDxf(QvDbDxfFiler* filer);
  bool hasXDataToFile() const;
  // World points, displacements, directions, distances and scale factors follow the matrix.
  void transformXData(const QvGeMatrix4x4& matrix);

  // Makes the extension dictionary when there is none (38 unless open for write),
  // revives an erased one empty.
  void ensureExtensionDictionary();

private:
  friend class QvDbObject;
  friend class QvDbDatabase;

  std::int32_t m_refCount = 1;
  QvDbObjectId m_id;
  QvDbDatabase* m_database = nullptr;
  // The transaction level of the last full undo copy, and of the last recorded change.
  std::int32_t m_undoCopyLevel = 0;
  std::int32_t m_changeLevel = 0;
  std::int32_t m_nesting = 0;
  std::uint16_t m_status = kStatusInitial;
  QvDbObjectId m_extensionDictionary;
  QvArray<QvDbObjectId> m_persistentReactors;
  QvDbReactorArray<QvDbObjectReactor, QvSmartPtr<QvDbObjectReactor>> m_transientReactors;
  // The graphics system's cache node of the object; not counted.
  QvGsCache* m_graphicsNode = nullptr;
  std::unique_ptr<QvXDataBlock> m_xdata;
};

// The base of every object a database can hold. Clients open objects through their
// ids and close them by releasing their last reference; every accessor starts with an
// access check, and every change with the write check, which records undo and
// announces the first change of an open.
class QvDbObject : public QvGiDrawable
{
  QV_DECLARE_MEMBERS(QvDbObject);

  ~QvDbObject() override;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }

  int retain() const override;
  // The release that leaves only the stub's reference closes the object; the release
  // of the last reference destroys it.
  int releaseRef() const override;
  int referenceCount() const override;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override { return true; }
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override {}
  bool hasDatabaseId() const override;
  QvDbObjectId drawableId() const override;
  void attachGraphicsNode(QvGsCache* node) override;
  QvGsCache* graphicsNode() const override;

  // Write check, then the owner into the stub; the graphics-changed bit keeps its value.
  virtual void assignOwner(const QvDbObjectId& owner);
  virtual void openHook(int mode) {}
  virtual void closeHook() {}
  // A result code; 0 allows the erase state to change.
  virtual int erasePermission(bool erasing) const { return eOk; }

  // ---- Identity (QvDbObjectIdentity.cpp) ----
  //
  // Exchanges ids, and so handles and every reference held elsewhere, with the object of
  // the other id of the same database; each object keeps its owner, its reactors and its
  // contents, and what each owns names its new id. With swapXData the extended data, with
  // swapExtensionDictionaries the extension dictionaries stay with the ids. Recorded for
  // undo. eIllegalReplacement when either has no id (nothing changes), eWrongDatabase for
  // an object of another database.
  void swapIdWith(const QvDbObjectId& otherId, bool swapXData, bool swapExtensionDictionaries);
  // Gives the identity (id, handle, owner, persistent reactors) to an object outside any
  // database, which takes this object's place; this object leaves the database, open for
  // write and new. With the flags the extended data and the extension dictionary go along.
  // Recorded for undo. eIllegalReplacement when this object has no id or the new one has.
  void handOverIdentityTo(QvDbObject* newObject, bool transferXData, bool transferExtensionDictionary);
  // Let classes move their own state first.
  virtual void idSwapHook(const QvDbObjectId& otherId, bool swapXData, bool swapExtensionDictionaries) {}
  virtual void handOverHook(QvDbObject* newObject) {}
  // The object that stands for this one in files of an older version: a new object, or
  // the id of an existing one; the base names none.
  virtual void versionReplacement(int version, QvSmartPtr<QvDbObject>& newObject, QvDbObjectId& existingId) const {}

  // The audit of the object: its implementation's check, under write access when the
  // audit repairs (an object found sound keeps its unchanged state), else read access.
  virtual void auditObject(QvDbAuditInfo* info);

  // The fields in DWG form; classes extend them, base part first.
  virtual int readDwgData(QvDbDwgFiler* filer);
  virtual void writeDwgData(QvDbDwgFiler* filer) const;
  // Replays one partial undo record of the class; the class tag has been read.
  virtual void replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass);

  // Persistent reactors: ids of objects told through their watch hooks; filed with
  // the object, duplicates allowed.
  virtual void addPersistentReactor(const QvDbObjectId& reactorId);
  virtual void removePersistentReactor(const QvDbObjectId& reactorId);
  virtual void forwardContainerHook(QvDbObject* contained);
  // Tells the object's listeners that an object it contains changed.
  void notifySubObjectChanged(const QvDbObject* subObject);
  // The close-time pass: the events of this open, told once the object is closed.
  virtual void fireCloseNotifications();

  // Watch hooks of an object that is a persistent reactor of another.
  virtual void watchCopied(const QvDbObject* source, const QvDbObject* copy) {}
  virtual void watchEraseChanged(const QvDbObject* object, bool erased) {}
  virtual void watchOpenedForChange(const QvDbObject* object) {}
  virtual void watchChanged(const QvDbObject* object) {}
  virtual void watchSubObjectChanged(const QvDbObject* object, const QvDbObject* subObject) {}
  virtual void watchChangeUndone(const QvDbObject* object) {}
  virtual void watchAddUndone(const QvDbObject* object) {}
  virtual void watchAddRedone(const QvDbObject* object) {}
  virtual void watchClosed(const QvDbObjectId& objectId) {}
  virtual void watchGraphicsChanged(const QvDbObject* object) {}

  // The whole object in DWG form, as copies and undo take it: the fields, then the
  // extended data (item by item for the filers that translate or collect ids).
  void writeDwg(QvDbDwgFiler* filer) const;
  void readDwg(QvDbDwgFiler* filer);

  // The fields in DXF form; classes extend them, base part first. A reader's non-zero
  // result is the object's failure.
  virtual int readDxfData(QvDbDxfFiler* filer);
  virtual void writeDxfData(QvDbDxfFiler* filer) const;
  // The fields in R12 DXF form.
  virtual int readDxfR12Data(QvDbDxfFiler* filer);
  virtual void writeDxfR12Data(QvDbDxfFiler* filer) const;
  // The whole object in DXF form: group 0 with the DXF name of the class it is saved as,
  // the fields, the extended data. A file filer refuses an object changed in the
  // current open (52).
  virtual void writeDxf(QvDbDxfFiler* filer) const;
  // Owners of entities that follow their record in files (old-style polylines) read
  // those after their own fields.
  virtual int readDxf(QvDbDxfFiler* filer);
  // The class the object is saved as.
  virtual QvRxClass* savingClass() const { return classOf(); }
  // The group of the handle in DXF: 5, or 105 for dimension-style records.
  virtual int dxfHandleCode() const { return 5; }
  // The version the object is filed at: its class's, when it files with its class version
  // and the filer's is older; else the filer's.
  int filingVersion(const QvDbFiler* filer, int* maintenanceVersion = nullptr) const;
  // How a clone of the object meets a record of the same name; the base answers 1.
  virtual int cloningMergeStyle() const;

  // ---- Cloning (database/conversion/QvDbObjectCloning.cpp) ----
  //
  // A new object of the class, added to the mapping's destination database (65 without
  // one) with this object's contents, recorded in the mapping as cloned and marked
  // cloned; then the objects the clone filer queued are cloned. Null when the mapping
  // holds a clone of this object already, or when the class cannot be made (a stand-in
  // of a class not built yet is not carried). The deep clone follows what the object
  // owns; the wblock clone also follows hard pointers, the object's owner among them,
  // so that its caller maps the owner first.
  virtual QvSmartPtr<QvDbObject> deepCloneInto(QvDbIdMapping& mapping) const;
  virtual QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping& mapping) const;
  // Places this clone under its new owner, a dictionary (97 otherwise): under the name
  // the source had in its own dictionary (prefixed "XREF|" while an external reference
  // is attached), or an anonymous "*A" name. When the owner holds that name already the
  // pair's value becomes the holder's id; with duplicate-record handling 2 this object
  // takes the holder's id and place, else it is left to the database.
  virtual void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping);

  // Copies the contents of another object of the same class through an in-memory
  // filer: fields, owner, reactors, extension dictionary and extended data; then tells
  // the listeners. 13 without a source, 26 for a source of another database.
  void copyContentsFrom(const QvRxObject* source) override;

  // Extended data, after the access checks.
  QvSmartPtr<QvResBuf> getXData(const QvString& appName = QvString()) const;
  void setXData(const QvResBuf* chain);

  // The extension dictionary; null when there is none or it is erased.
  QvDbObjectId extensionDictionaryId() const;
  void ensureExtensionDictionary();
  // Erases an empty extension dictionary: true when there is none left with entries.
  bool releaseExtensionDictionary();
  // The xrecord under the key of the extension dictionary, made when missing; an
  // existing one takes the merge style.
  QvSmartPtr<QvDbXrecord> extensionXrecord(const QvString& key, int mergeStyle);
  // The dictionary "ACAD_FIELD" of the extension dictionary and its entries.
  QvDbObjectId fieldDictionaryId() const;
  bool hasFieldDictionary() const { return !fieldDictionaryId().isNullId(); }
  QvSmartPtr<QvDbDictionary> openFieldDictionary(int mode) const;
  QvDbObjectId fieldIdByName(const QvString& propertyName) const;
  QvSmartPtr<QvDbObject> getFieldId(const QvString& propertyName, int mode) const;
  // Attaches the field to the property and answers its id: a field takes it as a child
  // field it owns; any other object puts it under the property's name in "ACAD_FIELD"
  // (made when missing) and lists it in the drawing's "ACAD_FIELDLIST" (made when missing).
  virtual QvDbObjectId attachField(const QvString& propertyName, QvDbField* field);
  // Takes the field out of "ACAD_FIELD", which is erased once empty, and out of the
  // drawing's field list; the field itself is left as it is.
  virtual int detachField(const QvDbObjectId& fieldId);
  // The field of the property detached; null when there is none.
  QvDbObjectId detachFieldByName(const QvString& propertyName);

  // Access checks: 37 unless open for read, 38 unless open for write, 9 unless open
  // for notify. The write check records undo (a full copy once per transaction level
  // when fullCopy is set) and, with recordChange, marks the change and announces the
  // first one of the open.
  void requireReadAccess() const;
  void requireWriteAccess(bool fullCopy = true, bool recordChange = true);
  void requireNotifyAccess() const;

  bool isMarkedCloned() const { return hasStatus(kStatusCloned); }
  bool filesWithClassVersion() const { return hasStatus(kStatusFilesWithClassVersion); }
  bool isOpenForNotify() const { return hasStatus(kStatusOpenForNotify); }
  bool isReadEnabled() const { return hasStatus(kStatusOpenForRead); }
  bool isUndoing() const { return hasStatus(kStatusOpenForUndo); }
  bool canWrite() const { return hasStatus(kStatusOpenForWrite); }
  bool isModified() const { return hasStatus(kStatusModified); }
  bool graphicsChanged() const { return hasStatus(kStatusGraphicsChanged); }
  bool isNewObject() const { return hasStatus(kStatusNew); }
  int openMode() const { return m_impl->openMode(); }

  // Each after the read check.
  QvDbObjectId selfId() const;
  QvDbDatabase* owningDatabase() const;
  QvDbObjectId ownerIdChecked() const;
  bool isDatabaseResident() const;
  bool isErased() const;
  bool eraseStateChangedSinceOpen() const;
  void markCloned();

  // When open only for notify, opens this object for write as well.
  void upgradeFromNotifyForWrite();
  // The object leaves its database, still open for its caller: its former id is lost
  // there and no longer holds it.
  void leaveDatabaseForGood();
  // True raises the counter under which the object records no undo, false lowers it.
  void adjustOpenNesting(bool raise);
  // The database's undo filer when the current change may be recorded in parts; 38
  // unless open for write.
  QvDbUndoFiler* undoFilerIfRecording() const;
  // Starts an object record without full copy and records the undo levels.
  void writeUndoHeader();

  // Erases or unerases; answers a result code (65 outside a database). Without any
  // undo filer an erased object leaves its database for good.
  int setErased(bool erased);
  // Runs the close hook and, for an object open for write, the close-time pass.
  void close();

  // Transient reactors: held with a reference, duplicates allowed, removal drops the
  // first entry.
  void addReactor(QvDbObjectReactor* reactor);
  void removeReactor(QvDbObjectReactor* reactor);
  void getPersistentReactors(QvArray<QvDbObjectId>& reactors) const;
  bool hasPersistentReactor(const QvDbObjectId& reactorId) const;

  QvDbObjectImpl* objectImpl() const { return m_impl; }

protected:
  explicit QvDbObject(QvDbObjectImpl* impl);
  // Whether the file loader has set the owner before the object is read (entities of
  // model or paper space), so that the file form leaves the owner out.
  virtual bool ownerSetByLoader() const { return false; }
  // For records built after the public part: the object owns the record from then on
  // unless it is detached before destruction.
  void attachImplementation(QvDbObjectImpl* impl) { m_impl = impl; }
  void detachImplementation() { m_impl = nullptr; }

private:
  friend class QvDbObjectId;

  bool hasStatus(std::uint16_t bits) const { return m_impl->hasStatus(bits); }
  // Step of opening through an id: records the erase state of a closed object, refuses
  // conflicting opens, adds the mode bits and calls the open hook.
  void openThroughId(const QvDbObjectId& id, int mode);
  const QvDbObjectId& selfIdUnchecked() const { return m_impl->m_id; }
  void leaveDatabase();
  // The close that the release of the last client reference runs; it never throws.
  void closeOnRelease();
  void destroyOnLastRelease();

  // Replays the undo records of hand-overs and id swaps.
  void replayIdentityUndo(QvDbDwgFiler* filer, std::int16_t opcode);

  template <class TellTransient, class TellPersistent>
  void notifyListeners(TellTransient tellTransient, TellPersistent tellPersistent);
  void notifyOpenedForChange();

  QvDbObjectImpl* m_impl;
};
