#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "runtime/EntityColor.h"
#include "solids/modeler/QvModelerGeometry.h"

#include <memory>
#include <vector>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbEntity;
class QvGeCurve3d;
class QvGePlane;
class QvGiCommonDraw;
class QvGiViewportDraw;
class QvGiWorldDraw;

// The frame a cached wire was made in: its axes, its origin and a uniform scale.
struct wrWireTransform
{
  QvGeVector3d xAxis{0.0, 0.0, 0.0};
  QvGeVector3d yAxis{0.0, 0.0, 0.0};
  QvGeVector3d zAxis{0.0, 0.0, 0.0};
  QvGeVector3d translation{0.0, 0.0, 0.0};
  double scale = 1.0;
  bool hasRotation = false;
  bool hasReflection = false;
  bool hasShear = false;
};

// One cached curve of a solid's drawing.
struct wrWire
{
  enum Type : std::uint8_t
  {
    kNone = 0,
    kPolyline = 1,
    kCircle = 2, // through three points
    kArc = 3, // start, middle and end
    kNurbs = 4, // the NURBS cache's curve at acisIndex
  };

  wrWire() = default;
  wrWire(const wrWire& other);
  wrWire& operator=(const wrWire& other);
  wrWire(wrWire&&) noexcept = default;
  wrWire& operator=(wrWire&&) noexcept = default;

  std::uint8_t type = kNone;
  std::int32_t selectionMarker = -1;
  EntityColor color{std::uint32_t(kColorNone) << 24};
  std::int32_t acisIndex = -1;
  // Shared between copies until one changes.
  QvGePoint3dArray points;
  std::unique_ptr<wrWireTransform> transform;
};

// The iso-line wires cached with a solid: the matrix they are drawn through, the
// ISOLINES value they were made with (-1: none made).
struct wrWiresCache
{
  void reset(std::int32_t count = -1);

  QvGeMatrix4x4 matrix;
  std::int32_t isolineCount = -1;
  std::vector<wrWire> wires;
  bool validated = false;
};

// The outline wires a solid keeps for one viewport's view. A drawing names the viewport
// by its object; a file by its index: in model space its place among the viewport
// table's records, in paper space among the current layout's switched-on viewports,
// counted from 0.
struct wrSilhouette
{
  // The stored camera looks along the direction with the up vector (both made unit
  // vectors, within the global tolerance) and the projection.
  bool isSameView(const QvGeVector3d& direction, const QvGeVector3d& up, bool perspective) const;

  std::int32_t viewportIndex = 0;
  QvDbObjectId viewportId;
  QvGePoint3d cameraLocation;
  QvGePoint3d cameraTarget;
  QvGeVector3d upVector{0.0, 1.0, 0.0};
  bool perspective = false;
  QvGeMatrix4x4 matrix;
  std::vector<wrWire> wires;
  bool validated = false;
};

// The silhouettes by viewport, in the order they were first recorded.
struct wrSilhouetteCache
{
  // The most silhouettes kept: a new viewport beyond them takes the oldest one's place.
  static constexpr std::size_t kMaxEntries = 16;

  void clear()
  {
    silhouettes.clear();
    unchangedSinceLoad = true;
    indexesUnresolved = true;
  }
  void markModified() { unchangedSinceLoad = false; }
  // The first entry of the viewport; null for none and for the null id.
  wrSilhouette* findByViewport(const QvDbObjectId& viewportId);
  // The first entry of the stored index; null for none.
  wrSilhouette* findByIndex(std::int32_t viewportIndex);
  // The viewport's entry, appended when missing (a null id has none).
  wrSilhouette* entryFor(const QvDbObjectId& viewportId);
  // Once: the stored indexes name their viewports. Nothing while the database has no
  // active space.
  void resolveViewportIds(QvDbDatabase* database);
  // The entries of erased viewports go; true when one went.
  bool dropErasedViewports();
  // Before a DWG save: once silhouettes were recorded, every entry takes its viewport's
  // index, and those of viewports the drawing no longer has go.
  void prepareForSave(QvDbDatabase* database);

  std::vector<wrSilhouette> silhouettes;
  bool unchangedSinceLoad = true;
  bool indexesUnresolved = true;
};

// The data of every entity that carries a modeler model (3D solid, region, body): its
// modeler geometry and the caches that let it draw without the modeler.
class QvDbModelerGeometryImpl : public QvDbEntityImpl
{
public:
  // The modeler geometry, made on first need as an on-demand one (eNotInitializedYet
  // while that class is not registered).
  QvModelerGeometry* modelerGeometry();
  QvModelerGeometry* edgesCacheGeometry();
  // Drops every cache: wires, silhouettes, the edges model, the NURBS cache, the point.
  void clearCaches();
  // R12 and older releases know no modeler entity: the simple entities of its drawing
  // take its place.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  // A model read from a file that draws nothing is kept as read, with a finding of the
  // recovering load naming why; a plain load warns the host of it when the model is
  // first drawn, which reads it anyway.
  int readDwgFields(QvDbDwgFiler* filer);
  void writeDwgFields(QvDbDwgFiler* filer);
  int readDxfFields(QvDbDxfFiler* filer);
  void writeDxfFields(QvDbDxfFiler* filer);
  // One model on its own: an ACIS data block of DWG in the standard-save form (read into
  // the holder, emptied by an empty block), or DXF group 70 and SAT lines, read up to the
  // first group of another code, which is left for the caller.
  static void readAcisBlockDwg(QvDbDwgFiler* filer, QvSmartPtr<QvModelerGeometry>& holder);
  static void writeAcisBlockDwg(QvDbDwgFiler* filer, QvModelerGeometry* geometry);
  static QvSmartPtr<QvModelerGeometry> readSatDxf(QvDbDxfFiler* filer);
  static void writeSatDxf(QvDbDxfFiler* filer, QvModelerGeometry* geometry);

  // 82 for a degenerate matrix, 75 for one that does not scale uniformly (nothing
  // changes); else the model and the cache matrices take the matrix after their own.
  int transformBy(const QvGeMatrix4x4& matrix);
  // The modeler's pieces, each with the entity's properties; 4 without a model, 84
  // when it cannot be split.
  int explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces);
  // The model loses its colour attributes and every cached wire takes the colour.
  void recolor(EntityColor color);
  int getPlane(QvGePlane& plane);

  // Regen kinds 3 to 6 the shaded mesh, 2 and 7 the cached iso-line wires and the
  // edges; false, so that the viewport drawing follows.
  bool drawInWorld(QvGiWorldDraw* worldDraw);
  // The edges of every face loop; true.
  bool drawFaceEdges(QvGiWorldDraw* worldDraw);
  void drawWires(QvGiCommonDraw* draw, const std::vector<wrWire>& wires);
  // In standard display with DISPSILH on: the viewport's cached silhouette while it
  // looks the same way, else one recorded from the modeler.
  void drawSilhouettes(QvGiViewportDraw* viewportDraw);
  // True colours ask for the wires to be recorded on every standard display.
  bool wiresNeedRefresh();
  // The NURBS edges of the edges model, which type-4 wires index.
  void fillNurbsCache();

  QvSmartPtr<QvModelerGeometry> geometry;
  bool pointPresent = false;
  QvGePoint3d point;
  wrSilhouetteCache silhouetteCache;
  wrWiresCache wiresCache;
  QvSmartPtr<QvModelerGeometry> edgesCache;
  std::vector<QvGeNurbCurve3d> nurbsCache;
  bool standardSave = true;
  // A plain load's model not yet looked at for whether it draws anything.
  bool drawableUnchecked = false;

private:
  void reportUndrawableModel(const QvDbFiler* filer);
  // Reports the reason, when there is one, as a finding of the audit or, without one,
  // a warning to the host.
  void reportUndrawable(QvDbAuditInfo* audit, const QvString& reason);
  // The host's warning of a plain load's model that draws nothing, once the model is read.
  void reportUndrawableOnceRead();
  void drawIsolinesAndEdges(QvModelerGeometry& modeler, QvGiWorldDraw& worldDraw, std::int16_t isolines);
};

class QvDb3dSolidImpl : public QvDbModelerGeometryImpl
{
public:
  QvDbObjectId historyId;
};

class QvDbRegionImpl : public QvDbModelerGeometryImpl
{
};

class QvDbBodyImpl : public QvDbModelerGeometryImpl
{
};
