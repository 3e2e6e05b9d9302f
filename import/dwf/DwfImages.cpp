#include "import/dwf/DwfImages.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbRasterImage.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvRxRasterServices.h"
#include "import/dwf/DwfEventReactor.h"
#include "import/dwf/DwfImporter.h"
#include "objects/images/EmbeddedImageDef.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "runtime/QvError.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvResult.h"

#include <tiffio.h>

#include <cstring>
#include <functional>

namespace {

void putLittle(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size)
{
  for (int i = 0; i < size; ++i)
    bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// A bottom-up BMP of one or more bytes a pixel from rows given top first; each pixel's
// bytes as the caller orders them, rows padded to four bytes.
std::vector<std::uint8_t> bmpFile(std::uint32_t columns, std::uint32_t rows, std::uint32_t bytesPerPixel,
                                  const std::vector<std::uint32_t>& palette,
                                  const std::function<void(std::uint32_t row, std::uint8_t* out)>& fillRow)
{
  const std::uint32_t rowBytes = bytesPerPixel * columns;
  const std::uint32_t pad = 3 - (rowBytes + 3) % 4;
  const std::uint32_t paletteBytes = 4 * std::uint32_t(palette.size());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t(rowBytes + pad) * rows + 54 + paletteBytes);
  bytes.push_back('B');
  bytes.push_back('M');
  putLittle(bytes, (rowBytes + pad) * rows + 54 + paletteBytes, 4);
  putLittle(bytes, 0, 4);
  putLittle(bytes, 54 + paletteBytes, 4);
  putLittle(bytes, 40, 4);
  putLittle(bytes, columns, 4);
  putLittle(bytes, rows, 4);
  putLittle(bytes, 1, 2);
  putLittle(bytes, 8 * bytesPerPixel, 2);
  putLittle(bytes, 0, 4);
  putLittle(bytes, 0, 4);
  putLittle(bytes, 0, 4);
  putLittle(bytes, 0, 4);
  // A palette shorter than the depth allows says how long it is, so that readers find
  // the pixels after it.
  const std::uint32_t maxColors = bytesPerPixel == 1 ? 256 : 0;
  putLittle(bytes, palette.size() < maxColors ? std::uint32_t(palette.size()) : 0, 4);
  putLittle(bytes, 0, 4);
  for (const std::uint32_t entry : palette)
    putLittle(bytes, entry, 4);
  for (std::uint32_t row = rows; row-- > 0;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + rowBytes + pad, 0);
    fillRow(row, bytes.data() + at);
  }
  return bytes;
}

// The palette of a bitonal image: its colour map, else white paper and black ink.
std::vector<std::uint32_t> bitonalPalette(const W2dImage& image)
{
  if (image.colorMap.size() >= 2)
    return {image.colorMap[0], image.colorMap[1]};
  return {0xFFFFFFFFu, 0xFF000000u};
}

// Rows of one bit a pixel, each padded to a byte, as one byte a pixel.
std::vector<std::uint8_t> bitonalBmp(const W2dImage& image, const std::uint8_t* bits)
{
  const std::uint32_t rowBytes = (image.columns + 7u) / 8u;
  return bmpFile(image.columns, image.rows, 1, bitonalPalette(image), [&](std::uint32_t row, std::uint8_t* out) {
    const std::uint8_t* in = bits + std::size_t(row) * rowBytes;
    for (std::uint32_t column = 0; column < image.columns; ++column)
      out[column] = (in[column / 8] >> (7 - column % 8)) & 1;
  });
}

// Group-4 data read through an in-memory TIFF of one strip.
struct MemoryTiff
{
  std::vector<std::uint8_t> bytes;
  toff_t at = 0;

  static tsize_t read(thandle_t handle, tdata_t data, tsize_t size)
  {
    auto* self = static_cast<MemoryTiff*>(handle);
    const toff_t available = self->at < self->bytes.size() ? self->bytes.size() - self->at : 0;
    const toff_t count = std::min<toff_t>(available, toff_t(size));
    std::memcpy(data, self->bytes.data() + self->at, count);
    self->at += count;
    return tsize_t(count);
  }
  static tsize_t write(thandle_t, tdata_t, tsize_t) { return 0; }
  static toff_t seek(thandle_t handle, toff_t offset, int whence)
  {
    auto* self = static_cast<MemoryTiff*>(handle);
    const toff_t base = whence == SEEK_CUR ? self->at : whence == SEEK_END ? self->bytes.size() : 0;
    self->at = base + offset;
    return self->at;
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t handle) { return static_cast<MemoryTiff*>(handle)->bytes.size(); }
  static int map(thandle_t, tdata_t*, toff_t*) { return 0; }
  static void unmap(thandle_t, tdata_t, toff_t) {}
};

void silenceTiff(const char*, const char*, va_list) {}

// The group-4 data as rows of one bit a pixel, each padded to a byte; empty when they
// do not decode.
std::vector<std::uint8_t> decodeGroup4(const W2dImage& image)
{
  // A little-endian TIFF: header, the strip, then one directory of ten entries.
  MemoryTiff tiff;
  std::vector<std::uint8_t>& b = tiff.bytes;
  b = {'I', 'I', 42, 0};
  const std::uint32_t stripAt = 8;
  const std::uint32_t directoryAt = stripAt + std::uint32_t(image.data.size()) + (image.data.size() & 1);
  putLittle(b, directoryAt, 4);
  b.insert(b.end(), image.data.begin(), image.data.end());
  b.resize(directoryAt, 0);
  const std::uint32_t entries[][3] = {
      {256, 4, image.columns}, // width
      {257, 4, image.rows}, // length
      {258, 3, 1}, // bits per sample
      {259, 3, 4}, // compression: group 4
      {262, 3, 0}, // photometric: 0 is white
      {273, 4, stripAt}, // strip offset
      {277, 3, 1}, // samples per pixel
      {278, 4, image.rows}, // rows per strip
      {279, 4, std::uint32_t(image.data.size())}, // strip byte count
      {284, 3, 1}, // planar configuration
  };
  putLittle(b, std::uint32_t(std::size(entries)), 2);
  for (const auto& entry : entries) {
    putLittle(b, entry[0], 2);
    putLittle(b, entry[1], 2);
    putLittle(b, 1, 4);
    putLittle(b, entry[2], 4);
  }
  putLittle(b, 0, 4);

  const TIFFErrorHandler oldError = TIFFSetErrorHandler(silenceTiff);
  const TIFFErrorHandler oldWarning = TIFFSetWarningHandler(silenceTiff);
  std::vector<std::uint8_t> rows;
  if (TIFF* file = TIFFClientOpen("group4", "rm", &tiff, MemoryTiff::read, MemoryTiff::write, MemoryTiff::seek,
                                  MemoryTiff::close, MemoryTiff::size, MemoryTiff::map, MemoryTiff::unmap)) {
    const std::size_t rowBytes = (image.columns + 7u) / 8u;
    rows.resize(rowBytes * image.rows);
    const tmsize_t read = TIFFReadEncodedStrip(file, 0, rows.data(), tmsize_t(rows.size()));
    if (read != tmsize_t(rows.size()))
      rows.clear();
    TIFFClose(file);
  }
  TIFFSetErrorHandler(oldError);
  TIFFSetWarningHandler(oldWarning);
  return rows;
}

} // namespace

const char16_t* w2dImageExtension(std::uint8_t format)
{
  switch (format) {
  case W2dImage::Bitonal:
  case W2dImage::Indexed:
  case W2dImage::Mapped:
  case W2dImage::Rgb:
  case W2dImage::Rgba:
  case W2dImage::Group4:
  case W2dImage::Group4X:
    return u".bmp";
  case W2dImage::Group3X:
    return u".g3x";
  case W2dImage::Jpeg:
    return u".jpg";
  case W2dImage::Png:
    return u".png";
  default:
    return u"";
  }
}

std::vector<std::uint8_t> encodeW2dImage(const W2dImage& image)
{
  const std::uint64_t pixels = std::uint64_t(image.columns) * image.rows;
  if (pixels == 0 || pixels > kMaxW2dImagePixels)
    throw QvError(eInvalidInput);
  switch (image.format) {
  case W2dImage::Group3X:
  case W2dImage::Jpeg:
  case W2dImage::Png:
    return image.data;
  case W2dImage::Bitonal:
    if (image.data.size() < std::size_t((image.columns + 7u) / 8u) * image.rows)
      throw QvError(eInvalidInput);
    return bitonalBmp(image, image.data.data());
  case W2dImage::Group4:
  case W2dImage::Group4X: {
    const std::vector<std::uint8_t> bits = decodeGroup4(image);
    if (bits.empty())
      throw QvError(eInvalidInput);
    return bitonalBmp(image, bits.data());
  }
  default:
    break;
  }
  const std::uint32_t bytesPerPixel = image.format == W2dImage::Rgb ? 3 : image.format == W2dImage::Rgba ? 4 : 1;
  const std::size_t rowBytes = std::size_t(bytesPerPixel) * image.columns;
  if (image.data.size() < rowBytes * image.rows)
    throw QvError(eInvalidInput);
  return bmpFile(image.columns, image.rows, bytesPerPixel, image.colorMap, [&](std::uint32_t row, std::uint8_t* out) {
    const std::uint8_t* in = image.data.data() + row * rowBytes;
    for (std::uint32_t column = 0; column < image.columns; ++column, in += bytesPerPixel, out += bytesPerPixel) {
      if (bytesPerPixel == 1) {
        out[0] = in[0];
      } else {
        // Red, green, blue (and alpha) as blue, green, red (and alpha).
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (bytesPerPixel == 4)
          out[3] = in[3];
      }
    }
  });
}

QvDbObjectId makeEmbeddedImageDef(QvDbDatabase& database, const W2dImage& image,
                                  const std::vector<std::uint8_t>& encoded)
{
  const QvSmartPtr<QvDbDictionary> images(
      QvDbRasterImageDef::ensureImageDictionary(&database).openObjectOrThrow(kForWrite));

  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(2048);
  if (!encoded.empty())
    stream->writeBlock(encoded.data(), std::uint32_t(encoded.size()));
  stream->toStart();
  const QvSmartPtr<EmbeddedImageDef> definition = EmbeddedImageDef::makeObject();
  definition->setImageData(stream.get());
  definition->setSuffix(w2dImageExtension(image.format));
  const QvString name = makeUniqueName(
      u"Image", [&](const QvString& each) { return images->hasEntryNamed(each); }, 1);
  const QvDbObjectId id = images->putEntry(name, definition.get());
  reactorForDatabase(&database)->addImageDef(id);

  QvSmartPtr<QvGiRasterImage> picture;
  try {
    picture = obtainRasterServices()->loadRasterImage(stream.get());
  } catch (const QvError&) {
  }
  stream->toStart();
  if (!picture)
    picture = QvGiRasterImageDesc::createObject(image.columns, image.rows, 0, 0.0, 0.0);
  definition->replaceImage(picture.get());
  return id;
}

void DwfImageTable::addImage(const W2dImage& image, const W2dReader& reader)
{
  // A thumbnail of the sheet is no image on it.
  if (reader.rendition().thumbnailBlock)
    return;
  QvDbDatabase& database = *m_importer.targetDatabase;
  QvDbObjectId definitionId;
  const auto known = image.identifier != 0 ? imagesById.find(image.identifier) : imagesById.end();
  if (known != imagesById.end()) {
    definitionId = known->second;
  } else {
    // An image whose data do not hold its pixels is left out; the stream reads on.
    std::vector<std::uint8_t> encoded;
    try {
      encoded = encodeW2dImage(image);
    } catch (const QvError& error) {
      if (error.resultCode() != eInvalidInput)
        throw;
      return;
    }
    definitionId = makeEmbeddedImageDef(database, image, encoded);
    if (image.identifier != 0)
      imagesById[image.identifier] = definitionId;
  }
  const QvSmartPtr<QvDbRasterImage> entity = QvDbRasterImage::makeObject();
  m_importer.blockWriter.appendEntity(entity.get(), reader);
  entity->setDefinitionId(definitionId);
  const QvGePoint3d origin = m_importer.mapper.toDrawingPoint(image.minCorner);
  const QvGePoint3d corner = m_importer.mapper.toDrawingPoint(image.maxCorner);
  entity->setPlacement(origin, QvGeVector3d(corner.x - origin.x, 0, 0), QvGeVector3d(0, corner.y - origin.y, 0));
  entity->changeDisplayOptions(1 | 2, true);
  entity->setBrightness(50);
  entity->setContrast(50);
  QvGePoint2dArray clip;
  clip.append(QvGePoint2d(0, 0));
  clip.append(QvGePoint2d(image.columns, image.rows));
  entity->assignClipPoints(clip);
}
