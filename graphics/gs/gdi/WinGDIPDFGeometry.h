#pragma once
#include "graphics/gs/gdi/ExGiGDIGeometry.h"

#include <cstdint>

// True when bits 0 and 1 of a traits flags word are both clear.
inline bool lowFlagBitsClear(std::uint32_t flags)
{
  return (flags & 0x3) == 0;
}

// The output stage of the PDF module's devices: the GDI stage drawing only raster
// images, metafiles, gradient-shaded meshes and self-drawn objects, whose vector
// output goes to the PDF pages another way. Lines, polygons, circles, arcs, text
// outlines and flat faces put nothing on the DC; polygons only refresh the fill flag.
//
// The device attaches its DC with setDc; without one the GDI calls have no target.
// The traits and clip operations below replace the base's of the same name for
// callers that hold this class.
class WinGDIPDFGeometry : public ExGiGDIGeometry
{
public:
  void setDc(HDC dc) { attachDc(dc); }
  // Whether the last polygon's traits asked for a fill.
  bool fillFlag() const { return m_fill; }

  // Saves the DC state and intersects the clip with the rectangle (first.x, second.y)
  // to (second.x, first.y).
  using ExGiGDIGeometry::pushClipRect;
  void popClipRect() { popClip(); }
  // Keeps the push and pop of a view's boundary paired, but clips nothing.
  void pushClipPolygons(const POINT* points, const int* counts, int loops);
  // Ignored while the simplifier turns text into glyphs.
  void setFillStyle(int code);
  // No pens or brushes are made.
  void applyPenAndBrush(bool) {}

  // Draws the object into the bound of the parallelogram at origin, clipped to it; the
  // render mode when that is not 0 (nothing drawn), else 0.
  std::int32_t drawSelfGdiObject(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u,
                                 const QvGeVector3d& v, const QvGiSelfGdiDrawable& object, std::uint8_t, std::uint8_t);

  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  // No gradient: the faces take the simplifier's road and draw nothing.
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override;
  void emitCircle(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d*) override {}
  void emitArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, std::int32_t,
                      const QvGeVector3d*) override
  {
  }
  void emitArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, std::int32_t,
               const QvGeVector3d*) override
  {
  }
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  // Drawn also while dragging and not clipped to the boundary; zoomed in, a sample past
  // the 32-bit range throws.
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  // Placed only when the first flag is set; otherwise into the empty rectangle.
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;

  void sinkPolyline(std::int32_t, const QvGePoint3d*) override {}
  void sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal) override;
  void sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal) override;
  // Collected while a gradient is prepared; otherwise nothing is drawn.
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;

private:
  // The frame, pen and background handling of the screen stage has no part here.
  using ExGiGDIGeometry::beginFrame;
  using ExGiGDIGeometry::endFrame;
  using ExGiGDIGeometry::setBackgroundMode;
  using ExGiGDIGeometry::setSolidFillsOnly;

  bool m_fill = false;
};
