#pragma once
#include "solids/modeler/QvModelerGeometry.h"

class QvRxModule;

// The creator service of the modeler module: modeler geometries made from modeler data
// and written back as one model. It holds its module while it lives.
class QvModelerGeometryCreatorImpl : public QvModelerGeometryCreator
{
  QV_DECLARE_MEMBERS(QvModelerGeometryCreatorImpl);

  QvModelerGeometryCreatorImpl();
  ~QvModelerGeometryCreatorImpl() override;

  // One modeler geometry for single-body data; 5 for data no model reads.
  int createFromStream(QvArray<QvSmartPtr<QvModelerGeometry>>& geometries, QvStreamBuf* stream,
                       bool standardSave) override;
  // Writes the one model among the entities or geometries; several models give 141, as
  // the model cannot join them.
  int writeEntities(const QvArray<const QvDbEntity*>& entities, QvStreamBuf* stream, std::uint32_t typeVersion,
                    bool standardSave) override;
  int writeGeometries(const QvArray<QvModelerGeometry*>& geometries, QvStreamBuf* stream, std::uint32_t typeVersion,
                      bool standardSave) override;
  int createPlanarRegion(const QvArray<const QvGeCurve3d*>& curves, QvSmartPtr<QvModelerGeometry>& region) override;

private:
  QvRxModule* m_module = nullptr;
};
