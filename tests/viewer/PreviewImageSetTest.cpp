#include "viewer/PreviewImageSet.h"

#include "DwgCtrlTestSupport.h"
#include "WidgetTestSupport.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>

#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kTopLeft = 0xE01010;
constexpr std::uint32_t kTopRight = 0x10E010;
constexpr std::uint32_t kBottomLeft = 0x1010E0;
constexpr std::uint32_t kBottomRight = 0xE0E010;

class PreviewImageSetTest : public DwgCtrlTest
{
protected:
  // A PNG of two by two pixels, one colour in each quadrant, or one colour throughout.
  QString writePicture(const char* name, std::initializer_list<std::uint32_t> colours) const
  {
    QImage image(2, 2, QImage::Format_RGB32);
    const std::uint32_t* colour = colours.begin();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        image.setPixel(x, y, 0xFF000000 | *colour);
        if (colour + 1 != colours.end())
          ++colour;
      }
    const QString path = QDir(QString::fromStdString(m_files.path())).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }

  static CTiffData record(const QString& path, const QvGePoint3d& lowerLeft, const QvGePoint3d& upperRight,
                          const char* layout)
  {
    CTiffData data;
    data.imagePath = path;
    data.minCorner = lowerLeft;
    data.maxCorner = upperRight;
    data.layoutName = QString::fromLatin1(layout);
    return data;
  }

  TempFolder m_files;
};

TEST_F(PreviewImageSetTest, APictureFillsItsCornersRectangleOnceDecoded)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  const QString quadrants = writePicture("quadrants.png", {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
  const QString other = writePicture("other.png", {0xFFFFFF});
  const QvGePoint3d lowerLeft = control.windowToWorld(60.0, 180.0);
  const QvGePoint3d upperRight = control.windowToWorld(200.0, 80.0);
  PreviewImageSet& set = control.previewImages();
  set.records = {record(QStringLiteral("/no/such/picture.png"), lowerLeft, upperRight, "Model"),
                 record(other, control.windowToWorld(0, kHeight), control.windowToWorld(kWidth, 0), "Layout1"),
                 record(quadrants, lowerLeft, upperRight, "MODEL")};

  const POINT min = control.worldToWindow(lowerLeft);
  const POINT max = control.worldToWindow(upperRight);
  const auto expectPicture = [&](const Picture& shown) {
    const int middleX = (min.x + max.x) / 2;
    const int middleY = (min.y + max.y) / 2;
    const struct
    {
      int x;
      int y;
      std::uint32_t colour;
    } cases[] = {{min.x, max.y, kTopLeft},
                 {max.x - 1, max.y, kTopRight},
                 {min.x, min.y - 1, kBottomLeft},
                 {max.x - 1, min.y - 1, kBottomRight},
                 {middleX - 2, middleY - 2, kTopLeft},
                 {middleX + 2, middleY + 2, kBottomRight}};
    for (const auto& entry : cases)
      EXPECT_EQ(shown.at(entry.x, entry.y), entry.colour) << entry.x << "," << entry.y;
    // Nothing of it outside the rectangle, and nothing of the other layout's picture.
    for (const POINT outside :
         {POINT{min.x - 1, max.y}, POINT{max.x, max.y}, POINT{min.x, max.y - 1}, POINT{min.x, min.y}, POINT{5, 5}})
      for (const std::uint32_t colour : {kTopLeft, kTopRight, kBottomLeft, kBottomRight, 0xFFFFFFu})
        EXPECT_NE(shown.at(outside.x, outside.y), colour) << outside.x << "," << outside.y;
  };
  control.update();
  expectPicture(shownPicture(control));

  // Decoded once: the next paint draws the picture though its file is gone.
  ASSERT_TRUE(QFile::remove(quadrants));
  const HDC dc = GetDC(control.surfaceWindow());
  RECT whole{0, 0, kWidth, kHeight};
  FillRect(dc, &whole, HBRUSH(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(control.surfaceWindow(), dc);
  control.update();
  expectPicture(shownPicture(control));
}

TEST_F(PreviewImageSetTest, ModelPicturesShowInEachViewportAndLeaveTheClipAsItWas)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  {
    // A viewport onto model space over the middle of Layout1's sheet.
    const QvSmartPtr<QvDbLayout> layout(control.database()->findLayoutNamed(u"Layout1").openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewport> overall(layout->firstViewportId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbBlockTableRecord> sheet(layout->ownedBlockId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    sheet->appendEntity(viewport.get());
    viewport->setPaperCenter(overall->paperCenter());
    viewport->setPaperWidth(overall->paperWidth() / 4);
    viewport->setPaperHeight(overall->paperHeight() / 4);
  }
  control.switchLayout(QStringLiteral("Layout1"));
  ASSERT_EQ(control.layoutName(), QStringLiteral("Layout1"));
  // A paint places the viewport's view on the sheet.
  shownPicture(control);
  QvGsLayoutHelper* helper = control.layoutHelper();
  ASSERT_NE(helper, nullptr);
  ASSERT_GE(helper->viewCount(), 2u);
  QvGsBaseVectorizeView* viewport = helper->viewByIndex(1);
  const RECT inner = control.viewWindowRect(viewport);
  ASSERT_GT(inner.right - inner.left, 20);
  ASSERT_GT(inner.bottom - inner.top, 20);
  ASSERT_GE(inner.top, 10);
  ASSERT_LE(inner.bottom, kHeight - 10);

  // Model space seen through the viewport, reaching 15 pixels past it on every side.
  const QvGeMatrix4x4 toModel = viewport->worldToDeviceMatrix().inverseCopy();
  const QvGePoint3d lowerLeft = QvGePoint3d(inner.left - 15, inner.bottom + 15, 0).applyMatrix(toModel);
  const QvGePoint3d upperRight = QvGePoint3d(inner.right + 15, inner.top - 15, 0).applyMatrix(toModel);
  const QString single = writePicture("single.png", {kTopRight});
  control.previewImages().records = {record(single, lowerLeft, upperRight, "Model")};

  const HDC dc = GetDC(control.surfaceWindow());
  const HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  RECT whole{0, 0, kWidth, kHeight};
  FillRect(dc, &whole, black);
  control.previewImages().draw(dc, control);
  const Picture drawn = surfacePicture(control);
  EXPECT_EQ(drawn.at(inner.left + 2, inner.top + 2), kTopRight);
  EXPECT_EQ(drawn.at(inner.right - 3, inner.bottom - 3), kTopRight);
  // Past the viewport the picture is clipped away.
  const int middle = (inner.left + inner.right) / 2;
  EXPECT_EQ(drawn.at(middle, inner.top - 5), 0u);
  EXPECT_EQ(drawn.at(middle, inner.bottom + 5), 0u);

  // What draws afterwards reaches the whole window.
  const HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &whole, white);
  ReleaseDC(control.surfaceWindow(), dc);
  EXPECT_EQ(surfacePicture(control).countOther(0xFFFFFF), 0);
}

TEST(PreviewImageSetArchive, RecordsReadBackAsWrittenAndDamagedStreamsChangeNothing)
{
  PreviewImageSet written;
  CTiffData first;
  first.pixelRect = RECT{1, 2, 3, 4};
  first.imagePath = QStringLiteral("/pictures/plan é.tif");
  first.minCorner = QvGePoint3d(-1.5, 2.25, 0);
  first.maxCorner = QvGePoint3d(100.125, 200.5, 3);
  first.layoutName = QStringLiteral("Layout1");
  CTiffData second;
  second.layoutName = QStringLiteral("Model");
  written.records = {first, second};
  QByteArray bytes;
  {
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    written.write(stream);
  }

  PreviewImageSet read;
  {
    QDataStream stream(bytes);
    ASSERT_TRUE(read.read(stream));
  }
  ASSERT_EQ(read.records.size(), 2u);
  const CTiffData& back = read.records[0];
  EXPECT_EQ(back.pixelRect.left, 1);
  EXPECT_EQ(back.pixelRect.bottom, 4);
  EXPECT_EQ(back.imagePath, first.imagePath);
  for (const auto& [actual, expected] :
       {std::pair{back.minCorner, first.minCorner}, {back.maxCorner, first.maxCorner}}) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
  }
  EXPECT_EQ(back.layoutName, first.layoutName);
  EXPECT_EQ(read.records[1].layoutName, QStringLiteral("Model"));
  EXPECT_TRUE(read.records[1].imagePath.isEmpty());

  QByteArray hugeCount;
  {
    QDataStream stream(&hugeCount, QIODevice::WriteOnly);
    stream << qint32(1 << 30);
  }
  const QByteArray damaged[] = {bytes.left(bytes.size() - 1), bytes.left(3), hugeCount, QByteArray("\xff\xff\xff\xff")};
  for (const QByteArray& input : damaged) {
    QDataStream stream(input);
    EXPECT_FALSE(read.read(stream)) << input.size();
    EXPECT_EQ(read.records.size(), 2u);
  }
}

} // namespace
