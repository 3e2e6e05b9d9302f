#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfGroup.h"
#include "entities/QvDbLoadChecks.h"

// The normal of a text-like entity in the current DXF form: a vector in DWG, group 210
// in DXF (left out when it is (0, 0, 1) and omitDefault is set). What is read goes
// through the load's normal check, so that a zero normal becomes (0, 0, 1).
template <class Io>
void checkedNormalField(Io& io, QvDbEntityImpl& entity, QvGeVector3d& normal, bool omitDefault)
{
  const auto checked = [&](const QvGeVector3d& read) {
    normal = QvDbEntityImpl::auditNormalVector(read, loadAuditOf(&entity), entity.objectId());
  };
  io.dwg([&](QvDbDwgFiler* filer) { checked(filer->readVector3d()); },
         [&](QvDbDwgFiler* filer) { filer->writeVector3d(normal); });
  io.dxf(
      QvDxfGroup(210).currentOnly(), [&](QvDbDxfFiler* filer) { checked(filer->readVector3d()); },
      [&](QvDbDxfFiler* filer) {
        if (omitDefault)
          filer->writeVector3dIfNotDefault(210, normal, QvGeVector3d::zAxisVector, 16);
        else
          filer->writeVector3d(210, normal);
      });
}
