#include "platform/win32/WinGdiMetafile.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

class MetafileObject : public WinGdiObject
{
public:
  bool enhanced = true;
  std::vector<BYTE> bytes;
  // Where the old-style records begin, after the placeable header when there is one.
  std::size_t recordsOffset = 0;
  std::size_t objectCount = 0;
};

// Little-endian reads within one span of bytes; a read past its end yields 0 and marks
// the cursor failed, so a record is checked once after its fields are taken.
class ByteCursor
{
public:
  ByteCursor(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t remaining() const { return m_size - m_at; }
  bool ok() const { return m_ok; }
  void fail() { m_ok = false; }
  const BYTE* here() const { return m_data + m_at; }

  std::uint32_t u32() { return std::uint32_t(take(4)); }
  std::int32_t i32() { return std::int32_t(u32()); }
  std::uint16_t u16() { return std::uint16_t(take(2)); }
  std::int16_t i16() { return std::int16_t(u16()); }
  void skip(std::size_t bytes)
  {
    if (bytes > remaining()) {
      m_ok = false;
      m_at = m_size;
      return;
    }
    m_at += bytes;
  }

private:
  std::uint64_t take(std::size_t bytes)
  {
    if (bytes > remaining()) {
      m_ok = false;
      m_at = m_size;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      value |= std::uint64_t(m_data[m_at + i]) << (8 * i);
    m_at += bytes;
    return value;
  }

  const BYTE* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  bool m_ok = true;
};

constexpr std::uint32_t kEmfSignature = 0x464D4520;
constexpr std::size_t kEmfHeaderSize = 88;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kMaxObjects = 1 << 16;

// The records' logical space mapped onto the destination: device = offset + scale * logical.
struct AxisMap
{
  double offset = 0;
  double scale = 1;
};

// Drawing state of one playback: the metafile's objects, its mapping and its saved levels.
class Player
{
public:
  Player(HDC dc, std::size_t objectCount) : m_dc(dc), m_objects(objectCount, 0) { m_baseLevel = SaveDC(dc); }

  ~Player()
  {
    RestoreDC(m_dc, m_baseLevel);
    for (HGDIOBJ object : m_objects)
      DeleteObject(object);
  }

  // Mapping of the enhanced records: frame (reference pixels) onto the rectangle.
  void setFrame(double frameX, double frameY, double scaleX, double scaleY, const RECT& rect)
  {
    m_frameX = frameX;
    m_frameY = frameY;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_rect = rect;
    remap();
  }

  void setOldStyle(const RECT& rect)
  {
    m_oldStyle = true;
    m_rect = rect;
    remap();
  }

  POINT map(double x, double y) const { return POINT{gdiRound(m_x.offset + m_x.scale * x), gdiRound(m_y.offset + m_y.scale * y)}; }
  HDC dc() const { return m_dc; }

  void setWindowOrigin(double x, double y) { m_windowOrg = {x, y}; remap(); }
  void setWindowExtent(double x, double y)
  {
    if (x != 0 && y != 0) {
      m_windowExt = {x, y};
      m_windowExtSet = true;
      remap();
    }
  }
  void setViewportOrigin(double x, double y) { m_viewportOrg = {x, y}; remap(); }
  void setViewportExtent(double x, double y)
  {
    if (x != 0 && y != 0) {
      m_viewportExt = {x, y};
      remap();
    }
  }
  void setMapMode(std::uint32_t mode) { m_mapMode = mode; remap(); }

  // A new object into the slot; the slot's old object is deleted.
  bool store(std::size_t slot, HGDIOBJ object)
  {
    if (slot >= m_objects.size()) {
      DeleteObject(object);
      return false;
    }
    DeleteObject(std::exchange(m_objects[slot], object));
    return true;
  }
  // Old-style metafiles put each new object into the lowest free slot.
  bool storeInFreeSlot(HGDIOBJ object)
  {
    for (HGDIOBJ& slot : m_objects)
      if (!slot) {
        // A slot holding an object the stand-in does not make is kept busy by a stock one.
        slot = object ? object : GetStockObject(NULL_BRUSH);
        return true;
      }
    DeleteObject(object);
    return false;
  }
  void select(std::uint32_t index)
  {
    if (index & 0x80000000)
      SelectObject(m_dc, GetStockObject(int(index & 0x7FFFFFFF)));
    else if (index < m_objects.size())
      SelectObject(m_dc, m_objects[index]);
  }
  void remove(std::uint32_t index)
  {
    if (index < m_objects.size() && m_objects[index]) {
      // The DC keeps an object it has selected alive until it is replaced.
      DeleteObject(std::exchange(m_objects[index], 0));
    }
  }
  void save()
  {
    SaveDC(m_dc);
    ++m_saved;
  }
  // Restores only the levels saved by this playback.
  void restore(std::int32_t level)
  {
    const std::int64_t back = level < 0 ? -std::int64_t(level) : std::int64_t(m_saved) + 1 - level;
    if (back >= 1 && back <= m_saved) {
      RestoreDC(m_dc, int(-back));
      m_saved -= int(back);
      remap();
    }
  }
  int penWidth(std::int32_t width) const
  {
    return width <= 1 ? std::max(width, 0) : gdiRound(std::min(std::fabs(m_x.scale * width), 65536.0));
  }

private:
  struct Pair
  {
    double x = 0;
    double y = 0;
  };

  void remap()
  {
    if (m_oldStyle) {
      const double w = m_rect.right - double(m_rect.left), h = m_rect.bottom - double(m_rect.top);
      m_x.scale = m_windowExtSet ? w / m_windowExt.x : 1;
      m_y.scale = m_windowExtSet ? h / m_windowExt.y : 1;
      m_x.offset = m_rect.left - m_windowOrg.x * m_x.scale;
      m_y.offset = m_rect.top - m_windowOrg.y * m_y.scale;
      return;
    }
    const bool scaled = m_mapMode == MM_ANISOTROPIC || m_mapMode == 7;
    const double sx = scaled ? m_viewportExt.x / m_windowExt.x : 1, sy = scaled ? m_viewportExt.y / m_windowExt.y : 1;
    m_x.scale = sx * m_scaleX;
    m_y.scale = sy * m_scaleY;
    m_x.offset = m_rect.left + (m_viewportOrg.x - m_windowOrg.x * sx - m_frameX) * m_scaleX;
    m_y.offset = m_rect.top + (m_viewportOrg.y - m_windowOrg.y * sy - m_frameY) * m_scaleY;
  }

  HDC m_dc;
  std::vector<HGDIOBJ> m_objects;
  int m_baseLevel = 0;
  int m_saved = 0;
  bool m_oldStyle = false;
  bool m_windowExtSet = false;
  std::uint32_t m_mapMode = MM_TEXT;
  Pair m_windowOrg, m_windowExt{1, 1}, m_viewportOrg, m_viewportExt{1, 1};
  double m_frameX = 0, m_frameY = 0, m_scaleX = 1, m_scaleY = 1;
  RECT m_rect{};
  AxisMap m_x, m_y;
};

// Reads count points of 32-bit (wide) or 16-bit coordinates, mapped.
bool readPoints(ByteCursor& in, Player& player, std::uint64_t count, bool wide, std::vector<POINT>& points)
{
  if (count > in.remaining() / (wide ? 8 : 4)) {
    in.fail();
    return false;
  }
  points.clear();
  points.reserve(std::size_t(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const double x = wide ? in.i32() : in.i16();
    const double y = wide ? in.i32() : in.i16();
    points.push_back(player.map(x, y));
  }
  return in.ok();
}

// A packed DIB of the record: header and colours at one offset, pixels at another, each
// within the record. Copied into aligned memory before it is handed on.
bool stretchDib(Player& player, const BYTE* record, std::size_t recordSize, std::uint64_t infoOffset,
                std::uint64_t infoSize, std::uint64_t bitsOffset, std::uint64_t bitsSize, const POINT& destination,
                const POINT& destinationEnd, int sourceX, int sourceY, int sourceWidth, int sourceHeight, UINT usage,
                DWORD rop)
{
  if (infoSize < sizeof(BITMAPINFOHEADER) || infoOffset + infoSize > recordSize || bitsOffset + bitsSize > recordSize ||
      infoSize > (1u << 20))
    return false;
  std::vector<std::uint32_t> info(std::size_t(infoSize + 3) / 4 + 1, 0);
  std::memcpy(info.data(), record + infoOffset, std::size_t(infoSize));
  const auto* header = reinterpret_cast<const BITMAPINFO*>(info.data());
  const BITMAPINFOHEADER& h = header->bmiHeader;
  DibLayout layout;
  if (!dibLayout(h, infoSize, layout) || layout.bitsSize() > bitsSize)
    return false;
  if (usage != DIB_RGB_COLORS)
    return false;
  // The header size is taken as the standard one from here on: colours follow it.
  if (h.biSize != sizeof(BITMAPINFOHEADER)) {
    std::memmove(reinterpret_cast<BYTE*>(info.data()) + sizeof(BITMAPINFOHEADER),
                 reinterpret_cast<BYTE*>(info.data()) + h.biSize, std::size_t(layout.colorCount * 4));
    info[0] = sizeof(BITMAPINFOHEADER);
  }
  std::vector<std::uint32_t> bits(std::size_t((layout.bitsSize() + 3) / 4));
  std::memcpy(bits.data(), record + bitsOffset, std::size_t(layout.bitsSize()));
  StretchDIBits(player.dc(), destination.x, destination.y, gdiRound(double(destinationEnd.x) - destination.x),
                gdiRound(double(destinationEnd.y) - destination.y), sourceX, sourceY, sourceWidth, sourceHeight,
                bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()), usage, rop);
  return true;
}

enum EmfRecord : std::uint32_t
{
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_FILLPATH = 62,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_STRETCHDIBITS = 81,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
};

// Poly-polygons and poly-polylines: loop count, point count, the counts, the points.
bool playPolyPoly(ByteCursor& in, Player& player, bool wide, bool filled)
{
  const std::uint32_t loops = in.u32();
  const std::uint32_t total = in.u32();
  if (!in.ok() || loops == 0 || loops > in.remaining() / 4)
    return false;
  std::vector<int> counts(loops);
  std::uint64_t sum = 0;
  for (int& count : counts) {
    const std::uint32_t n = in.u32();
    sum += n;
    count = int(std::min<std::uint32_t>(n, 1u << 30));
  }
  std::vector<POINT> points;
  if (sum != total || !readPoints(in, player, total, wide, points))
    return false;
  if (filled) {
    PolyPolygon(player.dc(), points.data(), counts.data(), int(loops));
    return true;
  }
  const POINT* at = points.data();
  for (int count : counts) {
    Polyline(player.dc(), at, count);
    at += count;
  }
  return true;
}

// One enhanced record, the cursor over its fields after type and size; false when damaged.
bool playEnhancedRecord(Player& player, std::uint32_t type, ByteCursor& in, const BYTE* record, std::size_t size)
{
  const HDC dc = player.dc();
  std::vector<POINT> points;
  switch (type) {
  case EMR_POLYGON:
  case EMR_POLYLINE:
  case EMR_POLYGON16:
  case EMR_POLYLINE16: {
    in.skip(16);
    const bool wide = type == EMR_POLYGON || type == EMR_POLYLINE;
    if (!readPoints(in, player, in.u32(), wide, points))
      return false;
    if (type == EMR_POLYGON || type == EMR_POLYGON16)
      Polygon(dc, points.data(), int(points.size()));
    else
      Polyline(dc, points.data(), int(points.size()));
    return true;
  }
  case EMR_POLYPOLYGON:
  case EMR_POLYPOLYGON16:
  case EMR_POLYPOLYLINE:
  case EMR_POLYPOLYLINE16:
    in.skip(16);
    return playPolyPoly(in, player, type == EMR_POLYPOLYGON || type == EMR_POLYPOLYLINE,
                        type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
  case EMR_SETWINDOWEXTEX:
  case EMR_SETWINDOWORGEX:
  case EMR_SETVIEWPORTEXTEX:
  case EMR_SETVIEWPORTORGEX: {
    const double x = in.i32(), y = in.i32();
    if (!in.ok())
      return false;
    if (type == EMR_SETWINDOWEXTEX)
      player.setWindowExtent(x, y);
    else if (type == EMR_SETWINDOWORGEX)
      player.setWindowOrigin(x, y);
    else if (type == EMR_SETVIEWPORTEXTEX)
      player.setViewportExtent(x, y);
    else
      player.setViewportOrigin(x, y);
    return true;
  }
  case EMR_SETPIXELV: {
    const double x = in.i32(), y = in.i32();
    const COLORREF color = in.u32();
    const POINT p = player.map(x, y);
    if (in.ok())
      SetPixel(dc, p.x, p.y, color);
    return in.ok();
  }
  case EMR_SETMAPMODE: player.setMapMode(in.u32()); return in.ok();
  case EMR_SETBKMODE: SetBkMode(dc, int(in.u32())); return in.ok();
  case EMR_SETPOLYFILLMODE: SetPolyFillMode(dc, int(in.u32())); return in.ok();
  case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc, int(in.u32())); return in.ok();
  case EMR_SETTEXTCOLOR: SetTextColor(dc, in.u32()); return in.ok();
  case EMR_SETBKCOLOR: SetBkColor(dc, in.u32()); return in.ok();
  case EMR_MOVETOEX:
  case EMR_LINETO: {
    const double x = in.i32(), y = in.i32();
    const POINT p = player.map(x, y);
    if (!in.ok())
      return false;
    if (type == EMR_MOVETOEX)
      MoveToEx(dc, p.x, p.y, nullptr);
    else
      LineTo(dc, p.x, p.y);
    return true;
  }
  case EMR_INTERSECTCLIPRECT:
  case EMR_RECTANGLE: {
    const double left = in.i32(), top = in.i32(), right = in.i32(), bottom = in.i32();
    const POINT a = player.map(left, top), b = player.map(right, bottom);
    if (!in.ok())
      return false;
    if (type == EMR_RECTANGLE)
      Rectangle(dc, a.x, a.y, b.x, b.y);
    else
      IntersectClipRect(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    return true;
  }
  case EMR_SAVEDC: player.save(); return true;
  case EMR_RESTOREDC: player.restore(in.i32()); return in.ok();
  case EMR_SELECTOBJECT: player.select(in.u32()); return in.ok();
  case EMR_DELETEOBJECT: player.remove(in.u32()); return in.ok();
  case EMR_CREATEPEN: {
    const std::uint32_t slot = in.u32();
    const std::uint32_t style = in.u32();
    const std::int32_t width = in.i32();
    in.skip(4);
    const COLORREF color = in.u32();
    return in.ok() && player.store(slot, CreatePen(int(style & 0xFFFF), player.penWidth(width), color));
  }
  case EMR_CREATEBRUSHINDIRECT: {
    const std::uint32_t slot = in.u32();
    LOGBRUSH brush{};
    brush.lbStyle = in.u32();
    brush.lbColor = in.u32();
    brush.lbHatch = in.u32();
    // Only solid, hollow and hatched brushes come by this record.
    if (brush.lbStyle == BS_PATTERN)
      brush.lbStyle = BS_NULL;
    return in.ok() && player.store(slot, CreateBrushIndirect(&brush));
  }
  case EMR_BEGINPATH: BeginPath(dc); return true;
  case EMR_ENDPATH: EndPath(dc); return true;
  case EMR_FILLPATH: FillPath(dc); return true;
  case EMR_STROKEPATH: StrokePath(dc); return true;
  case EMR_SELECTCLIPPATH: SelectClipPath(dc, int(in.u32())); return in.ok();
  case EMR_STRETCHDIBITS: {
    in.skip(16);
    const double x = in.i32(), y = in.i32();
    const int sourceX = in.i32(), sourceY = in.i32(), sourceWidth = in.i32(), sourceHeight = in.i32();
    const std::uint32_t infoOffset = in.u32(), infoSize = in.u32(), bitsOffset = in.u32(), bitsSize = in.u32();
    const std::uint32_t usage = in.u32(), rop = in.u32();
    const double width = in.i32(), height = in.i32();
    if (!in.ok())
      return false;
    return stretchDib(player, record, size, infoOffset, infoSize, bitsOffset, bitsSize, player.map(x, y),
                      player.map(x + width, y + height), sourceX, sourceY, sourceWidth, sourceHeight, usage, rop);
  }
  default: return true;
  }
}

// Walks the record chain of an enhanced metafile: sizes within the bytes, multiples of
// 4, ending with an end-of-file record. The callback gets each record; false stops.
template <class F>
bool walkEnhanced(const std::vector<BYTE>& bytes, F&& f)
{
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    ByteCursor head(bytes.data() + at, 8);
    const std::uint32_t type = head.u32();
    const std::uint32_t size = head.u32();
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
      return false;
    if (!f(type, bytes.data() + at, std::size_t(size)))
      return false;
    if (type == EMR_EOF)
      return true;
    at += size;
  }
  return false;
}

struct EnhancedHeader
{
  RECT bounds;
  RECT frame;
  std::uint32_t bytes;
  std::uint16_t handles;
  SIZE device;
  SIZE millimeters;
};

bool readEnhancedHeader(const BYTE* data, std::size_t size, EnhancedHeader& header)
{
  ByteCursor in(data, size);
  const std::uint32_t type = in.u32();
  const std::uint32_t recordSize = in.u32();
  if (type != EMR_HEADER || recordSize < kEmfHeaderSize || size < kEmfHeaderSize)
    return false;
  header.bounds = RECT{in.i32(), in.i32(), in.i32(), in.i32()};
  header.frame = RECT{in.i32(), in.i32(), in.i32(), in.i32()};
  const std::uint32_t signature = in.u32();
  in.skip(4);
  header.bytes = in.u32();
  in.skip(4);
  header.handles = in.u16();
  in.skip(14);
  header.device = SIZE{in.i32(), in.i32()};
  header.millimeters = SIZE{in.i32(), in.i32()};
  return in.ok() && signature == kEmfSignature && header.handles >= 1 && header.device.cx > 0 && header.device.cy > 0 &&
         header.millimeters.cx > 0 && header.millimeters.cy > 0 && header.frame.right > header.frame.left &&
         header.frame.bottom > header.frame.top;
}

bool playEnhanced(HDC dc, const MetafileObject& metafile, const RECT& rect)
{
  EnhancedHeader header{};
  if (!readEnhancedHeader(metafile.bytes.data(), metafile.bytes.size(), header))
    return false;
  // The frame is in hundredths of millimetres of the reference device.
  const double pixelsX = double(header.device.cx) / (header.millimeters.cx * 100.0);
  const double pixelsY = double(header.device.cy) / (header.millimeters.cy * 100.0);
  const double frameX = header.frame.left * pixelsX, frameY = header.frame.top * pixelsY;
  const double frameWidth = (double(header.frame.right) - header.frame.left) * pixelsX;
  const double frameHeight = (double(header.frame.bottom) - header.frame.top) * pixelsY;
  Player player(dc, header.handles);
  player.setFrame(frameX, frameY, (double(rect.right) - rect.left) / frameWidth, (double(rect.bottom) - rect.top) / frameHeight,
                  rect);
  return walkEnhanced(metafile.bytes, [&](std::uint32_t type, const BYTE* record, std::size_t size) {
    ByteCursor in(record + 8, size - 8);
    return playEnhancedRecord(player, type, in, record, size);
  });
}

enum WmfRecord : std::uint16_t
{
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_POLYPOLYGON = 0x0538,
  META_STRETCHDIB = 0x0F43,
};

// Records that make an object, each taking a slot of the object table.
constexpr std::uint16_t kWmfCreateRecords[] = {0x00F7, 0x01F9, 0x02FA, 0x02FB, 0x02FC, 0x06FF, 0x0142};

bool playWindowsRecord(Player& player, std::uint16_t function, ByteCursor& in, const BYTE* record, std::size_t size)
{
  const HDC dc = player.dc();
  std::vector<POINT> points;
  switch (function) {
  case META_SAVEDC: player.save(); return true;
  case META_RESTOREDC: player.restore(in.i16()); return in.ok();
  case META_SETBKMODE: SetBkMode(dc, in.u16()); return in.ok();
  case META_SETMAPMODE: in.u16(); return in.ok();
  case META_SETPOLYFILLMODE: SetPolyFillMode(dc, in.u16()); return in.ok();
  case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc, in.u16()); return in.ok();
  case META_SELECTOBJECT: player.select(in.u16()); return in.ok();
  case META_DELETEOBJECT: player.remove(in.u16()); return in.ok();
  case META_SETBKCOLOR: SetBkColor(dc, in.u32()); return in.ok();
  case META_SETTEXTCOLOR: SetTextColor(dc, in.u32()); return in.ok();
  case META_SETWINDOWORG:
  case META_SETWINDOWEXT:
  case META_SETVIEWPORTORG:
  case META_SETVIEWPORTEXT:
  case META_LINETO:
  case META_MOVETO: {
    // Parameters come last first: y, then x.
    const double y = in.i16(), x = in.i16();
    if (!in.ok())
      return false;
    const POINT p = player.map(x, y);
    if (function == META_SETWINDOWORG)
      player.setWindowOrigin(x, y);
    else if (function == META_SETWINDOWEXT)
      player.setWindowExtent(x, y);
    else if (function == META_LINETO)
      LineTo(dc, p.x, p.y);
    else if (function == META_MOVETO)
      MoveToEx(dc, p.x, p.y, nullptr);
    return true;
  }
  case META_CREATEPENINDIRECT: {
    const std::uint16_t style = in.u16();
    const std::int16_t width = in.i16();
    in.skip(2);
    const COLORREF color = in.u32();
    return in.ok() && player.storeInFreeSlot(CreatePen(style, player.penWidth(width), color));
  }
  case META_CREATEBRUSHINDIRECT: {
    LOGBRUSH brush{};
    brush.lbStyle = in.u16();
    brush.lbColor = in.u32();
    brush.lbHatch = in.u16();
    if (brush.lbStyle == BS_PATTERN)
      brush.lbStyle = BS_NULL;
    return in.ok() && player.storeInFreeSlot(CreateBrushIndirect(&brush));
  }
  case META_POLYGON:
  case META_POLYLINE:
    if (!readPoints(in, player, in.u16(), false, points))
      return false;
    if (function == META_POLYGON)
      Polygon(dc, points.data(), int(points.size()));
    else
      Polyline(dc, points.data(), int(points.size()));
    return true;
  case META_POLYPOLYGON: {
    const std::uint16_t loops = in.u16();
    if (!in.ok() || loops == 0 || loops > in.remaining() / 2)
      return false;
    std::vector<int> counts(loops);
    std::uint64_t total = 0;
    for (int& count : counts)
      total += std::uint64_t(count = in.u16());
    if (!readPoints(in, player, total, false, points))
      return false;
    PolyPolygon(dc, points.data(), counts.data(), loops);
    return true;
  }
  case META_INTERSECTCLIPRECT:
  case META_RECTANGLE: {
    const double bottom = in.i16(), right = in.i16(), top = in.i16(), left = in.i16();
    if (!in.ok())
      return false;
    const POINT a = player.map(left, top), b = player.map(right, bottom);
    if (function == META_RECTANGLE)
      Rectangle(dc, a.x, a.y, b.x, b.y);
    else
      IntersectClipRect(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    return true;
  }
  case META_SETPIXEL: {
    const COLORREF color = in.u32();
    const double y = in.i16(), x = in.i16();
    const POINT p = player.map(x, y);
    if (in.ok())
      SetPixel(dc, p.x, p.y, color);
    return in.ok();
  }
  case META_STRETCHDIB: {
    const DWORD rop = in.u32();
    const UINT usage = in.u16();
    const int sourceHeight = in.i16(), sourceWidth = in.i16(), sourceY = in.i16(), sourceX = in.i16();
    const double height = in.i16(), width = in.i16(), y = in.i16(), x = in.i16();
    if (!in.ok())
      return false;
    // The packed DIB fills the rest of the record; its pixels follow header and colours.
    const std::size_t infoOffset = std::size_t(in.here() - record);
    ByteCursor dib(in.here(), in.remaining());
    const std::uint32_t headerSize = dib.u32();
    dib.skip(10);
    const std::uint16_t depth = dib.u16();
    dib.skip(16);
    const std::uint32_t used = dib.u32();
    if (!dib.ok() || depth > 32 || headerSize > in.remaining())
      return false;
    const std::uint64_t colors = depth <= 8 ? (used ? used : (1u << depth)) : 0;
    const std::uint64_t infoSize = headerSize + colors * 4;
    if (infoSize > in.remaining())
      return false;
    return stretchDib(player, record, size, infoOffset, infoSize, infoOffset + infoSize, in.remaining() - infoSize,
                      player.map(x, y), player.map(x + width, y + height), sourceX, sourceY, sourceWidth, sourceHeight,
                      usage, rop);
  }
  default:
    if (std::find(std::begin(kWmfCreateRecords), std::end(kWmfCreateRecords), function) != std::end(kWmfCreateRecords))
      return player.storeInFreeSlot(0);
    return true;
  }
}

// Walks the old-style records after the header: sizes in 16-bit words within the bytes,
// ending with the end-of-file record.
template <class F>
bool walkWindows(const std::vector<BYTE>& bytes, std::size_t offset, F&& f)
{
  ByteCursor header(bytes.data() + offset, bytes.size() - offset);
  const std::uint16_t type = header.u16();
  const std::uint16_t headerWords = header.u16();
  if (!header.ok() || (type != 1 && type != 2) || headerWords != 9 || bytes.size() - offset < 18)
    return false;
  std::size_t at = offset + 18;
  while (bytes.size() - at >= 6) {
    ByteCursor head(bytes.data() + at, 6);
    const std::uint64_t size = std::uint64_t(head.u32()) * 2;
    const std::uint16_t function = head.u16();
    if (size < 6 || size > bytes.size() - at)
      return false;
    if (!f(function, bytes.data() + at, std::size_t(size)))
      return false;
    if (function == META_EOF)
      return true;
    at += std::size_t(size);
  }
  return false;
}

bool playWindows(HDC dc, const MetafileObject& metafile, const RECT& rect)
{
  Player player(dc, metafile.objectCount);
  player.setOldStyle(rect);
  return walkWindows(metafile.bytes, metafile.recordsOffset, [&](std::uint16_t function, const BYTE* record, std::size_t size) {
    ByteCursor in(record + 6, size - 6);
    return playWindowsRecord(player, function, in, record, size);
  });
}

}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
  EnhancedHeader header{};
  if (!data || !readEnhancedHeader(data, size, header) || header.bytes > size || header.bytes < kEmfHeaderSize)
    return 0;
  auto metafile = std::make_shared<MetafileObject>();
  metafile->bytes.assign(data, data + header.bytes);
  if (!walkEnhanced(metafile->bytes, [](std::uint32_t, const BYTE*, std::size_t) { return true; }))
    return 0;
  return insertGdiObject(std::move(metafile));
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC, const METAFILEPICT*)
{
  if (!data || size < 18)
    return 0;
  auto metafile = std::make_shared<MetafileObject>();
  metafile->enhanced = false;
  metafile->bytes.assign(data, data + size);
  ByteCursor in(data, size);
  if (in.u32() == kPlaceableKey)
    metafile->recordsOffset = 22;
  if (size < metafile->recordsOffset + 18)
    return 0;
  ByteCursor header(data + metafile->recordsOffset + 10, 2);
  metafile->objectCount = std::min<std::size_t>(header.u16(), kMaxObjects);
  if (!walkWindows(metafile->bytes, metafile->recordsOffset, [](std::uint16_t, const BYTE*, std::size_t) { return true; }))
    return 0;
  return insertGdiObject(std::move(metafile));
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
  const std::shared_ptr<MetafileObject> object = findGdiObjectAs<MetafileObject>(metafile);
  if (!object || !rect || !findDc(dc))
    return 0;
  return (object->enhanced ? playEnhanced(dc, *object, *rect) : playWindows(dc, *object, *rect)) ? 1 : 0;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
  return findGdiObjectAs<MetafileObject>(metafile) && DeleteObject(metafile) ? 1 : 0;
}
