#pragma once
#include "database/core/QvDbEntity.h"
#include "database/core/QvResBuf.h"
#include "fileio/dwg/QvDwgFileSplitStream.h"

#include <vector>

// What a stand-in keeps of an object whose class is registered but not built yet: the
// class, the bits of its own fields (after the common object or entity part) and the
// references of its own handle part, or from DXF the groups after the common part and
// the records of the sequence that follows it (vertices or attributes up to SEQEND), so
// that nothing of the file is lost.
struct QvDbUnbuiltData
{
  QvRxClass* standsFor = nullptr;
  QvDwgBitBuffer ownBits;
  std::vector<QvDwgReadReference> ownReferences;
  std::vector<QvSmartPtr<QvResBuf>> dxfGroups;
  std::vector<QvDbObjectId> sequence;
};

class QvDbUnbuiltObjectImpl : public QvDbObjectImpl
{
public:
  QvDbUnbuiltData unbuilt;
};

class QvDbUnbuiltEntityImpl : public QvDbEntityImpl
{
public:
  QvDbUnbuiltData unbuilt;
};

// The stand-in of an object of a class not built yet: it answers to that class's name
// (classOf), keeps its handle, owner, reactors, extended data and its own fields as
// read, and draws nothing. When the class is built, the loader makes objects of it
// instead and the stand-in is no longer made.
class QvDbUnbuiltObject : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbUnbuiltObject);

  // A stand-in of the class, holding its only reference.
  static QvSmartPtr<QvDbUnbuiltObject> makeFor(QvRxClass* standsFor);
  static void createInstance(QvRxObjectPtr* result);

  const QvDbUnbuiltData& unbuiltData() const;
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;

protected:
  explicit QvDbUnbuiltObject(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

class QvDbUnbuiltEntity : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbUnbuiltEntity);

  static QvSmartPtr<QvDbUnbuiltEntity> makeFor(QvRxClass* standsFor);
  static void createInstance(QvRxObjectPtr* result);

  const QvDbUnbuiltData& unbuiltData() const;
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Entity part, then the groups kept.
  int readDxfData(QvDbDxfFiler* filer) override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  // After the record and its extended data, a polyline, and an insert whose attributes
  // follow, read their sequence of records through the filer's controller.
  int readDxf(QvDbDxfFiler* filer) override;
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override { return true; }
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override {}

protected:
  explicit QvDbUnbuiltEntity(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// A stand-in for an object of the class: an entity's when the class derives from the
// entity class, else an object's.
QvSmartPtr<QvDbObject> makeUnbuiltObject(QvRxClass* standsFor);
// The stand-in's data; null for any other object.
const QvDbUnbuiltData* unbuiltDataOf(const QvDbObject* object);
