#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDb2dEntityImpl.h"
#include "entities/QvDbLoadChecks.h"
#include "runtime/QvRxClass.h"

#include <cmath>

// Field steps and filing members shared by the planar entities and curves.

// The record of a planar entity: the entity part and the planar part, whose thickness
// is the one the entity part asks for. A file's normal is made unit length when the read
// ends, a repair reported to the load's audit when one runs, else to the host.
template <class Base = QvDbEntityImpl>
class QvDbPlanarImpl : public Base, public QvDb2dEntityImpl
{
public:
  double thickness() const override { return QvDb2dEntityImpl::thickness; }
  void setThickness(double value) override { QvDb2dEntityImpl::thickness = value; }

  int finishLoad(QvDbEntity*)
  {
    normal = QvDbEntityImpl::auditNormalVector(normal, loadAuditOf(this), this->objectId());
    return eOk;
  }
  // The entity's checks, then the normal's.
  void audit(QvDbAuditInfo* info) override
  {
    Base::audit(info);
    const QvGeVector3d repaired = QvDbEntityImpl::auditNormalVector(normal, info, this->objectId());
    if (info->repairsErrors())
      normal = repaired;
  }
};

inline QvDb2dEntityImpl& planarOf(QvDb2dEntityImpl& d)
{
  return d;
}
inline const QvDb2dEntityImpl& planarOf(const QvDb2dEntityImpl& d)
{
  return d;
}

// The thickness as DXF group 39 (left out when 0) and as the DWG thickness form (BT),
// declared apart because the two forms place it differently.
template <class Io, class Impl>
void dxfThicknessField(Io& io, Impl& d)
{
  io.real(planarOf(d).thickness, QvDxfGroup(39).dxfOnly().orDefault(0.0));
}

template <class Io, class Impl>
void dwgThicknessField(Io& io, Impl& d)
{
  double& thickness = const_cast<double&>(planarOf(d).thickness);
  io.dwg([&](QvDbDwgFiler* filer) { thickness = filer->readThickness(); },
         [&](QvDbDwgFiler* filer) { filer->writeThickness(thickness); });
}

// The normal in DXF: group 210 with 16 digits unless (0, 0, 1). An R12 file gives its
// coordinates as groups 210, 220 and 230; releases before AC1005 get none when
// flatBeforeAC1005.
template <class Io, class Impl>
void dxfNormalField(Io& io, Impl& d, bool flatBeforeAC1005 = false)
{
  QvGeVector3d& normal = const_cast<QvGeVector3d&>(planarOf(d).normal);
  io.dxf(
      QvDxfGroup(210),
      [&](QvDbDxfFiler* filer) {
        if (filer->dwgVersion() <= kDwgR12)
          normal.x = filer->readDouble();
        else
          normal = filer->readVector3d();
      },
      [&, flatBeforeAC1005](QvDbDxfFiler* filer) {
        if (!flatBeforeAC1005 || filer->dwgVersion() > kDwgAC1004)
          filer->writeVector3dIfNotDefault(210, normal, QvGeVector3d::zAxisVector, 16);
      });
  io.dxf(QvDxfGroup(220).r12Only(), [&](QvDbDxfFiler* filer) { normal.y = filer->readDouble(); },
         [](QvDbDxfFiler*) {});
  io.dxf(QvDxfGroup(230).r12Only(), [&](QvDbDxfFiler* filer) { normal.z = filer->readDouble(); },
         [](QvDbDxfFiler*) {});
}

// The normal: the extrusion form in DWG (BE), then its DXF groups.
template <class Io, class Impl>
void normalField(Io& io, Impl& d)
{
  QvGeVector3d& normal = const_cast<QvGeVector3d&>(planarOf(d).normal);
  io.dwg([&](QvDbDwgFiler* filer) { normal = filer->readExtrusionByVersion(); },
         [&](QvDbDwgFiler* filer) { filer->writeExtrusionByVersion(normal); });
  dxfNormalField(io, d);
}

// What an R12 record gives of a position's elevation while it is read: group 38, and
// whether a group 30 came. The elevation stands in for a z that did not come.
struct QvDbR12Elevation
{
  double elevation = 0.0;
  bool zSeen = false;

  // The z takes the elevation where no group 30 came; the state starts again.
  void applyTo(QvGePoint3d& position)
  {
    if (std::fabs(elevation) > 1e-10 && !zSeen)
      position.z = elevation;
    *this = {};
  }
};

// An R12 position: its coordinates apart (10, 20, 30) and the elevation (38) when read;
// written as a 3D point, or for releases before AC1005 as a 2D one when flatBeforeAC1005.
template <class Io>
void r12PositionField(Io& io, const QvGePoint3d& position, const QvDbR12Elevation& state, bool flatBeforeAC1005)
{
  auto& point = const_cast<QvGePoint3d&>(position);
  auto& read = const_cast<QvDbR12Elevation&>(state);
  io.dxf(QvDxfGroup(10).r12Only(), [&](QvDbDxfFiler* filer) { point.x = filer->readDouble(); },
         [&](QvDbDxfFiler* filer) {
           if (flatBeforeAC1005 && filer->dwgVersion() <= kDwgAC1004)
             filer->writePoint2d(10, QvGePoint2d(point.x, point.y));
           else
             filer->writePoint3d(10, point);
         });
  io.dxf(QvDxfGroup(20).r12Only(), [&](QvDbDxfFiler* filer) { point.y = filer->readDouble(); }, [](QvDbDxfFiler*) {});
  io.dxf(
      QvDxfGroup(30).r12Only(),
      [&](QvDbDxfFiler* filer) {
        point.z = filer->readDouble();
        read.zSeen = true;
      },
      [](QvDbDxfFiler*) {});
  io.dxf(QvDxfGroup(38).r12Only(), [&](QvDbDxfFiler* filer) { read.elevation = filer->readDouble(); },
         [](QvDbDxfFiler*) {});
}

// A new entity of the class through its registered descriptor; eNotInitializedYet (114)
// while the class is not registered.
template <class Entity>
QvSmartPtr<Entity> instantiateEntity()
{
  QvRxClass* descriptor = Entity::classDescriptor();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  return QvSmartPtr<Entity>(descriptor->instantiate());
}

// The filing members of QV_ENTITY_FIELDS_FILING, with readDxfR12Data besides, where every
// read of the own part ends in the record's finishLoad(entity): the checks of what a
// file gave (a normal made unit, counts against the data), answering a result code.
#define QV_DECLARE_CHECKED_FIELDS_FILING()                      \
  QV_DECLARE_ENTITY_FIELDS_FILING()                             \
  int readDxfR12Data(QvDbDxfFiler* filer) override;

#define QV_CHECKED_FIELDS_FILING(Entity, Base, impl, Fields)                           \
  int Entity::readDwgData(QvDbDwgFiler* filer)                                         \
  {                                                                                    \
    if (const int result = Base::readDwgData(filer))                                   \
      return result;                                                                   \
    readDwgFields<Fields>(filer, *impl());                                             \
    return impl()->finishLoad(this);                                                   \
  }                                                                                    \
  void Entity::writeDwgData(QvDbDwgFiler* filer) const                                 \
  {                                                                                    \
    Base::writeDwgData(filer);                                                         \
    writeDwgFields<Fields>(filer, std::as_const(*impl()));                             \
  }                                                                                    \
  int Entity::readDxfData(QvDbDxfFiler* filer)                                         \
  {                                                                                    \
    if (const int result = Base::readDxfData(filer))                                   \
      return result;                                                                   \
    readDxfSection<Fields>(filer, Entity::classDescriptor()->className(), *impl());    \
    return impl()->finishLoad(this);                                                   \
  }                                                                                    \
  void Entity::writeDxfData(QvDbDxfFiler* filer) const                                 \
  {                                                                                    \
    Base::writeDxfData(filer);                                                         \
    writeDxfSection<Fields>(filer, Entity::classDescriptor()->className(),             \
                            std::as_const(*impl()));                                   \
  }                                                                                    \
  int Entity::readDxfR12Data(QvDbDxfFiler* filer)                                      \
  {                                                                                    \
    if (const int result = Base::readDxfR12Data(filer))                                \
      return result;                                                                   \
    return impl()->finishLoad(this);                                                   \
  }                                                                                    \
  bool Entity::readDxfR12Group(int code, QvDbDxfFiler* filer)                          \
  {                                                                                    \
    return readDxfFields<Fields>(filer, code, kDxfR12, *impl()) ||                     \
           Base::readDxfR12Group(code, filer);                                         \
  }                                                                                    \
  void Entity::writeDxfR12Data(QvDbDxfFiler* filer) const                              \
  {                                                                                    \
    Base::writeDxfR12Data(filer);                                                      \
    writeDxfFields<Fields>(filer, kDxfR12, std::as_const(*impl()));                    \
  }
