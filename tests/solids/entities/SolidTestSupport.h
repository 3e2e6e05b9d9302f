#pragma once
#include "EntityTestSupport.h"
#include "solids/acis/AcisFile.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbBody.h"
#include "solids/entities/QvDbRegion.h"

#include <string>
#include <vector>

// The ACIS model behind a solid, region or body, read by the modeler on demand; null
// when the modeler cannot read its data.
ACIS::File* modelOf(const QvDbModelerGeometryEntity* entity);

// The entity of the handle in the drawing, open for write; null for another class.
template <class Entity> QvSmartPtr<Entity> entityOfHandle(QvDbDatabase* drawing, const char* handle)
{
  const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue::fromText(handle));
  return Entity::cast(id.openObjectOrThrow(kForWrite).get());
}

// The modeler entities of every block of the drawing.
std::vector<QvSmartPtr<QvDbModelerGeometryEntity>> modelerEntities(QvDbDatabase* drawing);

// The model's vertices in world coordinates: the body's transformation applied.
std::vector<QvGePoint3d> worldVertices(const ACIS::File& model);
