#pragma once
#include "graphics/gi/QvGiBreakdown.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiMetafile.h"

#include <memory>

// A drawing kept as a list of records played back in order: each primitive with
// its own copy of its arguments, and the traits in force between them.
class QvGiGeometryMetafile : public QvGiMetafile
{
  QV_DECLARE_MEMBERS(QvGiGeometryMetafile);

  class Record
  {
  public:
    virtual ~Record() = default;
    // Geometry records call the geometry; traits records set the context's traits.
    virtual void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const = 0;
    // Appends a copy of the record, with copies of what it owns, to another metafile.
    virtual void copyInto(QvGiGeometryMetafile& target) const = 0;

  private:
    friend class QvGiGeometryMetafile;
    std::unique_ptr<Record> m_next;
  };

  QvGiGeometryMetafile() = default;
  ~QvGiGeometryMetafile() override { clear(); }
  static QvSmartPtr<QvGiGeometryMetafile> createObject();

  void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const;
  void clear();
  // Links the record after the last one; the metafile owns it from then on.
  void appendRecord(std::unique_ptr<Record> record);
  // A record that sets these traits and applies them when played.
  void addTraits(const SubEntityTraitsRecord& traits);
  std::uint32_t recordCount() const { return m_count; }
  // Clones copy every record.
  void copyContentsFrom(const QvRxObject* source) override;

private:
  std::unique_ptr<Record> m_first;
  Record* m_last = nullptr;
  std::uint32_t m_count = 0;
};

// The stage that records what reaches it into the attached metafile and passes
// nothing on. Lightweight polylines are recorded as the polylines and polygons the
// simplifier breaks them into, since the polyline they view does not outlive the
// call; every other primitive is recorded as itself.
class QvGiMetafiler : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiMetafiler);

  QvGiMetafiler();
  static QvSmartPtr<QvGiMetafiler> createObject();

  void setMetafile(QvGiGeometryMetafile* metafile) { m_metafile = metafile; }
  QvGiGeometryMetafile* metafile() const { return m_metafile.get(); }
  void setDeviation(const QvGiDeviation* deviation) { m_breakdown.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_breakdown.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context) { m_breakdown.attachContext(context); }

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override;
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                  const QvGeVector3d* extrusion) override;
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end, std::int32_t arcKind,
                      const QvGeVector3d* extrusion) override;
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, std::int32_t arcKind, const QvGeVector3d* extrusion) override;
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) override;
  void emitNurbs(const QvGeNurbCurve3d& curve) override;
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  // The image and the metafile are cloned; a clone of another class throws
  // eNotThatKindOfClass and records nothing.
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;

private:
  // Encodes one call into a new record and appends it.
  template <class Call> void record(Call call);

  QvGiBreakdown m_breakdown;
  QvSmartPtr<QvGiGeometryMetafile> m_metafile;
};
