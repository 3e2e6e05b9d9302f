#pragma once
#include "solids/modeler/QvModelerGeometry.h"
#include "solids/render/QvAcisRenderer.h"

#include <memory>

class QvRxModule;

namespace ACIS {
class File;
}

// The process-wide tessellation parameters every modeler geometry draws with.
struct QvModelerTessellationParams
{
  std::int32_t limit = 10000;
  double maxFacetEdgeLength = 0.0;
  double normalTolerance = 15.0; // degrees
  double reserved1 = 0.0;
  double reserved2 = 0.0;
  std::int16_t nurbSurfaceParam = 2;
  std::int32_t pointsPerEdge = 0;
  std::uint8_t facetResEnabled = 0;
};

// Copies the caller's record over the process-wide one (null changes nothing), or out.
void setModelerTessellationParams(const QvModelerTessellationParams* params);
void getModelerTessellationParams(QvModelerTessellationParams* params);
const QvModelerTessellationParams& modelerTessellationParams();

// The modeler geometry of the modeler module: one ACIS model, read from and written to
// SAT and SAB data. Errors of the model never leave it: reads and writes answer 79 for
// them, the other operations their empty result. It holds its module while it lives.
class QvModelerGeometryImpl : public QvModelerGeometry
{
  QV_DECLARE_MEMBERS(QvModelerGeometryImpl);

  QvModelerGeometryImpl();
  ~QvModelerGeometryImpl() override;

  // Reads one body; 5 when the data is not one readable body (the model stays as it was).
  int readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) override;
  int writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) override;
  bool getBrep(QvBrBrep& brep) override;
  // While FACETRES is enabled a resolution in [0.01, 10] sets the normal tolerance.
  bool setFacetResolution(double resolution) override;
  bool drawInWorld(QvGiWorldDraw* worldDraw, int modeBits) override;
  bool drawCachedMesh(QvGiViewportDraw* viewportDraw) override;
  bool explodeToEntities(QvArray<QvRxObjectPtr>& pieces) override;
  // The body's transformation; false without one.
  bool getTransformation(QvGeMatrix4x4& matrix) override;
  // Applied after the body's own transformation.
  void transformBy(const QvGeMatrix4x4& matrix) override;
  void createBox(double x, double y, double z) override;
  void createFrustum(double height, double radiusX, double radiusY, double topRadius) override;
  void createSphere(double radius) override;
  void createTorus(double majorRadius, double minorRadius) override;
  void createWedge(double x, double y, double z) override;
  // The source is a solid, region or body entity whose modeler data is read anew;
  // the model is dropped first and stays empty when the sweep cannot be built.
  int extrudeRegion(const QvDbEntity* region, double height, double taperAngle) override;
  int revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                    double angle) override;
  void removeColorAttributes() override;
  bool hasTrueColorAttributes() override;
  // The plane of the first face when it is planar, through the body's transformation;
  // else 82 with the XY plane.
  int getPlane(QvGePlane& plane) override;
  bool setUnitScale(double scale) override;
  bool getUnitScale(double& scale) override;
  int geometryKind() override;

  // The renderer's cache of the shaded mesh: every draw switches it on; switching it off
  // frees the mesh when asked. Errors leave the cache as it was.
  void enableMeshCache();
  void disableMeshCache(bool freeMesh);
  bool isMeshCacheEnabled();

  // The model, null until data is read or built.
  ACIS::File* model() const { return m_model.get(); }
  // Takes the model in place of the one held, dropping the mesh cached of that one.
  void setModel(std::unique_ptr<ACIS::File> model);

private:
  template <class Build> void buildPrimitive(Build build);
  // Reads the region's data into a new model, which the sweep changes.
  template <class Sweep> int sweepRegion(const QvDbEntity* region, Sweep sweep);

  // Shared with the B-rep handles a draw makes, which keep it alive.
  std::shared_ptr<ACIS::File> m_model;
  QvAcisRendererImpl m_renderer;
  QvRxModule* m_module = nullptr;
};
