#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbEntity.h"

#include <cstdint>
#include <vector>

class QvDbProxyEntityImpl : public QvDbEntityImpl
{
public:
  QvProxyStuff kept;
  // After the entity's own, the kept record's round trip through older files.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // 0 no graphics, 1 graphics kept as an outline box, 2 full graphics.
  std::int32_t storedGraphicsKind = 0;
  // The record held no data: nothing is kept that its flags would guard from erasing.
  bool emptyRecord = false;
};

// An entity of a class the system cannot build ("ACAD_PROXY_ENTITY"): it keeps the
// entity's own data and references unchanged and draws the graphics the file recorded
// for it. The kept class's proxy flags say which edits it permits; the others answer
// eNotAllowedForThisProxy and change nothing.
class QvDbProxyEntity : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbProxyEntity);
  QV_DECLARE_DB_FACTORY(QvDbProxyEntity);

  // A proxy of an object stored under the class (its data without a proxy header).
  static QvSmartPtr<QvDbProxyEntity> makeFor(QvRxClass* keptClass);

  std::int32_t storedGraphicsKind() const;
  std::uint32_t keptProxyFlags() const;
  QvString keptClassName() const;
  QvString keptDxfName() const;
  QvString keptApplicationName() const;
  std::vector<QvProxyReference> keptReferences() const;
  const QvProxyStuff& keptData() const;

  // The entities of its recorded graphics; eCannotExplodeEntity for none.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override { return explodeGeometry(pieces); }
  int erasePermission(bool erasing) const override;
  int setColor(const QvCmColor& color, bool doSubents = true) override;
  int setColorIndex(std::int16_t index, bool doSubents = true) override;
  int setColorById(const QvDbObjectId& colorId, bool doSubents = true) override;
  int setPlotStyleByType(int type, const QvDbObjectId& id, bool doSubents = true) override;
  int setPlotStyleByName(const QvString& name, bool doSubents = true) override;
  int setLayerId(const QvDbObjectId& id, bool doSubents = true) override;
  int setLayerByName(const QvString& name, bool doSubents = true) override;
  int setLinetypeId(const QvDbObjectId& id, bool doSubents = true) override;
  int setLinetypeByName(const QvString& name, bool doSubents = true) override;
  int setLinetypeScale(double scale, bool doSubents = true) override;
  int setVisibility(int visibility, bool doSubents = true) override;
  int setLineWeight(std::int16_t lineWeight, bool doSubents = true) override;
  // A conformal matrix, when transforming is permitted, rewrites the graphics moved
  // by it and multiplies it into the kept "ACAD_PROXY_DATA" transform; else
  // eCannotScaleNonUniformly.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // Only with the cloning flag; a wblock clone also under the clone contexts 3 and 9,
  // after which the destination lists the kept class (eNoClassId without one).
  QvSmartPtr<QvDbObject> deepCloneInto(QvDbIdMapping& mapping) const override;
  QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping& mapping) const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  // After the extended data, what an older file's save left there; from a file, the
  // object of the kept class replaces the proxy when that class is there now.
  int readDxf(QvDbDxfFiler* filer) override;
  // Written as the kept object itself when the file's kind and version suit its data.
  void writeDxf(QvDbDxfFiler* filer) const override;
  QvRxClass* savingClass() const override;
  // Nothing in R12 files, which have no proxies.
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbProxyEntityImpl* proxyImpl() const { return static_cast<QvDbProxyEntityImpl*>(objectImpl()); }

protected:
  explicit QvDbProxyEntity(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  // The common operation's result when the flags have the bit, else eNotAllowedForThisProxy.
  template <class Edit>
  int permitted(std::uint32_t bit, Edit edit)
  {
    return keptProxyFlags() & bit ? edit() : eNotAllowedForThisProxy;
  }
};
