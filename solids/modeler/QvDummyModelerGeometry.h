#pragma once
#include "solids/modeler/QvModelerGeometry.h"

class QvMemoryStream;

// Keeps modeler data as read, byte for byte, without a modeler: SAT to the end of its
// input, SAB up to and including its end marker. Every geometric operation answers an
// empty result, so a drawing loads and writes its solids back without the modeler.
class QvDummyModelerGeometry : public QvModelerGeometry
{
  QV_DECLARE_MEMBERS(QvDummyModelerGeometry);

  QvDummyModelerGeometry();
  ~QvDummyModelerGeometry() override;

  // Always 0. An input of 14 bytes or fewer leaves the data empty; SAB input that ends
  // before its end marker throws eDwgObjectImproperlyRead with the input read up to its
  // end, every byte of it kept, and type version 0.
  int readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) override;
  // Writes the data kept unless a different encoding is asked for; always 0.
  int writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) override;
  bool getBrep(QvBrBrep& brep) override { return false; }
  bool setFacetResolution(double resolution) override { return false; }
  bool drawInWorld(QvGiWorldDraw* worldDraw, int modeBits) override { return true; }
  bool drawCachedMesh(QvGiViewportDraw* viewportDraw) override { return true; }
  bool explodeToEntities(QvArray<QvRxObjectPtr>& pieces) override { return false; }
  bool getTransformation(QvGeMatrix4x4& matrix) override { return false; }
  void transformBy(const QvGeMatrix4x4& matrix) override {}
  void createBox(double x, double y, double z) override {}
  void createFrustum(double height, double radiusX, double radiusY, double topRadius) override {}
  void createSphere(double radius) override {}
  void createTorus(double majorRadius, double minorRadius) override {}
  void createWedge(double x, double y, double z) override {}
  int extrudeRegion(const QvDbEntity* region, double height, double taperAngle) override { return eNotImplemented; }
  int revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                    double angle) override
  {
    return eNotImplemented;
  }
  void removeColorAttributes() override {}
  bool hasTrueColorAttributes() override { return false; }
  int getPlane(QvGePlane& plane) override { return eGeneralModelingFailure; }
  bool setUnitScale(double scale) override { return false; }
  bool getUnitScale(double& scale) override { return false; }
  int geometryKind() override { return kModelerNoBody; }

private:
  void readBinaryToEndMarker(QvStreamBuf* stream);

  // -1 before the first read, 0 after a read of too short an input.
  std::uint32_t m_typeVersion = std::uint32_t(-1);
  QvSmartPtr<QvMemoryStream> m_data;
};

// Holds the modeler geometry that does the work: a dummy until an operation needs the
// model, then, once and for good, what the creator service makes of the dummy's data
// (the dummy stays when there is no modeler or the data cannot be read).
class QvModelerGeometryOnDemand : public QvModelerGeometry
{
  QV_DECLARE_MEMBERS(QvModelerGeometryOnDemand);

  // Throws eNotInitializedYet while the dummy class is not registered.
  QvModelerGeometryOnDemand();
  ~QvModelerGeometryOnDemand() override;

  // Keeps the data in the dummy; SAB the dummy cannot keep is read by the modeler from
  // the same position (eDwgObjectImproperlyRead when it cannot). Otherwise 0.
  int readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) override;
  // Switches to the modeler first when the dummy cannot write what is asked. Always 0.
  int writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) override;
  bool getBrep(QvBrBrep& brep) override;
  bool setFacetResolution(double resolution) override;
  bool drawInWorld(QvGiWorldDraw* worldDraw, int modeBits) override;
  bool drawCachedMesh(QvGiViewportDraw* viewportDraw) override;
  bool explodeToEntities(QvArray<QvRxObjectPtr>& pieces) override;
  bool getTransformation(QvGeMatrix4x4& matrix) override;
  void transformBy(const QvGeMatrix4x4& matrix) override;
  void createBox(double x, double y, double z) override;
  void createFrustum(double height, double radiusX, double radiusY, double topRadius) override;
  void createSphere(double radius) override;
  void createTorus(double majorRadius, double minorRadius) override;
  void createWedge(double x, double y, double z) override;
  int extrudeRegion(const QvDbEntity* region, double height, double taperAngle) override;
  int revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                    double angle) override;
  void removeColorAttributes() override;
  bool hasTrueColorAttributes() override;
  int getPlane(QvGePlane& plane) override;
  bool setUnitScale(double scale) override;
  bool getUnitScale(double& scale) override;
  int geometryKind() override;

  // Whether the dummy still holds the data.
  bool isStillDummy() const { return m_stillDummy; }
  // The modeler geometry that does the work.
  QvModelerGeometry* held() const { return m_held.get(); }
  // Hands the dummy's data to the creator service's modeler geometry, once.
  void switchToModeler();

private:
  // The held geometry, switched first while still the dummy.
  QvModelerGeometry& working();
  // Holds the first modeler geometry the creator service makes of the data; false
  // without a modeler or when it makes none.
  bool takeModelFrom(QvStreamBuf* data);

  QvSmartPtr<QvModelerGeometry> m_held;
  bool m_stillDummy = true;
  bool m_standardSave = false;
};
