#pragma once
#include "database/core/QvDbEntity.h"
#include "entities/QvEntityContainer.h"

#include <vector>

// Bits of the header word of old-style polylines and meshes (DXF group 70).
enum QvDbPolylineFlag : std::uint16_t
{
  kPolylineClosed = 0x01,
  kPolylineCurveFit = 0x02,
  kPolylineSplineFit = 0x04,
  kPolyline3d = 0x08,
  kPolylinePolygonMesh = 0x10,
  kPolylineMeshClosedN = 0x20,
  kPolylinePolyFaceMesh = 0x40,
  kPolylineLinetypeGeneration = 0x80,
};

// The curve type (DXF group 75) of a spline-fit polyline: a quadratic or a cubic B-spline.
inline constexpr std::uint16_t kPolylineQuadraticCurve = 5;
inline constexpr std::uint16_t kPolylineCubicCurve = 6;

// Whether the class is the base or derives from it; false while either is unregistered.
inline bool classInherits(const QvRxClass* entityClass, const QvRxClass* base)
{
  return entityClass && base && entityClass->inheritsFrom(base);
}

// The record shared by the old-style polylines and meshes, which are filed as a POLYLINE
// header followed by the VERTEX entities it owns and a closing SEQEND: the vertex list
// with its sequence end, the header flags and the curve or surface type.
class QvPolylineBaseImpl : public QvDbEntityImpl, public QvEntitySeqEndContainer
{
public:
  QvPolylineBaseImpl()
      : QvEntitySeqEndContainer(kVertexPageCapacity)
  {
  }

  QvDbObjectImpl* ownerImpl() const override { return const_cast<QvPolylineBaseImpl*>(this); }
  QvEntityContainer* entityContainer() override { return this; }
  // The entity's checks, then the list's.
  void audit(QvDbAuditInfo* info) override;

  // Reads the entities after the header's record up to and including the SEQEND, each
  // through the filer's controller: members of accepted classes join the list, others
  // are left out with a warning. A group other than 0 between them, or a record that
  // the controller does not read, throws eBadDxfSequence.
  void readVertexSequence(QvDbDxfFiler* filer);
  // The live members in list order, opened in the mode; members that do not open are
  // passed over.
  std::vector<QvSmartPtr<QvDbEntity>> openMembers(int mode) const;

  std::uint16_t flags = 0;
  std::uint16_t curveType = 0;

private:
  static constexpr std::uint32_t kVertexPageCapacity = 8;
};

// The operations the public classes of old-style polylines and meshes share over their
// base class: the whole record with its vertices in DXF, the SEQEND made on close, and
// property changes handed down to the vertices and the SEQEND when asked.
template <class Base>
class QvOldStylePolyline : public Base
{
public:
  // The record, then the vertex sequence.
  int readDxf(QvDbDxfFiler* filer) override
  {
    if (const int result = Base::readDxf(filer))
      return result;
    polylineImpl()->readVertexSequence(filer);
    return eOk;
  }
  void writeDxf(QvDbDxfFiler* filer) const override
  {
    Base::writeDxf(filer);
    polylineImpl()->writeDxfWithSequenceEnd(filer);
  }
  void closeHook() override
  {
    if (this->canWrite())
      polylineImpl()->ensureSequenceEnd();
  }
  // A changed vertex or face record is news to the polyline's listeners.
  void forwardContainerHook(QvDbObject* contained) override
  {
    Base::forwardContainerHook(contained);
    polylineImpl()->fireSubEntityModified(this, contained);
  }

  int setColor(const QvCmColor& color, bool doSubents = true) override
  {
    return handDown(Base::setColor(color, doSubents), doSubents, [&](QvDbEntity* m) { m->setColor(color, false); });
  }
  int setColorIndex(std::int16_t index, bool doSubents = true) override
  {
    return handDown(Base::setColorIndex(index, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setColorIndex(index, false); });
  }
  int setLayerId(const QvDbObjectId& id, bool doSubents = true) override
  {
    return handDown(Base::setLayerId(id, doSubents), doSubents, [&](QvDbEntity* m) { m->setLayerId(id, false); });
  }
  int setLinetypeId(const QvDbObjectId& id, bool doSubents = true) override
  {
    return handDown(Base::setLinetypeId(id, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setLinetypeId(id, false); });
  }
  int setPlotStyleByType(int type, const QvDbObjectId& id, bool doSubents = true) override
  {
    return handDown(Base::setPlotStyleByType(type, id, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setPlotStyleByType(type, id, false); });
  }
  int setLinetypeScale(double scale, bool doSubents = true) override
  {
    return handDown(Base::setLinetypeScale(scale, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setLinetypeScale(scale, false); });
  }
  int setVisibility(int visibility, bool doSubents = true) override
  {
    return handDown(Base::setVisibility(visibility, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setVisibility(visibility, false); });
  }
  int setLineWeight(std::int16_t lineWeight, bool doSubents = true) override
  {
    return handDown(Base::setLineWeight(lineWeight, doSubents), doSubents,
                    [&](QvDbEntity* m) { m->setLineWeight(lineWeight, false); });
  }
  int databaseDefaultsHook(QvDbDatabase* database, bool doSubents) override
  {
    return handDown(eOk, doSubents, [&](QvDbEntity* m) { m->setPropertiesFromDatabase(database, false); });
  }

protected:
  using Base::Base;
  QvPolylineBaseImpl* polylineImpl() const { return static_cast<QvPolylineBaseImpl*>(this->objectImpl()); }

private:
  // After a successful change of the header, the same change of every member, erased
  // ones included, and of the SEQEND.
  template <class Change>
  int handDown(int result, bool doSubents, Change change)
  {
    if (result != eOk || !doSubents || this->objectImpl()->objectId().isNullId())
      return result;
    const QvPolylineBaseImpl* d = polylineImpl();
    for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForWrite))
      change(member.get());
    if (const QvSmartPtr<QvDbEntity> sequenceEnd = QvDbEntity::cast(d->sequenceEndId.fetchObject(kForWrite).get()))
      change(sequenceEnd.get());
    return result;
  }
};
