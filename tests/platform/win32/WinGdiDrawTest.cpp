#include "GdiCanvas.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinModule.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>
#include <type_traits>

namespace {

static_assert(sizeof(HDC) == 4 && sizeof(HWND) == 4, "handles travel as 32-bit device properties");

// Selects a new pen or brush for the scope and deletes it afterwards.
class Selected
{
public:
  Selected(HDC dc, HGDIOBJ object) : m_dc(dc), m_object(object) { m_previous = SelectObject(dc, object); }
  ~Selected()
  {
    SelectObject(m_dc, m_previous);
    DeleteObject(m_object);
  }

private:
  HDC m_dc;
  HGDIOBJ m_object;
  HGDIOBJ m_previous;
};

TEST(WinGdiDrawTest, LinesLeaveOutTheirLastPixel)
{
  const struct
  {
    POINT from, to;
    std::vector<POINT> drawn;
    POINT notDrawn;
  } cases[] = {
      {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}, {6, 5}},
      {{6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}, {2, 5}},
      {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}, {3, 4}},
      {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}, {4, 4}},
      {{4, 1}, {1, 4}, {{4, 1}, {3, 2}, {2, 3}}, {1, 4}},
      // Two columns for each row: the minor axis steps at the halfway points.
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}, {4, 2}},
  };
  for (const auto& c : cases) {
    GdiCanvas canvas(8, 8);
    Selected pen(canvas.dc, CreatePen(PS_SOLID, 1, kRed));
    MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
    LineTo(canvas.dc, c.to.x, c.to.y);
    for (const POINT& p : c.drawn)
      EXPECT_EQ(canvas.at(p.x, p.y), kRed) << c.from.x << "," << c.from.y << " to " << p.x << "," << p.y;
    EXPECT_EQ(canvas.at(c.notDrawn.x, c.notDrawn.y), kWhite) << c.from.x << "," << c.from.y;
    EXPECT_EQ(canvas.count(kRed), int(c.drawn.size()));
  }
}

TEST(WinGdiDrawTest, LinesFarOutsideTheBitmapDrawOnlyTheirVisiblePart)
{
  GdiCanvas canvas(16, 16);
  Selected pen(canvas.dc, CreatePen(PS_SOLID, 1, kRed));
  MoveToEx(canvas.dc, -2000000000, 3, nullptr);
  LineTo(canvas.dc, 2000000000, 3);
  EXPECT_EQ(canvas.row(3, 0, 16, kRed), std::string(16, 'x'));
  // The window origin moves logical coordinates onto device pixels.
  SetWindowOrgEx(canvas.dc, 10, 10, nullptr);
  MoveToEx(canvas.dc, 12, 15, nullptr);
  LineTo(canvas.dc, 15, 15);
  EXPECT_EQ(canvas.row(15, 10, 18, kRed), "..xxx...");
}

// Solid lines on 24- and 32-bit bitmaps in copy mode are written straight into the rows;
// other depths take each pixel through the clip one by one. Both must paint the same
// pixels, in every octant, at every length, far off the bitmap and on both sides of 2^30
// steps, and along runs of joined lines of a pixel or none, as a drawing seen whole sends
// them: by LineTo, by PolylineTo and as the closed outline of a polygon.
TEST(WinGdiDrawTest, SolidLinesWrittenStraightTakeThePixelsOfOtherDepths)
{
  constexpr int kWidth = 32, kHeight = 24;
  std::vector<std::vector<POINT>> runs;
  for (const POINT& d : {POINT{13, 5}, POINT{5, 13}, POINT{9, 9}, POINT{13, 0}, POINT{0, 13}, POINT{7, 3},
                         POINT{1, 0}, POINT{1, 1}, POINT{2, 1}, POINT{40, 17}})
    for (const int sx : {-1, 1})
      for (const int sy : {-1, 1})
        runs.push_back({{15, 11}, {15 + sx * d.x, 11 + sy * d.y}});
  constexpr LONG kFar = 1 << 30;
  const std::vector<POINT> others[] = {
      {{5, 5}, {5, 5}},
      {{-10, -3}, {45, 30}},
      {{40, -7}, {-9, 31}},
      {{-3, 5}, {-3, 20}},
      {{0, 0}, {31, 23}},
      {{31, 0}, {0, 23}},
      // Entering through the minor axis's edges, and ending on the row just past them.
      {{0, 28}, {31, 14}},
      {{20, 35}, {8, -12}},
      {{2, 30}, {30, 2}},
      {{2, 20}, {30, 24}},
      {{2, 16}, {30, 19}},
      {{30, 3}, {2, -1}},
      {{25, 5}, {-1, 9}},
      {{-kFar / 2, -3}, {kFar / 2 - 1, 20}},
      {{-kFar / 2, 20}, {kFar / 2, -3}},
      {{-kFar - 5, 7}, {kFar + 5, 9}},
      {{10, -kFar}, {20, kFar - 1}},
      {{-2000000000, -1999999990}, {2000000000, 2000000010}},
      // Lines of one step and of none between longer ones, leaving the bitmap and coming back.
      {{15, 11}, {16, 11}, {16, 11}, {20, 14}, {19, 15}, {19, 15}, {-5, 15}, {-4, 16}, {-3, 16}, {0, 16}},
  };
  runs.insert(runs.end(), std::begin(others), std::end(others));
  // One-step walks in all eight directions across the clip's edges and the bitmap's, with
  // a point repeated now and then.
  const POINT kSteps[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (const POINT& start : {POINT{2, 1}, POINT{-2, -2}, POINT{29, 21}}) {
    std::vector<POINT> walk{start};
    for (int i = 0; i < 96; ++i) {
      const POINT& step = kSteps[(i / 12) % 8];
      const POINT& last = walk.back();
      walk.push_back(i % 7 == 3 ? last : POINT{last.x + step.x * (1 + i % 2), last.y + step.y});
    }
    runs.push_back(walk);
  }
  const struct
  {
    const char* name;
    RECT rect;
  } clips[] = {{"none", {}}, {"inside", {5, 4, 27, 19}}, {"past the edges", {-8, 3, 40, 30}}, {"empty", {6, 6, 6, 9}}};
  const auto draw = [](HDC dc, const std::vector<POINT>& run, bool outline) {
    if (outline) {
      Polygon(dc, run.data(), int(run.size()));
      return;
    }
    MoveToEx(dc, run[0].x, run[0].y, nullptr);
    if (run.size() == 2)
      LineTo(dc, run[1].x, run[1].y);
    else
      PolylineTo(dc, run.data() + 1, DWORD(run.size() - 1));
  };

  GdiCanvas general(kWidth, kHeight, 16), bottomUp(kWidth, kHeight, 32), topDown(kWidth, kHeight, 32, true),
      packed(kWidth, kHeight, 24);
  // Sixteen bits keep five of each channel: white and red read back as near colours.
  const COLORREF background = general.at(0, 0);
  for (const bool outline : {false, true})
    for (const auto& clip : clips)
      for (const std::vector<POINT>& run : runs) {
        if (outline && run.size() < 3)
          continue;
        for (GdiCanvas* canvas : {&general, &bottomUp, &topDown, &packed}) {
          canvas->fill(kWhite);
          const int level = SaveDC(canvas->dc);
          if (clip.rect.right > clip.rect.left || clip.rect.bottom > clip.rect.top)
            IntersectClipRect(canvas->dc, clip.rect.left, clip.rect.top, clip.rect.right, clip.rect.bottom);
          Selected pen(canvas->dc, CreatePen(PS_SOLID, 0, kRed));
          SelectObject(canvas->dc, GetStockObject(NULL_BRUSH));
          draw(canvas->dc, run, outline);
          RestoreDC(canvas->dc, level);
        }
        int differences = 0;
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            for (const GdiCanvas* direct : {&bottomUp, &topDown, &packed})
              differences += (direct->at(x, y) == kWhite) != (general.at(x, y) == background);
        EXPECT_EQ(differences, 0) << (outline ? "outline" : "lines") << ", clip " << clip.name << ", " << run.size()
                                  << " points from " << run.front().x << "," << run.front().y << " to "
                                  << run.back().x << "," << run.back().y;
      }
}

TEST(WinGdiDrawTest, FillsLeaveOutTheirRightAndBottomEdges)
{
  GdiCanvas canvas(16, 16);
  Selected brush(canvas.dc, CreateSolidBrush(kRed));
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  const POINT square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  Polygon(canvas.dc, square, 4);
  EXPECT_EQ(canvas.row(2, 0, 8, kRed), "..xxxx..");
  EXPECT_EQ(canvas.row(5, 0, 8, kRed), "..xxxx..");
  EXPECT_EQ(canvas.row(6, 0, 8, kRed), "........");

  // Without a pen a rectangle is one pixel narrower and lower.
  canvas.fill(kWhite);
  Rectangle(canvas.dc, 2, 2, 6, 6);
  EXPECT_EQ(canvas.row(4, 0, 8, kRed), "..xxx...");
  EXPECT_EQ(canvas.row(5, 0, 8, kRed), "........");

  // With a pen the outline lies inside [left, right) x [top, bottom).
  canvas.fill(kWhite);
  Selected pen(canvas.dc, CreatePen(PS_SOLID, 1, kBlue));
  Rectangle(canvas.dc, 2, 2, 7, 7);
  EXPECT_EQ(canvas.row(2, 0, 8, kBlue), "..xxxxx.");
  EXPECT_EQ(canvas.row(4, 0, 8, kBlue), "..x???x.");
  EXPECT_EQ(canvas.at(4, 4), kRed);
  EXPECT_EQ(canvas.row(7, 0, 8, kBlue), "........");

  // A polygon's outline covers the right and bottom vertices the fill leaves out.
  canvas.fill(kWhite);
  Polygon(canvas.dc, square, 4);
  EXPECT_EQ(canvas.row(6, 0, 8, kBlue), "..xxxxx.");
  EXPECT_EQ(canvas.at(6, 4), kBlue);
}

TEST(WinGdiDrawTest, AbsurdPenWidthsCoverTheBitmapWithoutFailing)
{
  GdiCanvas canvas(16, 16);
  Selected pen(canvas.dc, CreatePen(PS_SOLID, 2147483647, kRed));
  MoveToEx(canvas.dc, 8, 8, nullptr);
  LineTo(canvas.dc, 9, 8);
  EXPECT_EQ(canvas.count(kRed), 256);
}

TEST(WinGdiDrawTest, PolyPolygonHolesFollowTheFillMode)
{
  GdiCanvas canvas(16, 16);
  Selected brush(canvas.dc, CreateSolidBrush(kRed));
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  // Two squares wound the same way, the second inside the first.
  const POINT points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const int counts[] = {4, 4};
  PolyPolygon(canvas.dc, points, counts, 2);
  EXPECT_EQ(canvas.row(5, 0, 11, kRed), "xxx....xxx.");
  SetPolyFillMode(canvas.dc, WINDING);
  PolyPolygon(canvas.dc, points, counts, 2);
  EXPECT_EQ(canvas.row(5, 0, 11, kRed), "xxxxxxxxxx.");
}

TEST(WinGdiDrawTest, ClipRectanglesAndPathsBoundTheDrawing)
{
  GdiCanvas canvas(16, 16);
  const HBRUSH red = CreateSolidBrush(kRed);
  const RECT all{0, 0, 16, 16};
  const int level = SaveDC(canvas.dc);
  EXPECT_EQ(IntersectClipRect(canvas.dc, 4, 4, 8, 9), SIMPLEREGION);
  FillRect(canvas.dc, &all, red);
  // Pixels outside the clip cannot be read.
  EXPECT_EQ(GetPixel(canvas.dc, 3, 4), CLR_INVALID);
  RestoreDC(canvas.dc, level);
  EXPECT_EQ(canvas.row(4, 0, 10, kRed), "....xxxx..");
  EXPECT_EQ(canvas.row(8, 0, 10, kRed), "....xxxx..");
  EXPECT_EQ(canvas.row(9, 0, 10, kRed), "..........");
  EXPECT_EQ(canvas.count(kRed), 20);
  RECT box{};
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 16);

  // A clip path takes the pixels its polygon would fill.
  const POINT triangle[] = {{1, 1}, {14, 3}, {5, 13}};
  GdiCanvas reference(16, 16);
  SelectObject(reference.dc, GetStockObject(NULL_PEN));
  SelectObject(reference.dc, GetStockObject(BLACK_BRUSH));
  Polygon(reference.dc, triangle, 3);
  canvas.fill(kWhite);
  BeginPath(canvas.dc);
  Polygon(canvas.dc, triangle, 3);
  EndPath(canvas.dc);
  EXPECT_EQ(SelectClipPath(canvas.dc, RGN_AND), 1);
  FillRect(canvas.dc, &all, red);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(canvas.at(x, y) == kRed, reference.at(x, y) == RGB(0, 0, 0)) << x << "," << y;
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), CLR_INVALID);
  DeleteObject(red);
}

TEST(WinGdiDrawTest, RestoreDcPutsBackTheSelectedObjects)
{
  GdiCanvas canvas(8, 8);
  const HPEN first = CreatePen(PS_SOLID, 1, kRed), second = CreatePen(PS_SOLID, 1, kBlue);
  const HBRUSH brush = CreateSolidBrush(kGreen);
  const HGDIOBJ originalPen = SelectObject(canvas.dc, first);
  const int level = SaveDC(canvas.dc);
  SelectObject(canvas.dc, second);
  const HGDIOBJ originalBrush = SelectObject(canvas.dc, brush);
  SetBkColor(canvas.dc, kRed);
  SetWindowOrgEx(canvas.dc, 3, 3, nullptr);
  EXPECT_EQ(SaveDC(canvas.dc), level + 1);
  EXPECT_EQ(RestoreDC(canvas.dc, level + 5), 0);
  EXPECT_EQ(RestoreDC(canvas.dc, level), 1);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), first);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), originalBrush);
  EXPECT_EQ(GetBkColor(canvas.dc), kWhite);
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 2, 0);
  EXPECT_EQ(canvas.at(0, 0), kRed);
  // A deleted pen still selected keeps drawing until it is replaced.
  SelectObject(canvas.dc, second);
  DeleteObject(second);
  LineTo(canvas.dc, 4, 0);
  EXPECT_EQ(canvas.at(2, 0), kBlue);
  SelectObject(canvas.dc, originalPen);
  DeleteObject(first);
  DeleteObject(brush);
}

// Pens and brushes selected over and over draw in their own colours, each selection
// answering the one it replaced, and a deleted one is refused however lately it was
// selected: the DC finds objects again without the table only while none left it.
TEST(WinGdiDrawTest, ObjectsSelectedAgainDrawAsTheyAreAndDeletedOnesAreRefused)
{
  GdiCanvas canvas(80, 4);
  std::vector<HGDIOBJ> pens;
  for (int i = 0; i < 70; ++i)
    pens.push_back(CreatePen(PS_SOLID, 1, RGB(i, 255 - i, 3)));
  const HBRUSH brush = CreateSolidBrush(kGreen);
  const HGDIOBJ originalPen = SelectObject(canvas.dc, pens[0]);
  const HGDIOBJ originalBrush = SelectObject(canvas.dc, brush);
  HGDIOBJ previous = pens[0];
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 70; ++i) {
      const int at = (i * 3) % 70;
      EXPECT_EQ(SelectObject(canvas.dc, pens[std::size_t(at)]), previous) << round << " " << at;
      previous = pens[std::size_t(at)];
      MoveToEx(canvas.dc, at, round, nullptr);
      LineTo(canvas.dc, at + 1, round);
      EXPECT_EQ(canvas.at(at, round), RGB(at, 255 - at, 3)) << round << " " << at;
    }
  EXPECT_EQ(SelectObject(canvas.dc, brush), brush);
  // Selected lately, though not last.
  const HGDIOBJ gone = pens[10];
  ASSERT_NE(previous, gone);
  EXPECT_EQ(DeleteObject(gone), 1);
  EXPECT_EQ(SelectObject(canvas.dc, gone), HGDIOBJ(0));
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), previous);
  EXPECT_EQ(SelectObject(canvas.dc, pens[2]), previous);
  SelectObject(canvas.dc, originalPen);
  SelectObject(canvas.dc, originalBrush);
  for (const HGDIOBJ pen : pens)
    DeleteObject(pen);
  DeleteObject(brush);
}

TEST(WinGdiDrawTest, ColourSettersWithoutADcFailQuietly)
{
  EXPECT_EQ(SetTextColor(0, kRed), CLR_INVALID);
  EXPECT_EQ(SetBkColor(0, kRed), CLR_INVALID);
  EXPECT_EQ(SetBkMode(0, TRANSPARENT), 0);
  EXPECT_EQ(SelectObject(0, GetStockObject(BLACK_PEN)), 0u);
  EXPECT_EQ(LineTo(0, 1, 1), 0);
  EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
  EXPECT_EQ(SaveDC(0), 0);
  // Stock objects outlive DeleteObject.
  const HGDIOBJ black = GetStockObject(BLACK_PEN);
  EXPECT_EQ(DeleteObject(black), 1);
  EXPECT_EQ(GetObjectType(black), OBJ_PEN);
}

// Calls on a DC handle keep to their DC whichever DC was used last on the thread, and
// fail once another thread has deleted it or when the handle names another kind of object.
TEST(WinGdiDrawTest, DcHandlesStayTheirsUntilDeletedOnAnyThread)
{
  GdiCanvas first(8, 8);
  GdiCanvas second(8, 8);
  const HDC doomed = CreateCompatibleDC(0);
  const HGDIOBJ pen = CreatePen(PS_SOLID, 1, kRed);
  std::promise<void> drawn;
  std::promise<void> deleted;
  std::thread worker([&, deletedLater = deleted.get_future()] {
    EXPECT_EQ(MoveToEx(first.dc, 0, 1, nullptr), 1);
    EXPECT_EQ(MoveToEx(second.dc, 0, 2, nullptr), 1);
    EXPECT_EQ(LineTo(first.dc, 5, 1), 1);
    EXPECT_EQ(LineTo(pen, 5, 2), 0);
    EXPECT_EQ(LineTo(second.dc, 3, 2), 1);
    EXPECT_EQ(LineTo(doomed, 3, 3), 1);
    drawn.set_value();
    deletedLater.wait();
    EXPECT_EQ(LineTo(doomed, 4, 4), 0);
    EXPECT_EQ(MoveToEx(doomed, 0, 0, nullptr), 0);
  });
  drawn.get_future().wait();
  EXPECT_EQ(SaveDC(doomed), 1);
  EXPECT_EQ(DeleteDC(doomed), 1);
  deleted.set_value();
  worker.join();
  EXPECT_EQ(SaveDC(doomed), 0);
  EXPECT_EQ(DeleteDC(doomed), 0);
  EXPECT_EQ(first.row(1, 0, 8, RGB(0, 0, 0)), "xxxxx...");
  EXPECT_EQ(second.row(2, 0, 8, RGB(0, 0, 0)), "xxx.....");
  EXPECT_EQ(first.count(RGB(0, 0, 0)) + second.count(RGB(0, 0, 0)), 8);
  DeleteObject(pen);
}

// A held DC draws as any other; nested holds and the other DCs of the thread keep to
// their own DCs; a DC deleted during its hold, here or on another thread, fails its
// calls at once, and so does one deleted after the hold has ended.
TEST(WinGdiDrawTest, HeldDcsDrawAsOthersAndFailOnceDeleted)
{
  GdiCanvas held(8, 8);
  GdiCanvas inner(8, 8);
  const HDC deletedHere = CreateCompatibleDC(0);
  const HDC deletedThere = CreateCompatibleDC(0);
  {
    const GdiDcHold hold(held.dc);
    EXPECT_EQ(MoveToEx(held.dc, 0, 1, nullptr), 1);
    {
      const GdiDcHold nested(inner.dc);
      EXPECT_EQ(MoveToEx(inner.dc, 0, 2, nullptr), 1);
      EXPECT_EQ(LineTo(held.dc, 4, 1), 1);
      EXPECT_EQ(LineTo(inner.dc, 3, 2), 1);
    }
    EXPECT_EQ(LineTo(held.dc, 6, 1), 1);
    {
      const GdiDcHold doomed(deletedHere);
      EXPECT_EQ(SaveDC(deletedHere), 1);
      EXPECT_EQ(DeleteDC(deletedHere), 1);
      EXPECT_EQ(MoveToEx(deletedHere, 0, 0, nullptr), 0);
      EXPECT_EQ(SaveDC(deletedHere), 0);
    }
    {
      const GdiDcHold doomed(deletedThere);
      EXPECT_EQ(SaveDC(deletedThere), 1);
      std::thread([&] { EXPECT_EQ(DeleteDC(deletedThere), 1); }).join();
      EXPECT_EQ(SaveDC(deletedThere), 0);
      EXPECT_EQ(LineTo(deletedThere, 2, 2), 0);
    }
    EXPECT_EQ(LineTo(held.dc, 7, 1), 1);
  }
  EXPECT_EQ(held.row(1, 0, 8, RGB(0, 0, 0)), "xxxxxxx.");
  EXPECT_EQ(inner.row(2, 0, 8, RGB(0, 0, 0)), "xxx.....");
  EXPECT_EQ(held.count(RGB(0, 0, 0)) + inner.count(RGB(0, 0, 0)), 10);
}

TEST(WinGdiDrawTest, CosmeticStylesFollowTheBackgroundMode)
{
  const DWORD style[] = {3, 2};
  const LOGBRUSH ink{BS_SOLID, kRed, 0};
  const struct
  {
    HPEN (*make)(const LOGBRUSH&, const DWORD*);
    int mode;
    const char* row;
  } cases[] = {
      {[](const LOGBRUSH& b, const DWORD* s) { return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &b, 2, s); },
       TRANSPARENT, "xxx..xxx..xxx."},
      {[](const LOGBRUSH& b, const DWORD* s) { return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &b, 2, s); }, OPAQUE,
       "xxx??xxx??xxx."},
      {[](const LOGBRUSH& b, const DWORD*) { return CreatePen(PS_DOT, 0, b.lbColor); }, TRANSPARENT, "xxx...xxx...x."},
      {[](const LOGBRUSH& b, const DWORD*) { return CreatePen(PS_SOLID, 0, b.lbColor); }, OPAQUE,
       "xxxxxxxxxxxxx."},
  };
  for (const auto& c : cases) {
    // The style runs on across the joined segments, drawn by LineTo after LineTo or by
    // one PolylineTo, which leaves the current position at its last point.
    for (const bool oneCall : {false, true}) {
      GdiCanvas canvas(16, 4);
      Selected pen(canvas.dc, c.make(ink, style));
      SetBkMode(canvas.dc, c.mode);
      SetBkColor(canvas.dc, kBlue);
      MoveToEx(canvas.dc, 0, 1, nullptr);
      const POINT joined[] = {{4, 1}, {13, 1}};
      if (oneCall) {
        EXPECT_TRUE(PolylineTo(canvas.dc, joined, 2));
      } else {
        for (const POINT& p : joined)
          LineTo(canvas.dc, p.x, p.y);
      }
      EXPECT_EQ(canvas.row(1, 0, 14, kRed), c.row) << oneCall;
      if (c.mode == OPAQUE && std::string(c.row).find('?') != std::string::npos) {
        EXPECT_EQ(canvas.at(3, 1), kBlue);
      }
      POINT position{};
      MoveToEx(canvas.dc, 0, 0, &position);
      EXPECT_EQ(position.x, 13);
      EXPECT_EQ(position.y, 1);
    }
  }
  GdiCanvas canvas(4, 4);
  const POINT point{1, 1};
  EXPECT_FALSE(PolylineTo(0, &point, 1));
  EXPECT_FALSE(PolylineTo(canvas.dc, nullptr, 1));
  EXPECT_TRUE(PolylineTo(canvas.dc, nullptr, 0));
}

// Lines of a solid pen move the style on too, short or long: a styled pen selected after
// them, without a move, takes the style up where they left it.
TEST(WinGdiDrawTest, SolidLinesMoveTheStyleOn)
{
  for (const int depth : {32, 24}) {
    GdiCanvas canvas(16, 4, depth);
    SetBkMode(canvas.dc, TRANSPARENT);
    const HGDIOBJ previous = SelectObject(canvas.dc, CreatePen(PS_SOLID, 0, kRed));
    MoveToEx(canvas.dc, 0, 1, nullptr);
    const POINT steps[] = {{1, 1}, {2, 1}, {2, 1}, {3, 1}};
    PolylineTo(canvas.dc, steps, 4);
    LineTo(canvas.dc, 5, 1);
    DeleteObject(SelectObject(canvas.dc, CreatePen(PS_DOT, 0, kRed)));
    LineTo(canvas.dc, 14, 1);
    DeleteObject(SelectObject(canvas.dc, previous));
    EXPECT_EQ(canvas.row(1, 0, 15, kRed), "xxxxx.xxx...xx.") << depth;
  }
}

TEST(WinGdiDrawTest, GeometricPensHaveCapsJoinsAndDashes)
{
  const LOGBRUSH ink{BS_SOLID, kRed, 0};
  const struct
  {
    DWORD style;
    int firstDrawn, lastDrawn;
  } caps[] = {
      {PS_GEOMETRIC | PS_ENDCAP_FLAT, 10, 29},
      {PS_GEOMETRIC | PS_ENDCAP_SQUARE, 8, 32},
      {PS_GEOMETRIC | PS_ENDCAP_ROUND, 8, 32},
  };
  for (const auto& c : caps) {
    GdiCanvas canvas(48, 40);
    Selected pen(canvas.dc, ExtCreatePen(c.style, 5, &ink, 0, nullptr));
    MoveToEx(canvas.dc, 10, 20, nullptr);
    LineTo(canvas.dc, 30, 20);
    EXPECT_EQ(canvas.at(c.firstDrawn, 20), kRed) << std::hex << c.style;
    EXPECT_EQ(canvas.at(c.firstDrawn - 1, 20), kWhite) << std::hex << c.style;
    EXPECT_EQ(canvas.at(c.lastDrawn, 20), kRed) << std::hex << c.style;
    EXPECT_EQ(canvas.at(c.lastDrawn + 1, 20), kWhite) << std::hex << c.style;
    // Five rows, centred on the line.
    EXPECT_EQ(canvas.at(20, 18), kRed);
    EXPECT_EQ(canvas.at(20, 22), kRed);
    EXPECT_EQ(canvas.at(20, 17), kWhite);
    EXPECT_EQ(canvas.at(20, 23), kWhite);
    // A round cap is rounded at its corners, a square one is not.
    EXPECT_EQ(canvas.at(32, 18) == kRed, (c.style & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE) << std::hex << c.style;
  }

  // A right-angled corner at (30, 50), turning up, width 8: (33, 53) lies only inside
  // the miter, (32, 53) inside the miter and the round join but outside the bevel.
  const struct
  {
    DWORD join;
    bool farCorner, nearCorner;
  } joins[] = {
      {PS_JOIN_MITER, true, true},
      {PS_JOIN_BEVEL, false, false},
      {PS_JOIN_ROUND, false, true},
  };
  for (const auto& j : joins) {
    GdiCanvas canvas(64, 64);
    Selected pen(canvas.dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | j.join, 8, &ink, 0, nullptr));
    const POINT corner[] = {{10, 50}, {30, 50}, {30, 30}};
    Polyline(canvas.dc, corner, 3);
    EXPECT_EQ(canvas.at(33, 53) == kRed, j.farCorner) << std::hex << j.join;
    EXPECT_EQ(canvas.at(32, 53) == kRed, j.nearCorner) << std::hex << j.join;
  }

  // Dashes of a geometric user style are measured in logical units; gaps are left alone
  // in transparent mode and filled with the background colour in opaque mode.
  const DWORD dashes[] = {6, 4};
  for (const int mode : {TRANSPARENT, OPAQUE}) {
    GdiCanvas canvas(48, 16);
    Selected pen(canvas.dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &ink, 2, dashes));
    SetBkMode(canvas.dc, mode);
    SetBkColor(canvas.dc, kBlue);
    MoveToEx(canvas.dc, 0, 8, nullptr);
    LineTo(canvas.dc, 24, 8);
    const char* expected = mode == OPAQUE ? "xxxxxx????xxxxxx????xxxx" : "xxxxxx....xxxxxx....xxxx";
    EXPECT_EQ(canvas.row(8, 0, 24, kRed), expected);
    EXPECT_EQ(canvas.row(7, 0, 24, kRed), expected);
    EXPECT_EQ(canvas.row(10, 0, 24, kRed), std::string(24, '.'));
  }

  // A zero-length dash with round caps is a dot; at width 1 with round caps and joins
  // the geometric pen draws as the pixel-wide one, without its last pixel.
  const DWORD dots[] = {0, 4};
  GdiCanvas canvas(32, 8);
  {
    Selected pen(canvas.dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &ink, 2, dots));
    MoveToEx(canvas.dc, 0, 2, nullptr);
    LineTo(canvas.dc, 11, 2);
    EXPECT_EQ(canvas.row(2, 0, 13, kRed), "x...x...x....");
  }
  {
    // A style of zero lengths only draws solid rather than stepping in place.
    const DWORD nothing[] = {0, 0};
    Selected pen(canvas.dc, ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &ink, 2, nothing));
    MoveToEx(canvas.dc, 0, 7, nullptr);
    LineTo(canvas.dc, 4, 7);
    EXPECT_EQ(canvas.row(7, 0, 6, kRed), "xxxx..");
  }
  Selected pen(canvas.dc, ExtCreatePen(PS_GEOMETRIC, 1, &ink, 0, nullptr));
  MoveToEx(canvas.dc, 0, 5, nullptr);
  LineTo(canvas.dc, 4, 5);
  EXPECT_EQ(canvas.row(5, 0, 6, kRed), "xxxx..");
}

TEST(WinGdiDrawTest, HatchBrushesInBothBackgroundModes)
{
  const struct
  {
    int hatch;
    int inkPerCell;
    POINT ink, paper;
  } hatches[] = {
      {HS_HORIZONTAL, 8, {3, 8}, {3, 9}},  {HS_VERTICAL, 8, {8, 3}, {9, 3}},   {HS_FDIAGONAL, 8, {5, 5}, {5, 6}},
      {HS_BDIAGONAL, 8, {2, 5}, {2, 2}},   {HS_CROSS, 15, {0, 5}, {1, 5}},      {HS_DIAGCROSS, 16, {6, 1}, {6, 2}},
  };
  for (const auto& h : hatches)
    for (const int mode : {TRANSPARENT, OPAQUE}) {
      GdiCanvas canvas(16, 16);
      const HBRUSH brush = CreateHatchBrush(h.hatch, kRed);
      SetBkMode(canvas.dc, mode);
      SetBkColor(canvas.dc, kBlue);
      const RECT all{0, 0, 16, 16};
      FillRect(canvas.dc, &all, brush);
      EXPECT_EQ(canvas.count(kRed), 4 * h.inkPerCell) << h.hatch;
      EXPECT_EQ(canvas.count(kBlue), mode == OPAQUE ? 256 - 4 * h.inkPerCell : 0) << h.hatch;
      EXPECT_EQ(canvas.at(h.ink.x, h.ink.y), kRed) << h.hatch;
      EXPECT_EQ(canvas.at(h.paper.x, h.paper.y), mode == OPAQUE ? kBlue : kWhite) << h.hatch;
      DeleteObject(brush);
    }
  EXPECT_EQ(CreateHatchBrush(6, kRed), 0u);
}

TEST(WinGdiDrawTest, MonochromePatternBrushTakesTextAndBackgroundColours)
{
  // Eight 16-bit rows, the first byte of each holding the pixels.
  const BYTE rows[] = {0xFF, 0, 0xFF, 0, 0xC3, 0, 0xDB, 0, 0xDB, 0, 0xC3, 0, 0xFF, 0, 0xFF, 0};
  const HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  const LOGBRUSH description{BS_PATTERN, 0, ULONG_PTR(pattern)};
  const HBRUSH brush = CreateBrushIndirect(&description);
  ASSERT_NE(brush, 0u);
  // The brush keeps its own copy of the bitmap.
  DeleteObject(pattern);
  for (const int mode : {TRANSPARENT, OPAQUE}) {
    GdiCanvas canvas(16, 16);
    SetBkMode(canvas.dc, mode);
    SetTextColor(canvas.dc, kRed);
    SetBkColor(canvas.dc, kBlue);
    const RECT all{0, 0, 16, 16};
    FillRect(canvas.dc, &all, brush);
    EXPECT_EQ(canvas.count(kRed), 4 * 12);
    EXPECT_EQ(canvas.count(kBlue), 256 - 4 * 12);
    EXPECT_EQ(canvas.at(2, 2), kRed);
    EXPECT_EQ(canvas.at(3, 3), kBlue);
    EXPECT_EQ(canvas.at(10, 13), kRed);
  }
  DeleteObject(brush);
}

TEST(WinGdiDrawTest, GradientTrianglesHitTheirCornerColoursExactly)
{
  GdiCanvas canvas(40, 40);
  const TRIVERTEX corners[] = {
      {2, 2, 0xFF00, 0, 0, 0}, {33, 2, 0, 0xFF00, 0, 0}, {2, 33, 0, 0, 0xFF00, 0}, {33, 33, 0x8000, 0x8000, 0x8000, 0}};
  const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}, {1, 3, 2}};
  EXPECT_EQ(GradientFill(canvas.dc, corners, 4, triangles, 2, GRADIENT_FILL_TRIANGLE), 1);
  EXPECT_EQ(canvas.at(2, 2), kRed);
  EXPECT_EQ(canvas.at(33, 2), kGreen);
  EXPECT_EQ(canvas.at(2, 33), kBlue);
  EXPECT_EQ(canvas.at(33, 33), RGB(128, 128, 128));
  EXPECT_EQ(canvas.at(1, 2), kWhite);
  EXPECT_EQ(canvas.at(34, 33), kWhite);
  // Halfway along the top edge red and green meet evenly (31 steps: 16/31 of the way).
  const COLORREF middle = canvas.at(17, 2);
  EXPECT_NEAR(GetRValue(middle), 255 * 16 / 31, 2);
  EXPECT_NEAR(GetGValue(middle), 255 * 15 / 31, 2);
  EXPECT_EQ(GetBValue(middle), 0);
  // A vertex index past the list fails without drawing.
  const GRADIENT_TRIANGLE bad[] = {{0, 1, 4}};
  EXPECT_EQ(GradientFill(canvas.dc, corners, 4, bad, 1, GRADIENT_FILL_TRIANGLE), 0);

  const TRIVERTEX ends[] = {{0, 36, 0, 0, 0, 0}, {8, 40, 0xFF00, 0xFF00, 0xFF00, 0}};
  const GRADIENT_RECT rect{0, 1};
  GradientFill(canvas.dc, ends, 2, &rect, 1, GRADIENT_FILL_RECT_H);
  EXPECT_EQ(canvas.at(0, 37), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(4, 37), RGB(127, 127, 127));
  EXPECT_EQ(canvas.at(8, 37), kWhite);
}

TEST(WinGdiDrawTest, WindowSurfacesGiveTheirDc)
{
  const HWND window = CreateSurfaceWindow(8, 4);
  const HDC dc = GetDC(window);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 8);
  SetPixel(dc, 2, 1, kRed);
  int width = 0, height = 0, rowBytes = 0;
  const auto* bits = static_cast<const BYTE*>(surfaceWindowBits(window, &width, &height, &rowBytes));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(rowBytes, 32);
  EXPECT_EQ(bits[rowBytes + 2 * 4 + 2], 255);
  // A bitmap cannot be selected into a window's DC.
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  EXPECT_EQ(SelectObject(dc, bitmap), 0u);
  DeleteObject(bitmap);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(DestroyWindow(window), 1);
  EXPECT_EQ(GetDC(window), 0u);
}

TEST(WinGdiDrawTest, TheGradientFillIsFoundByLibraryAndName)
{
  const HMODULE library = LoadLibraryW(u"MSIMG32.DLL");
  ASSERT_NE(library, 0u);
  EXPECT_EQ(LoadLibraryA("msimg32"), library);
  using GradientFillEntry = BOOL (*)(HDC, const TRIVERTEX*, UINT, const void*, UINT, DWORD);
  const auto entry = reinterpret_cast<GradientFillEntry>(GetProcAddress(library, "GradientFill"));
  ASSERT_NE(entry, nullptr);
  GdiCanvas canvas(4, 4);
  const TRIVERTEX corners[] = {{0, 0, 0xFF00, 0, 0, 0}, {3, 0, 0xFF00, 0, 0, 0}, {0, 3, 0xFF00, 0, 0, 0}};
  const GRADIENT_TRIANGLE triangle{0, 1, 2};
  EXPECT_EQ(entry(canvas.dc, corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE), 1);
  EXPECT_EQ(canvas.at(1, 1), kRed);
  EXPECT_EQ(GetProcAddress(library, "AlphaBlend"), nullptr);
  EXPECT_EQ(LoadLibraryA("gdiplus"), 0u);
  EXPECT_EQ(FreeLibrary(library), 1);
}

TEST(WinGdiDrawTest, CoordinatesRoundHalfAwayFromZeroAndClampAtTheLimit)
{
  constexpr double kLimit = kGdiCoordinateLimit;
  struct Case
  {
    double value;
    std::int32_t rounded;
  };
  const Case cases[] = {
      {0.0, 0},
      {0.5, 1},
      {-0.5, -1},
      {2.5, 3},
      {-2.5, -3},
      {1.4999999999999998, 1},
      {-1.4999999999999998, -1},
      // The sum with one half rounds to 1 before it is cut.
      {0.49999999999999994, 1},
      {-0.49999999999999994, -1},
      {kLimit - 0.6, kGdiCoordinateLimit - 1},
      {kLimit - 0.4, kGdiCoordinateLimit},
      {-kLimit + 0.4, -kGdiCoordinateLimit},
      {kLimit, kGdiCoordinateLimit},
      {kLimit + 0.7, kGdiCoordinateLimit},
      {-kLimit - 5.0, -kGdiCoordinateLimit},
      {1e300, kGdiCoordinateLimit},
      {-1e300, -kGdiCoordinateLimit},
      {std::numeric_limits<double>::infinity(), kGdiCoordinateLimit},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gdiRound(c.value), c.rounded) << c.value;
}

}
