#pragma once
#include "platform/win32/WinGdiObject.h"
#include "platform/win32/WinGdiPalette.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The objects behind the GDI handles and the device-context state, shared by the
// stand-in's sources. Drawing rasterises into the selected bitmap's own memory with
// GDI's pixel rules; nothing here is seen by the toolkit.

// A colour inside the stand-in: red in bits 16-23, green in 8-15, blue in 0-7.
using GdiRgb = std::uint32_t;

constexpr GdiRgb rgbOf(COLORREF color)
{
  return GdiRgb(GetRValue(color)) << 16 | GdiRgb(GetGValue(color)) << 8 | GetBValue(color);
}
constexpr COLORREF colorRefOf(GdiRgb rgb) { return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

// Largest width or height of a bitmap, and of its pixel memory in bytes.
inline constexpr std::int64_t kMaxBitmapSide = 1 << 16;
inline constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t(1) << 30;

// Bytes of a row of width pixels, padded to 32 bits (DIBs) or 16 bits (device-dependent
// bitmaps); 0 when the depth is not one of 1, 2, 4, 8, 16, 24 or 32 or the row is too long.
std::uint64_t bitmapRowBytes(std::int64_t width, int bitsPerPixel, int alignBytes);

// Where the colour table and the rows of a device-independent bitmap lie.
struct DibLayout
{
  std::uint64_t colorCount = 0;
  // The header's size plus the colour table: where a packed DIB's rows begin.
  std::uint64_t tableEnd = 0;
  std::uint64_t rowBytes = 0;
  std::uint64_t rows = 0;
  std::uint64_t bitsSize() const { return rowBytes * rows; }
};

// The layout of a DIB header whose header and colour table must lie within infoSize
// bytes; false for a size, depth, height or colour count that cannot be, or a table
// reaching past infoSize. Planes and compression are the drawing call's to refuse.
bool dibLayout(const BITMAPINFOHEADER& header, std::uint64_t infoSize, DibLayout& layout);
// The same for a packed DIB of size bytes (header, colours, rows), which must also hold
// its rows and be of a form StretchDIBits draws (one plane, uncompressed).
bool packedDibLayout(const std::uint8_t* dib, std::size_t size, DibLayout& layout);

// The pixels of a bitmap: device-dependent ones top-down with 16-bit row alignment, DIB
// sections and packed DIBs as laid out by their header (bottom-up for a positive height).
class BitmapObject : public WinGdiObject
{
public:
  // Null when the size or depth is refused (see kMaxBitmapSide, kMaxBitmapBytes).
  static std::shared_ptr<BitmapObject> make(std::int64_t width, std::int64_t height, int bitsPerPixel,
                                            bool dib, bool bottomUp);
  // Over memory the caller owns (a packed DIB handed to StretchDIBits), not copied.
  static std::shared_ptr<BitmapObject> wrap(int width, int height, int bitsPerPixel, bool bottomUp,
                                            const std::uint8_t* bits);

  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool dib = false;
  bool bottomUp = false;
  std::size_t rowBytes = 0;
  // Colours of the pixel values of depths up to 8 bits.
  std::vector<GdiRgb> colors;

  std::uint8_t* bits() { return m_bits; }
  const std::uint8_t* bits() const { return m_bits; }
  std::size_t byteSize() const { return rowBytes * std::size_t(height); }

  // Pixels addressed top-down, as a device context sees them; callers keep within the size.
  std::uint32_t value(int x, int y) const;
  void setValue(int x, int y, std::uint32_t value);
  GdiRgb pixel(int x, int y) const;
  void setPixel(int x, int y, GdiRgb rgb);
  // Pixels [x0, x1) of row y set to one value.
  void fillRow(int y, int x0, int x1, std::uint32_t value);
  // The memory of row y, top-down.
  std::uint8_t* rowBits(int y) const { return row(y); }
  // The pixel value that stands for the colour: the nearest table entry for depths up to 8.
  std::uint32_t valueOf(GdiRgb rgb) const;
  GdiRgb rgbOfValue(std::uint32_t value) const;
  // To be called after the colour table changed.
  void forgetNearest() const { m_lastRgb = 0xFFFFFFFF; }

private:
  std::uint8_t* row(int y) const { return m_bits + std::size_t(bottomUp ? height - 1 - y : y) * rowBytes; }

  std::vector<std::uint8_t> m_storage;
  std::uint8_t* m_bits = nullptr;
  mutable GdiRgb m_lastRgb = 0xFFFFFFFF;
  mutable std::uint32_t m_lastValue = 0;
};

class PenObject : public WinGdiObject
{
public:
  UINT style = PS_SOLID;
  int width = 0;
  COLORREF color = 0;
  bool extended = false;
  std::vector<DWORD> userStyle;

  UINT kind() const { return style & PS_STYLE_MASK; }
  // Drawn as a pixel-wide line stepping pixel by pixel; otherwise stroked as an outline.
  bool cosmetic() const
  {
    if (!extended)
      return width <= 1;
    if ((style & PS_TYPE_MASK) == PS_COSMETIC)
      return true;
    return width <= 1 && kind() != PS_USERSTYLE && (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) == 0;
  }
};

class BrushObject : public WinGdiObject
{
public:
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // A copy of the pattern bitmap, taken when the brush is made.
  std::shared_ptr<BitmapObject> pattern;
};

class PaletteObject : public WinGdiObject
{
public:
  std::vector<PALETTEENTRY> entries;
};

class FontObject : public WinGdiObject
{
public:
  LOGFONT logFont{};
};

// A clip region as rows of disjoint rectangles sorted by top, then left, in device pixels.
struct GdiRegion
{
  std::vector<RECT> rects;
  bool empty() const { return rects.empty(); }
};

class RegionObject : public WinGdiObject
{
public:
  GdiRegion region;
};

GdiRegion combineRegions(const GdiRegion& a, const GdiRegion& b, int mode);
GdiRegion rectRegion(const RECT& rect);

struct GdiPointF
{
  double x;
  double y;
};
using GdiLoop = std::vector<GdiPointF>;

// Pixels whose centre lies inside the loops (device coordinates), as a region.
GdiRegion regionOfLoops(const std::vector<GdiLoop>& loops, int fillMode, const RECT& bounds);

// A clip path kept as its outline, so that a page clips to its curves and slanted edges
// rather than to the pixel rectangles of its region.
struct GdiClipPath
{
  std::vector<GdiLoop> loops;
  int fillMode = ALTERNATE;
};

class QBrush;
class QImage;
class QPagedPaintDevice;
class QPainterPath;
struct DcState;

// The page behind a paged DC (a PDF file, a printer, a print preview), in device pixels.
// It takes vectors: filled and stroked paths and whole images, within the DC's clip.
class PageTarget
{
public:
  // On the device, deleted with the target when owned.
  PageTarget(QPagedPaintDevice* device, bool owned);
  ~PageTarget();
  PageTarget(const PageTarget&) = delete;
  PageTarget& operator=(const PageTarget&) = delete;

  // How a pen strokes: width in pixels, dash and gap lengths in pixels (none: solid), and
  // the pen's PS_ENDCAP_* and PS_JOIN_* bits.
  struct Stroke
  {
    double width = 1;
    std::uint32_t rgb = 0;
    std::vector<double> dashes;
    unsigned cap = 0;
    unsigned join = 0;
  };

  bool valid() const;
  int width() const { return m_width; }
  int height() const { return m_height; }
  int dotsPerInch() const { return m_dotsPerInch; }
  // Pixels [x0, x1) of row y in one colour, for what has no outline: single pixels and the
  // raster operations of blits. The colour is red in bits 16-23, green 8-15, blue 0-7.
  void fillSpan(int y, int x0, int x1, std::uint32_t rgb);
  // Fills the path (device coordinates, its own fill rule), its curves kept, in one colour
  // or with a brush (a tiled pattern, a gradient). Each clips to the DC state's clip (none
  // when null): its region, then each of its clip paths as an outline.
  void fillOutlines(const QPainterPath& path, std::uint32_t rgb, const DcState* clip);
  void fillPath(const QPainterPath& path, const QBrush& brush, const DcState* clip);
  void strokePath(const QPainterPath& path, const Stroke& stroke, const DcState* clip);
  // The image (with alpha) with its top left corner on the pixel.
  void drawImage(int x, int y, const QImage& image, const DcState* clip);
  void newPage();

private:
  void flush();
  void clipTo(const DcState* clip);

  struct Private;
  std::unique_ptr<Private> d;
  int m_width = 0;
  int m_height = 0;
  int m_dotsPerInch = 0;
  // A run of equal pixels waiting to be written as one rectangle.
  int m_runY = -1;
  int m_runX0 = 0;
  int m_runX1 = 0;
  std::uint32_t m_runRgb = 0;
};

// Makes the DC around a page (defined with the other DCs).
HDC createDcOnPdf(std::shared_ptr<PageTarget> target);

struct DcState
{
  HBITMAP bitmapHandle = 0;
  std::shared_ptr<BitmapObject> bitmap;
  HPEN penHandle = 0;
  std::shared_ptr<PenObject> pen;
  HBRUSH brushHandle = 0;
  std::shared_ptr<BrushObject> brush;
  HPALETTE paletteHandle = 0;
  HFONT fontHandle = 0;
  std::shared_ptr<FontObject> font;
  UINT textAlign = TA_LEFT | TA_TOP;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backgroundColor = RGB(255, 255, 255);
  int backgroundMode = OPAQUE;
  int drawMode = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  POINT windowOrigin{0, 0};
  POINT viewportOrigin{0, 0};
  POINT position{0, 0};
  bool clipped = false;
  GdiRegion clip;
  // The clip paths ANDed into the clip since the last other change, and the clip as it was
  // before them: a page clips to those outlines instead of the pixels of clip.
  std::vector<GdiClipPath> clipPaths;
  GdiRegion clipBeforePaths;
  // The path being recorded or the last one closed, in device coordinates.
  bool pathOpen = false;
  std::vector<GdiLoop> pathLoops;
  std::vector<bool> pathClosed;
};

class DcObject : public WinGdiObject
{
public:
  enum class Kind
  {
    Memory,
    Window,
    Pdf,
  };

  Kind kind = Kind::Memory;
  HWND window = 0;
  DcState state;
  std::vector<DcState> saved;
  std::shared_ptr<PageTarget> pdf;
  // Position within the style of a cosmetic styled pen, carried from segment to segment.
  std::int64_t stylePosition = 0;

  // Device pixels the DC draws on: its bitmap, or the page of a PDF DC.
  int targetWidth() const { return pdf ? pdf->width() : state.bitmap ? state.bitmap->width : 0; }
  int targetHeight() const { return pdf ? pdf->height() : state.bitmap ? state.bitmap->height : 0; }
  int bitsPerPixel() const;

  // Drawing selects the same few pens, brushes and fonts over and over: those selected
  // lately are found again without the object table while no object has left it since.
  enum class SelectedKind : std::uint8_t
  {
    Pen,
    Brush,
    Font,
  };
  struct Selected
  {
    HGDIOBJ handle = 0;
    SelectedKind kind = SelectedKind::Pen;
    std::shared_ptr<WinGdiObject> object;
  };
  // Null when the handle's object is not kept.
  const Selected* recentlySelected(HGDIOBJ handle);
  // Keeps an object found in the table with the count of removals read with it.
  void keepSelected(const Selected& selected, std::uint64_t removals);

  std::int64_t deviceX(std::int64_t x) const { return x - state.windowOrigin.x + state.viewportOrigin.x; }
  std::int64_t deviceY(std::int64_t y) const { return y - state.windowOrigin.y + state.viewportOrigin.y; }

private:
  // By handle modulo the count: handles are given in sequence.
  std::array<Selected, 64> m_recent;
  std::uint64_t m_recentRemovals = 0;
};

// A DC found by its handle: borrowed from this thread's hold on it (GdiDcHold), which
// keeps it alive, else held here for as long as the reference lives.
class DcRef
{
public:
  DcRef() = default;
  DcRef(std::nullptr_t) {}
  explicit DcRef(DcObject* borrowed) : m_object(borrowed) {}
  explicit DcRef(std::shared_ptr<DcObject> held) : m_held(std::move(held)), m_object(m_held.get()) {}
  DcObject* operator->() const { return m_object; }
  DcObject& operator*() const { return *m_object; }
  DcObject* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

private:
  std::shared_ptr<DcObject> m_held;
  DcObject* m_object = nullptr;
};

DcRef findDc(HDC dc);

// What a page draws within: the DC's state when it clips, else null.
inline const DcState* pageClip(const DcObject& dc) { return dc.state.clipped ? &dc.state : nullptr; }

// Makes the Qt application object the fonts and windows need when there is none yet;
// false when the one there cannot show widgets.
bool haveQtApplication();

// Rasterisation into a DC, device coordinates; all clip to the DC's bitmap and clip region.
namespace gdiraster {

// A buffer a thread keeps from shape to shape (a frame draws a small shape for many
// entities) is let go once a large shape has grown it.
template <class T>
void releaseIfLarge(std::vector<T>& kept)
{
  constexpr std::size_t kKeptElements = 4096;
  if (kept.capacity() > kKeptElements)
    std::vector<T>().swap(kept);
}

// Fills the pixels whose centres lie inside the loops with the DC's brush.
void fillLoops(DcObject& dc, const std::vector<GdiLoop>& loops, int fillMode, const BrushObject& brush);
// Draws the outline with the DC's pen; closed adds the segment back to the first point.
void strokePolyline(DcObject& dc, std::span<const GdiPointF> points, bool closed);
// Strokes a path of device coordinates onto a page with the DC's pen, as a polyline's is
// stroked there, so every figure's outline reaches the page and its previews alike.
void strokePathOnPage(DcObject& dc, const QPainterPath& path);
// Lines from the first logical point through the others, each a line of its own as LineTo
// draws it (a wide pen caps both its ends); a cosmetic pen's style runs on from line to line.
void strokeLines(DcObject& dc, POINT from, std::span<const POINT> points);
// False outside the bitmap (or page) or the clip, where nothing is written.
bool setPixel(DcObject& dc, std::int64_t x, std::int64_t y, GdiRgb rgb);
// The colour at a device pixel; false outside the bitmap or the clip.
bool pixel(const DcObject& dc, std::int64_t x, std::int64_t y, GdiRgb& rgb);
// Copies source pixels, scaled by nearest sampling, through a ternary raster operation.
void stretch(DcObject& dc, const RECT& destination, const DcObject* sourceDc, const BitmapObject* source,
             const RECT& sourceRect, DWORD rop);
// The brush as a page paints it (solid, hatched or a pattern tile anchored at the page's
// origin); false for a brush that draws nothing.
bool pageBrush(const DcObject& dc, const BrushObject& brush, QBrush& out);
void gradientTriangle(DcObject& dc, const TRIVERTEX* corners[3]);
void gradientRect(DcObject& dc, const TRIVERTEX& upperLeft, const TRIVERTEX& lowerRight, bool vertical);

}
