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

// The image of the bytes; null for a format no reader knows. Data that do not decode
// throw the error that the caller makes.
template <class DamageError>
QvSmartPtr<QvGiRasterImage> decodedImage(const std::vector<std::uint8_t>& bytes, DamageError damaged)
{
  QvDecodedRaster raster;
  switch (decodeRaster(bytes.data(), bytes.size(), raster)) {
  case QvRasterDecodeResult::Decoded:
    return QvRxObjectImpl<QvGiDecodedRasterImage>::createObject(std::move(raster));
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

} // namespace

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
