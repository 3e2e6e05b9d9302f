#include "database/graphics/QvGrDataSaver.h"

#include "database/graphics/QvGrDataDrawer.h"
#include "entities/QvDbPolyline.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvMemoryStream.h"

#include "database/core/QvDbPropertyUtils.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

#include <cstring>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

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

} // namespace

// Tessellates the curves without a record of their own, by the chord deviation the
// geometry library picks for a deviation of 0, into the recorder's polylines and
// polygons.
class QvGrDataSaver::Tessellator : public QvGiGeometrySimplifier
{
public:
  explicit Tessellator(QvGrDataSaver& saver)
      : m_saver(saver)
  {
  }

  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, const QvGeVector3d*,
                    std::int32_t) override
  {
    m_saver.drawPolyline(count, points, nullptr, 0);
  }
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, const QvGeVector3d*) override
  {
    m_saver.drawPolygon(count, points);
  }

private:
  QvGrDataSaver& m_saver;
};

QvGrDataSaver::QvGrDataSaver()
    : m_tessellator(std::make_unique<Tessellator>(*this))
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
    writePoint(moved(points[i]));
}

void QvGrDataSaver::writeMatrix(const QvGeMatrix4x4& matrix)
{
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      writeDouble(matrix(row, column));
}

void QvGrDataSaver::writeBytes(const std::vector<std::uint8_t>& bytes)
{
  if (!bytes.empty())
    m_stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
}

QvGePoint3d QvGrDataSaver::moved(const QvGePoint3d& point) const
{
  const QvGeMatrix4x4* matrix = movedBy();
  return matrix ? QvGePoint3d(point).applyMatrix(*matrix) : point;
}

QvGeVector3d QvGrDataSaver::movedNormal(const QvGeVector3d& normal) const
{
  const QvGeMatrix4x4* matrix = movedBy();
  if (!matrix)
    return normal;
  // A mirroring matrix turns arcs the other way about the moved normal.
  const QvGeVector3d moved = QvGeVector3d(normal).applyMatrix(*matrix) * (matrix->det3() < 0 ? -1.0 : 1.0);
  return moved.isZeroLength() ? moved : moved.unitCopy();
}

QvGeVector3d QvGrDataSaver::movedVector(const QvGeVector3d& vector) const
{
  const QvGeMatrix4x4* matrix = movedBy();
  return matrix ? QvGeVector3d(vector).applyMatrix(*matrix) : vector;
}

std::vector<std::uint8_t> QvGrDataSaver::encodedText(const char16_t* characters, std::int32_t length) const
{
  std::vector<std::uint8_t> bytes;
  if (m_targetVersion < kDwgAC701a) {
    const QvString text(characters, length);
    const char* narrow = text.narrowText();
    bytes.assign(narrow, narrow + text.narrowLength());
  }
  else {
    for (std::int32_t i = 0; i < length; ++i) {
      bytes.push_back(std::uint8_t(characters[i]));
      bytes.push_back(std::uint8_t(characters[i] >> 8));
    }
  }
  bytes.resize(bytes.size() + 4 - bytes.size() % 4, 0);
  return bytes;
}

// ---- Traits ----

void QvGrDataSaver::setColorIndex(std::int16_t index)
{
  QvGiBaseVectorizer::setColorIndex(index);
  writeInt32Record(kGrOpColorIndex, std::uint16_t(index));
}

void QvGrDataSaver::setPackedColor(std::uint32_t packedColor)
{
  QvGiBaseVectorizer::setPackedColor(packedColor);
  writeInt32Record(kGrOpPackedColor, std::int32_t(packedColor));
}

void QvGrDataSaver::setLayerId(const QvDbObjectId& layerId)
{
  QvGiBaseVectorizer::setLayerId(layerId);
  writeInt32Record(kGrOpLayer, layerIndexOf(requireDatabase(), layerId));
}

void QvGrDataSaver::setLinetypeId(const QvDbObjectId& linetypeId)
{
  QvGiBaseVectorizer::setLinetypeId(linetypeId);
  writeInt32Record(kGrOpLinetype, linetypeIndexOf(requireDatabase(), linetypeId));
}

void QvGrDataSaver::setSubentMarker(std::int32_t marker)
{
  QvGiBaseVectorizer::setSubentMarker(marker);
  writeInt32Record(kGrOpSubentMarker, marker);
}

void QvGrDataSaver::setFillKind(int fillKind)
{
  QvGiBaseVectorizer::setFillKind(fillKind);
  writeInt32Record(kGrOpFillKind, fillKind);
}

void QvGrDataSaver::setLwValue(std::int32_t lineweight)
{
  QvGiBaseVectorizer::setLwValue(lineweight);
  writeInt32Record(kGrOpLineweight, lineweight);
}

void QvGrDataSaver::setDashScale(double linetypeScale)
{
  QvGiBaseVectorizer::setDashScale(linetypeScale);
  writeDoubleRecord(kGrOpLinetypeScale, linetypeScale);
}

void QvGrDataSaver::setExtrusionDepth(double thickness)
{
  QvGiBaseVectorizer::setExtrusionDepth(thickness);
  writeDoubleRecord(kGrOpThickness, thickness);
}

void QvGrDataSaver::setPlotStyleRef(int type, const QvDbObjectId& plotStyleId)
{
  QvGiBaseVectorizer::setPlotStyleRef(type, plotStyleId);
  const std::int32_t index = plotStyleIndexOf(requireDatabase(), plotStyleId);
  beginRecord(kGrOpPlotStyle, kHeaderSize + 2 * kIntSize);
  writeInt32(type);
  writeInt32(index);
}

void QvGrDataSaver::setMaterialId(const QvDbObjectId& materialId)
{
  QvGiBaseVectorizer::setMaterialId(materialId);
  const std::uint64_t handle = materialId.handleOf();
  beginRecord(kGrOpMaterial, kHeaderSize + 8);
  writeInt32(std::int32_t(std::uint32_t(handle)));
  writeInt32(std::int32_t(std::uint32_t(handle >> 32)));
}

void QvGrDataSaver::setMaterialMapping(const QvGiMapper* mapping)
{
  QvGiBaseVectorizer::setMaterialMapping(mapping);
  const QvGiMapper recorded = mapping ? *mapping : QvGiMapper();
  beginRecord(kGrOpMaterialMapping, kHeaderSize + 6 * kIntSize + 16 * kDoubleSize);
  writeInt32(0);
  writeInt32(0);
  writeInt32(recorded.projection);
  writeInt32(recorded.tiling);
  writeInt32(recorded.autoTransform);
  writeInt32(0);
  writeMatrix(recorded.transform);
}

// ---- Geometry ----

void QvGrDataSaver::pushModelMatrix(const QvGeMatrix4x4& matrix)
{
  QvGiBaseVectorizer::pushModelMatrix(matrix);
  beginRecord(kGrOpPushMatrix, kHeaderSize + 16 * kDoubleSize);
  writeMatrix(matrix);
}

void QvGrDataSaver::pushModelNormal(const QvGeVector3d& normal)
{
  QvGiBaseVectorizer::pushModelNormal(normal);
  beginRecord(kGrOpPushNormal, kHeaderSize + kPointSize);
  writeVector(normal);
}

void QvGrDataSaver::popModelMatrix()
{
  QvGiBaseVectorizer::popModelMatrix();
  beginRecord(kGrOpPopMatrix, kHeaderSize);
}

void QvGrDataSaver::reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  beginRecord(kGrOpExtents, kHeaderSize + 2 * kPointSize);
  writePoint(minimum);
  writePoint(maximum);
}

namespace {

// How the matrix scales lengths, and whether it mirrors (an arc then turns the other way
// about its moved normal).
double lengthScale(const QvGeMatrix4x4* matrix)
{
  return matrix ? matrix->axisScale() : 1.0;
}

} // namespace

void QvGrDataSaver::drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal)
{
  beginRecord(kGrOpCircle, kHeaderSize + 2 * kPointSize + kDoubleSize);
  writePoint(moved(centre));
  writeDouble(radius * lengthScale(movedBy()));
  writeVector(movedNormal(normal));
}

void QvGrDataSaver::drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third)
{
  beginRecord(kGrOpCircle3Points, kHeaderSize + 3 * kPointSize);
  writePoint(moved(first));
  writePoint(moved(second));
  writePoint(moved(third));
}

void QvGrDataSaver::drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                            const QvGeVector3d& startVector, double sweepAngle, int arcType)
{
  beginRecord(kGrOpArc, kHeaderSize + 3 * kPointSize + 2 * kDoubleSize + kIntSize);
  writePoint(moved(centre));
  writeDouble(radius * lengthScale(movedBy()));
  writeVector(movedNormal(normal));
  writeVector(movedVector(startVector));
  writeDouble(sweepAngle);
  writeInt32(arcType);
}

void QvGrDataSaver::drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                                   int arcType)
{
  beginRecord(kGrOpArc3Points, kHeaderSize + 3 * kPointSize + kIntSize);
  writePoint(moved(start));
  writePoint(moved(middle));
  writePoint(moved(end));
  writeInt32(arcType);
}

void QvGrDataSaver::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                 std::int32_t)
{
  if (count < 0 || (count > 0 && !points))
    throw QvError(eInvalidInput);
  const std::uint64_t size = kHeaderSize + kIntSize + kPointSize * std::uint64_t(count);
  if (normal) {
    beginRecord(kGrOpPolylineWithNormal, size + kPointSize);
    writePoints(count, points);
    writeVector(movedVector(*normal));
    return;
  }
  beginRecord(kGrOpPolyline, size);
  writePoints(count, points);
}

void QvGrDataSaver::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  if (count < 0 || (count > 0 && !points))
    throw QvError(eInvalidInput);
  beginRecord(kGrOpPolygon, kHeaderSize + kIntSize + kPointSize * std::uint64_t(count));
  writePoints(count, points);
}

void QvGrDataSaver::drawNurbs(const QvGeNurbCurve3d& curve)
{
  m_tessellator->emitNurbs(curve);
}

void QvGrDataSaver::drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType)
{
  m_tessellator->emitEllipticArc(arc, endPoints, arcType, nullptr);
}

void QvGrDataSaver::drawXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  beginRecord(kGrOpXline, kHeaderSize + 2 * kPointSize);
  writePoint(moved(first));
  writePoint(moved(second));
}

void QvGrDataSaver::drawRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  beginRecord(kGrOpRay, kHeaderSize + 2 * kPointSize);
  writePoint(moved(base));
  writePoint(moved(through));
}

// ---- Meshes and shells ----

namespace {

// Bytes of count int16 values padded to a multiple of 4.
std::uint64_t shortsSize(std::uint64_t count)
{
  return (count + count % 2) * 2;
}

} // namespace

std::uint64_t QvGrDataSaver::dataBlocksSize(std::uint64_t edgeCount, std::uint64_t faceCount, std::uint64_t vertexCount,
                                            const EdgeAttributes* edges, const FaceAttributes* faces,
                                            const VertexAttributes* vertexData) const
{
  std::uint64_t size = 3 * kIntSize;
  if (edges) {
    size += (edges->colorIndices ? shortsSize(edgeCount) : 0) + (edges->layerIds ? shortsSize(edgeCount) : 0) +
            (edges->linetypeIds ? shortsSize(edgeCount) : 0) + (edges->selectionMarkers ? kIntSize * edgeCount : 0) +
            (edges->visibility ? kIntSize * edgeCount : 0);
  }
  if (faces) {
    size += (faces->colorIndices ? shortsSize(faceCount) : 0) + (faces->layerIds ? shortsSize(faceCount) : 0) +
            (faces->selectionMarkers ? kIntSize * faceCount : 0) + (faces->normals ? kPointSize * faceCount : 0) +
            (faces->visibility ? kIntSize * faceCount : 0);
  }
  if (vertexData)
    size += (vertexData->normals ? kPointSize * vertexCount : 0) + (vertexData->orientation ? kIntSize : 0);
  return size;
}

void QvGrDataSaver::writeDataBlocks(std::uint64_t edgeCount, std::uint64_t faceCount, std::uint64_t vertexCount,
                                    const EdgeAttributes* edges, const FaceAttributes* faces,
                                    const VertexAttributes* vertexData)
{
  const auto shorts = [&](std::uint64_t count, auto value) {
    for (std::uint64_t i = 0; i < count; ++i)
      m_stream->writeBlock(std::array<std::uint8_t, 2>{std::uint8_t(value(i)), std::uint8_t(value(i) >> 8)}.data(), 2);
    if (count % 2)
      m_stream->writeBlock(std::array<std::uint8_t, 2>{}.data(), 2);
  };
  QvDbDatabase* database = (edges && (edges->layerIds || edges->linetypeIds)) || (faces && faces->layerIds)
                               ? requireDatabase()
                               : nullptr;
  const EdgeAttributes noEdges;
  const EdgeAttributes& e = edges ? *edges : noEdges;
  writeInt32(std::int32_t((e.colorIndices ? kGrDataColors : 0) | (e.layerIds ? kGrDataLayers : 0) |
                          (e.linetypeIds ? kGrDataLinetypes : 0) | (e.selectionMarkers ? kGrDataMarkers : 0) |
                          (e.visibility ? kGrDataVisibility : 0)));
  if (e.colorIndices)
    shorts(edgeCount, [&](std::uint64_t i) { return std::uint16_t(e.colorIndices[i]); });
  if (e.layerIds)
    shorts(edgeCount, [&](std::uint64_t i) { return std::uint16_t(layerIndexOf(database, e.layerIds[i])); });
  if (e.linetypeIds)
    shorts(edgeCount, [&](std::uint64_t i) { return std::uint16_t(linetypeIndexOf(database, e.linetypeIds[i])); });
  for (std::uint64_t i = 0; e.selectionMarkers && i < edgeCount; ++i)
    writeInt32(e.selectionMarkers[i]);
  for (std::uint64_t i = 0; e.visibility && i < edgeCount; ++i)
    writeInt32(e.visibility[i]);

  const FaceAttributes noFaces;
  const FaceAttributes& f = faces ? *faces : noFaces;
  writeInt32(std::int32_t((f.colorIndices ? kGrDataColors : 0) | (f.layerIds ? kGrDataLayers : 0) |
                          (f.selectionMarkers ? kGrDataMarkers : 0) | (f.normals ? kGrDataNormals : 0) |
                          (f.visibility ? kGrDataVisibility : 0)));
  if (f.colorIndices)
    shorts(faceCount, [&](std::uint64_t i) { return std::uint16_t(f.colorIndices[i]); });
  if (f.layerIds)
    shorts(faceCount, [&](std::uint64_t i) { return std::uint16_t(layerIndexOf(database, f.layerIds[i])); });
  for (std::uint64_t i = 0; f.selectionMarkers && i < faceCount; ++i)
    writeInt32(f.selectionMarkers[i]);
  for (std::uint64_t i = 0; f.normals && i < faceCount; ++i)
    writeVector(movedVector(f.normals[i]));
  for (std::uint64_t i = 0; f.visibility && i < faceCount; ++i)
    writeInt32(f.visibility[i]);

  const VertexAttributes noVertexData;
  const VertexAttributes& v = vertexData ? *vertexData : noVertexData;
  writeInt32(std::int32_t((v.normals ? kGrDataNormals : 0) | (v.orientation ? kGrDataOrientation : 0)));
  for (std::uint64_t i = 0; v.normals && i < vertexCount; ++i)
    writeVector(movedVector(v.normals[i]));
  if (v.orientation)
    writeInt32(std::int32_t(v.orientation));
}

void QvGrDataSaver::drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                             const EdgeAttributes* edges, const FaceAttributes* faces,
                             const VertexAttributes* vertexData)
{
  const std::uint64_t count = std::uint64_t(rows) * columns;
  if (rows > 0x7FFFFFFF || columns > 0x7FFFFFFF || (count && !vertices))
    throw QvError(eInvalidInput);
  const std::uint64_t faceCount = rows && columns ? std::uint64_t(rows - 1) * (columns - 1) : 0;
  const std::uint64_t edgeCount =
      rows && columns ? std::uint64_t(columns) * (rows - 1) + std::uint64_t(rows) * (columns - 1) : 0;
  beginRecord(kGrOpMesh, kHeaderSize + 2 * kIntSize + kPointSize * count +
                             dataBlocksSize(edgeCount, faceCount, count, edges, faces, vertexData));
  writeInt32(std::int32_t(rows));
  writeInt32(std::int32_t(columns));
  for (std::uint64_t i = 0; i < count; ++i)
    writePoint(moved(vertices[i]));
  writeDataBlocks(edgeCount, faceCount, count, edges, faces, vertexData);
}

void QvGrDataSaver::drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                              const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                              const VertexAttributes* vertexData)
{
  if (vertexCount < 0 || faceListSize < 0 || (vertexCount && !vertices) || (faceListSize && !faceList))
    throw QvError(eInvalidInput);
  std::uint64_t faceCount = 0;
  std::uint64_t edgeCount = 0;
  forEachFaceListVertex(vertexCount, faceListSize, faceList, [&](std::int32_t) { ++edgeCount; });
  for (std::int64_t i = 0; i < faceListSize; i += std::abs(std::int64_t(faceList[i])) + 1)
    ++faceCount;
  beginRecord(kGrOpShell, kHeaderSize + 2 * kIntSize + kPointSize * std::uint64_t(vertexCount) +
                              kIntSize * std::uint64_t(faceListSize) +
                              dataBlocksSize(edgeCount, faceCount, std::uint64_t(vertexCount), edges, faces,
                                             vertexData));
  writePoints(vertexCount, vertices);
  writeInt32(faceListSize);
  for (std::int32_t i = 0; i < faceListSize; ++i)
    writeInt32(faceList[i]);
  writeDataBlocks(edgeCount, faceCount, std::uint64_t(vertexCount), edges, faces, vertexData);
}

// ---- Text ----

void QvGrDataSaver::drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                   const QvGeVector3d& direction, double height, double widthFactor,
                                   double obliqueAngle, const QvString& text)
{
  const std::vector<std::uint8_t> bytes = encodedText(text.text(), text.length());
  const bool wide = m_targetVersion >= kDwgAC701a;
  beginRecord(wide ? kGrOpUnicodeText : kGrOpText, kHeaderSize + 3 * kPointSize + 3 * kDoubleSize + bytes.size());
  writePoint(moved(position));
  writeVector(movedNormal(normal));
  writeVector(movedVector(direction));
  // A scaling moves the height; the width factor is a ratio of the height and stays.
  writeDouble(height * lengthScale(movedBy()));
  writeDouble(widthFactor);
  writeDouble(obliqueAngle);
  writeBytes(bytes);
}

void QvGrDataSaver::drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                   const QvGeVector3d& direction, const char16_t* characters, std::int32_t length,
                                   bool raw, const QvGiTextStyle& style)
{
  const QvString text = length < 0 ? QvString(characters) : QvString(characters, length);
  const std::vector<std::uint8_t> textBytes = encodedText(text.text(), text.length());
  const std::vector<std::uint8_t> fontBytes =
      encodedText(style.fontFileName().text(), style.fontFileName().length());
  const std::vector<std::uint8_t> bigFontBytes =
      encodedText(style.bigFontFileName().text(), style.bigFontFileName().length());
  const bool wide = m_targetVersion >= kDwgAC701a;
  beginRecord(wide ? kGrOpUnicodeStyledText : kGrOpStyledText,
              kHeaderSize + 3 * kPointSize + 2 * kIntSize + 4 * kDoubleSize + 5 * kIntSize + (wide ? 5 * kIntSize : 0) +
                  textBytes.size() + fontBytes.size() + bigFontBytes.size());
  writePoint(moved(position));
  writeVector(movedNormal(normal));
  writeVector(movedVector(direction));
  writeBytes(textBytes);
  writeInt32(text.length());
  writeInt32(raw ? 1 : 0);
  // The style's size follows a scaling, so that moved text keeps its place on the geometry.
  writeDouble(style.textSize * lengthScale(movedBy()));
  writeDouble(style.xScale);
  writeDouble(style.obliqueAngle);
  writeDouble(style.tracking);
  writeInt32(style.isBackward() ? 1 : 0);
  writeInt32(style.isUpsideDown() ? 1 : 0);
  writeInt32(style.isVertical() ? 1 : 0);
  writeInt32(style.flags & kTextStyleUnderlined ? 1 : 0);
  writeInt32(style.flags & kTextStyleOverlined ? 1 : 0);
  for (int i = 0; wide && i < 5; ++i)
    writeInt32(0);
  writeBytes(fontBytes);
  writeBytes(bigFontBytes);
}

// ---- Lightweight polylines, clip boundaries, nested drawables ----

namespace {

// The polyline's own fields in the DWG form, with its bit length.
std::vector<std::uint8_t> polylineFields(const QvDbPolyline& polyline, std::uint64_t& bitCount)
{
  QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  filer->openOnBuffer(nullptr, 0, nullptr);
  polyline.writeOwnDwgFields(filer.get());
  bitCount = filer->bits().bitLength();
  std::vector<std::uint8_t> bytes = filer->bits().buffer();
  bytes.resize(std::size_t((bitCount + 7) / 8));
  return bytes;
}

} // namespace

void QvGrDataSaver::drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment)
{
  const QvSmartPtr<QvDbPolyline> entity(kQvNoCheck, polyline.sourceEntity().get());
  if (!entity || m_targetVersion <= kDwgR2000) {
    // As the lines and arcs it is drawn with.
    forEachPolylineSegment(
        polyline, firstSegment, endSegment,
        [&](const QvGeLineSeg3d& line) {
          const QvGePoint3d points[2] = {line.startPoint(), line.endPoint()};
          drawPolyline(2, points, nullptr, -1);
        },
        [&](const QvGeCircArc3d& arc) {
          const QvGeVector3d start = arc.startPoint() - arc.center();
          drawArc(arc.center(), arc.radius(), arc.normal(), start, arc.sweep(), kGiArcSimple);
        });
    return;
  }
  QvSmartPtr<QvDbPolyline> copy = entity;
  if (const QvGeMatrix4x4* matrix = movedBy()) {
    std::uint64_t bits = 0;
    const std::vector<std::uint8_t> fields = polylineFields(*entity, bits);
    QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
    filer->openOnBuffer(fields.data(), std::uint32_t(fields.size()), nullptr);
    copy = QvDbPolyline::makeObject();
    copy->readOwnDwgFields(filer.get());
    copy->transformInPlace(*matrix);
  }
  std::uint64_t bits = 0;
  const std::vector<std::uint8_t> bytes = polylineFields(*copy, bits);
  beginRecord(kGrOpLwPolyline, kHeaderSize + kIntSize + bytes.size() + 3);
  writeInt32(std::int32_t(bytes.size()));
  writeBytes(bytes);
  writeBytes(std::vector<std::uint8_t>(3, 0));
}

void QvGrDataSaver::beginClipBoundary(const QvGiClipBoundary& boundary)
{
  const std::uint32_t count = boundary.points.length();
  beginRecord(kGrOpPushClip, kHeaderSize + 2 * kPointSize + kIntSize + 16 * std::uint64_t(count) +
                                 2 * 16 * kDoubleSize + 2 * kIntSize + 2 * kDoubleSize + kIntSize);
  writeVector(movedVector(boundary.normal));
  writePoint(moved(boundary.origin));
  writeInt32(std::int32_t(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    writeDouble(boundary.points[i].x);
    writeDouble(boundary.points[i].y);
  }
  writeMatrix(boundary.toClipSpace);
  writeMatrix(boundary.inverseBlockTransform);
  writeInt32(boundary.frontClip ? 1 : 0);
  writeInt32(boundary.backClip ? 1 : 0);
  writeDouble(boundary.frontZ);
  writeDouble(boundary.backZ);
  writeInt32(boundary.drawBoundary ? 1 : 0);
}

void QvGrDataSaver::endClipBoundary()
{
  beginRecord(kGrOpPopClip, kHeaderSize);
}

bool QvGrDataSaver::drawNested(const QvGiDrawable* drawable)
{
  QvDbDatabase* database = m_context.database();
  if (!database || database->currentPROXYGRAPHICS() != 0)
    return QvGiBaseVectorizer::drawNested(drawable);
  drawEntityOutlineBox(drawable, this, database);
  return true;
}

// ---- Transformer ----

QvGrDataTransformer::QvGrDataTransformer(QvStreamBuf* stream, QvDbDatabase* database, const QvGeMatrix4x4& matrix)
    : m_transform(matrix)
    , m_inverse(matrix.inverseCopy())
{
  setup(stream, database, kDwgR2007);
}

void QvGrDataTransformer::pushModelMatrix(const QvGeMatrix4x4& matrix)
{
  // What the pushed space holds is recorded moved by the matrix: the push is seen
  // from the moved space.
  QvGrDataSaver::pushModelMatrix(m_transform * matrix * m_inverse);
}

void QvGrDataTransformer::pushModelNormal(const QvGeVector3d& normal)
{
  pushModelMatrix(QvGeMatrix4x4::frameOfNormal(normal));
}

void QvGrDataTransformer::reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  QvGeExtents3d box(minimum, maximum);
  box.transformByMatrix(m_transform);
  QvGrDataSaver::reportExtents(box.minPoint(), box.maxPoint());
}

void QvGrDataTransformer::beginClipBoundary(const QvGiClipBoundary& boundary)
{
  // The boundary stays where it was on the moved geometry.
  QvGiClipBoundary moved = boundary;
  moved.toClipSpace = boundary.toClipSpace * m_inverse;
  moved.inverseBlockTransform = boundary.inverseBlockTransform * m_inverse;
  QvGrDataSaver::beginClipBoundary(moved);
}

QvBinaryData transformGraphics(const QvBinaryData& graphics, QvDbDatabase* database, const QvGeMatrix4x4& matrix)
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(2048);
  QvStaticRxObject<QvGrDataTransformer> transformer(stream.get(), database, matrix);
  const std::uint8_t header[8] = {};
  stream->writeBlock(header, sizeof(header));
  QvGrDataDrawer(graphics.dataOrNull(), std::uint32_t(graphics.length()), database).interpret(&transformer);
  const std::uint32_t size = stream->size();
  QvBinaryData bytes;
  bytes.setLength(size);
  stream->toStart();
  stream->readBlock(bytes.writableData(), size);
  // The first header word is the stream's whole size, as in any stored graphics: a size
  // less the header would make the transformed bytes disagree with their own format.
  for (int i = 0; i < 4; ++i) {
    bytes.writableData()[i] = std::uint8_t(size >> (8 * i));
    bytes.writableData()[4 + i] = std::uint8_t(std::uint32_t(transformer.recordCount()) >> (8 * i));
  }
  return bytes;
}
