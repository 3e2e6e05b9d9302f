#include "GdiCanvas.h"
#include "MetafileBytes.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiMetafile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A 2 x 2 DIB of 24 bits: the bottom row green, the top row blue.
void appendDib(Bytes& out)
{
  out.u32(40).i32(2).i32(2).u16(1).u16(24).u32(BI_RGB).u32(16).u32(0).u32(0).u32(0).u32(0);
  for (int row = 0; row < 2; ++row) {
    const COLORREF color = row == 0 ? kGreen : kBlue;
    for (int x = 0; x < 2; ++x) {
      out.data.push_back(GetBValue(color));
      out.data.push_back(GetGValue(color));
      out.data.push_back(GetRValue(color));
    }
    out.u16(0);
  }
}

// A 20 x 20 pixel picture: frame 200 x 200 hundredths of a millimetre on a reference
// device of 10 pixels a millimetre, so one record unit is one reference pixel.
std::vector<BYTE> enhancedPicture(std::int32_t polylinePoints = 2)
{
  Bytes out;
  emr(out, 1, {0, 0, 19, 19, 0, 0, 200, 200, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 1000, 1000, 100, 100});
  emr(out, 39, {1, BS_SOLID, std::int32_t(kRed), 0});
  emr(out, 37, {1});
  emr(out, 37, {std::int32_t(0x80000000u | NULL_PEN)});
  emr(out, 43, {2, 2, 12, 12});
  emr(out, 33, {});
  emr(out, 30, {14, 0, 20, 5});
  emr(out, 43, {14, 0, 20, 20});
  emr(out, 34, {-1});
  emr(out, 38, {2, PS_SOLID, 1, 0, std::int32_t(kBlue)});
  emr(out, 37, {2});
  // POLYLINE16: bounds, count, then 16-bit points (0, 15) and (10, 15).
  emr(out, 87, {0, 0, 0, 0, polylinePoints, 15 << 16, 10 | 15 << 16});
  emr(out, 15, {19, 19, std::int32_t(kGreen)});
  // STRETCHDIBITS of a 2 x 2 DIB to (0, 16): header after 80 bytes, pixels after 120.
  emr(out, 81, {0, 0, 0, 0, 0, 16, 0, 0, 2, 2, 80, 40, 120, 16, DIB_RGB_COLORS, std::int32_t(SRCCOPY), 2, 2});
  appendDib(out);
  out.put32(out.data.size() - 136 + 4, 136);
  emr(out, 14, {0, 16, 20});
  out.put32(48, std::uint32_t(out.data.size()));
  out.put32(52, 14);
  return out.data;
}

// The same picture as an old-style metafile with a 20 x 20 window.
std::vector<BYTE> windowsPicture(bool placeable)
{
  Bytes out;
  if (placeable) {
    out.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(20).u16(20).u16(1440).u32(0).u16(0);
  }
  out.u16(1).u16(9).u16(0x300).u32(0).u16(2).u32(8).u16(0);
  const auto record = [&](std::uint16_t function, std::initializer_list<std::uint16_t> words) {
    wmfRecord(out, function, words);
  };
  record(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0});
  record(0x012D, {0});
  record(0x02FA, {PS_NULL, 0, 0, 0, 0});
  record(0x012D, {1});
  record(0x020B, {0, 0});
  record(0x020C, {20, 20});
  record(0x041B, {12, 12, 2, 2});
  record(0x041F, {0xFF00, 0x0000, 19, 19});
  // STRETCHDIB to (0, 16), 2 x 2: the parameters last first, then the packed DIB.
  out.u32(42).u16(0x0F43).u32(SRCCOPY).u16(DIB_RGB_COLORS).u16(2).u16(2).u16(0).u16(0).u16(2).u16(2).u16(16).u16(0);
  appendDib(out);
  record(0x0000, {});
  return out.data;
}

TEST(WinGdiMetafileTest, EnhancedRecordsPlayIntoTheRectangleAndLeaveTheDcAsItWas)
{
  const std::vector<BYTE> bytes = enhancedPicture();
  const HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(metafile, 0u);
  GdiCanvas canvas(64, 64);
  const HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN), brush = GetCurrentObject(canvas.dc, OBJ_BRUSH);
  const RECT rect{10, 10, 30, 30};
  EXPECT_EQ(PlayEnhMetaFile(canvas.dc, metafile, &rect), 1);
  // Rectangle (2, 2, 12, 12) without a pen: one pixel less to the right and below.
  EXPECT_EQ(canvas.at(12, 12), kRed);
  EXPECT_EQ(canvas.at(20, 20), kRed);
  EXPECT_EQ(canvas.at(21, 21), kWhite);
  EXPECT_EQ(canvas.at(11, 12), kWhite);
  // The second rectangle is cut by the saved and restored clip.
  EXPECT_EQ(canvas.at(25, 14), kRed);
  EXPECT_EQ(canvas.at(25, 15), kWhite);
  EXPECT_EQ(canvas.row(25, 10, 21, kBlue), "xxxxxxxxxx.");
  EXPECT_EQ(canvas.at(29, 29), kGreen);
  EXPECT_EQ(canvas.row(26, 9, 13, kBlue), ".xx.");
  EXPECT_EQ(canvas.row(27, 9, 13, kGreen), ".xx.");
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BRUSH), brush);
  RECT box{};
  GetClipBox(canvas.dc, &box);
  EXPECT_EQ(box.right, 64);

  // Stretched to twice the size.
  canvas.fill(kWhite);
  const RECT twice{0, 0, 40, 40};
  EXPECT_EQ(PlayEnhMetaFile(canvas.dc, metafile, &twice), 1);
  EXPECT_EQ(canvas.at(4, 4), kRed);
  EXPECT_EQ(canvas.at(22, 22), kRed);
  EXPECT_EQ(canvas.at(23, 23), kWhite);
  EXPECT_EQ(canvas.at(38, 38), kGreen);
  EXPECT_EQ(DeleteEnhMetaFile(metafile), 1);
  EXPECT_EQ(DeleteEnhMetaFile(metafile), 0);
}

TEST(WinGdiMetafileTest, OldStyleRecordsPlayOnceTheEnhancedReaderRefusesThem)
{
  for (const bool placeable : {false, true}) {
    const std::vector<BYTE> bytes = windowsPicture(placeable);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()), 0u);
    const METAFILEPICT picture{MM_ANISOTROPIC, 4000, 4000, 0};
    const HENHMETAFILE metafile = SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), 0, &picture);
    ASSERT_NE(metafile, 0u) << placeable;
    GdiCanvas canvas(64, 64);
    const RECT rect{10, 10, 50, 50};
    EXPECT_EQ(PlayEnhMetaFile(canvas.dc, metafile, &rect), 1);
    EXPECT_EQ(canvas.at(14, 14), kRed);
    EXPECT_EQ(canvas.at(32, 32), kRed);
    EXPECT_EQ(canvas.at(33, 33), kWhite);
    EXPECT_EQ(canvas.at(48, 48), kGreen);
    EXPECT_EQ(canvas.row(43, 9, 15, kBlue), ".xxxx.");
    EXPECT_EQ(canvas.row(45, 9, 15, kGreen), ".xxxx.");
    DeleteEnhMetaFile(metafile);
  }
}

TEST(WinGdiMetafileTest, ADamagedRecordStopsThePlayAfterTheRecordsBeforeIt)
{
  // A polyline claiming more points than its record holds.
  const std::vector<BYTE> bytes = enhancedPicture(1000);
  const HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(metafile, 0u);
  GdiCanvas canvas(64, 64);
  const RECT rect{10, 10, 30, 30};
  EXPECT_EQ(PlayEnhMetaFile(canvas.dc, metafile, &rect), 0);
  EXPECT_EQ(canvas.at(12, 12), kRed);
  EXPECT_EQ(canvas.at(10, 25), kWhite);
  EXPECT_EQ(canvas.at(29, 29), kWhite);
  DeleteEnhMetaFile(metafile);
}

// Every cut and many byte changes of both pictures either are refused or play without
// reading outside the bytes, looping without end or leaving the DC changed.
TEST(WinGdiMetafileTest, MutatedPicturesFailCleanly)
{
  GdiCanvas canvas(48, 48);
  const HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
  const RECT rect{4, 4, 44, 44};
  const METAFILEPICT picture{MM_ANISOTROPIC, 4000, 4000, 0};
  for (const bool enhanced : {true, false}) {
    const std::vector<BYTE> original = enhanced ? enhancedPicture() : windowsPicture(true);
    auto make = [&](const std::vector<BYTE>& bytes) {
      return enhanced ? SetEnhMetaFileBits(UINT(bytes.size()), bytes.data())
                      : SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), 0, &picture);
    };
    for (std::size_t size = 0; size < original.size(); ++size) {
      const std::vector<BYTE> cut(original.begin(), original.begin() + std::ptrdiff_t(size));
      EXPECT_EQ(make(cut), 0u) << enhanced << " cut at " << size;
    }
    int played = 0;
    for (std::size_t at = 0; at < original.size(); ++at)
      for (const int change : {0x00, 0xFF, 0x80, 0x7F, -1, 0x40}) {
        std::vector<BYTE> bytes = original;
        bytes[at] = change < 0 ? BYTE(bytes[at] ^ 1) : BYTE(bytes[at] + change);
        const HENHMETAFILE metafile = make(bytes);
        if (!metafile)
          continue;
        PlayEnhMetaFile(canvas.dc, metafile, &rect);
        ++played;
        EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
        DeleteEnhMetaFile(metafile);
      }
    // Several changes at once, at places and to values of a fixed random sequence.
    std::mt19937 random(enhanced ? 28 : 29);
    for (int round = 0; round < 2000; ++round) {
      std::vector<BYTE> bytes = original;
      for (int change = 0; change < 4; ++change)
        bytes[random() % bytes.size()] = BYTE(random());
      if (const HENHMETAFILE metafile = make(bytes)) {
        PlayEnhMetaFile(canvas.dc, metafile, &rect);
        ++played;
        EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
        DeleteEnhMetaFile(metafile);
      }
    }
    EXPECT_GT(played, 0) << enhanced;
  }
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), 0u);
  EXPECT_EQ(SetWinMetaFileBits(0, nullptr, 0, nullptr), 0u);
}

} // namespace
