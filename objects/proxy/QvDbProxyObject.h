#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbObject.h"

class QvDbProxyObjectImpl : public QvDbObjectImpl
{
public:
  // A proxy object carries the proxy bit of the status word from the start.
  QvDbProxyObjectImpl() { setStatus(kStatusProxy, true); }

  QvProxyStuff kept;
  // After the object's own, the kept record's round trip through older files.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// An object of a class the system cannot build ("ACAD_PROXY_OBJECT"): it keeps the
// object's own data and references unchanged and writes them back; it may be erased
// only when the kept class's proxy flags permit it.
class QvDbProxyObject : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbProxyObject);
  QV_DECLARE_DB_FACTORY(QvDbProxyObject);

  // A proxy of an object stored under the class (its data without a proxy header).
  static QvSmartPtr<QvDbProxyObject> makeFor(QvRxClass* keptClass);

  std::uint32_t keptProxyFlags() const;
  QvString keptClassName() const;
  // The DXF and application names of the kept class.
  QvString originalDxfName() const;
  QvString originalAppName() const;
  // The kept references with their kinds.
  std::vector<QvProxyReference> references() const;
  const QvProxyStuff& keptData() const;

  int erasePermission(bool erasing) const override;
  // By the kept flags: 2 with 0x100, else 4 with 0x200, else 1.
  int cloningMergeStyle() const override;
  // Cloned only when the kept flags allow it (0x80); a wblock clone of context 3 or 9
  // carries the proxy all the same. Otherwise null.
  QvSmartPtr<QvDbObject> deepCloneInto(QvDbIdMapping& mapping) const override;
  QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping& mapping) const override;
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  // A proxy reads its own groups in every release.
  int readDxfR12Data(QvDbDxfFiler* filer) override { return readDxfData(filer); }
  // After the extended data, what an older file's save left there; from a file, the
  // object of the kept class replaces the proxy when that class is there now.
  int readDxf(QvDbDxfFiler* filer) override;
  // Written as the kept object itself when the file's kind and version suit its data.
  void writeDxf(QvDbDxfFiler* filer) const override;
  QvRxClass* savingClass() const override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbProxyObjectImpl* proxyImpl() const { return static_cast<QvDbProxyObjectImpl*>(objectImpl()); }

protected:
  explicit QvDbProxyObject(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
