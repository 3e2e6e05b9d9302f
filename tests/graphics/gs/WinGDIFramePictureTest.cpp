#include "QvGeneratedDxf.h"
#include "SampleDeviceTestSupport.h"
#include "TempFolder.h"
#include "platform/QvRasterEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Frames of a sample drawing and of a generated one on the bitmap device, fitted to their
// extents or to a window of them, and panned half off the device, pixel for pixel (colours included) as their
// pictures in the test data: whatever makes drawing faster draws the same picture.
// QV_WRITE_GOLDEN=1 writes the pictures instead.

namespace {

class FramePictureTest : public SampleDeviceTest
{
protected:
  // The decoded form of the picture written as PNG, so that it compares with the data.
  static QvDecodedRaster asPng(const QvDecodedRaster& picture, const std::filesystem::path& path)
  {
    QvDecodedRaster decoded;
    if (!writePngFile(path.string(), picture)) {
      ADD_FAILURE() << "cannot write " << path;
      return decoded;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    decodeRaster(bytes.data(), bytes.size(), decoded);
    return decoded;
  }

  // The part of the drawing's extents that the window takes, moved by the share of its
  // width given: the window is the whole extents, or its lower left corner by the size.
  void expectFrame(QvDbDatabase* drawing, double window, double shift, const std::string& name)
  {
    SCOPED_TRACE(name);
    const Rendering frame = renderModelSpace(drawing, 640, 400, [window, shift](const QvGeExtents3d& extents) {
      const QvGeVector3d whole = extents.maxPoint() - extents.minPoint();
      const QvGeVector3d size = window > 0 ? QvGeVector3d(window, window * 400 / 640, 0) : whole * 1.05;
      const QvGePoint3d centre = window > 0 ? extents.minPoint() + size / 2.0 : extents.minPoint() + whole / 2.0;
      return Placement{centre + QvGeVector3d(size.x * shift, 0, 0), size.x, size.y};
    });
    const std::string file = "frames/" + name + ".png";
    const char* write = std::getenv("QV_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
      ASSERT_TRUE(writePngFile(std::string(testDataFolder()) + "/" + file, frame.picture));
      return;
    }
    const QvDecodedRaster mine = asPng(frame.picture, folder.file(name + ".png"));
    std::ifstream in(testDataFile(file), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QvDecodedRaster expected;
    decodeRaster(bytes.data(), bytes.size(), expected);
    ASSERT_EQ(expected.width, mine.width);
    ASSERT_EQ(expected.height, mine.height);
    ASSERT_EQ(expected.bitsPerPixel, mine.bitsPerPixel);
    int differing = 0;
    for (std::size_t i = 0; i < mine.pixels.size(); ++i)
      differing += mine.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0);
    EXPECT_GT(std::count(frame.drawn.begin(), frame.drawn.end(), true), 1000);
  }

  TempFolder folder;
};

TEST_F(FramePictureTest, FramesDrawTheirPictures)
{
  const std::string generated = folder.file("generated.dxf");
  writeGeneratedDxf(generated, 3000, false);
  struct Case
  {
    QvSmartPtr<QvDbDatabase> drawing;
    const char* name;
    double window;
  };
  const Case cases[] = {
      {read("example_2000.dwg"), "example_2000", 0.0},
      {host->readFile(QvString::fromUtf8(generated), kShareDenyWrite, false, QvString()), "generated_3000", 160.0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.drawing);
    expectFrame(c.drawing.get(), c.window, 0.0, std::string(c.name) + "-fitted");
    expectFrame(c.drawing.get(), c.window, 0.45, std::string(c.name) + "-panned");
  }
}

} // namespace
