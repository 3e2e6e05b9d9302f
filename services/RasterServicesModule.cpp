#include "services/RasterServicesModule.h"

#include "database/host/FileStreamBase.h"
#include "platform/QvRasterDecoder.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The resolution unit code of metres: decoders give dots per metre.
constexpr int kResolutionPerMeter = 3;

// A decoded image held in memory.
class DecodedRasterImage : public QvGiRasterImage
{
public:
  explicit DecodedRasterImage(QvDecodedRaster&& raster)
      : m_raster(std::move(raster))
  {
  }

  std::uint32_t pixelWidth() const override { return m_raster.width; }
  std::uint32_t pixelHeight() const override { return m_raster.height; }
  std::uint32_t colorDepth() const override { return m_raster.bitsPerPixel; }
  std::uint32_t scanLinesAlignment() const override { return 4; }

  int resolutionInfo(double* xPerPixel, double* yPerPixel) const override
  {
    if (m_raster.dotsPerMeterX <= 0.0 || m_raster.dotsPerMeterY <= 0.0)
      return QvGiRasterImage::resolutionInfo(xPerPixel, yPerPixel);
    if (xPerPixel)
      *xPerPixel = m_raster.dotsPerMeterX;
    if (yPerPixel)
      *yPerPixel = m_raster.dotsPerMeterY;
    return kResolutionPerMeter;
  }

  std::uint32_t paletteCount() const override { return std::uint32_t(m_raster.palette.size()); }
  std::uint32_t paletteEntry(std::uint32_t index) const override
  {
    if (index >= m_raster.palette.size())
      throw QvError_InvalidIndex();
    return m_raster.palette[index];
  }

  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    if (std::uint64_t(firstRow) + rowCount > m_raster.height)
      throw QvError_InvalidIndex();
    const std::size_t rowBytes = m_raster.rowBytes;
    if (rowCount)
      std::memcpy(destination, m_raster.pixels.data() + firstRow * rowBytes, rowCount * rowBytes);
  }

private:
  QvDecodedRaster m_raster;
};

// The image of the bytes; null for a format no reader knows. Data that do not decode
// throw the error that the caller makes.
template <class DamageError>
QvSmartPtr<QvGiRasterImage> decodedImage(const std::vector<std::uint8_t>& bytes, DamageError damaged)
{
  QvDecodedRaster raster;
  switch (decodeRaster(bytes.data(), bytes.size(), raster)) {
  case QvRasterDecodeResult::Decoded:
    return QvRxObjectImpl<DecodedRasterImage>::createObject(std::move(raster));
  case QvRasterDecodeResult::UnknownFormat:
    return QvSmartPtr<QvGiRasterImage>();
  case QvRasterDecodeResult::Damaged:
    break;
  }
  throw damaged();
}

std::vector<std::uint8_t> remainingBytes(QvStreamBuf* stream)
{
  const std::uint32_t position = stream->position();
  const std::uint32_t size = stream->size();
  std::vector<std::uint8_t> bytes(size > position ? size - position : 0);
  if (!bytes.empty())
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

}

QvSmartPtr<QvGiRasterImage> RasterServicesModule::loadRasterImage(const QvString& path) const
{
  if (path.isEmpty())
    throw QvError(eNoFileName);
  QvDbSystemServices* services = databaseSystemServices();
  if (services->fileSize(path) < 0)
    throw QvError_FileNotFound(path);
  const QvSmartPtr<QvStreamBuf> stream = services->openFileStream(path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  return decodedImage(remainingBytes(stream.get()), [&] { return QvError_FileException(eFileInternalError, path); });
}

QvSmartPtr<QvGiRasterImage> RasterServicesModule::loadRasterImage(QvStreamBuf* stream) const
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  return decodedImage(remainingBytes(stream), [] { return QvError(eFileInternalError); });
}
