#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"

#include <QBrush>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

std::int32_t gdiRoundFar(double value)
{
  if (std::isnan(value))
    return 0;
  constexpr double kLimit = kGdiCoordinateLimit;
  const double rounded = value > 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
  return std::int32_t(std::clamp(rounded, -kLimit, kLimit));
}

namespace {

class WindowObject : public WinGdiObject
{
public:
  std::shared_ptr<BitmapObject> surface;
};

HGDIOBJ makeStock(std::shared_ptr<WinGdiObject> object)
{
  object->stock = true;
  return insertGdiObject(std::move(object));
}

std::shared_ptr<WinGdiObject> solidBrush(UINT style, COLORREF color)
{
  auto brush = std::make_shared<BrushObject>();
  brush->style = style;
  brush->color = color;
  return brush;
}

std::shared_ptr<WinGdiObject> solidPen(UINT style, COLORREF color)
{
  auto pen = std::make_shared<PenObject>();
  pen->style = style;
  pen->color = color;
  return pen;
}

// Stock objects, made on first use and never deleted.
struct StockObjects
{
  std::array<HGDIOBJ, DEFAULT_PALETTE + 1> objects{};
  HBRUSH windowBrush = 0;
  HBITMAP monochromeBitmap = 0;

  StockObjects()
  {
    objects[WHITE_BRUSH] = makeStock(solidBrush(BS_SOLID, RGB(255, 255, 255)));
    objects[LTGRAY_BRUSH] = makeStock(solidBrush(BS_SOLID, RGB(192, 192, 192)));
    objects[GRAY_BRUSH] = makeStock(solidBrush(BS_SOLID, RGB(128, 128, 128)));
    objects[DKGRAY_BRUSH] = makeStock(solidBrush(BS_SOLID, RGB(64, 64, 64)));
    objects[BLACK_BRUSH] = makeStock(solidBrush(BS_SOLID, RGB(0, 0, 0)));
    objects[NULL_BRUSH] = makeStock(solidBrush(BS_NULL, 0));
    objects[WHITE_PEN] = makeStock(solidPen(PS_SOLID, RGB(255, 255, 255)));
    objects[BLACK_PEN] = makeStock(solidPen(PS_SOLID, RGB(0, 0, 0)));
    objects[NULL_PEN] = makeStock(solidPen(PS_NULL, 0));
    auto palette = std::make_shared<PaletteObject>();
    palette->entries = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    objects[DEFAULT_PALETTE] = makeStock(palette);
    windowBrush = makeStock(solidBrush(BS_SOLID, RGB(255, 255, 255)));
    monochromeBitmap = makeStock(BitmapObject::make(1, 1, 1, false, false));
    auto systemFont = std::make_shared<FontObject>();
    systemFont->logFont.lfHeight = 16;
    systemFont->logFont.lfWeight = FW_BOLD;
    objects[SYSTEM_FONT] = makeStock(systemFont);
  }
};

StockObjects& stock()
{
  static StockObjects* objects = new StockObjects;
  return *objects;
}

HDC makeDc(DcObject::Kind kind, HBITMAP bitmap)
{
  auto dc = std::make_shared<DcObject>();
  dc->kind = kind;
  DcState& s = dc->state;
  s.bitmapHandle = bitmap;
  s.bitmap = findGdiObjectAs<BitmapObject>(bitmap);
  s.penHandle = stock().objects[BLACK_PEN];
  s.pen = findGdiObjectAs<PenObject>(s.penHandle);
  s.brushHandle = stock().objects[WHITE_BRUSH];
  s.brush = findGdiObjectAs<BrushObject>(s.brushHandle);
  s.paletteHandle = stock().objects[DEFAULT_PALETTE];
  s.fontHandle = stock().objects[SYSTEM_FONT];
  s.font = findGdiObjectAs<FontObject>(s.fontHandle);
  return insertGdiObject(std::move(dc));
}

GdiPointF devicePoint(const DcObject& dc, std::int64_t x, std::int64_t y)
{
  return GdiPointF{double(dc.deviceX(x)), double(dc.deviceY(y))};
}

RECT wholeTarget(const DcObject& dc) { return RECT{0, 0, dc.targetWidth(), dc.targetHeight()}; }

int regionKind(const GdiRegion& region)
{
  return region.empty() ? NULLREGION : region.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void unclip(DcState& state)
{
  state.clipped = false;
  state.clip = {};
  state.clipPaths.clear();
  state.clipBeforePaths = {};
}

// Combines the region into the clip. A clip path given with it (its region's outline) is
// kept as an outline while only ANDs and copies follow; any other change drops the kept
// outlines, and the region alone clips.
int clipWith(DcObject& dc, const GdiRegion& region, int mode, const GdiClipPath* path = nullptr)
{
  DcState& s = dc.state;
  const GdiRegion current = s.clipped ? s.clip : rectRegion(wholeTarget(dc));
  if (path && (mode == RGN_AND || mode == RGN_COPY)) {
    if (mode == RGN_COPY || s.clipPaths.empty())
      s.clipBeforePaths = mode == RGN_COPY ? rectRegion(wholeTarget(dc)) : current;
    if (mode == RGN_COPY)
      s.clipPaths.clear();
    s.clipPaths.push_back(*path);
  } else if (mode == RGN_AND && !s.clipPaths.empty()) {
    s.clipBeforePaths = combineRegions(s.clipBeforePaths, region, RGN_AND);
  } else {
    s.clipPaths.clear();
    s.clipBeforePaths = {};
  }
  s.clip = mode == RGN_COPY ? region : combineRegions(current, region, mode);
  s.clipped = true;
  return regionKind(s.clip);
}

// Fills the loops with the brush and outlines each with the pen, or adds them to the
// open path.
void drawLoops(DcObject& dc, const std::vector<GdiLoop>& loops)
{
  if (dc.state.pathOpen) {
    for (const GdiLoop& loop : loops) {
      dc.state.pathLoops.push_back(loop);
      dc.state.pathClosed.push_back(true);
    }
    return;
  }
  gdiraster::fillLoops(dc, loops, dc.state.polyFillMode, *dc.state.brush);
  for (const GdiLoop& loop : loops) {
    dc.stylePosition = 0;
    gdiraster::strokePolyline(dc, loop, true);
  }
}

void setLoop(const DcObject& dc, const POINT* points, int count, GdiLoop& loop)
{
  loop.clear();
  loop.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i)
    loop.push_back(devicePoint(dc, points[i].x, points[i].y));
}

GdiLoop loopOf(const DcObject& dc, const POINT* points, int count)
{
  GdiLoop loop;
  setLoop(dc, points, count, loop);
  return loop;
}

}

int DcObject::bitsPerPixel() const
{
  if (pdf || kind == Kind::Window)
    return 32;
  return state.bitmap ? state.bitmap->bitsPerPixel : 1;
}

namespace {

// The DC this thread holds (GdiDcHold), with the table's count of removals when it was
// last found there. Plain data, which every drawing call reads without the set-up a
// thread-local object with a destructor takes; t_heldObject keeps the DC alive.
struct HeldDc
{
  HDC handle = 0;
  DcObject* object = nullptr;
  std::uint64_t removals = 0;
};

thread_local HeldDc t_held;
thread_local std::shared_ptr<DcObject> t_heldObject;

std::shared_ptr<DcObject> lookUpDc(HDC dc, std::uint64_t& removals)
{
  return std::dynamic_pointer_cast<DcObject>(findGdiObject(dc, removals));
}

void holdDc(HDC dc)
{
  t_held = HeldDc{};
  t_heldObject = nullptr;
  std::uint64_t removals = 0;
  if (std::shared_ptr<DcObject> object = dc ? lookUpDc(dc, removals) : nullptr) {
    t_held = HeldDc{dc, object.get(), removals};
    t_heldObject = std::move(object);
  }
}

// findDc for any but the held DC while it is trusted: a held DC is looked up again once an
// object has left the table, so that a DC deleted meanwhile is gone for its calls here too.
// Kept out of findDc, whose held case is then a few loads and compares.
[[gnu::noinline]] DcRef findDcAgain(HDC dc)
{
  if (dc && dc == t_held.handle) {
    std::uint64_t removals = 0;
    std::shared_ptr<DcObject> found = lookUpDc(dc, removals);
    if (found.get() != t_held.object)
      return DcRef(std::move(found));
    t_held.removals = removals;
    return DcRef(t_held.object);
  }
  // Drawing calls name the same DC over and over: each thread keeps the last one it found,
  // without holding it alive, and trusts it while no object has left the table since.
  struct LastFound
  {
    HDC handle = 0;
    std::uint64_t removals = 0;
    std::weak_ptr<DcObject> object;
  };
  thread_local LastFound last;
  if (dc && dc == last.handle && last.removals == gdiObjectRemovals())
    return DcRef(last.object.lock());
  std::uint64_t removals = 0;
  std::shared_ptr<DcObject> object = lookUpDc(dc, removals);
  if (object)
    last = LastFound{dc, removals, object};
  return DcRef(std::move(object));
}

}

DcRef findDc(HDC dc)
{
  // The held DC is trusted while no object has left the table since it was found.
  if (dc && dc == t_held.handle && t_held.removals == gdiObjectRemovals())
    return DcRef(t_held.object);
  return findDcAgain(dc);
}

GdiDcHold::GdiDcHold(HDC dc)
    : m_previous(t_held.handle)
{
  holdDc(dc);
}

GdiDcHold::~GdiDcHold()
{
  holdDc(m_previous);
}

HDC CreateCompatibleDC(HDC) { return makeDc(DcObject::Kind::Memory, stock().monochromeBitmap); }

HDC createDcOnPdf(std::shared_ptr<PageTarget> target)
{
  const HDC handle = makeDc(DcObject::Kind::Pdf, 0);
  findDc(handle)->pdf = std::move(target);
  return handle;
}

BOOL DeleteDC(HDC dc) { return findDc(dc) && DeleteObject(dc) ? 1 : 0; }

int SaveDC(HDC dc)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  object->saved.push_back(object->state);
  return int(object->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDc)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const std::int64_t level = savedDc < 0 ? std::int64_t(object->saved.size()) + 1 + savedDc : savedDc;
  if (level < 1 || level > std::int64_t(object->saved.size()))
    return 0;
  object->state = object->saved[std::size_t(level - 1)];
  object->saved.resize(std::size_t(level - 1));
  return 1;
}

const DcObject::Selected* DcObject::recentlySelected(HGDIOBJ handle)
{
  if (m_recentRemovals != gdiObjectRemovals()) {
    m_recent = {};
    return nullptr;
  }
  const Selected& kept = m_recent[handle % m_recent.size()];
  return kept.handle == handle ? &kept : nullptr;
}

void DcObject::keepSelected(const Selected& selected, std::uint64_t removals)
{
  if (removals != m_recentRemovals) {
    m_recent = {};
    m_recentRemovals = removals;
  }
  m_recent[selected.handle % m_recent.size()] = selected;
}

namespace {

HGDIOBJ selectInto(DcState& s, const DcObject::Selected& selected)
{
  switch (selected.kind) {
  case DcObject::SelectedKind::Pen:
    s.pen = std::static_pointer_cast<PenObject>(selected.object);
    return std::exchange(s.penHandle, selected.handle);
  case DcObject::SelectedKind::Brush:
    s.brush = std::static_pointer_cast<BrushObject>(selected.object);
    return std::exchange(s.brushHandle, selected.handle);
  case DcObject::SelectedKind::Font:
    s.font = std::static_pointer_cast<FontObject>(selected.object);
    return std::exchange(s.fontHandle, selected.handle);
  }
  return 0;
}

std::optional<DcObject::SelectedKind> selectedKindOf(const WinGdiObject& object)
{
  if (dynamic_cast<const PenObject*>(&object))
    return DcObject::SelectedKind::Pen;
  if (dynamic_cast<const BrushObject*>(&object))
    return DcObject::SelectedKind::Brush;
  if (dynamic_cast<const FontObject*>(&object))
    return DcObject::SelectedKind::Font;
  return std::nullopt;
}

}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle)
{
  const DcRef object = findDc(dc);
  if (!object || !handle)
    return 0;
  DcState& s = object->state;
  if (const DcObject::Selected* kept = object->recentlySelected(handle))
    return selectInto(s, *kept);
  std::uint64_t removals = 0;
  const std::shared_ptr<WinGdiObject> selected = findGdiObject(handle, removals);
  if (!selected)
    return 0;
  if (const std::optional<DcObject::SelectedKind> kind = selectedKindOf(*selected)) {
    const DcObject::Selected found{handle, *kind, selected};
    object->keepSelected(found, removals);
    return selectInto(s, found);
  }
  if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(selected)) {
    if (object->kind != DcObject::Kind::Memory)
      return 0;
    s.bitmap = std::move(bitmap);
    // The clip of the old bitmap no longer applies.
    unclip(s);
    return std::exchange(s.bitmapHandle, handle);
  }
  if (auto region = std::dynamic_pointer_cast<RegionObject>(selected))
    return HGDIOBJ(clipWith(*object, region->region, RGN_COPY));
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  switch (type) {
  case OBJ_PEN: return object->state.penHandle;
  case OBJ_BRUSH: return object->state.brushHandle;
  case OBJ_BITMAP: return object->state.bitmapHandle;
  case OBJ_PAL: return object->state.paletteHandle;
  case OBJ_FONT: return object->state.fontHandle;
  default: return 0;
  }
}

HGDIOBJ GetStockObject(int index)
{
  return index >= 0 && index <= DEFAULT_PALETTE ? stock().objects[std::size_t(index)] : 0;
}

UINT GetObjectType(HGDIOBJ handle)
{
  const std::shared_ptr<WinGdiObject> object = findGdiObject(handle);
  if (auto pen = std::dynamic_pointer_cast<PenObject>(object))
    return pen->extended ? OBJ_EXTPEN : OBJ_PEN;
  if (std::dynamic_pointer_cast<BrushObject>(object))
    return OBJ_BRUSH;
  if (std::dynamic_pointer_cast<BitmapObject>(object))
    return OBJ_BITMAP;
  if (std::dynamic_pointer_cast<PaletteObject>(object))
    return OBJ_PAL;
  if (std::dynamic_pointer_cast<FontObject>(object))
    return OBJ_FONT;
  if (std::dynamic_pointer_cast<RegionObject>(object))
    return OBJ_REGION;
  if (auto dc = std::dynamic_pointer_cast<DcObject>(object))
    return dc->kind == DcObject::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

int GetObject(HGDIOBJ handle, int size, void* buffer)
{
  const std::shared_ptr<WinGdiObject> object = findGdiObject(handle);
  if (!object || !buffer || size <= 0)
    return 0;
  auto give = [&](const auto& value) {
    if (std::size_t(size) < sizeof(value))
      return 0;
    std::memcpy(buffer, &value, sizeof(value));
    return int(sizeof(value));
  };
  if (auto pen = std::dynamic_pointer_cast<PenObject>(object))
    return give(LOGPEN{pen->style, POINT{pen->width, 0}, pen->color});
  if (auto brush = std::dynamic_pointer_cast<BrushObject>(object))
    return give(LOGBRUSH{brush->style, brush->color, ULONG_PTR(brush->hatch)});
  if (auto palette = std::dynamic_pointer_cast<PaletteObject>(object))
    return give(WORD(palette->entries.size()));
  if (auto font = std::dynamic_pointer_cast<FontObject>(object))
    return give(font->logFont);
  if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object)) {
    const BITMAP description{0,      bitmap->width, bitmap->height, LONG(bitmap->rowBytes), 1, WORD(bitmap->bitsPerPixel),
                             bitmap->dib ? bitmap->bits() : nullptr};
    if (bitmap->dib && std::size_t(size) >= sizeof(DIBSECTION)) {
      DIBSECTION section{};
      section.dsBm = description;
      section.dsBmih = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), bitmap->width,
                                        bitmap->bottomUp ? bitmap->height : -bitmap->height,
                                        1, WORD(bitmap->bitsPerPixel), BI_RGB, DWORD(bitmap->byteSize()), 0, 0,
                                        DWORD(bitmap->colors.size()), 0};
      return give(section);
    }
    return give(description);
  }
  return 0;
}

int GetDeviceCaps(HDC dc, int index)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  switch (index) {
  case HORZRES: return object->targetWidth();
  case VERTRES: return object->targetHeight();
  case BITSPIXEL: return object->bitsPerPixel();
  case PLANES: return 1;
  case LOGPIXELSX:
  case LOGPIXELSY: return object->pdf ? object->pdf->dotsPerInch() : 96;
  default: return 0;
  }
}

namespace {

// Sets a member of the DC's state and answers the old value, or failure without a DC.
template <class T>
T exchangeState(HDC dc, T DcState::*member, T value, T failure)
{
  const DcRef object = findDc(dc);
  return object ? std::exchange(object->state.*member, value) : failure;
}

template <class T>
T readState(HDC dc, T DcState::*member, T failure)
{
  const DcRef object = findDc(dc);
  return object ? object->state.*member : failure;
}

}

COLORREF SetTextColor(HDC dc, COLORREF color) { return exchangeState(dc, &DcState::textColor, color & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return readState(dc, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF color)
{
  return exchangeState(dc, &DcState::backgroundColor, color & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return readState(dc, &DcState::backgroundColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode)
{
  return mode == OPAQUE || mode == TRANSPARENT ? exchangeState(dc, &DcState::backgroundMode, mode, 0) : 0;
}
int GetBkMode(HDC dc) { return readState(dc, &DcState::backgroundMode, 0); }
int SetROP2(HDC dc, int mode)
{
  return mode == R2_COPYPEN || mode == R2_XORPEN || mode == R2_NOT ? exchangeState(dc, &DcState::drawMode, mode, 0)
                                                                    : 0;
}
int GetROP2(HDC dc) { return readState(dc, &DcState::drawMode, 0); }
int SetPolyFillMode(HDC dc, int mode)
{
  return mode == ALTERNATE || mode == WINDING ? exchangeState(dc, &DcState::polyFillMode, mode, 0) : 0;
}
int SetStretchBltMode(HDC dc, int mode)
{
  return mode >= BLACKONWHITE && mode <= HALFTONE ? exchangeState(dc, &DcState::stretchMode, mode, 0) : 0;
}
int SetMapMode(HDC dc, int mode) { return exchangeState(dc, &DcState::mapMode, mode, 0); }

namespace {

// Sets a point of the DC's state, handing back the old one; the DC, or null without one.
DcRef exchangePoint(HDC dc, POINT DcState::*member, int x, int y, POINT* previous)
{
  DcRef object = findDc(dc);
  if (object && previous)
    *previous = object->state.*member;
  if (object)
    object->state.*member = POINT{x, y};
  return object;
}

}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous)
{
  return exchangePoint(dc, &DcState::windowOrigin, x, y, previous) ? 1 : 0;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
  return exchangePoint(dc, &DcState::viewportOrigin, x, y, previous) ? 1 : 0;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
  const DcRef object = findDc(dc);
  if (!object || !findGdiObjectAs<PaletteObject>(palette))
    return 0;
  return std::exchange(object->state.paletteHandle, palette);
}

UINT RealizePalette(HDC dc) { return 0; }

COLORREF GetSysColor(int index) { return index == COLOR_WINDOWTEXT ? RGB(0, 0, 0) : RGB(255, 255, 255); }

HBRUSH GetSysColorBrush(int index)
{
  return index == COLOR_WINDOWTEXT ? stock().objects[BLACK_BRUSH] : stock().windowBrush;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
  if ((UINT(style) & PS_STYLE_MASK) > PS_INSIDEFRAME)
    return 0;
  auto pen = std::make_shared<PenObject>();
  pen->style = UINT(style);
  // Wider than any bitmap is as wide as one.
  pen->width = std::clamp(width, 0, int(kMaxBitmapSide));
  pen->color = color & 0xFFFFFF;
  return insertGdiObject(std::move(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
  return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : 0;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styleEntries)
{
  const UINT kind = style & PS_STYLE_MASK;
  const bool user = kind == PS_USERSTYLE;
  if (!brush || kind > PS_ALTERNATE || width > (1u << 16) || (user && (styleCount == 0 || styleCount > 16 || !styleEntries)) ||
      (!user && styleCount != 0))
    return 0;
  auto pen = std::make_shared<PenObject>();
  pen->extended = true;
  pen->style = style;
  pen->width = int(width);
  pen->color = brush->lbColor & 0xFFFFFF;
  if (user)
    pen->userStyle.assign(styleEntries, styleEntries + styleCount);
  return insertGdiObject(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) { return insertGdiObject(solidBrush(BS_SOLID, color & 0xFFFFFF)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
    return 0;
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_HATCHED;
  brush->color = color & 0xFFFFFF;
  brush->hatch = hatch;
  return insertGdiObject(std::move(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
  const std::shared_ptr<BitmapObject> source = findGdiObjectAs<BitmapObject>(bitmap);
  if (!source || !source->bits())
    return 0;
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_PATTERN;
  brush->pattern = BitmapObject::make(source->width, source->height, source->bitsPerPixel, source->dib, source->bottomUp);
  if (!brush->pattern)
    return 0;
  std::memcpy(brush->pattern->bits(), source->bits(), source->byteSize());
  brush->pattern->colors = source->colors;
  return insertGdiObject(std::move(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
  if (!brush)
    return 0;
  switch (brush->lbStyle) {
  case BS_SOLID: return CreateSolidBrush(brush->lbColor);
  case BS_NULL: return insertGdiObject(solidBrush(BS_NULL, 0));
  case BS_HATCHED: return brush->lbHatch <= ULONG_PTR(HS_DIAGCROSS) ? CreateHatchBrush(int(brush->lbHatch), brush->lbColor) : 0;
  case BS_PATTERN: return brush->lbHatch <= 0xFFFFFFFF ? CreatePatternBrush(HBITMAP(brush->lbHatch)) : 0;
  default: return 0;
  }
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
  auto region = std::make_shared<RegionObject>();
  region->region = rectRegion(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return insertGdiObject(std::move(region));
}

int SelectClipRgn(HDC dc, HRGN region)
{
  const DcRef object = findDc(dc);
  if (!object)
    return ERROR;
  if (!region) {
    unclip(object->state);
    return SIMPLEREGION;
  }
  const std::shared_ptr<RegionObject> given = findGdiObjectAs<RegionObject>(region);
  return given ? clipWith(*object, given->region, RGN_COPY) : ERROR;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
  const DcRef object = findDc(dc);
  if (!object)
    return ERROR;
  const RECT rect{LONG(std::clamp<std::int64_t>(object->deviceX(left), -kMaxBitmapSide, kMaxBitmapSide)),
                  LONG(std::clamp<std::int64_t>(object->deviceY(top), -kMaxBitmapSide, kMaxBitmapSide)),
                  LONG(std::clamp<std::int64_t>(object->deviceX(right), -kMaxBitmapSide, kMaxBitmapSide)),
                  LONG(std::clamp<std::int64_t>(object->deviceY(bottom), -kMaxBitmapSide, kMaxBitmapSide))};
  return clipWith(*object, rectRegion(rect), RGN_AND);
}

int GetClipBox(HDC dc, RECT* rect)
{
  const DcRef object = findDc(dc);
  if (!object || !rect)
    return ERROR;
  if (!object->state.clipped) {
    *rect = wholeTarget(*object);
    return SIMPLEREGION;
  }
  const std::vector<RECT>& rects = object->state.clip.rects;
  *rect = rects.empty() ? RECT{0, 0, 0, 0} : rects.front();
  for (const RECT& r : rects)
    *rect = RECT{std::min(rect->left, r.left), std::min(rect->top, r.top), std::max(rect->right, r.right),
                 std::max(rect->bottom, r.bottom)};
  return regionKind(object->state.clip);
}

BOOL BeginPath(HDC dc)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  object->state.pathOpen = true;
  object->state.pathLoops.clear();
  object->state.pathClosed.clear();
  return 1;
}

BOOL EndPath(HDC dc)
{
  const DcRef object = findDc(dc);
  if (!object || !object->state.pathOpen)
    return 0;
  object->state.pathOpen = false;
  return 1;
}

BOOL AbortPath(HDC dc)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  object->state.pathOpen = false;
  object->state.pathLoops.clear();
  object->state.pathClosed.clear();
  return 1;
}

namespace {

// Hands the DC's closed path, taken out of it, to the step; false while recording or
// without a DC.
template <class F>
BOOL usePath(HDC dc, F&& step)
{
  const DcRef object = findDc(dc);
  if (!object || object->state.pathOpen)
    return 0;
  const std::vector<GdiLoop> loops = std::exchange(object->state.pathLoops, {});
  const std::vector<bool> closed = std::exchange(object->state.pathClosed, {});
  step(*object, loops, closed);
  return 1;
}

}

BOOL SelectClipPath(HDC dc, int mode)
{
  if (mode < RGN_AND || mode > RGN_COPY)
    return 0;
  return usePath(dc, [mode](DcObject& object, const std::vector<GdiLoop>& loops, const std::vector<bool>&) {
    const GdiClipPath outline{loops, object.state.polyFillMode};
    clipWith(object, regionOfLoops(loops, outline.fillMode, wholeTarget(object)), mode, &outline);
  });
}

BOOL FillPath(HDC dc)
{
  return usePath(dc, [](DcObject& object, const std::vector<GdiLoop>& loops, const std::vector<bool>&) {
    gdiraster::fillLoops(object, loops, object.state.polyFillMode, *object.state.brush);
  });
}

BOOL StrokePath(HDC dc)
{
  return usePath(dc, [](DcObject& object, const std::vector<GdiLoop>& loops, const std::vector<bool>& closed) {
    for (std::size_t i = 0; i < loops.size(); ++i) {
      object.stylePosition = 0;
      gdiraster::strokePolyline(object, loops[i], closed[i]);
    }
  });
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
  const DcRef object = exchangePoint(dc, &DcState::position, x, y, previous);
  if (!object)
    return 0;
  object->stylePosition = 0;
  if (object->state.pathOpen) {
    object->state.pathLoops.push_back({devicePoint(*object, x, y)});
    object->state.pathClosed.push_back(false);
  }
  return 1;
}

namespace {

// Lines from the current position through the points, each from where the last ended; the
// last point becomes the current position.
void linesTo(DcObject& object, const POINT* points, std::size_t count)
{
  DcState& s = object.state;
  if (count == 0)
    return;
  const POINT from = std::exchange(s.position, points[count - 1]);
  if (!s.pathOpen) {
    gdiraster::strokeLines(object, from, std::span(points, count));
    return;
  }
  if (s.pathLoops.empty() || s.pathClosed.back()) {
    s.pathLoops.push_back({devicePoint(object, from.x, from.y)});
    s.pathClosed.push_back(false);
  }
  for (std::size_t i = 0; i < count; ++i)
    s.pathLoops.back().push_back(devicePoint(object, points[i].x, points[i].y));
}

}

BOOL LineTo(HDC dc, int x, int y)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const POINT to{x, y};
  linesTo(*object, &to, 1);
  return 1;
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count)
{
  const DcRef object = findDc(dc);
  if (!object || (!points && count > 0))
    return 0;
  linesTo(*object, points, count);
  return 1;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
  const DcRef object = findDc(dc);
  if (!object || !points || count < 2)
    return 0;
  GdiLoop loop = loopOf(*object, points, count);
  if (object->state.pathOpen) {
    object->state.pathLoops.push_back(std::move(loop));
    object->state.pathClosed.push_back(false);
    return 1;
  }
  object->stylePosition = 0;
  gdiraster::strokePolyline(*object, loop, false);
  return 1;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
  const DcRef object = findDc(dc);
  if (!object || !points || count < 2)
    return 0;
  thread_local std::vector<GdiLoop> polygon(1);
  setLoop(*object, points, count, polygon.front());
  drawLoops(*object, polygon);
  gdiraster::releaseIfLarge(polygon.front());
  return 1;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int loops)
{
  const DcRef object = findDc(dc);
  if (!object || !points || !counts || loops < 1)
    return 0;
  std::vector<GdiLoop> shapes;
  for (int i = 0; i < loops; ++i) {
    if (counts[i] < 2)
      return 0;
    shapes.push_back(loopOf(*object, points, counts[i]));
    points += counts[i];
  }
  drawLoops(*object, shapes);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const GdiPointF a = devicePoint(*object, std::min(left, right), std::min(top, bottom));
  GdiPointF b = devicePoint(*object, std::max(left, right), std::max(top, bottom));
  if (object->state.pathOpen) {
    drawLoops(*object, {{a, {b.x, a.y}, b, {a.x, b.y}}});
    return 1;
  }
  // The shape covers [left, right) x [top, bottom) with its outline inside; without a
  // pen it is one pixel narrower and lower, as GDI draws it.
  b = GdiPointF{b.x - 1, b.y - 1};
  const bool nullPen = object->state.pen->kind() == PS_NULL;
  const GdiLoop fill = nullPen ? GdiLoop{a, {b.x, a.y}, b, {a.x, b.y}} : GdiLoop{a, {b.x + 1, a.y}, {b.x + 1, b.y + 1}, {a.x, b.y + 1}};
  gdiraster::fillLoops(*object, {fill}, ALTERNATE, *object->state.brush);
  object->stylePosition = 0;
  const GdiPointF outline[] = {a, {b.x, a.y}, b, {a.x, b.y}};
  gdiraster::strokePolyline(*object, outline, true);
  return 1;
}

namespace {

constexpr double kTurn = 2 * 3.14159265358979323846;

// The ellipse inscribed in a box: its centre and radii.
struct EllipseBox
{
  double cx, cy, rx, ry;
};

EllipseBox ellipseIn(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
  return EllipseBox{(double(left) + double(right)) / 2, (double(top) + double(bottom)) / 2,
                    std::abs(double(right) - double(left)) / 2, std::abs(double(bottom) - double(top)) / 2};
}

// Points along the ellipse from the angle, sweeping counter-clockwise on the screen (y
// up), about two pixels a step and at most 4096 steps; the first and last points lie on
// the ends.
void addEllipsePoints(GdiLoop& loop, const EllipseBox& e, double from, double sweep)
{
  const int steps = int(std::clamp(std::ceil(sweep * std::max(e.rx, e.ry) / 2), 8.0, 4096.0));
  for (int i = 0; i <= steps; ++i) {
    const double angle = from + sweep * i / steps;
    loop.push_back(GdiPointF{e.cx + e.rx * std::cos(angle), e.cy - e.ry * std::sin(angle)});
  }
}

// The rectangle with corners rounded by quarters of the ellipse of width by height,
// both held within the rectangle, counter-clockwise from the top right corner.
GdiLoop roundRectLoop(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, int width,
                      int height)
{
  const double l = double(std::min(left, right)), r = double(std::max(left, right));
  const double t = double(std::min(top, bottom)), b = double(std::max(top, bottom));
  const double rx = std::min(std::abs(double(width)), r - l) / 2, ry = std::min(std::abs(double(height)), b - t) / 2;
  GdiLoop loop;
  addEllipsePoints(loop, EllipseBox{r - rx, t + ry, rx, ry}, 0, kTurn / 4);
  addEllipsePoints(loop, EllipseBox{l + rx, t + ry, rx, ry}, kTurn / 4, kTurn / 4);
  addEllipsePoints(loop, EllipseBox{l + rx, b - ry, rx, ry}, kTurn / 2, kTurn / 4);
  addEllipsePoints(loop, EllipseBox{r - rx, b - ry, rx, ry}, 3 * kTurn / 4, kTurn / 4);
  return loop;
}

GdiLoop ellipseLoop(const EllipseBox& e)
{
  GdiLoop loop;
  addEllipsePoints(loop, e, 0, kTurn);
  loop.pop_back();
  return loop;
}

// The loop with each point on the nearest whole pixel, as a pen draws it.
GdiLoop onPixels(GdiLoop loop)
{
  for (GdiPointF& p : loop)
    p = GdiPointF{double(gdiRound(p.x)), double(gdiRound(p.y))};
  return loop;
}

QRectF boxOf(const EllipseBox& e) { return QRectF(e.cx - e.rx, e.cy - e.ry, 2 * e.rx, 2 * e.ry); }

// On a page a curve stays a curve: the area filled with the brush within the clip and the
// outline stroked with the pen as a polyline is. A styled pen and a mixing drawing mode
// draw on the page's pixels instead (false).
bool drawCurveOnPage(DcObject& dc, const QPainterPath& area, const QPainterPath& outline)
{
  const PenObject& pen = *dc.state.pen;
  const bool plainPen = pen.kind() == PS_NULL || pen.kind() == PS_SOLID || pen.kind() == PS_INSIDEFRAME;
  if (!dc.pdf || !plainPen || dc.state.drawMode != R2_COPYPEN)
    return false;
  const DcState* clip = pageClip(dc);
  QBrush fill;
  if (!area.isEmpty() && gdiraster::pageBrush(dc, *dc.state.brush, fill))
    dc.pdf->fillPath(area.translated(0.5, 0.5), fill, clip);
  gdiraster::strokePathOnPage(dc, outline);
  return true;
}

// A closed curve filled with the brush (pixel centres inside, so without the right and
// bottom edges) and outlined with the pen on whole pixels; into the path while one is
// recorded.
void drawClosedCurve(DcObject& dc, const GdiLoop& curve, const QPainterPath& path)
{
  if (dc.state.pathOpen) {
    drawLoops(dc, {curve});
    return;
  }
  if (drawCurveOnPage(dc, path, path))
    return;
  gdiraster::fillLoops(dc, {curve}, ALTERNATE, *dc.state.brush);
  dc.stylePosition = 0;
  gdiraster::strokePolyline(dc, onPixels(curve), true);
}

}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const EllipseBox e = ellipseIn(object->deviceX(left), object->deviceY(top), object->deviceX(right),
                                 object->deviceY(bottom));
  const double sx = double(object->deviceX(startX)), sy = double(object->deviceY(startY));
  const double ex = double(object->deviceX(endX)), ey = double(object->deviceY(endY));
  // Angles counter-clockwise on the screen, y upward.
  const double from = std::atan2(e.cy - sy, sx - e.cx), to = std::atan2(e.cy - ey, ex - e.cx);
  double sweep = std::fmod(to - from + 2 * kTurn, kTurn);
  if (sweep <= 0)
    sweep = kTurn;
  GdiLoop arc;
  addEllipsePoints(arc, e, from, sweep);
  if (object->state.pathOpen) {
    object->state.pathLoops.push_back(std::move(arc));
    object->state.pathClosed.push_back(false);
    return 1;
  }
  QPainterPath curve;
  curve.arcMoveTo(boxOf(e), from * 360 / kTurn);
  curve.arcTo(boxOf(e), from * 360 / kTurn, sweep * 360 / kTurn);
  if (!drawCurveOnPage(*object, QPainterPath(), curve)) {
    object->stylePosition = 0;
    gdiraster::strokePolyline(*object, onPixels(arc), false);
  }
  return 1;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const EllipseBox e = ellipseIn(object->deviceX(left), object->deviceY(top), object->deviceX(right),
                                 object->deviceY(bottom));
  QPainterPath path;
  path.addEllipse(boxOf(e));
  drawClosedCurve(*object, ellipseLoop(e), path);
  return 1;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const std::int64_t l = object->deviceX(left), t = object->deviceY(top), r = object->deviceX(right),
                     b = object->deviceY(bottom);
  const QRectF box = QRectF(QPointF(double(l), double(t)), QPointF(double(r), double(b))).normalized();
  QPainterPath path;
  path.addRoundedRect(box, std::min(std::abs(double(width)), box.width()) / 2,
                      std::min(std::abs(double(height)), box.height()) / 2);
  drawClosedCurve(*object, roundRectLoop(l, t, r, b, width, height), path);
  return 1;
}

namespace {

HRGN makeRegion(GdiRegion region)
{
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  return insertGdiObject(std::move(object));
}

// The box of the loop's pixels, held within the largest bitmap's reach: no pixel
// further out is ever drawn.
RECT boundsOf(const GdiLoop& loop)
{
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  for (const GdiPointF& p : loop) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  static constexpr double kReach = double(kMaxBitmapSide);
  auto held = [](double value) { return LONG(std::clamp(value, -kReach, kReach)); };
  return RECT{held(std::floor(left)), held(std::floor(top)), held(std::ceil(right)), held(std::ceil(bottom))};
}

HRGN regionOfCurve(const GdiLoop& curve) { return makeRegion(regionOfLoops({curve}, ALTERNATE, boundsOf(curve))); }

}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
  return regionOfCurve(ellipseLoop(ellipseIn(left, top, right, bottom)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
  return regionOfCurve(roundRectLoop(left, top, right, bottom, width, height));
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode)
{
  const std::shared_ptr<RegionObject> target = findGdiObjectAs<RegionObject>(destination);
  const std::shared_ptr<RegionObject> a = findGdiObjectAs<RegionObject>(first);
  const std::shared_ptr<RegionObject> b = mode == RGN_COPY ? a : findGdiObjectAs<RegionObject>(second);
  if (!target || !a || !b || mode < RGN_AND || mode > RGN_COPY)
    return ERROR;
  target->region = mode == RGN_COPY ? a->region : combineRegions(a->region, b->region, mode);
  return regionKind(target->region);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
  if (!points || count < 3)
    return 0;
  GdiLoop loop;
  for (int i = 0; i < count; ++i)
    loop.push_back(GdiPointF{double(points[i].x), double(points[i].y)});
  return makeRegion(regionOfLoops({loop}, fillMode, boundsOf(loop)));
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
  const DcRef object = findDc(dc);
  const std::shared_ptr<RegionObject> area = findGdiObjectAs<RegionObject>(region);
  const std::shared_ptr<BrushObject> fill = findGdiObjectAs<BrushObject>(brush);
  if (!object || !area || !fill)
    return 0;
  std::vector<GdiLoop> loops;
  QPainterPath path;
  for (const RECT& r : area->region.rects) {
    const GdiPointF a = devicePoint(*object, r.left, r.top), b = devicePoint(*object, r.right, r.bottom);
    loops.push_back({a, {b.x, a.y}, b, {a.x, b.y}});
    path.addRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)));
  }
  // On a page the fill is one filled path of the region's outline.
  if (object->pdf) {
    QBrush paint;
    if (gdiraster::pageBrush(*object, *fill, paint))
      object->pdf->fillPath(path.simplified(), paint, pageClip(*object));
    return 1;
  }
  gdiraster::fillLoops(*object, loops, ALTERNATE, *fill);
  return 1;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
  const DcRef object = findDc(dc);
  const std::shared_ptr<BrushObject> fill = findGdiObjectAs<BrushObject>(brush);
  if (!object || !rect || !fill)
    return 0;
  const GdiPointF a = devicePoint(*object, rect->left, rect->top), b = devicePoint(*object, rect->right, rect->bottom);
  gdiraster::fillLoops(*object, {{a, {b.x, a.y}, b, {a.x, b.y}}}, ALTERNATE, *fill);
  return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const RECT destination{LONG(object->deviceX(x)), LONG(object->deviceY(y)), LONG(object->deviceX(x) + width),
                         LONG(object->deviceY(y) + height)};
  gdiraster::stretch(*object, destination, nullptr, nullptr, RECT{}, rop);
  return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
  const DcRef object = findDc(dc);
  if (!object)
    return CLR_INVALID;
  const std::int64_t deviceX = object->deviceX(x), deviceY = object->deviceY(y);
  const bool inside = gdiraster::setPixel(*object, deviceX, deviceY, rgbOf(color));
  if (object->pdf)
    return color & 0xFFFFFF;
  // The colour the pixel took, the nearest the bitmap holds.
  return inside ? colorRefOf(object->state.bitmap->pixel(int(deviceX), int(deviceY))) : CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
  const DcRef object = findDc(dc);
  GdiRgb rgb;
  if (!object || object->pdf || !gdiraster::pixel(*object, object->deviceX(x), object->deviceY(y), rgb))
    return CLR_INVALID;
  return colorRefOf(rgb);
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, UINT vertexCount, const void* mesh, UINT meshCount, DWORD mode)
{
  const DcRef object = findDc(dc);
  if (!object || !vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE)
    return 0;
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (UINT i = 0; i < meshCount; ++i)
      if (triangles[i].Vertex1 >= vertexCount || triangles[i].Vertex2 >= vertexCount || triangles[i].Vertex3 >= vertexCount)
        return 0;
    for (UINT i = 0; i < meshCount; ++i) {
      const TRIVERTEX* corners[3] = {&vertices[triangles[i].Vertex1], &vertices[triangles[i].Vertex2],
                                     &vertices[triangles[i].Vertex3]};
      gdiraster::gradientTriangle(*object, corners);
    }
    return 1;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (UINT i = 0; i < meshCount; ++i)
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
      return 0;
  for (UINT i = 0; i < meshCount; ++i)
    gdiraster::gradientRect(*object, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                            mode == GRADIENT_FILL_RECT_V);
  return 1;
}

HWND CreateSurfaceWindow(int width, int height)
{
  auto window = std::make_shared<WindowObject>();
  window->surface = BitmapObject::make(width, height, 32, true, false);
  return window->surface ? insertGdiObject(std::move(window)) : 0;
}

BOOL DestroyWindow(HWND window) { return findGdiObjectAs<WindowObject>(window) && DeleteObject(window) ? 1 : 0; }

HDC GetDC(HWND window)
{
  const std::shared_ptr<WindowObject> object = findGdiObjectAs<WindowObject>(window);
  if (!object)
    return 0;
  const HDC dc = makeDc(DcObject::Kind::Window, 0);
  const DcRef created = findDc(dc);
  created->window = window;
  created->state.bitmap = object->surface;
  return dc;
}

int ReleaseDC(HWND window, HDC dc)
{
  const DcRef object = findDc(dc);
  return object && object->kind == DcObject::Kind::Window && object->window == window && DeleteObject(dc) ? 1 : 0;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
  const std::shared_ptr<WindowObject> object = findGdiObjectAs<WindowObject>(window);
  if (!object || !rect)
    return 0;
  *rect = RECT{0, 0, object->surface->width, object->surface->height};
  return 1;
}

BOOL ResizeSurfaceWindow(HWND window, int width, int height)
{
  const std::shared_ptr<WindowObject> object = findGdiObjectAs<WindowObject>(window);
  if (!object)
    return 0;
  std::shared_ptr<BitmapObject> resized = BitmapObject::make(width, height, 32, true, false);
  if (!resized)
    return 0;
  // The DCs of the window share the surface object, so its contents are replaced in place.
  *object->surface = std::move(*resized);
  return 1;
}

const void* surfaceWindowBits(HWND window, int* width, int* height, int* rowBytes)
{
  const std::shared_ptr<WindowObject> object = findGdiObjectAs<WindowObject>(window);
  if (!object)
    return nullptr;
  if (width)
    *width = object->surface->width;
  if (height)
    *height = object->surface->height;
  if (rowBytes)
    *rowBytes = int(object->surface->rowBytes);
  return object->surface->bits();
}
