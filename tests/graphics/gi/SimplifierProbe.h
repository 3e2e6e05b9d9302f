#pragma once
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gs/QvGsDevice.h"

#include <functional>
#include <initializer_list>

// Exact equality, for comparing recorded points with expected ones.
inline bool operator==(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Sub-entity traits kept in a record.
class RecordTraits : public QvGiSubEntityTraits
{
public:
  void setColorIndex(std::int16_t index) override
  {
    record.color = std::uint32_t(kColorByACI) << 24 | std::uint16_t(index);
  }
  void setPackedColor(std::uint32_t packedColor) override { record.color = packedColor; }
  void setLayerId(const QvDbObjectId& layerId) override { record.layerId = layerId; }
  void setLinetypeId(const QvDbObjectId& linetypeId) override { record.linetypeId = linetypeId; }
  void setSubentMarker(std::int32_t) override {}
  void setFillKind(int fillKind) override { record.fillKind = fillKind; }
  void setLwValue(std::int32_t lineweight) override { record.lineweight = lineweight; }
  void setDashScale(double scale) override { record.linetypeScale = scale; }
  void setExtrusionDepth(double thickness) override { record.thickness = thickness; }
  void setPlotStyleRef(int type, const QvDbObjectId& id) override
  {
    record.plotStyleType = type;
    record.plotStyleId = id;
  }
  void setMaterialId(const QvDbObjectId& id) override { record.materialId = id; }
  std::int16_t colorIndex() const override { return std::int16_t(record.color & 0xFFFF); }
  std::uint32_t packedColor() const override { return record.color; }
  QvDbObjectId layerId() const override { return record.layerId; }
  QvDbObjectId linetypeId() const override { return record.linetypeId; }
  std::int32_t lwValue() const override { return record.lineweight; }
  double dashScale() const override { return record.linetypeScale; }
  double extrusionDepth() const override { return record.thickness; }
  int plotStyleType() const override { return record.plotStyleType; }
  QvDbObjectId plotStyleRefId() const override { return record.plotStyleId; }
  int fillKind() const override { return record.fillKind; }
  QvDbObjectId materialId() const override { return record.materialId; }

  SubEntityTraitsRecord record;
};

// A conveyor context whose effective traits are the traits as last applied, in a
// view of a chosen render mode.
class ProbeContext : public QvGiConveyorContext
{
public:
  QvGiContext* drawContext() const override { return draw; }
  QvGiSubEntityTraits& traitsInterface() const override { return const_cast<QvStaticRxObject<RecordTraits>&>(traits); }
  const SubEntityTraitsRecord& currentEffectiveTraits() const override { return effective; }
  const QvGiPathNode* currentDrawableDesc() const override { return nullptr; }
  const QvGiDrawable* drawableInProgress() const override { return nullptr; }
  QvGiViewport* viewportInterface() const override { return nullptr; }
  QvGsView* owningView() const override { return const_cast<QvStaticRxObject<QvGsView>*>(&view); }
  void applyEffectiveTraits() override
  {
    effective = traits.record;
    effective.flags = hiddenFlags;
  }
  bool abortRequested() const override { return abort && abort(); }

  QvStaticRxObject<RecordTraits> traits;
  SubEntityTraitsRecord effective;
  std::uint32_t hiddenFlags = 0;
  QvStaticRxObject<QvGsView> view;
  QvGiContext* draw = nullptr;
  std::function<bool()> abort;
};

// A simplifier whose final outputs go to a recording sink: polylines as polylines,
// triangles as three-point polygons with their normal, images as images. The emit
// operations of the kinds named in recordedEmits go to the sink instead of being
// simplified, to see what another operation hands on.
class SimplifierProbe : public QvGiGeometrySimplifier
{
public:
  explicit SimplifierProbe(int renderMode = 1, int fillKind = kFillNever)
  {
    context.view.setRenderMode(renderMode);
    context.traits.record.fillKind = fillKind;
    context.applyEffectiveTraits();
    attachContext(&context);
    sink.setContext(&context);
  }

  void recordEmits(std::initializer_list<RecordedPrimitive::Kind> kinds)
  {
    for (RecordedPrimitive::Kind kind : kinds)
      m_recorded |= 1u << kind;
  }

  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override
  {
    sink.emitPolyline(count, points, nullptr, nullptr, -1);
  }
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override
  {
    if (!recordTriangles) {
      QvGiGeometrySimplifier::sinkTriangle(i0, i1, i2, normal);
      return;
    }
    const QvGePoint3d points[] = {vertexList()[i0], vertexList()[i1], vertexList()[i2]};
    sink.emitPolygon(3, points, normal, nullptr);
  }
  void sinkMeshQuads(std::uint32_t rows, std::uint32_t columns, const FaceAttributes* faces) override
  {
    meshNormals.clear();
    if (vertexAttributes() && vertexAttributes()->normals)
      meshNormals.assign(vertexAttributes()->normals, vertexAttributes()->normals + rows * columns);
    QvGiGeometrySimplifier::sinkMeshQuads(rows, columns, faces);
  }
  void sinkRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, std::uint32_t transparency, double brightness, double contrast,
                       double fade) override
  {
    sink.emitRasterImage(origin, u, v, image, nullptr, 0, transparency, brightness, contrast, fade);
  }
  void rasterImageDone() override { imageDoneAt = sink.size(); }

  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t marker) override
  {
    if (recorded(RecordedPrimitive::Polyline))
      sink.emitPolyline(count, points, normal, extrusion, marker);
    else
      QvGiGeometrySimplifier::emitPolyline(count, points, normal, extrusion, marker);
  }
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override
  {
    if (recorded(RecordedPrimitive::Polygon))
      sink.emitPolygon(count, points, normal, extrusion);
    else
      QvGiGeometrySimplifier::emitPolygon(count, points, normal, extrusion);
  }
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override
  {
    if (recorded(RecordedPrimitive::Mesh))
      sink.emitMesh(rows, columns, vertices, edges, faces, vertexData);
    else
      QvGiGeometrySimplifier::emitMesh(rows, columns, vertices, edges, faces, vertexData);
  }
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    if (recorded(RecordedPrimitive::Shell))
      sink.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
    else
      QvGiGeometrySimplifier::emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  }

  ProbeContext context;
  RecordingGeometry sink;
  bool recordTriangles = true;
  std::vector<QvGeVector3d> meshNormals;
  std::size_t imageDoneAt = 0;

private:
  bool recorded(RecordedPrimitive::Kind kind) const { return (m_recorded & (1u << kind)) != 0; }

  std::uint32_t m_recorded = 0;
};
