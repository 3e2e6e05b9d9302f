#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "solids/entities/QvDbModelerGeometryImpl.h"

// What the 3D solid, the region and the body share: they keep their model in a
// QvDbModelerGeometryImpl and do their geometry through its modeler geometry.
class QvDbModelerGeometryEntity : public QvDbEntity
{
public:
  // True while no modeler geometry is held (none is made).
  bool isNull() const;
  // The modeler data at the type-version; 0 without a model.
  int writeAcisData(QvStreamBuf* stream, std::uint32_t typeVersion) const;
  // Holds the geometry (null allowed) in place of the model; every cache goes.
  void setModelerGeometry(QvModelerGeometry* geometry);
  // The modeler geometry, made when missing.
  QvSmartPtr<QvModelerGeometry> modelerGeometry() const;
  // The iso-line wires kept with the model.
  const wrWiresCache& wiresCache() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The silhouettes of the viewport's view.
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // The entity's colour setters recolour the caches instead of dropping them.
  int setColor(const QvCmColor& color, bool doSubents = true) override;
  int setColorIndex(std::int16_t index, bool doSubents = true) override;
  int setColorById(const QvDbObjectId& colorId, bool doSubents = true) override;

protected:
  explicit QvDbModelerGeometryEntity(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  QvDbModelerGeometryImpl* modelerImpl() const { return static_cast<QvDbModelerGeometryImpl*>(objectImpl()); }

private:
  int recolorAfter(int result);
};
