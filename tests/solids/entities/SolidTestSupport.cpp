#include "SolidTestSupport.h"

#include "solids/acis/AcisTopology.h"
#include "solids/modeler/QvDummyModelerGeometry.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

ACIS::File* modelOf(const QvDbModelerGeometryEntity* entity)
{
  QvSmartPtr<QvModelerGeometry> geometry = entity->modelerGeometry();
  auto* onDemand = dynamic_cast<QvModelerGeometryOnDemand*>(geometry.get());
  if (onDemand && onDemand->isStillDummy())
    onDemand->switchToModeler();
  auto* impl = dynamic_cast<QvModelerGeometryImpl*>(onDemand ? onDemand->held() : geometry.get());
  return impl ? impl->model() : nullptr;
}

std::vector<QvSmartPtr<QvDbModelerGeometryEntity>> modelerEntities(QvDbDatabase* drawing)
{
  std::vector<QvSmartPtr<QvDbModelerGeometryEntity>> entities;
  for (const QvDbObjectId& id : blockEntityIds(drawing)) {
    QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForWrite);
    if (auto* entity = dynamic_cast<QvDbModelerGeometryEntity*>(object.get()))
      entities.emplace_back(entity);
  }
  return entities;
}

std::vector<QvGePoint3d> worldVertices(const ACIS::File& model)
{
  QvGeMatrix4x4 transform;
  const ACIS::Body* body = model.firstBody();
  if (!body || !body->transformMatrix(transform))
    transform.assignIdentity();
  std::vector<QvGePoint3d> points;
  for (int i = 0; i < model.entityCount(); ++i)
    if (const auto* vertex = dynamic_cast<const ACIS::Vertex*>(model.entityAt(i))) {
      QvGePoint3d point = vertex->position();
      points.push_back(point.applyMatrix(transform));
    }
  return points;
}
