#include "solids/entities/QvDbModelerGeometryImpl.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbFilerController.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvMemoryStream.h"
#include "solids/entities/QvModelerDataFiling.h"
#include "solids/modeler/QvModelerGeometryCreatorImpl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kModelerSubclass = u"AcDbModelerGeometry";
constexpr const char16_t* kEdgesCacheLine = u"EDGES CACHED DATA";
constexpr std::uint32_t kDataPageSize = 1024;
constexpr std::uint32_t kSatBlockSize = 4096;
constexpr std::int16_t kSatBlock = 1;
constexpr std::int16_t kSabBlock = 2;
constexpr int kSatLineCode = 1;
constexpr int kSatPieceCode = 3;
constexpr int kSatFlagCode = 70;

// The fewest bits of a record in a file: a wire (RC, BL, BS, BL, BL, B), a point (3BD)
// and a silhouette (BL, three 3BD, two B).
constexpr std::uint64_t kWireBits = 8 + 2 + 2 + 2 + 2 + 1;
constexpr std::uint64_t kPointBits = 3 * 2;
constexpr std::uint64_t kSilhouetteBits = 2 + 3 * kPointBits + 2;

bool isFileFiler(const QvDbFiler* filer)
{
  return filer->filerKind() == kFileFiler;
}

bool skipsModelerData(const QvDbFiler* filer)
{
  const int kind = filer->filerKind();
  return kind == kIdXlateFiler || kind == kIdFiler || kind == kPurgeFiler;
}

// The bits a file filer has left in the record's data (the 2007 format's texts and the
// handles excluded); counts read from a file are checked against it before anything is
// sized. Other filers read what this system wrote: no limit.
class DataBudget
{
public:
  explicit DataBudget(QvDbDwgFiler* filer)
      : m_stream(isFileFiler(filer) ? dynamic_cast<QvDwgFileStream*>(filer) : nullptr)
  {
  }

  // Throws eDwgObjectImproperlyRead when count records of the size cannot fit.
  std::int32_t checked(std::int32_t count, std::uint64_t bitsEach) const
  {
    if (count < 0 || (m_stream && std::uint64_t(count) * bitsEach > m_stream->bits().bitsRemaining()))
      throw QvError(eDwgObjectImproperlyRead);
    return count;
  }
  // Whole bytes left, or none known.
  std::uint64_t bytesLeft() const { return m_stream ? m_stream->bits().bitsRemaining() / 8 : 0; }
  bool bounded() const { return m_stream != nullptr; }

private:
  QvDwgFileStream* m_stream;
};

std::uint32_t typeVersionOf(std::uint32_t version, std::uint32_t kind)
{
  return (version & kModelerVersionMask) | kind;
}

// ---- Wires and silhouettes ----

void readWire(QvDbDwgFiler* filer, const DataBudget& budget, wrWire& wire)
{
  wire.type = filer->readUInt8();
  wire.selectionMarker = filer->readInt32();
  if (isFileFiler(filer)) {
    const std::int16_t index = filer->readInt16();
    wire.color.assignIndex(index < 0 || index > kColorIndexByLayer ? kColorIndexByLayer : index);
  } else {
    wire.color = EntityColor(std::uint32_t(filer->readInt32()));
  }
  wire.acisIndex = filer->readInt32();
  const std::int32_t count = budget.checked(filer->readInt32(), kPointBits);
  wire.points.setLength(0);
  wire.points.reserve(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    wire.points.append(filer->readPoint3d());
  wire.transform.reset();
  if (filer->readBool()) {
    auto transform = std::make_unique<wrWireTransform>();
    transform->xAxis = filer->readVector3d();
    transform->yAxis = filer->readVector3d();
    transform->zAxis = filer->readVector3d();
    transform->translation = filer->readPoint3d() - QvGePoint3d();
    transform->scale = filer->readDouble();
    transform->hasRotation = filer->readBool();
    transform->hasReflection = filer->readBool();
    transform->hasShear = filer->readBool();
    wire.transform = std::move(transform);
  }
}

void readWires(QvDbDwgFiler* filer, const DataBudget& budget, std::vector<wrWire>& wires)
{
  const std::int32_t count = budget.checked(filer->readInt32(), kWireBits);
  wires.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    readWire(filer, budget, wires.emplace_back());
}

QvGeMatrix4x4 matrixOf(const wrWireTransform& transform)
{
  QvGeMatrix4x4 matrix;
  matrix.assignAxes(QvGePoint3d() + transform.translation, transform.xAxis, transform.yAxis, transform.zAxis);
  return matrix;
}

void writeWire(QvDbDwgFiler* filer, const wrWire& wire, const QvGeMatrix4x4* matrix)
{
  filer->writeUInt8(wire.type);
  filer->writeInt32(wire.selectionMarker);
  if (isFileFiler(filer))
    filer->writeInt16(wire.color.toIndexed());
  else
    filer->writeInt32(std::int32_t(wire.color.word()));
  filer->writeInt32(wire.acisIndex);
  const std::uint32_t count = wire.points.length();
  const std::vector<std::uint32_t> kept = decimatedPointIndices(count);
  filer->writeInt32(std::int32_t(kept.size()));
  for (std::uint32_t index : kept) {
    QvGePoint3d point = wire.points[index];
    if (matrix)
      point.applyMatrix(*matrix);
    filer->writePoint3d(point);
  }
  const bool withTransform = wire.transform || (matrix && wire.type == wrWire::kNurbs);
  filer->writeBool(withTransform);
  if (!withTransform)
    return;
  wrWireTransform written = wire.transform ? *wire.transform : wrWireTransform{};
  if (matrix) {
    const QvGeMatrix4x4 combined = *matrix * matrixOf(written);
    written.xAxis = combined.xColumn();
    written.yAxis = combined.yColumn();
    written.zAxis = combined.zColumn();
    written.translation = combined.translationColumn();
    written.scale = 1.0;
    written.hasRotation = written.hasReflection = written.hasShear;
  }
  filer->writeVector3d(written.xAxis);
  filer->writeVector3d(written.yAxis);
  filer->writeVector3d(written.zAxis);
  filer->writePoint3d(QvGePoint3d() + written.translation);
  filer->writeDouble(written.scale);
  filer->writeBool(written.hasRotation);
  filer->writeBool(written.hasReflection);
  filer->writeBool(written.hasShear);
}

// The matrix a cache's points are written through: none when it is the identity.
const QvGeMatrix4x4* throughMatrix(const QvGeMatrix4x4& matrix)
{
  return matrix.equalWithin(QvGeMatrix4x4()) ? nullptr : &matrix;
}

void writeWires(QvDbDwgFiler* filer, const std::vector<wrWire>& wires, const QvGeMatrix4x4& matrix)
{
  filer->writeInt32(std::int32_t(wires.size()));
  for (const wrWire& wire : wires)
    writeWire(filer, wire, throughMatrix(matrix));
}

void readSilhouette(QvDbDwgFiler* filer, const DataBudget& budget, wrSilhouette& silhouette)
{
  silhouette.viewportIndex = filer->readInt32();
  silhouette.cameraLocation = filer->readPoint3d();
  silhouette.cameraTarget = filer->readPoint3d();
  silhouette.upVector = filer->readVector3d();
  silhouette.perspective = filer->readBool();
  if (filer->readBool())
    readWires(filer, budget, silhouette.wires);
}

void writeSilhouette(QvDbDwgFiler* filer, const wrSilhouette& silhouette)
{
  filer->writeInt32(silhouette.viewportIndex);
  filer->writePoint3d(silhouette.cameraLocation);
  filer->writePoint3d(silhouette.cameraTarget);
  filer->writeVector3d(silhouette.upVector);
  filer->writeBool(silhouette.perspective);
  filer->writeBool(!silhouette.wires.empty());
  if (!silhouette.wires.empty())
    writeWires(filer, silhouette.wires, silhouette.matrix);
}

// ---- The ACIS data block ----

QvSmartPtr<QvMemoryStream> newDataStream()
{
  return QvMemoryStream::makeStream(kDataPageSize);
}

void readIntoHolder(QvSmartPtr<QvModelerGeometry>& holder, QvStreamBuf* data, bool standardSave)
{
  if (!holder)
    holder = newOnDemandModelerGeometry();
  holder->readFromStream(data, nullptr, standardSave);
}

// Reads one block into the holder (emptied by an empty block).
void readAcisBlock(QvDbDwgFiler* filer, QvSmartPtr<QvModelerGeometry>& holder, bool standardSave)
{
  if (filer->readBool()) {
    holder = nullptr;
    return;
  }
  filer->readBool();
  const std::int16_t version = filer->readInt16();
  const DataBudget budget(filer);
  QvSmartPtr<QvMemoryStream> data = newDataStream();
  std::vector<std::uint8_t> bytes;
  if (version == kSatBlock) {
    for (;;) {
      const std::int32_t count = budget.checked(filer->readInt32(), 8);
      if (count == 0)
        break;
      bytes.resize(std::size_t(count));
      filer->readBytes(bytes.data(), std::uint32_t(count));
      if (isFileFiler(filer))
        transformSatText(bytes, kSatThroughDelete);
      data->writeBlock(bytes.data(), std::uint32_t(count));
    }
  } else if (version == kSabBlock && budget.bounded()) {
    // No length: the SAB runs to its end marker, at most to the end of the record's
    // data. The fields after it follow the last byte the model reads.
    const std::int64_t start = filer->tellBits();
    bytes.resize(std::size_t(budget.bytesLeft()));
    filer->readBytes(bytes.data(), std::uint32_t(bytes.size()));
    data->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    data->toStart();
    try {
      readIntoHolder(holder, data.get(), standardSave);
    } catch (...) {
      filer->seekBits(start + 8 * std::int64_t(data->position()), kSeekFromStart);
      throw;
    }
    filer->seekBits(start + 8 * std::int64_t(data->position()), kSeekFromStart);
    return;
  } else if (version == kSabBlock) {
    const std::int32_t count = budget.checked(filer->readInt32(), 8);
    bytes.resize(std::size_t(count));
    filer->readBytes(bytes.data(), std::uint32_t(count));
    data->writeBlock(bytes.data(), std::uint32_t(count));
  } else {
    throw QvError(eInvalidInput);
  }
  data->toStart();
  readIntoHolder(holder, data.get(), standardSave);
}

// The model's data as the block carries it; empty when there is none or writing fails.
std::int16_t dataOfBlock(QvDbDwgFiler* filer, QvModelerGeometry* geometry, bool standardSave, QvMemoryStream& data)
{
  std::int16_t version = filer->dwgVersion() <= kDwgR2000 ? kSatBlock : kSabBlock;
  if (!geometry)
    return version;
  const std::uint32_t saveVersion = isFileFiler(filer) ? satVersionForDrawing(filer->dwgVersion()) : 0;
  const std::uint32_t wanted = satVersionToWrite(saveVersion, geometry);
  try {
    geometry->writeToStream(&data, typeVersionOf(wanted, version == kSatBlock ? kModelerText : kModelerBinary),
                            standardSave);
    if (data.size() == 0 && version == kSabBlock) {
      version = kSatBlock;
      geometry->writeToStream(&data, typeVersionOf(wanted, kModelerText), standardSave);
    }
  } catch (const QvError&) {
    data.toStart();
    data.cutAtPosition();
  }
  return version;
}

// Writes the block; true when it carries data.
bool writeAcisBlock(QvDbDwgFiler* filer, QvModelerGeometry* geometry, bool standardSave)
{
  QvSmartPtr<QvMemoryStream> data = newDataStream();
  const std::int16_t version = dataOfBlock(filer, geometry, standardSave, *data);
  const std::uint32_t size = data->size();
  filer->writeBool(size == 0);
  if (size == 0)
    return false;
  filer->writeBool(version == kSatBlock);
  filer->writeInt16(version);
  std::vector<std::uint8_t> bytes(size);
  data->toStart();
  data->readBlock(bytes.data(), size);
  if (version == kSatBlock) {
    if (isFileFiler(filer))
      transformSatText(bytes, kSatThroughDelete);
    for (std::uint32_t at = 0; at < size; at += kSatBlockSize) {
      const std::uint32_t count = std::min(kSatBlockSize, size - at);
      filer->writeInt32(std::int32_t(count));
      filer->writeBytes(bytes.data() + at, count);
    }
    filer->writeInt32(0);
  } else {
    if (!isFileFiler(filer))
      filer->writeInt32(std::int32_t(size));
    filer->writeBytes(bytes.data(), size);
  }
  return true;
}

// ---- DXF ----

// SAT text is bytes: each character of a group stands for one.
std::string narrowed(const QvString& text)
{
  std::string bytes(std::size_t(text.length()), '\0');
  for (int i = 0; i < text.length(); ++i)
    bytes[std::size_t(i)] = char(text[i] <= 0xFF ? text[i] : u'?');
  return bytes;
}

QvString widened(const std::string& bytes)
{
  std::u16string text(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), text.begin(), [](char c) { return char16_t(std::uint8_t(c)); });
  return QvString(text.data(), int(text.size()));
}

void writeSatLines(QvDbDxfFiler* filer, QvModelerGeometry* geometry, std::uint32_t typeVersion, bool transform)
{
  QvSmartPtr<QvMemoryStream> data = newDataStream();
  geometry->writeToStream(data.get(), typeVersion, true);
  std::vector<std::uint8_t> bytes(data->size());
  data->toStart();
  if (!bytes.empty())
    data->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  // Written with the caret escapes of texts: the turned text holds '^' for every 'A',
  // which a reader would otherwise take for an escape.
  for (const SatGroup& group : splitSatLines(bytes, transform))
    filer->writeString(group.code, widened(group.text));
}

// The SAT text of groups 1 and 3 up to the end of the fields, ready to read. Another
// group (70 too) ends the text when stopAtOther, left for the caller; else it is passed
// over, its value unread (nextCode has taken the group whole).
QvSmartPtr<QvMemoryStream> readSatText(QvDbDxfFiler* filer, bool stopAtOther)
{
  SatLineJoiner joiner(isFileFiler(filer));
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kSatLineCode) {
      joiner.line(narrowed(filer->readString()));
    } else if (code == kSatPieceCode) {
      joiner.piece(narrowed(filer->readString()));
    } else if (stopAtOther) {
      filer->pushBackItem();
      break;
    }
  }
  const std::string& text = joiner.finish();
  QvSmartPtr<QvMemoryStream> data = newDataStream();
  if (!text.empty())
    data->writeBlock(text.data(), std::uint32_t(text.size()));
  data->toStart();
  return data;
}

} // namespace

// ---- DWG ----

int QvDbModelerGeometryImpl::readDwgFields(QvDbDwgFiler* filer)
{
  if (skipsModelerData(filer))
    return eOk;
  clearCaches();
  try {
    modelerGeometry();
    readAcisBlock(filer, geometry, standardSave);
    const DataBudget budget(filer);
    if (filer->readBool()) {
      pointPresent = filer->readBool();
      point = pointPresent ? filer->readPoint3d() : QvGePoint3d();
      wiresCache.isolineCount = filer->readInt32();
      if (filer->readBool()) {
        wiresCache.wires.clear();
        wiresCache.matrix.assignIdentity();
        readWires(filer, budget, wiresCache.wires);
      }
      const std::int32_t silhouettes = budget.checked(filer->readInt32(), kSilhouetteBits);
      for (std::int32_t i = 0; i < silhouettes; ++i)
        readSilhouette(filer, budget, silhouetteCache.silhouettes.emplace_back());
      readAcisBlock(filer, edgesCache, standardSave);
    }
    if (filer->dwgVersion() > kDwgR2004)
      filer->readInt32();
  } catch (const QvError& error) {
    if (error.resultCode() != eDwgObjectImproperlyRead)
      throw;
    clearCaches();
  }
  reportUndrawableModel(filer);
  return eOk;
}

void QvDbModelerGeometryImpl::writeDwgFields(QvDbDwgFiler* filer)
{
  if (skipsModelerData(filer))
    return;
  const bool written = writeAcisBlock(filer, geometry.get(), standardSave);
  silhouetteCache.prepareForSave(filer->database());
  const bool hasWires = !wiresCache.wires.empty();
  const bool wireframe = pointPresent || (written && (hasWires || !silhouetteCache.silhouettes.empty()));
  filer->writeBool(wireframe);
  if (wireframe) {
    filer->writeBool(pointPresent);
    if (pointPresent)
      filer->writePoint3d(point);
    filer->writeInt32(wiresCache.isolineCount);
    filer->writeBool(hasWires);
    if (hasWires)
      writeWires(filer, wiresCache.wires, wiresCache.matrix);
    filer->writeInt32(std::int32_t(silhouetteCache.silhouettes.size()));
    for (const wrSilhouette& silhouette : silhouetteCache.silhouettes)
      writeSilhouette(filer, silhouette);
    writeAcisBlock(filer, edgesCache.get(), standardSave);
  }
  if (filer->dwgVersion() > kDwgR2004)
    filer->writeInt32(0);
}

// ---- DXF ----

int QvDbModelerGeometryImpl::readDxfFields(QvDbDxfFiler* filer)
{
  if (!filer->atSubclass(kModelerSubclass))
    return eOk;
  clearCaches();
  const QvSmartPtr<QvMemoryStream> data = readSatText(filer, false);
  clearCaches();
  modelerGeometry()->readFromStream(data.get(), nullptr, true);
  reportUndrawableModel(filer);
  return eOk;
}

void QvDbModelerGeometryImpl::reportUndrawableModel(const QvDbFiler* filer)
{
  drawableUnchecked = false;
  if (!isFileFiler(filer))
    return;
  const QvDbFilerController* controller = filer->controller();
  QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr;
  // Reading every model at the load costs a second read of each one drawn: only a
  // recovery, whose findings belong to the load, looks now.
  if (!audit) {
    drawableUnchecked = true;
    return;
  }
  reportUndrawable(audit, undrawableModelReason(geometry.get(), standardSave));
}

void QvDbModelerGeometryImpl::reportUndrawable(QvDbAuditInfo* audit, const QvString& reason)
{
  if (reason.isEmpty())
    return;
  const QvDbSystemServices& messages = errorMessageServices();
  reportRepair(audit, objectId(), reason, messages.messageText(kMessageInvalid), messages.messageText(kMessageIgnored));
}

void QvDbModelerGeometryImpl::writeDxfFields(QvDbDxfFiler* filer)
{
  filer->writeSubclassMarker(kModelerSubclass);
  writeSatDxf(filer, geometry.get());
  if (isFileFiler(filer))
    return;
  if (QvModelerGeometry* edges = edgesCacheGeometry()) {
    filer->writeString(kSatLineCode, kEdgesCacheLine);
    writeSatLines(filer, edges, kModelerText, false);
  }
}

// ---- A model on its own ----

void QvDbModelerGeometryImpl::readAcisBlockDwg(QvDbDwgFiler* filer, QvSmartPtr<QvModelerGeometry>& holder)
{
  readAcisBlock(filer, holder, true);
}

void QvDbModelerGeometryImpl::writeAcisBlockDwg(QvDbDwgFiler* filer, QvModelerGeometry* geometry)
{
  writeAcisBlock(filer, geometry, true);
}

QvSmartPtr<QvModelerGeometry> QvDbModelerGeometryImpl::readSatDxf(QvDbDxfFiler* filer)
{
  if (!filer->atFieldsEnd() && filer->nextCode() != kSatFlagCode)
    filer->pushBackItem();
  const QvSmartPtr<QvMemoryStream> data = readSatText(filer, true);
  QvSmartPtr<QvModelerGeometry> made = newOnDemandModelerGeometry();
  made->readFromStream(data.get(), nullptr, true);
  return made;
}

void QvDbModelerGeometryImpl::writeSatDxf(QvDbDxfFiler* filer, QvModelerGeometry* geometry)
{
  filer->writeInt16(kSatFlagCode, 1);
  if (!geometry)
    return;
  const bool file = isFileFiler(filer);
  const std::uint32_t saveVersion = file ? satVersionForDrawing(filer->dwgVersion()) : 0;
  writeSatLines(filer, geometry, typeVersionOf(satVersionToWrite(saveVersion, geometry), kModelerText), file);
}
