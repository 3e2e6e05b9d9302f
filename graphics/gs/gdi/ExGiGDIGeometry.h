#pragma once
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "platform/win32/WinGdiTypes.h"
#include "platform/win32/WinModule.h"
#include "runtime/QvArray.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QvGiCommonDraw;
class QvGiSelfGdiDrawable;

// A device coordinate as a GDI integer, halves away from zero, where a value past the
// 32-bit limits throws eArithmeticOverflow (gdiRound clamps instead).
std::int32_t gdiRoundChecked(double value);
// The bound of the parallelogram at origin spanned by u and v as left = minimum x,
// top = minimum y, right = maximum x, bottom = maximum y, checked as gdiRoundChecked.
RECT gdiBoundingRect(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v);
// The grey of a colour, each channel weighted by how bright it looks:
// (30 red + 59 green + 11 blue) / 100 in all three.
COLORREF greyOf(COLORREF color);
// Each of the count pixels (blue, green, red first in each) turned to its grey.
void greyPixels(std::uint8_t* pixels, std::size_t count, std::uint32_t bytesPerPixel);

// The last stage of a GDI view's conveyor: draws the simplified geometry (polylines,
// polygons, filled faces with holes, triangles) on a device context with pens and
// brushes made lazily from the traits the view sets, plus raster images, gradient
// meshes and shells, metafiles and objects that draw themselves. Coordinates arrive in
// device pixels.
class ExGiGDIGeometry : public QvGiGeometrySimplifier
{
public:
  ExGiGDIGeometry();
  ~ExGiGDIGeometry() override;

  // Conveyor outputs drawn here.
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override;

  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
  void sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal) override;
  void sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal) override;
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;

  // Device side. The palette is borrowed: COLORREF entries, entry 0 the background.
  // A palette whose entries past the background are all black asks for black and white:
  // true colours then draw black, gradients and images in their greys.
  void setPalette(const std::uint32_t* colors, std::uint16_t count);
  bool blackAndWhite() const { return m_blackAndWhite; }
  void beginFrame(HDC dc);
  void endFrame();
  HDC dc() const { return m_dc; }
  void setOutputRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void setDrawSelection(bool on) { m_drawSelection = on; }
  void setDrawDragging(bool on) { m_drawDragging = on; }
  void setSolidFillsOnly(bool on) { m_solidFillsOnly = on; }

  // Traits, set by the view on each change; they only mark the pen or brush stale.
  void setColor(COLORREF color);
  void setColorIndex(int index);
  void setEntityColor(std::uint32_t packedColor);
  void setLineWidth(int pixels);
  // 1 to 30 a dash pattern of the fixed table, 32 the cosmetic dotted highlight pen,
  // anything else solid.
  void setLinetypeIndex(int index);
  // 0 flat, 1 square, anything else round.
  void setLineEndStyle(int code);
  // 0 miter, 1 bevel, anything else round.
  void setLineJoinStyle(int code);
  // 64 solid to 74, see the fill table; 73 fills nothing.
  void setFillStyle(int code);
  void setBackgroundMode(int mode);
  // Selects what is stale: a pen or brush made earlier in the frame from the same traits
  // is selected again, others are made and kept until the frame ends.
  void applyPenAndBrush(bool simplePen);

  COLORREF color() const { return m_penBrush.lbColor; }
  int lineWidth() const { return m_penWidth; }
  std::uint32_t penStyle() const { return m_penStyle; }
  int fillStyle() const { return m_fillStyle; }
  std::size_t clipDepth() const { return m_clipStack.length(); }

  void pushClipPolygons(const POINT* points, const int* counts, int loops);
  void pushClipRect(const POINT& lowerLeft, const POINT& upperRight);
  void popClip();

  // An object that draws itself, into the rectangle of the parallelogram at origin.
  void ownerDraw(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                 const QvGiSelfGdiDrawable& drawable, bool, bool);

  // Gradient fills of coloured vertices: prepared, the triangles collected, then painted.
  bool prepareGradient(std::int32_t vertexCount, const QvGePoint3d* vertices, const VertexAttributes* vertexData);
  void flushGradient(HDC dc);
  bool gradientAvailable() const { return m_gradientEntry != nullptr; }

protected:
  // Where the raster output of a variant of this stage departs from this one's.
  struct RasterRules
  {
    // Images are drawn also while "DrawDragging" is set.
    bool whileDragging = false;
    // The image is clipped to its boundary, or to its outline without one.
    bool clipToBoundary = true;
    // Zoomed in, a sample beyond the 32-bit range throws eArithmeticOverflow instead of
    // saturating.
    bool checkedSamples = false;
  };
  void drawRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade,
                       const RasterRules& rules);
  // Plays the metafile into the bound of the parallelogram at origin when placed, else
  // into the empty rectangle, where nothing shows.
  void playMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool placed);
  // Plays an enhanced metafile, or else an old-style one, into the rectangle on the
  // window's colour; bytes that are neither draw nothing.
  void playMetafileBytes(const BYTE* bytes, std::uint32_t size, const RECT& rect);
  // The drawable into the bound of the parallelogram at origin, clipped to it: the
  // picture it keeps of itself when it keeps one, else its own drawing.
  void drawSelfClipped(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u,
                       const QvGeVector3d& v, const QvGiSelfGdiDrawable& drawable);
  // Has paint draw a picture into the box of the DC it is given: the frame's DC, or in
  // black and white a copy of the box's part of the output, turned grey and put back.
  void paintPicture(const RECT& box, const std::function<void(HDC)>& paint);
  // Saves the DC's state on the clip stack; popClip restores it.
  void pushClipState();
  void attachDc(HDC dc) { m_dc = dc; }
  bool collectingTriangles() const { return m_triangleRoutine == &ExGiGDIGeometry::collectTriangle; }

private:
  // Draws the segments of the chain, each cut to the device's guard square, every run of
  // joined segments in one call; with paintLastPixel also the pixel the last line leaves
  // out. True when any segment was drawn.
  bool strokeChain(std::int32_t count, const QvGePoint3d* points, bool paintLastPixel);

  using TriangleRoutine = void (ExGiGDIGeometry::*)(std::int32_t, std::int32_t, std::int32_t);
  using GradientFillEntry = BOOL (*)(HDC, const TRIVERTEX*, UINT, const void*, UINT, DWORD);
  struct Triangle
  {
    std::int32_t index[3];
  };

  void drawTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);
  void collectTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);
  HPEN makePen() const;
  // A user style, a flat or square cap, a bevel or miter join.
  bool extendedPen() const;
  // Selects the null pen unless the fill style outlines with the current pen; the
  // destructor puts the pen back.
  class OutlineGuard;
  bool gradientWanted(const VertexAttributes* vertexData) const;
  // Stores a cap or join code and puts its bits under mask: first for code 0, second for 1.
  void setPenStyleCode(std::int32_t& stored, int code, std::uint32_t mask, std::uint32_t first, std::uint32_t second);

  // The GDI objects of a frame by the traits they were made from. Colours change from
  // entity to entity and come back; making, selecting and deleting an object on each
  // change costs more than drawing most entities. Bounded: a full list is let go whole.
  template <class Key>
  class FrameObjects
  {
  public:
    FrameObjects() = default;
    FrameObjects(const FrameObjects&) = delete;
    FrameObjects& operator=(const FrameObjects&) = delete;
    ~FrameObjects() { clear(); }

    // Selects the object kept for key, else the one make returns, kept unless 0.
    template <class Make>
    void select(HDC dc, const Key& key, Make make);
    // Deletes the objects kept; none of them may be selected.
    void clear();

  private:
    static constexpr std::size_t kLimit = 64;
    std::vector<std::pair<Key, HGDIOBJ>> m_objects;
  };
  struct PenKey
  {
    std::uint32_t style;
    std::int32_t width;
    COLORREF color;
    const DWORD* userStyle;
    std::uint32_t userStyleCount;
    bool simple;
    bool operator==(const PenKey&) const = default;
  };
  struct BrushKey
  {
    UINT style;
    // The hatch; for a pattern the fill style it was made from.
    ULONG_PTR hatch;
    COLORREF color;
    bool operator==(const BrushKey&) const = default;
  };
  // Selects the pen or brush of the current traits.
  void selectPen(bool simplePen);
  void selectBrush();

  HMODULE m_gradientLibrary = 0;
  GradientFillEntry m_gradientEntry = nullptr;
  QvArray<Triangle> m_triangles;
  QvArray<TRIVERTEX> m_gradientVertices;
  TriangleRoutine m_triangleRoutine = &ExGiGDIGeometry::drawTriangle;
  QvArray<int> m_clipStack;
  HGDIOBJ m_previousPen = 0;
  HGDIOBJ m_previousBrush = 0;
  HPEN m_nullPen = 0;
  FrameObjects<PenKey> m_pens;
  FrameObjects<BrushKey> m_brushes;
  QvArray<POINT> m_points;
  // The device points of the run of joined segments strokeChain is drawing.
  std::vector<POINT> m_run;
  LOGBRUSH m_fillBrush{BS_SOLID, 0, 0};
  std::uint32_t m_penStyle = PS_GEOMETRIC;
  std::int32_t m_penWidth = 1;
  const DWORD* m_userStyle = nullptr;
  std::uint32_t m_userStyleCount = 0;
  LOGBRUSH m_penBrush{BS_SOLID, 0, 0};
  const std::uint32_t* m_palette = nullptr;
  std::uint16_t m_paletteCount = 0;
  RECT m_outputRect{0, 0, 0, 0};
  HDC m_dc = 0;
  std::int32_t m_endStyle = 4;
  std::int32_t m_joinStyle = 5;
  std::int32_t m_linetypeIndex = 0;
  std::int32_t m_fillStyle = 64;
  std::int32_t m_backgroundMode = 1;
  bool m_penValid = false;
  bool m_brushValid = false;
  bool m_drawSelection = false;
  bool m_drawDragging = false;
  bool m_solidFillsOnly = false;
  bool m_blackAndWhite = false;
};
