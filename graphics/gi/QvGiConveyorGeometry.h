#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvError.h"

#include <cstdint>

class QvGeEllipArc3d;
class QvGeNurbCurve3d;
class QvGiMetafile;
class QvGiPolyline;
class QvGiRasterImage;
class QvGiTextStyle;

// Per-edge attributes of a mesh or shell; every member is an optional array
// with one entry per edge.
struct EdgeAttributes
{
  const std::uint16_t* colorIndices = nullptr;
  const std::uint32_t* trueColors = nullptr;
  const QvDbObjectId* layerIds = nullptr;
  const QvDbObjectId* linetypeIds = nullptr;
  const std::int32_t* selectionMarkers = nullptr;
  const std::uint8_t* visibility = nullptr;
};

// Per-face attributes; a visibility of 0 hides the face.
struct FaceAttributes
{
  const std::uint16_t* colorIndices = nullptr;
  const std::uint32_t* trueColors = nullptr;
  const QvDbObjectId* layerIds = nullptr;
  const std::int32_t* selectionMarkers = nullptr;
  const std::uint8_t* visibility = nullptr;
  const QvGeVector3d* normals = nullptr;
};

// Per-vertex attributes.
struct VertexAttributes
{
  const QvGeVector3d* normals = nullptr;
  std::uint32_t orientation = 0;
  const std::uint32_t* trueColors = nullptr;
};

// Calls visit(index) for every vertex index of every loop of a shell face list, in
// order. A loop running past the list or an index outside [0, vertexCount) throws
// eInvalidInput: face lists may come from a file.
template <class Visit>
void forEachFaceListVertex(std::int32_t vertexCount, std::int32_t faceListSize, const std::int32_t* faceList,
                           Visit visit)
{
  if (!faceList)
    return;
  for (std::int64_t i = 0; i < faceListSize;) {
    const std::int64_t n = faceList[i] < 0 ? -std::int64_t(faceList[i]) : std::int64_t(faceList[i]);
    if (n > faceListSize - i - 1)
      throw QvError(eInvalidInput);
    for (std::int64_t k = 1; k <= n; ++k) {
      const std::int32_t index = faceList[i + k];
      if (index < 0 || index >= vertexCount)
        throw QvError(eInvalidInput);
      visit(index);
    }
    i += n + 1;
  }
}

// The primitives that flow down the conveyor, stage to stage. An optional
// argument is a null pointer when absent; an extrusion is the thickness vector
// (null for no thickness); a selection marker of -1 means none. Shell face
// lists hold loops: a count n and n vertex indices; a negative count -n is a
// hole of the face before it.
class QvGiConveyorGeometry
{
public:
  virtual ~QvGiConveyorGeometry() = default;

  // Draws segments [first, end) of the polyline, end 0 meaning all of them; the
  // transform, when given, applies to the polyline first.
  virtual void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                              std::uint32_t endSegment) = 0;
  virtual void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                            const QvGeVector3d* extrusion, std::int32_t baseMarker) = 0;
  virtual void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                           const QvGeVector3d* extrusion) = 0;
  virtual void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) = 0;
  virtual void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) = 0;
  // rows × columns vertices, row by row.
  virtual void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                        const EdgeAttributes* edges, const FaceAttributes* faces,
                        const VertexAttributes* vertexData) = 0;
  virtual void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                         const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                         const VertexAttributes* vertexData) = 0;
  virtual void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                 const QvGeVector3d* extrusion) = 0;
  virtual void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                          const QvGeVector3d* extrusion) = 0;
  virtual void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                              std::int32_t arcKind, const QvGeVector3d* extrusion) = 0;
  // The sweep runs counter-clockwise about the normal from the start vector.
  virtual void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                       const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) = 0;
  // endPoints, when given, are the exact start and end to use instead of
  // evaluating.
  virtual void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                               const QvGeVector3d* extrusion) = 0;
  virtual void emitNurbs(const QvGeNurbCurve3d& curve) = 0;
  // u runs along the baseline (height × width factor long), v up (height long,
  // sheared by the oblique angle). Raw characters are drawn literally.
  virtual void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                        const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                        const QvGeVector3d* extrusion) = 0;
  virtual void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                         std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion) = 0;
  // u and v are one pixel step along a row and along a column; the boundary is
  // in pixels.
  virtual void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                               const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                               std::uint32_t transparency, double brightness, double contrast, double fade) = 0;
  // The two flags pass through every stage to the device that reads them.
  virtual void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                            const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) = 0;
};

// Declares every conveyor primitive as an override, for the stages that take all of them.
#define QV_CONVEYOR_GEOMETRY_OVERRIDES                                                                                 \
  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,        \
                      std::uint32_t endSegment) override;                                                              \
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,                         \
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;                                  \
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,                          \
                   const QvGeVector3d* extrusion) override;                                                            \
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;                                        \
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;                                          \
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,   \
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;                             \
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,                     \
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,               \
                 const VertexAttributes* vertexData) override;                                                         \
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,                \
                         const QvGeVector3d* extrusion) override;                                                      \
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d* extrusion) \
      override;                                                                                                        \
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,                      \
                      std::int32_t arcKind, const QvGeVector3d* extrusion) override;                                   \
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,  \
               double sweepAngle, std::int32_t arcKind, const QvGeVector3d* extrusion) override;                       \
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,                  \
                       const QvGeVector3d* extrusion) override;                                                        \
  void emitNurbs(const QvGeNurbCurve3d& curve) override;                                                               \
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters, \
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;    \
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,  \
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;                                  \
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,                        \
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,          \
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;          \
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,                           \
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;

// Accepts every primitive and does nothing: where unwired outputs send.
class QvGiEmptyGeometry : public QvGiConveyorGeometry
{
public:
  void emitLwPolyline(const QvGiPolyline&, const QvGeMatrix4x4*, std::uint32_t, std::uint32_t) override {}
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
  }
  void emitPolygon(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*) override {}
  void emitXline(const QvGePoint3d&, const QvGePoint3d&) override {}
  void emitRay(const QvGePoint3d&, const QvGePoint3d&) override {}
  void emitMesh(std::uint32_t, std::uint32_t, const QvGePoint3d*, const EdgeAttributes*, const FaceAttributes*,
                const VertexAttributes*) override
  {
  }
  void emitShell(std::int32_t, const QvGePoint3d*, std::int32_t, const std::int32_t*, const EdgeAttributes*,
                 const FaceAttributes*, const VertexAttributes*) override
  {
  }
  void emitCircle3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, const QvGeVector3d*) override {}
  void emitCircle(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d*) override {}
  void emitArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, std::int32_t,
                      const QvGeVector3d*) override
  {
  }
  void emitArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, std::int32_t,
               const QvGeVector3d*) override
  {
  }
  void emitEllipticArc(const QvGeEllipArc3d&, const QvGePoint3d*, std::int32_t, const QvGeVector3d*) override {}
  void emitNurbs(const QvGeNurbCurve3d&) override {}
  void emitText(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const char16_t*, std::int32_t, bool,
                const QvGiTextStyle&, const QvGeVector3d*) override
  {
  }
  void emitShape(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, std::int32_t, const QvGiTextStyle&,
                 const QvGeVector3d*) override
  {
  }
  void emitRasterImage(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiRasterImage&,
                       const QvGePoint2d*, std::int32_t, std::uint32_t, double, double, double) override
  {
  }
  void emitMetafile(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiMetafile&, bool,
                    bool) override
  {
  }
};

// The one empty geometry of the program, set up before any vectorizer exists.
extern QvGiEmptyGeometry* const sharedEmptyGeometry;
