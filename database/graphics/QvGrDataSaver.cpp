#include "database/graphics/QvGrDataSaver.h"

#include "database/core/QvDbPropertyUtils.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

#include <cstring>
#include <limits>

namespace {

// Record opcodes of stored graphics.
enum GraphicsOpcode : std::int32_t
{
  kOpExtents = 1,
  kOpCircle = 2,
  kOpCircle3Points = 3,
  kOpArc = 4,
  kOpArc3Points = 5,
  kOpPolyline = 6,
  kOpPolygon = 7,
  kOpXline = 12,
  kOpRay = 13,
  kOpColorIndex = 14,
  kOpLayer = 16,
  kOpLinetype = 18,
  kOpSubentMarker = 19,
  kOpFillKind = 20,
  kOpPackedColor = 22,
  kOpLineweight = 23,
  kOpLinetypeScale = 24,
  kOpThickness = 25,
  kOpPlotStyle = 26,
  kOpPushMatrix = 29,
  kOpPushNormal = 30,
  kOpPopMatrix = 31,
  kOpPolylineWithNormal = 32,
  kOpMaterial = 34,
};

constexpr std::uint64_t kHeaderSize = 8;
constexpr std::uint64_t kIntSize = 4;
constexpr std::uint64_t kDoubleSize = 8;
constexpr std::uint64_t kPointSize = 24;

// The position of the id among the entries of the plot-style-name dictionary, in the
// dictionary's order: the last entry that holds it, 0 when none does.
std::int32_t plotStyleIndexOf(const QvDbDatabase* database, const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbDictionary> dictionary(
      kQvNoCheck, database->databaseImpl()->plotStyleNameDictionaryId.fetchObject(kForRead).get());
  if (!dictionary || id.isNullId())
    return 0;
  std::int32_t index = 0;
  std::int32_t position = 0;
  for (QvSmartPtr<QvDbDictionaryIterator> it = dictionary->makeIterator(); !it->done(); it->next(), ++position) {
    if (it->objectId() == id)
      index = position;
  }
  return index;
}

}

QvGrDataSaver::QvGrDataSaver()
{
  setDrawContext(&m_context);
}

QvGrDataSaver::~QvGrDataSaver()
{
  // The context is a member: the base must let it go before it is destroyed.
  setDrawContext(nullptr);
}

void QvGrDataSaver::setup(QvStreamBuf* stream, QvDbDatabase* database, int targetVersion)
{
  m_context.bindDatabase(database);
  m_stream = stream;
  m_targetVersion = targetVersion;
}

QvDbDatabase* QvGrDataSaver::requireDatabase() const
{
  QvDbDatabase* database = m_context.database();
  if (!database)
    throw QvError(eNoDatabase);
  return database;
}

// ---- Writing ----

void QvGrDataSaver::beginRecord(std::int32_t opcode, std::uint64_t size)
{
  if (!m_stream)
    throw QvError(eNullObjectPointer);
  if (size > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
    throw QvError(eOutOfMemory);
  writeInt32(std::int32_t(size));
  writeInt32(opcode);
  ++m_recordCount;
}

void QvGrDataSaver::writeInt32Record(std::int32_t opcode, std::int32_t value)
{
  beginRecord(opcode, kHeaderSize + kIntSize);
  writeInt32(value);
}

void QvGrDataSaver::writeDoubleRecord(std::int32_t opcode, double value)
{
  beginRecord(opcode, kHeaderSize + kDoubleSize);
  writeDouble(value);
}

void QvGrDataSaver::writeInt32(std::int32_t value)
{
  const auto bits = std::uint32_t(value);
  const std::uint8_t bytes[4] = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                                 std::uint8_t(bits >> 24)};
  m_stream->writeBlock(bytes, sizeof(bytes));
}

void QvGrDataSaver::writeDouble(double value)
{
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = std::uint8_t(bits >> (8 * i));
  m_stream->writeBlock(bytes, sizeof(bytes));
}

void QvGrDataSaver::writePoint(const QvGePoint3d& point)
{
  writeDouble(point.x);
  writeDouble(point.y);
  writeDouble(point.z);
}

void QvGrDataSaver::writeVector(const QvGeVector3d& vector)
{
  writeDouble(vector.x);
  writeDouble(vector.y);
  writeDouble(vector.z);
}

void QvGrDataSaver::writePoints(std::int32_t count, const QvGePoint3d* points)
{
  writeInt32(count);
  for (std::int32_t i = 0; i < count; ++i)
    writePoint(points[i]);
}

// ---- Traits ----

void QvGrDataSaver::setColorIndex(std::int16_t index)
{
  QvGiBaseVectorizer::setColorIndex(index);
  writeInt32Record(kOpColorIndex, std::uint16_t(index));
}

void QvGrDataSaver::setPackedColor(std::uint32_t packedColor)
{
  QvGiBaseVectorizer::setPackedColor(packedColor);
  writeInt32Record(kOpPackedColor, std::int32_t(packedColor));
}

void QvGrDataSaver::setLayerId(const QvDbObjectId& layerId)
{
  QvGiBaseVectorizer::setLayerId(layerId);
  writeInt32Record(kOpLayer, layerIndexOf(requireDatabase(), layerId));
}

void QvGrDataSaver::setLinetypeId(const QvDbObjectId& linetypeId)
{
  QvGiBaseVectorizer::setLinetypeId(linetypeId);
  writeInt32Record(kOpLinetype, linetypeIndexOf(requireDatabase(), linetypeId));
}

void QvGrDataSaver::setSubentMarker(std::int32_t marker)
{
  QvGiBaseVectorizer::setSubentMarker(marker);
  writeInt32Record(kOpSubentMarker, marker);
}

void QvGrDataSaver::setFillKind(int fillKind)
{
  QvGiBaseVectorizer::setFillKind(fillKind);
  writeInt32Record(kOpFillKind, fillKind);
}

void QvGrDataSaver::setLwValue(std::int32_t lineweight)
{
  QvGiBaseVectorizer::setLwValue(lineweight);
  writeInt32Record(kOpLineweight, lineweight);
}

void QvGrDataSaver::setDashScale(double linetypeScale)
{
  QvGiBaseVectorizer::setDashScale(linetypeScale);
  writeDoubleRecord(kOpLinetypeScale, linetypeScale);
}

void QvGrDataSaver::setExtrusionDepth(double thickness)
{
  QvGiBaseVectorizer::setExtrusionDepth(thickness);
  writeDoubleRecord(kOpThickness, thickness);
}

void QvGrDataSaver::setPlotStyleRef(int type, const QvDbObjectId& plotStyleId)
{
  QvGiBaseVectorizer::setPlotStyleRef(type, plotStyleId);
  const std::int32_t index = plotStyleIndexOf(requireDatabase(), plotStyleId);
  beginRecord(kOpPlotStyle, kHeaderSize + 2 * kIntSize);
  writeInt32(type);
  writeInt32(index);
}

void QvGrDataSaver::setMaterialId(const QvDbObjectId& materialId)
{
  QvGiBaseVectorizer::setMaterialId(materialId);
  const std::uint64_t handle = materialId.handleOf();
  beginRecord(kOpMaterial, kHeaderSize + 8);
  writeInt32(std::int32_t(std::uint32_t(handle)));
  writeInt32(std::int32_t(std::uint32_t(handle >> 32)));
}

// ---- Geometry ----

void QvGrDataSaver::pushModelMatrix(const QvGeMatrix4x4& matrix)
{
  QvGiBaseVectorizer::pushModelMatrix(matrix);
  beginRecord(kOpPushMatrix, kHeaderSize + 16 * kDoubleSize);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      writeDouble(matrix(row, column));
}

void QvGrDataSaver::pushModelNormal(const QvGeVector3d& normal)
{
  QvGiBaseVectorizer::pushModelNormal(normal);
  beginRecord(kOpPushNormal, kHeaderSize + kPointSize);
  writeVector(normal);
}

void QvGrDataSaver::popModelMatrix()
{
  QvGiBaseVectorizer::popModelMatrix();
  beginRecord(kOpPopMatrix, kHeaderSize);
}

void QvGrDataSaver::reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  beginRecord(kOpExtents, kHeaderSize + 2 * kPointSize);
  writePoint(minimum);
  writePoint(maximum);
}

void QvGrDataSaver::drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal)
{
  beginRecord(kOpCircle, kHeaderSize + 2 * kPointSize + kDoubleSize);
  writePoint(centre);
  writeDouble(radius);
  writeVector(normal);
}

void QvGrDataSaver::drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third)
{
  beginRecord(kOpCircle3Points, kHeaderSize + 3 * kPointSize);
  writePoint(first);
  writePoint(second);
  writePoint(third);
}

void QvGrDataSaver::drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                            const QvGeVector3d& startVector, double sweepAngle, int arcType)
{
  beginRecord(kOpArc, kHeaderSize + 3 * kPointSize + 2 * kDoubleSize + kIntSize);
  writePoint(centre);
  writeDouble(radius);
  writeVector(normal);
  writeVector(startVector);
  writeDouble(sweepAngle);
  writeInt32(arcType);
}

void QvGrDataSaver::drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                                   int arcType)
{
  beginRecord(kOpArc3Points, kHeaderSize + 3 * kPointSize + kIntSize);
  writePoint(start);
  writePoint(middle);
  writePoint(end);
  writeInt32(arcType);
}

void QvGrDataSaver::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                 std::int32_t)
{
  if (count < 0 || (count > 0 && !points))
    throw QvError(eInvalidInput);
  const std::uint64_t size = kHeaderSize + kIntSize + kPointSize * std::uint64_t(count);
  if (normal) {
    beginRecord(kOpPolylineWithNormal, size + kPointSize);
    writePoints(count, points);
    writeVector(*normal);
    return;
  }
  beginRecord(kOpPolyline, size);
  writePoints(count, points);
}

void QvGrDataSaver::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  if (count < 0 || (count > 0 && !points))
    throw QvError(eInvalidInput);
  beginRecord(kOpPolygon, kHeaderSize + kIntSize + kPointSize * std::uint64_t(count));
  writePoints(count, points);
}

void QvGrDataSaver::drawXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  beginRecord(kOpXline, kHeaderSize + 2 * kPointSize);
  writePoint(first);
  writePoint(second);
}

void QvGrDataSaver::drawRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  beginRecord(kOpRay, kHeaderSize + 2 * kPointSize);
  writePoint(base);
  writePoint(through);
}
