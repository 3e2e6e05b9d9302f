#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGePoint3d.h"

#include <array>
#include <cstdint>
#include <vector>

// An object a snapped point was found on: the object and the objects that contain it,
// the sub-entity, and the handles of the external references on the way.
struct QvDbOsnapObjectPath
{
  QvArray<QvDbObjectId> objectIds;
  std::int32_t subentType = 0;
  std::int32_t subentIndex = 0;
  std::vector<QvDbHandleValue> xrefHandles;
};

// How one definition point of a dimension was snapped, and the reference chained after
// it, which this one owns.
class QvDbOsnapPointRef : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbOsnapPointRef);

  // A reference of the default kind (1) to no object.
  static QvSmartPtr<QvDbOsnapPointRef> createObject();

  std::int32_t osnapType = 1;
  QvDbOsnapObjectPath mainObject;
  // Used by the intersection kinds (6 and 11) only.
  QvDbOsnapObjectPath intersectObject;
  double nearParam = 0.0;
  QvGePoint3d osnapPoint;
  QvSmartPtr<QvDbOsnapPointRef> lastPointRef;
};

class QvDbDimAssocImpl : public QvDbObjectImpl
{
public:
  // The dimension must open; a missing one is reported and, when repairing, this object
  // is erased.
  void audit(QvDbAuditInfo* info) override;

  QvDbObjectId dimensionId;
  std::uint8_t rotatedDimType = 0;
  bool transSpaceFlag = false;
  // The chains of the dimension's first to fourth definition points; null for none.
  std::array<QvSmartPtr<QvDbOsnapPointRef>, 4> pointRefs;
};

// The associativity of a dimension: for each of its definition points, the geometry the
// point was snapped to. Loaded, kept and audited; dimensions do not follow it.
class QvDbDimAssoc : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDimAssoc);
  QV_DECLARE_DB_FACTORY(QvDbDimAssoc);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // References out of order keep what was read before them, with a note to the load's
  // audit (or the host).
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // A watched object closed after a change: handed to this class's evaluation watcher,
  // if one is registered, unless the drawing is saving or converting or the change is
  // an undo.
  void watchChanged(const QvDbObject* object) override;

  QvDbObjectId dimensionId() const;
  // Bit i set when entry i holds a reference.
  std::uint32_t associationFlags() const;
  // The first reference of the entry's chain; null for none.
  const QvDbOsnapPointRef* pointRef(int index) const;
  bool transSpaceFlag() const;
  std::uint8_t rotatedDimType() const;

protected:
  explicit QvDbDimAssoc(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbDimAssocImpl* dimAssocImpl() const { return static_cast<QvDbDimAssocImpl*>(objectImpl()); }
};

// The longest chain of point references read from a file; a longer one is damage.
inline constexpr std::size_t kMaxOsnapChainLength = 64;
