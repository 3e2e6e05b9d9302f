#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGiDrawable;
class QvGiPathNode;
class QvGiSelfGdiDrawable;
class QvString;
struct QvGiClipBoundary;

// How an arc is closed: not at all, through its centre, or by its chord.
enum QvGiArcType : int
{
  kGiArcSimple = 0,
  kGiArcSector = 1,
  kGiArcChord = 2,
};

// The primitive geometry that drawables emit, in model coordinates: the current model
// transform takes them to world coordinates.
class QvGiGeometry : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiGeometry);

  virtual QvGeMatrix4x4 modelToWorldMatrix() const = 0;
  virtual QvGeMatrix4x4 worldToModelMatrix() const = 0;
  // Each push is matched by one pop.
  virtual void pushModelMatrix(const QvGeMatrix4x4& matrix) = 0;
  // Pushes the plane frame of the normal (the arbitrary-axis rule).
  virtual void pushModelNormal(const QvGeVector3d& normal) = 0;
  virtual void popModelMatrix() = 0;

  virtual void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) = 0;
  virtual void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) = 0;
  // The sweep runs counter-clockwise about the normal from the start vector.
  virtual void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                       const QvGeVector3d& startVector, double sweepAngle, int arcType) = 0;
  virtual void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                              int arcType) = 0;
  virtual void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal = nullptr,
                            std::int32_t subentMarker = -1) = 0;
  virtual void drawPolygon(std::int32_t count, const QvGePoint3d* points) = 0;
  // Segments [first, end) of the polyline, end 0 meaning all of them.
  virtual void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) = 0;
  virtual void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                        const EdgeAttributes* edges, const FaceAttributes* faces,
                        const VertexAttributes* vertexData) = 0;
  virtual void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                         const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                         const VertexAttributes* vertexData) = 0;
  // Text in the style's font, size, width factor, oblique angle and mirroring; a length
  // of -1 runs to the terminator.
  virtual void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                              const char16_t* characters, std::int32_t length, bool raw,
                              const QvGiTextStyle& style) = 0;
  // Text in the context's default style with the height, width and oblique given.
  virtual void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                              double height, double widthFactor, double obliqueAngle, const QvString& text) = 0;
  // Infinite in both directions, and from the base point through the second point.
  virtual void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) = 0;
  virtual void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) = 0;
  virtual void drawNurbs(const QvGeNurbCurve3d& curve) = 0;
  // endPoints, when given, are the exact ends to use.
  virtual void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType) = 0;
  // Draws the drawable with the current model transform; its world drawing's answer.
  virtual bool drawNested(const QvGiDrawable* drawable) = 0;
  // The geometry that follows, up to the matching end, is cut to the boundary; a
  // boundary inside another is cut to both. A drawable ends every boundary it begins.
  virtual void beginClipBoundary(const QvGiClipBoundary& boundary) = 0;
  virtual void endClipBoundary() = 0;
  // A two-point line in world coordinates, whatever the model transform.
  virtual void drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second) = 0;
  // The drawable being drawn, or null.
  virtual const QvGiPathNode* currentDrawableDesc() const = 0;
};

// The geometry of a per-viewport drawing: besides model coordinates, polylines and
// polygons in the viewport's eye coordinates or in device pixels, and images, metafiles
// and objects that draw themselves on the device.
class QvGiViewportGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiViewportGeometry);

  // Points in eye coordinates.
  virtual void viewPolylineA(std::int32_t count, const QvGePoint3d* points) = 0;
  virtual void viewPolygonA(std::int32_t count, const QvGePoint3d* points) = 0;
  // Points in device pixels.
  virtual void viewPolylineB(std::int32_t count, const QvGePoint3d* points) = 0;
  virtual void viewPolygonB(std::int32_t count, const QvGePoint3d* points) = 0;
  // The image and the metafile on the parallelogram at origin, in model coordinates.
  virtual void viewRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                               const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                               std::uint32_t transparency, double brightness, double contrast, double fade) = 0;
  virtual void viewMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                            const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) = 0;
  // An object that draws itself on the device into the parallelogram at origin, in model
  // coordinates; where no device draws such objects, nothing.
  virtual void viewOwnerDraw(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                             const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed) = 0;
};

class QvGiWorldGeometry : public QvGiGeometry
{
  QV_DECLARE_MEMBERS(QvGiWorldGeometry);

  // The extents a drawable reports for itself, in model coordinates, lower then upper
  // corner; extents calculators take them instead of the drawing that follows.
  virtual void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) = 0;
};
