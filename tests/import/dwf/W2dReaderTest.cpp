#include "DwfTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The W2D reader on its own: the objects it tells and the rendition it keeps.

namespace {

// Every object told, as text.
class RecordingActions : public W2dActions
{
public:
  void polyline(W2dReader&, const W2dPoints& points) override { record("polyline", points); }
  void polygon(W2dReader&, const W2dPoints& points) override { record("polygon", points); }
  void polymarker(W2dReader&, const W2dPoints& points) override { record("markers", points); }
  void contourSet(W2dReader&, const W2dContourSet& set) override
  {
    std::string counts;
    for (const std::int32_t count : set.counts)
      counts += std::to_string(count) + "/";
    record("contours " + counts, set.points);
  }

  std::vector<std::string> told;

private:
  void record(const std::string& kind, const W2dPoints& points)
  {
    std::string text = kind + " " + std::to_string(points.size());
    if (!points.empty())
      text += " " + std::to_string(points.front().x) + "," + std::to_string(points.front().y) + " " +
              std::to_string(points.back().x) + "," + std::to_string(points.back().y);
    told.push_back(text);
  }
};

std::vector<std::string> told(const W2dStream& stream, W2dStatus expected = W2dStatus::End)
{
  RecordingActions actions;
  W2dReader reader(reinterpret_cast<const std::uint8_t*>(stream.bytes().data()), stream.bytes().size(), actions);
  EXPECT_EQ(reader.readAll(), expected);
  return actions.told;
}

TEST(W2dReaderTest, BothFormsTellTheSamePointsWhateverTheirCountsAndSteps)
{
  // 300 points need the long count; steps beyond 16 bits need the 32-bit form.
  W2dPoints many;
  for (std::int32_t i = 0; i < 300; ++i)
    many.push_back({i * 3 - 400, (i % 7) * 11});
  const W2dPoints far = {{-2000000000, 5}, {2000000000, -5}, {0, 70000}};
  const auto write = [&](bool binary) {
    W2dStream stream(binary);
    stream.polyline(many).polygon(far).polymarker({{1, 2}}).contourSet({300, 3}, [&] {
      W2dPoints points = many;
      points.insert(points.end(), far.begin(), far.end());
      return points;
    }());
    return stream;
  };
  const std::vector<std::string> expected = {"polyline 300 -400,0 497,55", "polygon 3 -2000000000,5 0,70000",
                                             "markers 1 1,2 1,2", "contours 300/3/ 303 -400,0 0,70000"};
  EXPECT_EQ(told(write(false)), expected);
  EXPECT_EQ(told(write(true)), expected);
}

TEST(W2dReaderTest, TheRenditionFollowsTheAttributeOpcodes)
{
  W2dStream stream(false);
  stream.extended("ColorMap 3 1,2,3,255 4,5,6,255 7,8,9,128").colorIndex(2);
  stream.extended("Font (Name \"Courier\") (Height 12)").extended("LineStyle (PatternScale 2.5)");
  stream.extended("DashPattern 120 3 1 4 1").extended("LinePattern ISO_Dot").extended("FillPattern 9 0.5");
  stream.extended("URL (0 \"http://x\" \"X\")").extended("Layer 6 \"Six\"").extended("Layer 2 \"Two\"");
  stream.extended("Layer 6").lineWeight(40).visible(false).fill(true);
  RecordingActions actions;
  W2dReader reader(reinterpret_cast<const std::uint8_t*>(stream.bytes().data()), stream.bytes().size(), actions);
  ASSERT_EQ(reader.readAll(), W2dStatus::End);
  const W2dRendition& rendition = reader.rendition();
  EXPECT_EQ(rendition.colorIndex, 2);
  EXPECT_EQ(rendition.color, 0x80070809u);
  EXPECT_EQ(rendition.font.name.toUtf8(), "Courier");
  EXPECT_EQ(rendition.patternScale, 2.5);
  EXPECT_EQ(rendition.dashPattern.number, 120);
  EXPECT_EQ(rendition.dashPattern.values, (std::vector<std::int16_t>{3, 1, 4, 1}));
  EXPECT_EQ(rendition.linePattern, 23);
  EXPECT_EQ(rendition.fillPattern, 9);
  EXPECT_EQ(rendition.fillPatternScale, 0.5);
  ASSERT_EQ(rendition.urls.size(), 1u);
  EXPECT_EQ(rendition.urls[0].address.toUtf8(), "http://x");
  EXPECT_EQ(rendition.layer, 6);
  EXPECT_EQ(rendition.lineWeight, 40);
  EXPECT_FALSE(rendition.visible);
  EXPECT_TRUE(rendition.fill);
  // The header and fourteen attribute opcodes.
  EXPECT_EQ(reader.opcodeCount(), 15u);
}

TEST(W2dReaderTest, ReadingStopsAtWhatItCannotRead)
{
  struct Case
  {
    const char* what;
    std::string bytes;
    W2dStatus status;
  };
  const Case cases[] = {
      {"an unknown opcode", "\x01", W2dStatus::UnknownOpcode},
      {"a cut point list", "p\x03\x01\x00\x00\x00", W2dStatus::Cut},
      {"a colour index beyond the map", "C 300", W2dStatus::BadData},
      {"a number beyond 32 bits", "P 1 99999999999,0", W2dStatus::BadData},
      {"nesting beyond the cap", std::string(W2dReader::kMaxNesting + 1, '(') + std::string(100, ')'),
       W2dStatus::TooDeep},
      {"compressed runs within each other beyond the cap",
       [] {
         std::string run = W2dStream(true, "").polyline({{0, 0}, {1, 1}}).bytes();
         for (int i = 0; i <= W2dReader::kMaxCompressedNesting; ++i)
           run = W2dStream(true, "").compressed(run).bytes();
         return run;
       }(),
       W2dStatus::TooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = told(W2dStream(true).polyline({{0, 0}, {5, 5}}).raw(c.bytes), c.status);
    EXPECT_EQ(before, (std::vector<std::string>{"polyline 2 0,0 5,5"}));
  }
}

} // namespace
