#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gs/gdi/ExGiGDIGeometry.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Images larger than this, by side or by bytes, are refused before anything is made.
constexpr std::uint32_t kMaxImageSide = 65536;
constexpr std::uint64_t kMaxImageBytes = std::uint64_t(1) << 30;
constexpr double kTolerance = 1e-10;

bool supportedDepth(std::uint32_t bpp)
{
  return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Bytes of a bitmap row: whole bytes, then whole 32-bit words.
std::uint32_t bitmapRowSize(std::uint32_t width, std::uint32_t bpp)
{
  return std::uint32_t(((std::uint64_t(width) * bpp + 31) / 32) * 4);
}

RGBQUAD quadOf(COLORREF c)
{
  return RGBQUAD{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
}

// The pixel rows of the image, shared or copied once, bottom row first.
struct SourceRows
{
  const std::uint8_t* data = nullptr;
  std::uint32_t rowSize = 0;
  std::vector<std::uint8_t> copy;

  SourceRows(const QvGiRasterImage& image, std::uint32_t height)
  {
    rowSize = image.scanLineSize();
    // A row shorter than its pixels would be read past its end.
    if (std::uint64_t(rowSize) * 8 < std::uint64_t(image.pixelWidth()) * image.colorDepth())
      throw QvError(eInvalidInput);
    if (std::uint64_t(rowSize) * height > kMaxImageBytes)
      throw QvError(eOutOfMemory);
    data = image.pixelsAddress();
    if (!data) {
      copy.resize(std::size_t(rowSize) * height);
      image.copyScanLines(copy.data(), 0, height);
      data = copy.data();
    }
  }
  const std::uint8_t* row(std::uint32_t r) const { return data + std::size_t(r) * rowSize; }

  // Every pixel of 16 bits or more turned to its grey, in a copy of the rows.
  void makeGrey(std::uint32_t width, std::uint32_t height, std::uint32_t bpp)
  {
    if (copy.empty())
      copy.assign(data, data + std::size_t(rowSize) * height);
    data = copy.data();
    for (std::uint32_t r = 0; r < height; ++r) {
      std::uint8_t* bytes = copy.data() + std::size_t(r) * rowSize;
      if (bpp >= 24) {
        greyPixels(bytes, width, bpp / 8);
        continue;
      }
      for (std::uint32_t column = 0; column < width; ++column) {
        std::uint8_t* p = bytes + std::size_t(column) * 2;
        const std::uint32_t value = p[0] | p[1] << 8;
        const BYTE grey = GetRValue(greyOf(
            RGB(BYTE(((value >> 10) & 0x1F) << 3), BYTE(((value >> 5) & 0x1F) << 3), BYTE((value & 0x1F) << 3))));
        const std::uint32_t five = grey >> 3;
        const std::uint32_t packed = (value & 0x8000) | five << 10 | five << 5 | five;
        p[0] = std::uint8_t(packed);
        p[1] = std::uint8_t(packed >> 8);
      }
    }
  }
};

// An index of fewer than 8 bits, packed from the most significant bit.
std::uint32_t packedIndex(const std::uint8_t* row, std::uint32_t column, std::uint32_t bpp)
{
  const std::uint32_t perByte = 8 / bpp;
  const std::uint8_t byte = row[column / perByte];
  return (byte >> (bpp * (perByte - column % perByte - 1))) & ((1u << bpp) - 1);
}

void putPacked(std::uint8_t* row, std::uint32_t column, std::uint32_t bpp, std::uint32_t value)
{
  const std::uint32_t perByte = 8 / bpp;
  const std::uint32_t shift = bpp * (perByte - column % perByte - 1);
  const std::uint8_t mask = std::uint8_t(((1u << bpp) - 1) << shift);
  std::uint8_t& byte = row[column / perByte];
  byte = std::uint8_t((byte & ~mask) | ((value << shift) & mask));
}

// A DIB section of the pixels in a memory DC compatible with dc; released at the end.
class MemoryBitmap
{
public:
  MemoryBitmap(HDC dc, std::uint32_t width, std::uint32_t height, std::uint32_t bpp, const RGBQUAD* colors,
               std::uint32_t colorCount, const std::uint8_t* rows, std::uint32_t rowSize)
  {
    std::vector<std::uint8_t> block(sizeof(BITMAPINFO) + 256 * sizeof(RGBQUAD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), LONG(width), LONG(height), 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
    std::copy(colors, colors + std::min<std::uint32_t>(colorCount, 256), info->bmiColors);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(0, info, DIB_RGB_COLORS, &bits, 0, 0);
    if (bits) {
      const std::uint32_t dibRow = bitmapRowSize(width, bpp);
      for (std::uint32_t r = 0; r < height; ++r)
        std::memcpy(static_cast<std::uint8_t*>(bits) + std::size_t(r) * dibRow, rows + std::size_t(r) * rowSize,
                    std::min(rowSize, dibRow));
    }
    m_dc = CreateCompatibleDC(dc);
    m_previous = SelectObject(m_dc, m_bitmap);
  }
  ~MemoryBitmap()
  {
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;
  HDC dc() const { return m_dc; }

private:
  HBITMAP m_bitmap = 0;
  HDC m_dc = 0;
  HGDIOBJ m_previous = 0;
};

} // namespace

void ExGiGDIGeometry::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                      const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                      std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                      double contrast, double fade)
{
  drawRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade,
                  RasterRules{});
}

void ExGiGDIGeometry::drawRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                      const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                      std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                      double contrast, double fade, const RasterRules& rules)
{
  if (m_drawDragging && !rules.whileDragging)
    return;
  const std::uint32_t bpp = image.colorDepth();
  const std::uint32_t w = image.pixelWidth();
  const std::uint32_t h = image.pixelHeight();
  // Sizes come from files: the depth is checked before it shifts anything, and the
  // pixels fit the cap before anything is allocated.
  if (!supportedDepth(bpp))
    throw QvError(eInvalidInput);
  if (w == 0 || h == 0)
    return;
  if (w > kMaxImageSide || h > kMaxImageSide || std::uint64_t(bitmapRowSize(w, bpp)) * h > kMaxImageBytes)
    throw QvError(eOutOfMemory);

  // A bitonal image draws its darker entry in the current colour and its lighter one
  // in the background; other images take brightness, contrast and fade.
  const COLORREF background = m_paletteCount ? m_palette[0] : 0;
  QvStaticRxObject<QvGiBitonalRasterTransformer> bitonal;
  QvSmartPtr<QvGiRasterImage> converted;
  const QvGiRasterImage* adjusted = &image;
  if (bpp == 1) {
    bitonal.setWrappedImage(&image, m_penBrush.lbColor, background, transparency != 0);
    adjusted = &bitonal;
  } else if (std::fabs(brightness - 50.0) > kTolerance || std::fabs(contrast - 50.0) > kTolerance ||
             std::fabs(fade) > kTolerance) {
    QvSmartPtr<QvGiRasterImageDesc> desc = QvGiRasterImageDesc::makeObject();
    desc->setColorDepth(bpp);
    desc->setPalette(nullptr, 0, image.pixelLayout());
    desc->setPixelWidth(w);
    desc->setPixelHeight(h);
    desc->setScanLinesAlignment(image.scanLinesAlignment());
    converted = QvRasterConvertPE::of(image)->convertImage(image, brightness, contrast, fade, background, *desc);
    // The rest reads the converted image by the source's size and depth.
    if (!converted || converted->pixelWidth() != w || converted->pixelHeight() != h || converted->colorDepth() != bpp)
      throw QvError(eInvalidInput);
    adjusted = converted.get();
  }
  std::vector<COLORREF> palette;
  if (bpp <= 8) {
    palette.assign(std::size_t(1) << bpp, 0);
    const std::uint32_t given = std::min<std::uint32_t>(adjusted->paletteCount(), std::uint32_t(palette.size()));
    for (std::uint32_t i = 0; i < given; ++i)
      palette[i] =
          m_blackAndWhite ? greyOf(adjusted->paletteEntry(i) & 0xFFFFFF) : adjusted->paletteEntry(i) & 0xFFFFFF;
  }
  const bool transparent = bpp == 1 && transparency != 0;
  std::vector<RGBQUAD> quads;
  for (COLORREF c : palette)
    quads.push_back(quadOf(c));

  // The boundary, in pixels with centres at integers and y down from the top row.
  QvArray<POINT> outline;
  const auto toDevice = [&](double x, double y) {
    const QvGePoint3d p = origin + u * (x + 0.5) + v * (double(h) - y - 0.5);
    return POINT{gdiRound(p.x), gdiRound(p.y)};
  };
  const QvGePoint2d whole[] = {{-0.5, -0.5}, {double(w) - 0.5, double(h) - 0.5}};
  if (!boundary || boundaryCount <= 0) {
    boundary = whole;
    boundaryCount = 2;
  }
  if (boundaryCount == 2) {
    const QvGePoint2d& a = boundary[0];
    const QvGePoint2d& b = boundary[1];
    for (const QvGePoint2d& p : {a, QvGePoint2d(a.x, b.y), b, QvGePoint2d(b.x, a.y)})
      outline.append(toDevice(p.x, p.y));
  } else {
    for (std::int32_t i = 0; i < boundaryCount; ++i)
      outline.append(toDevice(boundary[i].x, boundary[i].y));
  }
  const std::size_t depth = m_clipStack.length();
  if (rules.clipToBoundary && outline.length() > 2) {
    const int count = int(outline.length());
    pushClipPolygons(outline.dataOrNull(), &count, 1);
  }
  struct PopOnExit
  {
    ExGiGDIGeometry& geometry;
    std::size_t depth;
    ~PopOnExit()
    {
      if (geometry.m_clipStack.length() > depth)
        geometry.popClip();
    }
  } pop{*this, depth};

  if (std::hypot(u.x, u.y) <= kTolerance || std::hypot(v.x, v.y) <= kTolerance)
    return;
  // Device points to image coordinates: columns across, rows up from the bottom row.
  const double det = u.x * v.y - u.y * v.x;
  if (std::fabs(det) <= kTolerance * kTolerance)
    throw QvError(eInvalidInput);
  bool checkedRoad = false;
  const auto sample = [&](double x, double y, std::int32_t& column, std::int32_t& row) {
    const double dx = x - origin.x, dy = y - origin.y;
    const double s = (dx * v.y - dy * v.x) / det;
    const double t = (u.x * dy - u.y * dx) / det;
    column = checkedRoad ? gdiRoundChecked(s - 0.5) : gdiRound(s - 0.5);
    row = checkedRoad ? gdiRoundChecked(t - 0.5) : gdiRound(t - 0.5);
    return column >= 0 && row >= 0 && std::uint32_t(column) < w && std::uint32_t(row) < h;
  };

  SourceRows source(*adjusted, h);
  if (m_blackAndWhite && bpp >= 16)
    source.makeGrey(w, h, bpp);
  const auto colorAt = [&](std::uint32_t column, std::uint32_t row) -> COLORREF {
    const std::uint8_t* bytes = source.row(row);
    if (bpp >= 24) {
      const std::uint8_t* p = bytes + std::size_t(column) * (bpp / 8);
      return RGB(p[2], p[1], p[0]);
    }
    if (bpp == 16) {
      const std::uint32_t value = bytes[column * 2] | bytes[column * 2 + 1] << 8;
      return RGB(BYTE(((value >> 10) & 0x1F) << 3), BYTE(((value >> 5) & 0x1F) << 3), BYTE((value & 0x1F) << 3));
    }
    return palette[bpp == 8 ? bytes[column] : packedIndex(bytes, column, bpp)];
  };

  const std::int32_t W = std::abs(m_outputRect.right - m_outputRect.left);
  const std::int32_t H = std::abs(m_outputRect.bottom - m_outputRect.top);
  const std::uint32_t transparentIndex = palette.size() == 2 && palette[1] == background ? 1 : 0;
  const bool aligned = std::fabs(u.y) <= kTolerance && std::fabs(v.x) <= kTolerance;
  if (aligned) {
    // Zoomed so far in that at most two by two pixels cover the output: solid rectangles.
    const auto corner = [&](double x, double y, double& s, double& t) {
      const double dx = x - origin.x, dy = y - origin.y;
      s = (dx * v.y - dy * v.x) / det - 0.5;
      t = (u.x * dy - u.y * dx) / det - 0.5;
    };
    const auto R = [](double a) { return std::floor(a) + (a - std::floor(a) >= 0.5 ? 1.0 : 0.0); };
    double s00, t00, sW0, tW0, s0H, t0H;
    corner(0, 0, s00, t00);
    corner(W, 0, sW0, tW0);
    corner(0, H, s0H, t0H);
    if (std::fabs(R(sW0) - R(s00)) <= 1 && std::fabs(R(t0H) - R(t00)) <= 1) {
      checkedRoad = rules.checkedSamples;
      // Walks an edge from the colour of the sample at (0, 0) to where the colour changes.
      const auto walk = [&](bool down, std::int32_t fixed, std::int32_t limit) {
        std::int32_t c, r;
        bool set = sample(0, 0, c, r);
        COLORREF color = set ? colorAt(std::uint32_t(c), std::uint32_t(r)) : 0;
        for (std::int32_t k = 0; k < limit; ++k) {
          const bool inside = down ? sample(fixed, k, c, r) : sample(k, fixed, c, r);
          if (!inside) {
            if (!down)
              return k;
            continue;
          }
          const COLORREF here = colorAt(std::uint32_t(c), std::uint32_t(r));
          if (!set) {
            if (!down)
              return k;
            set = true;
            color = here;
          } else if (here != color)
            return k;
        }
        return 0;
      };
      std::int32_t splitY = walk(true, 0, H);
      std::int32_t splitX = walk(false, 0, W);
      if (splitY == 0)
        splitY = walk(true, W, H);
      if (splitX == 0)
        splitX = walk(false, H, W);
      const struct
      {
        std::int32_t x, y;
        RECT rect;
      } corners[] = {{0, 0, {0, 0, splitX, splitY}},
                     {W, 0, {splitX, 0, W, splitY}},
                     {0, H, {0, splitY, splitX, H}},
                     {W, H, {splitX, splitY, W, H}}};
      for (const auto& k : corners) {
        std::int32_t c, r;
        if (!sample(k.x, k.y, c, r))
          continue;
        const LOGBRUSH solid{BS_SOLID, colorAt(std::uint32_t(c), std::uint32_t(r)), 0};
        const HBRUSH brush = CreateBrushIndirect(&solid);
        FillRect(m_dc, &k.rect, brush);
        DeleteObject(brush);
      }
      return;
    }
    // The whole image stretched in one blit; the clip limits what reaches the DC.
    const std::int32_t x = gdiRound(origin.x);
    const std::int32_t y = gdiRound(origin.y - std::hypot(v.x, v.y) * h);
    const std::int32_t width = gdiRound(std::hypot(u.x, u.y) * w);
    const std::int32_t height = gdiRound(std::hypot(v.x, v.y) * h);
    if (transparent) {
      std::vector<RGBQUAD> mask(2);
      mask[transparentIndex] = RGBQUAD{255, 255, 255, 0};
      mask[1 - transparentIndex] = RGBQUAD{0, 0, 0, 0};
      MemoryBitmap first(m_dc, w, h, 1, mask.data(), 2, source.data, source.rowSize);
      std::vector<RGBQUAD> colors = quads;
      colors[transparentIndex] = RGBQUAD{0, 0, 0, 0};
      MemoryBitmap second(m_dc, w, h, 1, colors.data(), 2, source.data, source.rowSize);
      StretchBlt(m_dc, x, y, width, height, first.dc(), 0, 0, int(w), int(h), SRCAND);
      StretchBlt(m_dc, x, y, width, height, second.dc(), 0, 0, int(w), int(h), SRCPAINT);
      return;
    }
    MemoryBitmap bitmap(m_dc, w, h, bpp, quads.data(), std::uint32_t(quads.size()), source.data, source.rowSize);
    StretchBlt(m_dc, x, y, width, height, bitmap.dc(), 0, 0, int(w), int(h), SRCCOPY);
    return;
  }

  // Rotated or skewed: each covered device pixel samples the image.
  std::int32_t minX = W, minY = H, maxX = 0, maxY = 0;
  const QvGePoint3d deviceCorners[] = {origin, origin + u * double(w), origin + v * double(h),
                                       origin + u * double(w) + v * double(h)};
  for (const QvGePoint3d& p : deviceCorners) {
    if (p.x < minX)
      minX = p.x <= 0 ? 0 : gdiRound(p.x);
    if (p.x > maxX)
      maxX = p.x >= W ? W : gdiRound(p.x);
    if (p.y < minY)
      minY = p.y <= 0 ? 0 : gdiRound(p.y);
    if (p.y > maxY)
      maxY = p.y >= H ? H : gdiRound(p.y);
  }
  const std::int32_t x0 = std::max(minX, 0), y0 = std::max(minY, 0);
  const std::int32_t bw = std::min(maxX, W) - x0, bh = std::min(maxY, H) - y0;
  if (bw <= 0 || bh <= 0)
    return;
  // A device point on the image's far edges rounds to the row or column past it; it is
  // taken from the last one, so no pixel within the image's outline stays unwritten.
  const auto sampleEdge = [&](double x, double y, std::int32_t& column, std::int32_t& row) {
    if (sample(x, y, column, row))
      return true;
    const double dx = x - origin.x, dy = y - origin.y;
    const double s = (dx * v.y - dy * v.x) / det;
    const double t = (u.x * dy - u.y * dx) / det;
    if (s < 0.0 || t < 0.0 || s > double(w) || t > double(h))
      return false;
    column = std::clamp(column, 0, std::int32_t(w) - 1);
    row = std::clamp(row, 0, std::int32_t(h) - 1);
    return true;
  };
  const std::uint32_t outBpp = transparent ? 4 : bpp;
  const std::uint32_t outRow = bitmapRowSize(std::uint32_t(bw), outBpp);
  const std::uint32_t maskRow = bitmapRowSize(std::uint32_t(bw), 1);
  std::vector<std::uint8_t> pixels(std::size_t(outRow) * std::uint32_t(bh), 0);
  // Pixels no sample reaches stay transparent: mask 1 over colour 2 (black).
  std::vector<std::uint8_t> mask(transparent ? std::size_t(maskRow) * std::uint32_t(bh) : 0, 0xFF);
  if (transparent)
    std::fill(pixels.begin(), pixels.end(), std::uint8_t(0x22));
  for (std::int32_t y = y0; y < y0 + bh; ++y) {
    const std::size_t outY = std::size_t(bh - 1 - (y - y0));
    std::uint8_t* out = pixels.data() + outY * outRow;
    for (std::int32_t x = x0; x < x0 + bw; ++x) {
      // Sampled at the pixel's centre: at its corner, a turned image would shift by a
      // pixel wherever its rows run against the device axes.
      std::int32_t c, r;
      if (!sampleEdge(x + 0.5, y + 0.5, c, r))
        continue;
      const std::uint32_t column = std::uint32_t(x - x0);
      const std::uint8_t* in = source.row(std::uint32_t(r));
      if (bpp >= 8) {
        const std::uint32_t bytes = bpp / 8;
        std::memcpy(out + std::size_t(column) * bytes, in + std::size_t(c) * bytes, bytes);
      } else if (!transparent) {
        putPacked(out, column, bpp, packedIndex(in, std::uint32_t(c), bpp));
      } else {
        const std::uint32_t bit = packedIndex(in, std::uint32_t(c), 1);
        putPacked(out, column, 4, bit == transparentIndex ? 2 : bit);
        putPacked(mask.data() + outY * maskRow, column, 1, bit == transparentIndex ? 1 : 0);
      }
    }
  }
  if (transparent) {
    const RGBQUAD maskColors[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::vector<RGBQUAD> colors(16, RGBQUAD{0, 0, 0, 0});
    colors[0] = quads[0];
    colors[1] = quads[1];
    MemoryBitmap maskBitmap(m_dc, std::uint32_t(bw), std::uint32_t(bh), 1, maskColors, 2, mask.data(), maskRow);
    MemoryBitmap colorBitmap(m_dc, std::uint32_t(bw), std::uint32_t(bh), 4, colors.data(), 16, pixels.data(), outRow);
    BitBlt(m_dc, x0, y0, bw, bh, maskBitmap.dc(), 0, 0, SRCAND);
    BitBlt(m_dc, x0, y0, bw, bh, colorBitmap.dc(), 0, 0, SRCPAINT);
    return;
  }
  MemoryBitmap bitmap(m_dc, std::uint32_t(bw), std::uint32_t(bh), bpp, quads.data(), std::uint32_t(quads.size()),
                      pixels.data(), outRow);
  BitBlt(m_dc, x0, y0, bw, bh, bitmap.dc(), 0, 0, SRCCOPY);
}
