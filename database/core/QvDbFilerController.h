#pragma once
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbDxfFiler;
class QvDbHostAppProgressMeter;
struct QvDwgPreviewImage;

// Work that needs the whole file read, such as a reference by a name that the file may
// define later: a reader queues it with its controller, and a loader that defers work
// runs it once every section is read, last queued first.
class QvDxfLoadResolver
{
public:
  virtual ~QvDxfLoadResolver() = default;
  virtual void resolve(QvDbDatabase* database) = 0;
};

// An id with the type of reference that named it.
struct QvDbTypedId
{
  QvDbObjectId id;
  int referenceType = 0;
};

// Drives the reading or saving of one drawing: holds the stream, knows the file's
// version and hands objects to the loaders. From attachDatabase to detachDatabase the
// database keeps it, counted, as its active controller; a drawing loaded partially
// keeps it after the read so that objects still in the file can be read when opened.
class QvDbFilerController : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbFilerController);

  // Releases the stream.
  ~QvDbFilerController() override = default;

  // The loader of a stream, chosen by its first bytes and made through its registered
  // class: DXF (text or binary) unless the stream starts with "AC"; else by the release
  // the first six bytes name: AC1001 to R12, R13 to R2000, 2004, 2007, each with its
  // recovering loader when recover is set (the normal one stands in where there is
  // none). An empty stream throws eEndOfFile saying so; a release no loader reads,
  // known or not, eInvalidDwgVersion naming it; a loader whose class makes nothing yet
  // eNotImplemented. The loader holds the stream, at its start, and the release number.
  static QvSmartPtr<QvDbFilerController> createLoader(QvStreamBuf* stream, bool recover);

  // The file's version; the maintenance version is stored through the pointer when given.
  virtual int dwgVersion(int* maintenanceVersion = nullptr) const;
  // Holds the stream with a reference (null holds none) after releasing the one held.
  virtual void setStream(QvStreamBuf* stream);
  virtual void setStreamWithFlag(QvStreamBuf* stream, std::int32_t flag);
  virtual void setLoaderState(std::int32_t state) { m_loaderState = state; }
  // 0 while loading normally.
  virtual std::int32_t loaderState() const { return m_loaderState; }
  // The object whose data begins at the offset of the file, null when none is read.
  // The base reads nothing.
  virtual QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset);
  // Reads every object still in the file; the base has none.
  virtual void loadObjects() {}
  // Takes the resolver to run when the file is read; false (and the resolver dropped)
  // for a controller that defers nothing.
  virtual bool addLoadResolver(std::unique_ptr<QvDxfLoadResolver> resolver) { return false; }
  // Whether objects are read from the file when they are first opened.
  virtual bool readsOnDemand() const { return false; }
  // Whether the drawing may stay partly in the file after the read; true in the base.
  virtual bool supportsPartialLoading() const { return true; }
  // The loader reads a DXF file, which its reports name so.
  virtual bool readsDxf() const { return false; }

  // The audit record of a recovering load, null otherwise.
  QvDbAuditInfo* auditInfo() const { return m_auditInfo; }
  virtual void setAuditInfo(QvDbAuditInfo* info) { m_auditInfo = info; }
  // Whether entity lists of older files stay in their linked form while they are read,
  // their first entity only registered with the filer; false unless set.
  bool defersReferences() const { return m_defersReferences; }
  void setDefersReferences(bool defers) { m_defersReferences = defers; }
  // Binds controller and database: the database keeps a counted reference to the
  // controller, the controller keeps the meter (may be null). Loaders read the file's
  // structure here.
  virtual void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter);
  // The database lets go of the controller; answers it.
  QvDbDatabase* detachDatabase();
  // Reads every object still in the file, then detaches: a drawing loaded partially is
  // whole, and nothing is left for a later request to read again.
  void loadRestAndDetach();
  // What a load does once its objects are there (or, loading partially, can be read
  // when opened); nothing in the base.
  virtual void completeLoad() {}
  // The whole load after the attach: every object, the completion, then the detach.
  virtual void finish();
  // Instead of a load: fills the preview with the preview image the file keeps, read on
  // its own without the drawing. The base reads none; a damaged image throws.
  virtual void readPrologueForPreview(QvDwgPreviewImage& preview) {}
  // The bytes of the file's own section of the drawing's VBA project (files of the 2004
  // format and later); empty when the file has none. The base reads none.
  virtual std::vector<std::uint8_t> vbaProjectSection() { return {}; }

  // The progress meter given at the attach, told only when there is one; steps move it
  // only between the loader's own start and stop.
  void startMeter(const QvString& text);
  void setMeterLimit(int steps);
  void meterStep();
  void stopMeter();

  // The class of a DWG class number: the database's class-list entry at number - 500,
  // null outside the list.
  QvRxClass* classByNumber(int classNumber) const;
  // The class number of a class of the database's list; eInvalidKey when it is not there.
  int classNumberOf(const QvRxClass* drawingClass) const;
  // Enters a class record read from a file into the database's class list at the class
  // number (-1 appends): the registered class of the record's name when there is one;
  // else, after an attempt to load the module named by the record's application name up
  // to its first "|", the registered class again; else the record itself.
  QvRxClass* bindFileClass(QvRxClass* record, int classNumber);

  QvDbDatabase* database() const { return m_database; }
  void setDatabase(QvDbDatabase* database) { m_database = database; }
  QvStreamBuf* stream() const { return m_stream.get(); }
  std::int32_t streamFlag() const { return m_streamFlag; }
  void setFileVersion(int version, int maintenanceVersion);
  // Set when the load or save has finished; until then an attached controller means
  // that the database is being read or written.
  bool isDone() const { return m_done; }
  void setDone(bool done) { m_done = done; }
  // Set while a loader reads objects.
  bool isLoading() const { return m_loading != 0; }
  void setLoading(bool loading) { m_loading = loading ? 1 : 0; }
  // Whether texts may be converted from the file's code page.
  bool convertsCodePage() const { return m_convertsCodePage; }
  void setConvertsCodePage(bool convert) { m_convertsCodePage = convert; }
  // The host's answer to partial loading: set when the drawing stays partly in the file.
  bool loadsPartially() const { return m_loadsPartially; }
  void setLoadsPartially(bool partial) { m_loadsPartially = partial; }

  // The object a loader is reading: what its filers report names it, and owner
  // references read for it make it the owner.
  const QvDbObjectId& currentObjectId() const { return m_currentObjectId; }
  void setCurrentObjectId(const QvDbObjectId& id) { m_currentObjectId = id; }

  // Owned objects that filers named while reading, waiting to be loaded.
  void appendPendingReference(const QvDbObjectId& id, int referenceType);
  const QvArray<QvDbTypedId>& pendingReferences() const { return m_pending; }
  // Takes the first waiting id off the list, null when it is empty.
  QvDbObjectId takePendingReference();
  // Loads the waiting objects still in the file, front first, until the stub has
  // received an owner (a null stub: until the list is empty).
  void loadPendingObjects(const QvIdStub* stub);

private:
  QvDbDatabase* m_database = nullptr;
  QvSmartPtr<QvStreamBuf> m_stream;
  QvDbAuditInfo* m_auditInfo = nullptr;
  bool m_defersReferences = false;
  QvDbHostAppProgressMeter* m_meter = nullptr;
  bool m_meterRunning = false;
  int m_fileVersion = 27;
  int m_maintenanceVersion = 1;
  bool m_done = false;
  std::uint8_t m_loading = 0;
  bool m_convertsCodePage = false;
  bool m_loadsPartially = false;
  std::int32_t m_streamFlag = 0;
  std::int32_t m_loaderState = 0;
  QvArray<QvDbTypedId> m_pending;
  std::uint32_t m_pendingFront = 0;
  QvDbObjectId m_currentObjectId;
};

// The preview image a drawing file keeps, read without loading the drawing by the
// loader the file's first bytes choose: empty for a file that keeps none. A file the
// loaders refuse, or a damaged image, throws its result code.
QvDwgPreviewImage readDrawingPreview(QvStreamBuf* stream);

// The code page of a drawing's texts: its DWGCODEPAGE, or "ANSI_1252" without a drawing.
int drawingTextCodePage(const QvDbDatabase* database);

// Reads the records that follow an owner's in a DXF file, up to and including SEQEND,
// each through the filer's controller: the visitor gets each object read (null for a
// skipped record) and whether it is the SEQEND. The end of the data, or an EOF, ENDSEC
// or ENDBLK record (left unread), ends the sequence as well. A record that does not
// start with a 0 group, or that the controller cannot move past, throws eBadDxfSequence.
void readDxfSequence(QvDbDxfFiler* filer, const std::function<void(const QvSmartPtr<QvDbObject>&, bool)>& visit);

// The id a reference read from a file names, a stub while its object is not read yet.
// An ownership reference makes the object the controller is reading the owner.
QvDbObjectId resolveReadReference(QvDbDatabase* database, const QvDbFilerController* controller,
                                  const QvDbHandleValue& handle, bool ownership);
