#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvBrBrep;
class QvDbEntity;
class QvGeCurve3d;
class QvGeMatrix4x4;
class QvGePlane;
class QvGePoint3d;
class QvGeVector3d;
class QvGiViewportDraw;
class QvGiWorldDraw;
class QvRxClass;
class QvStreamBuf;

// The type-version word of modeler data: the save version in the low 24 bits, the
// encoding above it; 0 asks for the model's own version and encoding.
enum QvModelerTypeVersion : std::uint32_t
{
  kModelerVersionMask = 0xffffff,
  kModelerKindMask = 0xff000000,
  kModelerText = 0x1000000,
  kModelerBinary = 0x2000000,
};

// What geometryKind answers: which database entity carries the model.
enum QvModelerGeometryKind : int
{
  kModelerNoBody = 0,
  kModelerBody = 1,
  kModelerSolid = 2,
  kModelerRegion = 3,
};

// The mode bits of drawInWorld: the shaded mesh, the iso-lines of the faces, the edges of
// every face loop, every edge once.
enum QvModelerDrawMode : int
{
  kModelerDrawIsolines = 1,
  kModelerDrawEdges = 2,
  kModelerDrawShaded = 4,
  kModelerDrawFaceEdges = 8,
};

// Everything geometric that a solid, region or body does goes through this interface:
// reading and writing its modeler data, drawing, explode, transformation, primitives,
// extrusion and revolution, plane and unit queries. No operation lets an error of the
// model through: failures are result codes or false.
class QvModelerGeometry : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvModelerGeometry);

  // Reads the data from the stream's position (a null stream reports the type-version
  // held); 0 or the result code.
  virtual int readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) = 0;
  // Writes the data at the type-version (0: the model's own); 0 or the result code.
  virtual int writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) = 0;
  virtual bool getBrep(QvBrBrep& brep) = 0;
  virtual bool setFacetResolution(double resolution) = 0;
  virtual bool drawInWorld(QvGiWorldDraw* worldDraw, int modeBits) = 0;
  // The silhouettes as seen in the viewport.
  virtual bool drawCachedMesh(QvGiViewportDraw* viewportDraw) = 0;
  // Appends the entities the model falls into; false when it cannot be split.
  virtual bool explodeToEntities(QvArray<QvRxObjectPtr>& pieces) = 0;
  virtual bool getTransformation(QvGeMatrix4x4& matrix) = 0;
  virtual void transformBy(const QvGeMatrix4x4& matrix) = 0;
  virtual void createBox(double x, double y, double z) = 0;
  virtual void createFrustum(double height, double radiusX, double radiusY, double topRadius) = 0;
  virtual void createSphere(double radius) = 0;
  virtual void createTorus(double majorRadius, double minorRadius) = 0;
  virtual void createWedge(double x, double y, double z) = 0;
  // The region's model swept into a solid in place of this model: 0, 5 when the
  // region cannot be read or swept so, 79 when the sweep fails.
  virtual int extrudeRegion(const QvDbEntity* region, double height, double taperAngle) = 0;
  virtual int revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                            double angle) = 0;
  virtual void removeColorAttributes() = 0;
  virtual bool hasTrueColorAttributes() = 0;
  // 0 with the model's plane; else the result code with the XY plane.
  virtual int getPlane(QvGePlane& plane) = 0;
  virtual bool setUnitScale(double scale) = 0;
  virtual bool getUnitScale(double& scale) = 0;
  virtual int geometryKind() = 0;
};

// The service that turns modeler data into modeler geometries and back for groups of
// them; the module publishes its class under kModelerCreatorService.
class QvModelerGeometryCreator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvModelerGeometryCreator);

  // Appends one modeler geometry per body of the stream's data.
  virtual int createFromStream(QvArray<QvSmartPtr<QvModelerGeometry>>& geometries, QvStreamBuf* stream,
                               bool standardSave) = 0;
  // Writes the models of the solids, regions and bodies among the entities, with their
  // colours, as one model.
  virtual int writeEntities(const QvArray<const QvDbEntity*>& entities, QvStreamBuf* stream, std::uint32_t typeVersion,
                            bool standardSave) = 0;
  virtual int writeGeometries(const QvArray<QvModelerGeometry*>& geometries, QvStreamBuf* stream,
                              std::uint32_t typeVersion, bool standardSave) = 0;
  // A planar region bounded by the curves in order.
  virtual int createPlanarRegion(const QvArray<const QvGeCurve3d*>& curves, QvSmartPtr<QvModelerGeometry>& region) = 0;
};

inline constexpr const char16_t* kModelerCreatorService = u"QvModelerGeometryCreator";
inline constexpr const char16_t* kModelerModuleName = u"ModelerGeometry";

// The creator's class from the service dictionary, loading the module "ModelerGeometry"
// when the entry is missing; null without it. An entry that is no class throws
// QvError_NotThatKindOfClass.
QvRxClass* modelerCreatorClass();
// A creator made through that class; null without one.
QvSmartPtr<QvModelerGeometryCreator> makeModelerCreator();
