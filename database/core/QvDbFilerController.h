#pragma once
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>

class QvDbDatabase;

// An id with the type of reference that named it.
struct QvDbTypedId
{
  QvDbObjectId id;
  int referenceType = 0;
};

// Drives the reading or saving of one drawing: holds the stream, knows the file's
// version and hands objects to the loaders. The database keeps it as its active
// controller while the load or save lasts.
class QvDbFilerController : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbFilerController);

  // Releases the stream.
  ~QvDbFilerController() override = default;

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
  // Whether objects are read from the file when they are first opened.
  virtual bool readsOnDemand() const { return false; }

  QvDbDatabase* database() const { return m_database; }
  void setDatabase(QvDbDatabase* database) { m_database = database; }
  QvStreamBuf* stream() const { return m_stream.get(); }
  std::int32_t streamFlag() const { return m_streamFlag; }
  void setFileVersion(int version, int maintenanceVersion);
  // Set when the load or save has finished; until then an attached controller means
  // that the database is being read or written.
  bool isDone() const { return m_done; }
  void setDone(bool done) { m_done = done; }

  // The object a loader is reading: what its filers report names it, and owner
  // references read for it make it the owner.
  const QvDbObjectId& currentObjectId() const { return m_currentObjectId; }
  void setCurrentObjectId(const QvDbObjectId& id) { m_currentObjectId = id; }

  // Owned objects that filers named while reading, waiting to be loaded.
  void appendPendingReference(const QvDbObjectId& id, int referenceType);
  const QvArray<QvDbTypedId>& pendingReferences() const { return m_pending; }

private:
  QvDbDatabase* m_database = nullptr;
  QvSmartPtr<QvStreamBuf> m_stream;
  int m_fileVersion = 27;
  int m_maintenanceVersion = 1;
  bool m_done = false;
  std::int32_t m_streamFlag = 0;
  std::int32_t m_loaderState = 0;
  QvArray<QvDbTypedId> m_pending;
  QvDbObjectId m_currentObjectId;
};

// The code page of a drawing's texts: its DWGCODEPAGE, or "ANSI_1252" without a drawing.
int drawingTextCodePage(const QvDbDatabase* database);

// The id a reference read from a file names, a stub while its object is not read yet.
// An ownership reference makes the object the controller is reading the owner.
QvDbObjectId resolveReadReference(QvDbDatabase* database, const QvDbFilerController* controller,
                                  const QvDbHandleValue& handle, bool ownership);
