#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gs/gdi/ExGiGDIGeometry.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"
#include "platform/win32/WinGdiMetafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Draws the packed device-independent bitmap stretched onto the box; a header that
// asks for more bytes than there are, or a form not drawn here, draws nothing.
void drawPackedDib(HDC dc, const RECT& box, const std::uint8_t* dib, std::size_t size)
{
  DibLayout layout;
  if (!packedDibLayout(dib, size, layout))
    return;
  // The header is copied to an aligned block with room for the colours the bits use.
  const std::uint64_t colors = std::min<std::uint64_t>(layout.colorCount, 256);
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  std::memcpy(info.data(), dib, sizeof(BITMAPINFOHEADER));
  reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
  const std::uint64_t headerSize = layout.tableEnd - layout.colorCount * 4;
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), dib + headerSize, std::size_t(colors * 4));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
  StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, int(header->biWidth),
                int(layout.rows), dib + layout.tableEnd, reinterpret_cast<const BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS, SRCCOPY);
}

}

bool ExGiGDIGeometry::gradientWanted(const VertexAttributes* vertexData) const
{
  return m_gradientEntry && vertexData && vertexData->trueColors && fillRequired();
}

void ExGiGDIGeometry::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                               const EdgeAttributes* edges, const FaceAttributes* faces,
                               const VertexAttributes* vertexData)
{
  const std::uint64_t count = std::uint64_t(rows) * columns;
  if (count <= 0x7FFFFFFF && gradientWanted(vertexData) && prepareGradient(std::int32_t(count), vertices, vertexData)) {
    QvGiGeometrySimplifier::emitMesh(rows, columns, vertices, edges, faces, vertexData);
    flushGradient(m_dc);
    return;
  }
  QvGiGeometrySimplifier::emitMesh(rows, columns, vertices, edges, faces, vertexData);
}

void ExGiGDIGeometry::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                                const VertexAttributes* vertexData)
{
  if (!m_drawSelection && !m_drawDragging && gradientWanted(vertexData) &&
      prepareGradient(vertexCount, vertices, vertexData)) {
    QvGiGeometrySimplifier::emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
    flushGradient(m_dc);
    return;
  }
  QvGiGeometrySimplifier::emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}

bool ExGiGDIGeometry::prepareGradient(std::int32_t vertexCount, const QvGePoint3d* vertices,
                                      const VertexAttributes* vertexData)
{
  if (!m_gradientEntry || vertexCount <= 0 || !vertices || !vertexData || !vertexData->trueColors)
    return false;
  m_triangleRoutine = &ExGiGDIGeometry::collectTriangle;
  m_triangles.clear();
  m_triangles.reserve(std::uint32_t(vertexCount));
  m_gradientVertices.setLength(std::uint32_t(vertexCount));
  TRIVERTEX* out = m_gradientVertices.writableData();
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    std::uint32_t c = vertexData->trueColors[i];
    if (m_blackAndWhite)
      c = GetRValue(greyOf(RGB(BYTE(c >> 16), BYTE(c >> 8), BYTE(c)))) * 0x010101u;
    out[i] = TRIVERTEX{gdiRound(vertices[i].x),         gdiRound(vertices[i].y),  COLOR16(((c >> 16) & 0xFF) << 8),
                       COLOR16(((c >> 8) & 0xFF) << 8), COLOR16((c & 0xFF) << 8), 0};
  }
  return true;
}

void ExGiGDIGeometry::collectTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
  m_triangles.append(Triangle{{i0, i1, i2}});
}

void ExGiGDIGeometry::flushGradient(HDC dc)
{
  static_assert(sizeof(Triangle) == sizeof(GRADIENT_TRIANGLE));
  if (m_gradientEntry && !m_triangles.isEmpty())
    m_gradientEntry(dc, m_gradientVertices.dataOrNull(), m_gradientVertices.length(), m_triangles.dataOrNull(),
                    m_triangles.length(), GRADIENT_FILL_TRIANGLE);
  m_gradientVertices.clear();
  m_triangleRoutine = &ExGiGDIGeometry::drawTriangle;
}

RECT gdiBoundingRect(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v)
{
  const QvGePoint3d corners[] = {origin + u, origin + v, (origin + u) + v};
  double minX = origin.x, maxX = origin.x, minY = origin.y, maxY = origin.y;
  for (const QvGePoint3d& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return RECT{gdiRoundChecked(minX), gdiRoundChecked(minY), gdiRoundChecked(maxX), gdiRoundChecked(maxY)};
}

void ExGiGDIGeometry::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                   const QvGiMetafile& metafile, bool, bool)
{
  playMetafile(origin, u, v, metafile, true);
}

void ExGiGDIGeometry::playMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                   const QvGiMetafile& metafile, bool placed)
{
  if (m_drawDragging || renderMode() != 0)
    return;
  const RECT rect = placed ? gdiBoundingRect(origin, u, v) : RECT{0, 0, 0, 0};
  const std::uint32_t size = metafile.metafileSize();
  if (size == 0)
    return;
  std::vector<BYTE> copy;
  const BYTE* bytes = metafile.metafileData();
  if (!bytes) {
    copy.resize(size);
    metafile.copyMetafileData(copy.data());
    bytes = copy.data();
  }
  playMetafileBytes(bytes, size, rect);
}

void ExGiGDIGeometry::playMetafileBytes(const BYTE* bytes, std::uint32_t size, const RECT& rect)
{
  HENHMETAFILE handle = SetEnhMetaFileBits(size, bytes);
  if (!handle) {
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    const std::int64_t height = std::int64_t(rect.bottom) - rect.top;
    const METAFILEPICT picture{MM_ANISOTROPIC, LONG(std::min<std::int64_t>(width * 100, 0x7FFFFFFF)),
                               LONG(std::min<std::int64_t>(height * 100, 0x7FFFFFFF)), 0};
    handle = SetWinMetaFileBits(size, bytes, 0, &picture);
  }
  if (!handle)
    return;
  pushClipRect(POINT{rect.left, rect.bottom}, POINT{rect.right, rect.top});
  paintPicture(rect, [&](HDC dc) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    PlayEnhMetaFile(dc, handle, &rect);
  });
  popClip();
  DeleteEnhMetaFile(handle);
}

void ExGiGDIGeometry::ownerDraw(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u,
                                const QvGeVector3d& v, const QvGiSelfGdiDrawable& drawable, bool, bool)
{
  if (renderMode() != 0 || !m_dc)
    return;
  drawSelfClipped(drawContext, origin, u, v, drawable);
}

void ExGiGDIGeometry::drawSelfClipped(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u,
                                      const QvGeVector3d& v, const QvGiSelfGdiDrawable& drawable)
{
  // All four are converted before the clip changes, so an overflow leaves the DC alone.
  const RECT box = gdiBoundingRect(origin, u, v);
  pushClipRect(POINT{box.left, box.bottom}, POINT{box.right, box.top});
  // The corners as (left, bottom) and (right, top).
  const RECT rect{box.left, box.bottom, box.right, box.top};
  struct PopOnExit
  {
    ExGiGDIGeometry& geometry;
    ~PopOnExit() { geometry.popClip(); }
  } pop{*this};
  const QvGiSelfPicture picture = drawable.selfPicture();
  if (picture.kind == QvGiSelfPicture::None || !picture.bytes || picture.size > 0xFFFFFFFFu) {
    paintPicture(box, [&](HDC dc) { drawable.drawIntoDc(drawContext, dc, rect); });
    return;
  }
  if (picture.kind == QvGiSelfPicture::Dib) {
    paintPicture(box, [&](HDC dc) {
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      drawPackedDib(dc, box, picture.bytes, picture.size);
    });
    return;
  }
  playMetafileBytes(picture.bytes, std::uint32_t(picture.size), box);
}

void ExGiGDIGeometry::paintPicture(const RECT& box, const std::function<void(HDC)>& paint)
{
  if (!m_blackAndWhite) {
    paint(m_dc);
    return;
  }
  // Only the part within the output is copied: a box zoomed far past the window costs no
  // more than the window.
  RECT part{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
            std::max(box.top, box.bottom)};
  if (m_outputRect.left != m_outputRect.right && m_outputRect.top != m_outputRect.bottom) {
    part.left = std::max<LONG>(part.left, std::min(m_outputRect.left, m_outputRect.right));
    part.top = std::max<LONG>(part.top, std::min(m_outputRect.top, m_outputRect.bottom));
    part.right = std::min<LONG>(part.right, std::max(m_outputRect.left, m_outputRect.right));
    part.bottom = std::min<LONG>(part.bottom, std::max(m_outputRect.top, m_outputRect.bottom));
  }
  const std::int64_t width = std::int64_t(part.right) - part.left;
  const std::int64_t height = std::int64_t(part.bottom) - part.top;
  if (width <= 0 || height <= 0)
    return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(std::min<std::int64_t>(width, 0x7FFFFFFF));
  info.bmiHeader.biHeight = -LONG(std::min<std::int64_t>(height, 0x7FFFFFFF));
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC copy = CreateCompatibleDC(m_dc);
  const HBITMAP bitmap = copy ? CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, 0, 0) : 0;
  if (!bitmap) {
    // Too large to copy: the picture keeps its colours rather than being lost.
    if (copy)
      DeleteDC(copy);
    paint(m_dc);
    return;
  }
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  SetWindowOrgEx(copy, part.left, part.top, nullptr);
  // What lies under the box, where the output can be read back; white (the background of
  // black and white) on a page.
  PatBlt(copy, part.left, part.top, int(width), int(height), WHITENESS);
  BitBlt(copy, part.left, part.top, int(width), int(height), m_dc, part.left, part.top, SRCCOPY);
  paint(copy);
  greyPixels(static_cast<std::uint8_t*>(bits), std::size_t(width) * std::size_t(height), 4);
  BitBlt(m_dc, part.left, part.top, int(width), int(height), copy, part.left, part.top, SRCCOPY);
  SelectObject(copy, previous);
  DeleteObject(bitmap);
  DeleteDC(copy);
}
