#include "viewer/PreviewImageSet.h"

#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "platform/QvRasterDecoder.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvError.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/WindowPixels.h"
#include "views/QvGsLayoutHelper.h"

#include <QDataStream>
#include <QFile>

#include <cmath>
#include <cstring>

namespace {

constexpr const char16_t* kModelLayout = u"Model";
// Window coordinates beyond this are left alone: such a picture is far larger than any
// window, and the blit's pixel arithmetic would overflow.
constexpr double kFarthestPixel = double(1 << 28);

bool sameLayout(const QString& a, const QString& b)
{
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

QDataStream& operator<<(QDataStream& stream, const QvGePoint3d& point)
{
  return stream << point.x << point.y << point.z;
}

QDataStream& operator>>(QDataStream& stream, QvGePoint3d& point)
{
  return stream >> point.x >> point.y >> point.z;
}

} // namespace

// The decoded picture of one image file with the header that describes its rows to a
// blit; no rows when the file does not decode.
struct PreviewImageSet::Picture
{
  QvDecodedRaster raster;
  std::vector<std::uint8_t> info;
};

PreviewImageSet::PreviewImageSet() = default;

PreviewImageSet::~PreviewImageSet() = default;

void PreviewImageSet::write(QDataStream& stream) const
{
  stream << qint32(records.size());
  for (const CTiffData& record : records) {
    const RECT& r = record.pixelRect;
    stream << qint32(r.left) << qint32(r.top) << qint32(r.right) << qint32(r.bottom) << record.imagePath
           << record.maxCorner << record.minCorner << record.layoutName;
  }
}

bool PreviewImageSet::read(QDataStream& stream)
{
  qint32 count = 0;
  stream >> count;
  if (stream.status() != QDataStream::Ok || count < 0)
    return false;
  // Grown record by record, so that a count the data do not hold stops at their end.
  std::vector<CTiffData> read;
  for (qint32 i = 0; i < count; ++i) {
    CTiffData record;
    qint32 corners[4] = {};
    stream >> corners[0] >> corners[1] >> corners[2] >> corners[3] >> record.imagePath >> record.maxCorner >>
        record.minCorner >> record.layoutName;
    if (stream.status() != QDataStream::Ok)
      return false;
    record.pixelRect = RECT{corners[0], corners[1], corners[2], corners[3]};
    read.push_back(std::move(record));
  }
  records = std::move(read);
  return true;
}

const PreviewImageSet::Picture& PreviewImageSet::picture(const QString& path)
{
  std::unique_ptr<Picture>& entry = m_pictures[path];
  if (entry)
    return *entry;
  entry = std::make_unique<Picture>();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return *entry;
  const QByteArray bytes = file.readAll();
  QvDecodedRaster& raster = entry->raster;
  if (decodeRaster(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), raster) !=
      QvRasterDecodeResult::Decoded)
    return *entry;
  const std::size_t colours = raster.palette.size();
  entry->info.assign(sizeof(BITMAPINFOHEADER) + std::max<std::size_t>(colours, 1) * sizeof(RGBQUAD), 0);
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER),
                                LONG(raster.width),
                                LONG(raster.height),
                                1,
                                WORD(raster.bitsPerPixel),
                                BI_RGB,
                                0,
                                0,
                                0,
                                DWORD(colours),
                                0};
  std::memcpy(entry->info.data(), &header, sizeof header);
  auto* table = reinterpret_cast<RGBQUAD*>(entry->info.data() + sizeof header);
  // The decoder's entries hold red in the low byte, a colour table's blue.
  for (std::size_t i = 0; i < colours; ++i) {
    const std::uint32_t c = raster.palette[i];
    table[i] = RGBQUAD{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
  }
  return *entry;
}

void PreviewImageSet::drawRecord(HDC dc, const CTiffData& record, const QvGsBaseVectorizeView& view)
{
  const Picture& shown = picture(record.imagePath);
  if (shown.info.empty())
    return;
  const QvGeMatrix4x4 toWindow = view.worldToDeviceMatrix();
  const QvGePoint3d upperRight = QvGePoint3d(record.maxCorner).applyMatrix(toWindow);
  const QvGePoint3d lowerLeft = QvGePoint3d(record.minCorner).applyMatrix(toWindow);
  for (const double coordinate : {lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y})
    if (!(std::abs(coordinate) < kFarthestPixel))
      return;
  const auto pixel = [](double value) { return clampedPixel(value + 0.5); };
  const int left = pixel(lowerLeft.x);
  const int top = pixel(upperRight.y);
  const QvDecodedRaster& raster = shown.raster;
  StretchDIBits(dc, left, top, pixel(upperRight.x) - left, pixel(lowerLeft.y) - top, 0, 0, int(raster.width),
                int(raster.height), raster.pixels.data(), reinterpret_cast<const BITMAPINFO*>(shown.info.data()),
                DIB_RGB_COLORS, SRCCOPY);
}

void PreviewImageSet::draw(HDC dc, const CPQDwgCtrl& control)
{
  const QvGsLayoutHelper* helper = control.layoutHelper();
  if (records.empty() || !control.database() || !helper || helper->viewCount() == 0)
    return;
  const QString& layout = control.layoutName();
  if (const QvGsBaseVectorizeView* first = helper->viewByIndex(0)) {
    for (const CTiffData& record : records)
      if (sameLayout(record.layoutName, layout))
        drawRecord(dc, record, *first);
  }
  if (sameLayout(layout, QString::fromUtf16(kModelLayout)))
    return;
  // On a paper layout the views after the first are its viewports onto model space.
  for (std::uint32_t i = 1; i < helper->viewCount(); ++i) {
    QvGsBaseVectorizeView* view = helper->viewByIndex(i);
    if (!view)
      continue;
    RECT shown{};
    try {
      shown = control.viewWindowRect(view);
    } catch (const QvError&) {
      continue;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    for (const CTiffData& record : records)
      if (sameLayout(record.layoutName, QString::fromUtf16(kModelLayout)))
        drawRecord(dc, record, *view);
    RestoreDC(dc, saved);
  }
}
