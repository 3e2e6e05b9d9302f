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

  // One modeler geometry per body of the data; 5 for data no model reads.
  int createFromStream(QvArray<QvSmartPtr<QvModelerGeometry>>& geometries, QvStreamBuf* stream,
                       bool standardSave) override;
  // The models of the solids, regions and bodies among the entities (the others are
  // skipped) joined into one, each face and edge without a colour of its own in its
  // entity's colour, in the units of the drawing's MEASUREMENT; 141 when a model cannot
  // be read or joined.
  int writeEntities(const QvArray<const QvDbEntity*>& entities, QvStreamBuf* stream, std::uint32_t typeVersion,
                    bool standardSave) override;
  // The geometries' models joined into one; 141 when one cannot be read or joined.
  int writeGeometries(const QvArray<QvModelerGeometry*>& geometries, QvStreamBuf* stream, std::uint32_t typeVersion,
                      bool standardSave) override;
  int createPlanarRegion(const QvArray<const QvGeCurve3d*>& curves, QvSmartPtr<QvModelerGeometry>& region) override;

private:
  QvRxModule* m_module = nullptr;
};

// Why the modeler data of the geometry draws nothing: where the model fails to read
// (its record and byte), or that no body of it holds a face or a wire (no geometry, no
// data or too little among them); empty when one does.
QvString undrawableModelReason(QvModelerGeometry* geometry, bool standardSave);
// The same of the data from the stream's position (of no data for a null stream).
QvString undrawableModelReason(QvStreamBuf* data);
// The same of geometry the modeler has read (an on-demand geometry switched): its model
// is looked at as read, and only data the modeler refused is read once more.
QvString readModelUndrawableReason(QvModelerGeometry* geometry, bool standardSave);
