#include "database/graphics/QvGrDataDrawer.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvDbEntityWithGrDataPE.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDbPolyline.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/text/QvDbRText.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvRxObject.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kRecordHeaderSize = 8;
constexpr std::uint64_t kPointBytes = 24;
constexpr std::int32_t kByLayerLinetypeIndex = 0x7FFF;
constexpr std::int32_t kByBlockLinetypeIndex = 0x7FFE;

// Colour methods of a packed colour (its top byte) that stored graphics may name.
bool isKnownColorMethod(std::uint32_t packed)
{
  switch (packed >> 24) {
  case 0xC0:
  case 0xC1:
  case 0xC2:
  case 0xC3:
  case 0xC5:
  case 0xC8:
    return true;
  default:
    return false;
  }
}

// Zero, subnormal, infinite and not-a-number values: their exponent is all 0 or all 1.
bool needsMending(std::uint64_t bits)
{
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  return exponent == 0 || exponent == 0x7FF;
}

// Reads a stream's values at a position, checked against the end of the stream;
// running past it is eEndOfFile. Doubles that need mending read as +0.0, which a
// stream that may be mended also holds there afterwards.
class Cursor
{
public:
  Cursor(const std::uint8_t* bytes, std::uint32_t size, QvBinaryData* mendable)
      : m_bytes(bytes)
      , m_size(size)
      , m_mendable(mendable)
  {
  }

  std::uint32_t position() const { return m_position; }
  void moveTo(std::uint32_t position) { m_position = position; }
  std::uint32_t left() const { return m_size - m_position; }
  bool atEnd() const { return m_position >= m_size; }

  // Throws unless count items of itemSize bytes follow; a negative count or one whose
  // byte size does not fit counts as running past the end.
  void require(std::int64_t count, std::uint64_t itemSize = 1) const
  {
    if (count < 0)
      throw QvError(eInvalidInput);
    const std::uint64_t bytes = std::uint64_t(count) * itemSize;
    if (itemSize && bytes / itemSize != std::uint64_t(count))
      throw QvError(eEndOfFile);
    if (bytes > left())
      throw QvError(eEndOfFile);
  }
  void skip(std::uint64_t count)
  {
    require(std::int64_t(count));
    m_position += std::uint32_t(count);
  }
  std::uint8_t byte()
  {
    require(1);
    return m_bytes[m_position++];
  }
  std::int16_t int16() { return std::int16_t(littleEndian(2)); }
  std::int32_t int32() { return std::int32_t(littleEndian(4)); }
  std::uint64_t uint64() { return littleEndian(8); }
  double real()
  {
    const std::uint64_t bits = uint64();
    if (needsMending(bits)) {
      if (bits != 0 && m_mendable) {
        // A shared stream is copied first; reading goes on in the copy.
        std::uint8_t* writable = m_mendable->writableData();
        std::memset(writable + m_position - 8, 0, 8);
        m_bytes = writable;
      }
      return 0.0;
    }
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  QvGePoint3d point()
  {
    const double x = real();
    const double y = real();
    return QvGePoint3d(x, y, real());
  }
  QvGeVector3d vector()
  {
    const double x = real();
    const double y = real();
    return QvGeVector3d(x, y, real());
  }
  QvGeMatrix4x4 matrix()
  {
    QvGeMatrix4x4 m;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        m(row, column) = real();
    return m;
  }
  // count points, copied out of the stream.
  std::vector<QvGePoint3d> points(std::int64_t count)
  {
    require(count, kPointBytes);
    std::vector<QvGePoint3d> result(static_cast<std::size_t>(count));
    for (QvGePoint3d& p : result)
      p = point();
    return result;
  }
  // A zero-terminated text padded with zeros to the next multiple of 4 above its length.
  QvString narrowString()
  {
    const auto* begin = m_bytes + m_position;
    const void* zero = std::memchr(begin, 0, left());
    if (!zero)
      throw QvError(eEndOfFile);
    const auto length = std::uint32_t(static_cast<const std::uint8_t*>(zero) - begin);
    QvString text(reinterpret_cast<const char*>(begin), int(length), kDefaultNarrowCodePage);
    skip(length + 4 - length % 4);
    return text;
  }
  QvString wideString()
  {
    std::u16string text;
    const std::uint32_t start = m_position;
    for (std::int16_t unit = int16(); unit != 0; unit = int16())
      text.push_back(char16_t(std::uint16_t(unit)));
    m_position = start;
    const std::uint32_t bytes = std::uint32_t(text.size()) * 2;
    skip(bytes + 4 - bytes % 4);
    return QvString(text.c_str());
  }

private:
  // The next size bytes as an unsigned number, lowest byte first.
  std::uint64_t littleEndian(std::uint32_t size)
  {
    require(size);
    std::uint64_t value = 0;
    for (std::uint32_t i = size; i-- > 0;)
      value = value << 8 | m_bytes[m_position + i];
    m_position += size;
    return value;
  }
  const std::uint8_t* m_bytes;
  std::uint32_t m_size;
  std::uint32_t m_position = 0;
  QvBinaryData* m_mendable;
};

// Whether a vector can be made unit; eInvalidInput for the zero vector.
QvGeVector3d unitOrFail(const QvGeVector3d& vector)
{
  if (vector.isZeroLength())
    throw QvError(eInvalidInput);
  return vector.unitCopy();
}

// The arrays of one data block of a mesh or shell, copied out of the stream.
struct DataBlock
{
  std::vector<std::uint16_t> colors;
  std::vector<QvDbObjectId> layers;
  std::vector<QvDbObjectId> linetypes;
  std::vector<std::int32_t> markers;
  std::vector<std::uint8_t> visibility;
  std::vector<QvGeVector3d> normals;
  std::uint32_t orientation = 0;
  bool any = false;
};

class Interpreter
{
public:
  Interpreter(const std::uint8_t* bytes, std::uint32_t size, QvBinaryData* mendable, QvDbDatabase* database,
              QvGiWorldDraw* worldDraw)
      : m_in(bytes, size, mendable)
      , m_size(size)
      , m_database(database)
      , m_worldDraw(worldDraw)
      , m_geometry(worldDraw->worldGeometry())
      , m_traits(worldDraw->traitsInterface())
  {
  }

  void run()
  {
    if (m_size < kRecordHeaderSize)
      return;
    m_in.skip(kRecordHeaderSize);
    while (!m_in.atEnd()) {
      const std::uint32_t start = m_in.position();
      if (m_in.left() < kRecordHeaderSize)
        break;
      const std::int32_t size = m_in.int32();
      const std::int32_t opcode = m_in.int32();
      // A record that would not move the replay forward ends it.
      if (size < std::int32_t(kRecordHeaderSize))
        break;
      const std::uint64_t next = std::uint64_t(start) + std::uint64_t(size);
      try {
        record(opcode);
      }
      catch (const QvError&) {
        // The record is left out; the next one is drawn.
      }
      if (next > m_size)
        break;
      m_in.moveTo(std::uint32_t(next));
    }
    closeOpenScopes();
  }

private:
  enum class Scope
  {
    Matrix,
    Clip
  };

  void record(std::int32_t opcode)
  {
    switch (opcode) {
    case kGrOpExtents: {
      const QvGePoint3d minimum = m_in.point();
      m_geometry.reportExtents(minimum, m_in.point());
      break;
    }
    case kGrOpCircle: {
      const QvGePoint3d centre = m_in.point();
      const double radius = m_in.real();
      m_geometry.drawCircle(centre, radius, m_in.vector());
      break;
    }
    case kGrOpCircle3Points: {
      const QvGePoint3d first = m_in.point();
      const QvGePoint3d second = m_in.point();
      m_geometry.drawCircle3Points(first, second, m_in.point());
      break;
    }
    case kGrOpArc: {
      const QvGePoint3d centre = m_in.point();
      const double radius = m_in.real();
      const QvGeVector3d normal = m_in.vector();
      const QvGeVector3d start = m_in.vector();
      const double sweep = m_in.real();
      m_geometry.drawArc(centre, radius, normal, start, sweep, m_in.int32());
      break;
    }
    case kGrOpArc3Points: {
      const QvGePoint3d start = m_in.point();
      const QvGePoint3d middle = m_in.point();
      const QvGePoint3d end = m_in.point();
      m_geometry.drawArc3Points(start, middle, end, m_in.int32());
      break;
    }
    case kGrOpPolyline:
    case kGrOpPolylineWithNormal: {
      const std::vector<QvGePoint3d> points = m_in.points(m_in.int32());
      if (opcode == kGrOpPolylineWithNormal) {
        const QvGeVector3d normal = m_in.vector();
        m_geometry.drawPolyline(std::int32_t(points.size()), points.data(), &normal, -1);
      }
      else {
        m_geometry.drawPolyline(std::int32_t(points.size()), points.data(), nullptr, -1);
      }
      break;
    }
    case kGrOpPolygon: {
      const std::vector<QvGePoint3d> points = m_in.points(m_in.int32());
      m_geometry.drawPolygon(std::int32_t(points.size()), points.data());
      break;
    }
    case kGrOpMesh:
      mesh();
      break;
    case kGrOpShell:
      shell();
      break;
    case kGrOpText:
    case kGrOpUnicodeText:
      text(opcode == kGrOpUnicodeText);
      break;
    case kGrOpStyledText:
    case kGrOpUnicodeStyledText:
      styledText(opcode == kGrOpUnicodeStyledText);
      break;
    case kGrOpXline: {
      const QvGePoint3d first = m_in.point();
      m_geometry.drawXline(first, m_in.point());
      break;
    }
    case kGrOpRay: {
      const QvGePoint3d base = m_in.point();
      m_geometry.drawRay(base, m_in.point());
      break;
    }
    case kGrOpColorIndex:
      m_traits.setColorIndex(std::int16_t(m_in.int32() & 0xFFFF));
      break;
    case kGrOpLayer: {
      const QvDbObjectId layer = layerIdAt(requireDatabase(), m_in.int32(), QvDbObjectId());
      if (!layer.isNullId())
        m_traits.setLayerId(layer);
      break;
    }
    case kGrOpLinetype: {
      // 32767 and 32766 stand for ByLayer and ByBlock, as real files write them; any
      // other index without a record sets the null linetype, which draws solid.
      QvDbDatabase* database = requireDatabase();
      const std::int32_t index = m_in.int32() & 0x7FFF;
      m_traits.setLinetypeId(index == kByLayerLinetypeIndex   ? byLayerLinetypeId(database)
                             : index == kByBlockLinetypeIndex ? byBlockLinetypeId(database)
                                                              : linetypeIdAt(database, index, QvDbObjectId()));
      break;
    }
    case kGrOpSubentMarker:
      m_traits.setSubentMarker(m_in.int32());
      break;
    case kGrOpFillKind:
      m_traits.setFillKind(m_in.int32());
      break;
    case kGrOpPackedColor: {
      std::uint32_t packed = 0;
      for (int i = 0; i < 4; ++i)
        packed |= std::uint32_t(m_in.byte()) << (8 * i);
      if (!isKnownColorMethod(packed))
        throw QvError(eInvalidInput);
      m_traits.setPackedColor(packed);
      break;
    }
    case kGrOpLineweight:
      m_traits.setLwValue(m_in.int32());
      break;
    case kGrOpLinetypeScale:
      m_traits.setDashScale(m_in.real());
      break;
    case kGrOpThickness:
      m_traits.setExtrusionDepth(m_in.real());
      break;
    case kGrOpPlotStyle: {
      const std::int32_t type = m_in.int32();
      m_traits.setPlotStyleRef(type, plotStyleNameIdAt(requireDatabase(), m_in.int32()));
      break;
    }
    case kGrOpPushClip:
      pushClip();
      break;
    case kGrOpPopClip:
      pop(Scope::Clip);
      break;
    case kGrOpPushMatrix:
      m_geometry.pushModelMatrix(m_in.matrix());
      m_scopes.push_back(Scope::Matrix);
      break;
    case kGrOpPushNormal: {
      const QvGeVector3d normal = unitOrFail(m_in.vector());
      m_geometry.pushModelNormal(normal);
      m_scopes.push_back(Scope::Matrix);
      break;
    }
    case kGrOpPopMatrix:
      pop(Scope::Matrix);
      break;
    case kGrOpLwPolyline:
      lwPolyline();
      break;
    case kGrOpMaterial: {
      const QvDbHandleValue handle(m_in.uint64());
      m_traits.setMaterialId(requireDatabase()->idFromHandle(handle, false));
      break;
    }
    case kGrOpMaterialMapping: {
      QvGiMapper mapping;
      m_in.skip(2 * 4);
      mapping.projection = m_in.int32();
      mapping.tiling = m_in.int32();
      mapping.autoTransform = m_in.int32();
      m_in.skip(4);
      mapping.transform = m_in.matrix();
      m_traits.setMaterialMapping(&mapping);
      break;
    }
    default:
      // Records without drawing (0, 15, 17, 21), the unimplemented 37 and unknown
      // opcodes are passed over by their size.
      break;
    }
  }

  QvDbDatabase* requireDatabase()
  {
    if (!m_database)
      m_database = m_worldDraw->drawContext() ? m_worldDraw->drawContext()->database() : nullptr;
    if (!m_database)
      throw QvError(eNoDatabase);
    return m_database;
  }

  void pushClip()
  {
    QvGiClipBoundary boundary;
    boundary.normal = m_in.vector();
    boundary.origin = m_in.point();
    const std::int32_t count = m_in.int32();
    m_in.require(count, 16);
    for (std::int32_t i = 0; i < count; ++i) {
      const double x = m_in.real();
      boundary.points.append(QvGePoint2d(x, m_in.real()));
    }
    boundary.toClipSpace = m_in.matrix();
    boundary.inverseBlockTransform = m_in.matrix();
    boundary.frontClip = m_in.int32() != 0;
    boundary.backClip = m_in.int32() != 0;
    boundary.frontZ = m_in.real();
    boundary.backZ = m_in.real();
    boundary.drawBoundary = m_in.int32() != 0;
    m_geometry.beginClipBoundary(boundary);
    m_scopes.push_back(Scope::Clip);
  }

  // Closes the innermost open scope of the kind; nothing when none is open.
  void pop(Scope kind)
  {
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
      if (*it != kind)
        continue;
      m_scopes.erase(std::next(it).base());
      close(kind);
      return;
    }
  }

  void close(Scope kind)
  {
    if (kind == Scope::Matrix)
      m_geometry.popModelMatrix();
    else
      m_geometry.endClipBoundary();
  }

  void closeOpenScopes()
  {
    while (!m_scopes.empty()) {
      const Scope kind = m_scopes.back();
      m_scopes.pop_back();
      try {
        close(kind);
      }
      catch (const QvError&) {
      }
    }
  }

  // int16 values, padded to a multiple of 4 bytes.
  std::vector<std::int16_t> shorts(std::uint64_t count)
  {
    m_in.require(std::int64_t(count), 2);
    std::vector<std::int16_t> values(count);
    for (std::int16_t& value : values)
      value = m_in.int16();
    if (count % 2)
      m_in.int16();
    return values;
  }

  std::vector<std::int32_t> ints(std::uint64_t count)
  {
    m_in.require(std::int64_t(count), 4);
    std::vector<std::int32_t> values(count);
    for (std::int32_t& value : values)
      value = m_in.int32();
    return values;
  }

  std::vector<QvGeVector3d> vectors(std::uint64_t count)
  {
    m_in.require(std::int64_t(count), kPointBytes);
    std::vector<QvGeVector3d> values(count);
    for (QvGeVector3d& value : values)
      value = m_in.vector();
    return values;
  }

  // A block's flag word; at the end of the stream a missing one counts as 0.
  std::uint32_t flagWord() { return m_in.atEnd() ? 0 : std::uint32_t(m_in.int32()); }

  // Layer and linetype indices as ids; an index without a record gives the fallback.
  std::vector<QvDbObjectId> tableIds(const std::vector<std::int16_t>& indices, bool layers,
                                     const QvDbObjectId& fallback)
  {
    QvDbDatabase* database = requireDatabase();
    std::vector<QvDbObjectId> ids;
    ids.reserve(indices.size());
    for (std::int16_t index : indices)
      ids.push_back(layers ? layerIdAt(database, index, fallback) : linetypeIdAt(database, index, fallback));
    return ids;
  }

  static std::vector<std::uint8_t> visibilities(const std::vector<std::int32_t>& values)
  {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (std::int32_t value : values)
      bytes.push_back(std::uint8_t(value & 0xFF));
    return bytes;
  }

  void edgeBlock(std::uint64_t count, DataBlock& block, const QvDbObjectId& layerFallback,
                 const QvDbObjectId& linetypeFallback)
  {
    const std::uint32_t flags = flagWord();
    block.any = flags != 0;
    if (flags & kGrDataColors)
      for (std::int16_t value : shorts(count))
        block.colors.push_back(std::uint16_t(value));
    if (flags & kGrDataLayers)
      block.layers = tableIds(shorts(count), true, layerFallback);
    if (flags & kGrDataLinetypes)
      block.linetypes = tableIds(shorts(count), false, linetypeFallback);
    if (flags & kGrDataMarkers)
      block.markers = ints(count);
    if (flags & kGrDataVisibility)
      block.visibility = visibilities(ints(count));
  }

  void faceBlock(std::uint64_t count, DataBlock& block, const QvDbObjectId& layerFallback)
  {
    const std::uint32_t flags = flagWord();
    block.any = flags != 0;
    if (flags & kGrDataColors)
      for (std::int16_t value : shorts(count))
        block.colors.push_back(std::uint16_t(value));
    if (flags & kGrDataLayers)
      block.layers = tableIds(shorts(count), true, layerFallback);
    if (flags & kGrDataMarkers)
      block.markers = ints(count);
    if (flags & kGrDataNormals)
      block.normals = vectors(count);
    if (flags & kGrDataVisibility)
      block.visibility = visibilities(ints(count));
  }

  void vertexBlock(std::uint64_t count, DataBlock& block)
  {
    const std::uint32_t flags = flagWord();
    block.any = flags != 0;
    if (flags & kGrDataNormals)
      block.normals = vectors(count);
    if (flags & kGrDataOrientation)
      block.orientation = std::uint32_t(m_in.int32());
  }

  template <class T>
  static const T* dataOrNull(const std::vector<T>& values)
  {
    return values.empty() ? nullptr : values.data();
  }

  // Reads the three blocks and draws through the call with the attribute records (null
  // for a block without arrays).
  template <class Draw>
  void withDataBlocks(std::uint64_t edgeCount, std::uint64_t faceCount, std::uint64_t vertexCount,
                      const QvDbObjectId& layerFallback, const QvDbObjectId& linetypeFallback, Draw draw)
  {
    DataBlock edgeData;
    DataBlock faceData;
    DataBlock vertexData;
    edgeBlock(edgeCount, edgeData, layerFallback, linetypeFallback);
    faceBlock(faceCount, faceData, layerFallback);
    vertexBlock(vertexCount, vertexData);
    EdgeAttributes edges;
    edges.colorIndices = dataOrNull(edgeData.colors);
    edges.layerIds = dataOrNull(edgeData.layers);
    edges.linetypeIds = dataOrNull(edgeData.linetypes);
    edges.selectionMarkers = dataOrNull(edgeData.markers);
    edges.visibility = dataOrNull(edgeData.visibility);
    FaceAttributes faces;
    faces.colorIndices = dataOrNull(faceData.colors);
    faces.layerIds = dataOrNull(faceData.layers);
    faces.selectionMarkers = dataOrNull(faceData.markers);
    faces.visibility = dataOrNull(faceData.visibility);
    faces.normals = dataOrNull(faceData.normals);
    VertexAttributes vertices;
    vertices.normals = dataOrNull(vertexData.normals);
    vertices.orientation = vertexData.orientation;
    draw(edgeData.any ? &edges : nullptr, faceData.any ? &faces : nullptr, vertexData.any ? &vertices : nullptr);
  }

  void mesh()
  {
    const std::int32_t rows = m_in.int32();
    const std::int32_t columns = m_in.int32();
    if (rows < 0 || columns < 0)
      throw QvError(eInvalidInput);
    const std::uint64_t count = std::uint64_t(rows) * std::uint64_t(columns);
    const std::vector<QvGePoint3d> vertices = m_in.points(std::int64_t(count));
    const std::uint64_t r = std::uint64_t(rows);
    const std::uint64_t c = std::uint64_t(columns);
    const std::uint64_t faces = rows && columns ? (r - 1) * (c - 1) : 0;
    const std::uint64_t edges = rows && columns ? c * (r - 1) + r * (c - 1) : 0;
    QvDbDatabase* database = requireDatabase();
    withDataBlocks(edges, faces, count, layerZeroRecordId(database), byLayerLinetypeId(database),
                   [&](const EdgeAttributes* e, const FaceAttributes* f, const VertexAttributes* v) {
                     m_geometry.drawMesh(std::uint32_t(rows), std::uint32_t(columns), vertices.data(), e, f, v);
                   });
  }

  void shell()
  {
    const std::int32_t vertexCount = m_in.int32();
    const std::vector<QvGePoint3d> vertices = m_in.points(vertexCount);
    const std::int32_t listSize = m_in.int32();
    const std::vector<std::int32_t> faceList = ints(std::uint64_t(listSize < 0 ? -1 : listSize));
    // Every index is checked against the vertices before anything is drawn.
    std::uint64_t faces = 0;
    std::uint64_t edges = 0;
    for (std::size_t i = 0; i < faceList.size();) {
      const std::int64_t n = faceList[i] < 0 ? -std::int64_t(faceList[i]) : std::int64_t(faceList[i]);
      ++faces;
      edges += std::uint64_t(n);
      i += std::size_t(n) + 1;
    }
    forEachFaceListVertex(vertexCount, listSize, faceList.data(), [](std::int32_t) {});
    withDataBlocks(edges, faces, std::uint64_t(vertexCount), QvDbObjectId(), QvDbObjectId(),
                   [&](const EdgeAttributes* e, const FaceAttributes* f, const VertexAttributes* v) {
                     m_geometry.drawShell(vertexCount, vertices.data(), listSize, faceList.data(), e, f, v);
                   });
  }

  void text(bool wide)
  {
    const QvGePoint3d position = m_in.point();
    const QvGeVector3d normal = m_in.vector();
    const QvGeVector3d direction = m_in.vector();
    const double height = m_in.real();
    const double widthFactor = m_in.real();
    const double oblique = m_in.real();
    const QvString content = wide ? m_in.wideString() : m_in.narrowString();
    m_geometry.drawTextScaled(position, unitOrFail(normal), unitOrFail(direction), height, widthFactor, oblique,
                              content);
  }

  void styledText(bool wide)
  {
    const QvGePoint3d position = m_in.point();
    const QvGeVector3d normal = m_in.vector();
    const QvGeVector3d direction = m_in.vector();
    const QvString content = wide ? m_in.wideString() : m_in.narrowString();
    const std::int32_t storedLength = m_in.int32();
    const bool raw = m_in.int32() != 0;
    QvGiTextStyle style;
    style.putTextSize(m_in.real());
    style.putXScale(m_in.real());
    style.putObliqueAngle(m_in.real());
    style.putTracking(m_in.real());
    style.putBackward(m_in.int32() != 0);
    style.putUpsideDown(m_in.int32() != 0);
    style.putVertical(m_in.int32() != 0);
    style.putUnderlined(m_in.int32() != 0);
    style.putOverlined(m_in.int32() != 0);
    if (wide)
      m_in.skip(5 * 4);
    const QvString fontFile = wide ? m_in.wideString() : m_in.narrowString();
    const QvString bigFontFile = wide ? m_in.wideString() : m_in.narrowString();
    QvDbDatabase* database = requireDatabase();
    style.codePage = database->currentDWGCODEPAGE();
    if (!fontFile.isEmpty() || !bigFontFile.isEmpty()) {
      style.putFontFileName(fontFile);
      style.putBigFontFileName(bigFontFile);
    }
    style.loadFonts(database);
    // The unicode form draws its stored number of characters, never more than it holds.
    std::int32_t length = content.length();
    if (wide && storedLength >= 0 && storedLength < length)
      length = storedLength;
    m_geometry.drawTextStyled(position, unitOrFail(normal), unitOrFail(direction), content.text(), length, raw, style);
  }

  void lwPolyline()
  {
    const std::int32_t count = m_in.int32();
    m_in.require(count);
    m_in.require(std::int64_t(count) + 3);
    const std::uint32_t start = m_in.position();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (std::uint8_t& byte : bytes)
      byte = m_in.byte();
    m_in.moveTo(start + std::uint32_t(count) + 3);
    QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
    filer->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), nullptr);
    const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
    if (const int result = polyline->readOwnDwgFields(filer.get()))
      throw QvError(result);
    polyline->drawInWorld(m_worldDraw);
  }

  Cursor m_in;
  std::uint32_t m_size;
  QvDbDatabase* m_database;
  QvGiWorldDraw* m_worldDraw;
  QvGiWorldGeometry& m_geometry;
  QvGiSubEntityTraits& m_traits;
  std::vector<Scope> m_scopes;
};

} // namespace

QvGrDataDrawer::QvGrDataDrawer(const std::uint8_t* bytes, std::uint32_t size, QvDbDatabase* database)
    : m_bytes(bytes)
    , m_size(bytes ? size : 0)
    , m_database(database)
{
}

QvGrDataDrawer::QvGrDataDrawer(QvBinaryData& mendable, QvDbDatabase* database)
    : QvGrDataDrawer(mendable.dataOrNull(), std::uint32_t(mendable.length()), database)
{
  m_mendable = &mendable;
}

bool QvGrDataDrawer::interpret(QvGiWorldDraw* worldDraw)
{
  if (m_size == 0)
    return true;
  Interpreter(m_bytes, m_size, m_mendable, m_database, worldDraw).run();
  return true;
}

void drawEntityOutlineBox(const QvGiDrawable* drawable, QvGiWorldDraw* worldDraw, QvDbDatabase* database)
{
  QvGeExtents3d extents;
  if (drawable->geometricExtents(extents) != eOk || !extents.isValidExtents())
    return;
  const QvGePoint3d low = extents.minPoint();
  const QvGePoint3d high = extents.maxPoint();
  QvGiTextStyle style;
  if (database)
    giTextStyleFromRecordId(database->databaseImpl()->standardTextStyleId, style);
  const QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::cast(drawable);
  const QvString text = proxy ? proxy->keptClassName() : drawable->classOf()->className();
  QvGiWorldGeometry& geometry = worldDraw->worldGeometry();
  geometry.drawTextStyled(low, QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, text.text(), -1, false, style);
  const auto rectangle = [&](double z) {
    const QvGePoint3d corners[5] = {{low.x, low.y, z}, {high.x, low.y, z}, {high.x, high.y, z}, {low.x, high.y, z},
                                    {low.x, low.y, z}};
    geometry.drawPolyline(5, corners, nullptr, -1);
  };
  rectangle(low.z);
  if (low.z == high.z)
    return;
  rectangle(high.z);
  for (int i = 0; i < 4; ++i) {
    const double x = i == 0 || i == 3 ? low.x : high.x;
    const double y = i < 2 ? low.y : high.y;
    const QvGePoint3d edge[2] = {{x, y, low.z}, {x, y, high.z}};
    geometry.drawPolyline(2, edge, nullptr, -1);
  }
}

namespace {

// The drawing of the entity classes that keep their graphics.
class StoredGraphicsDrawing : public QvDbEntityWithGrDataPE
{
public:
  bool drawStoredGraphics(const QvDbEntity* entity, QvGiWorldDraw* worldDraw) const override
  {
    const int kind = worldDraw->regenKind();
    QvGiContext* context = worldDraw->drawContext();
    QvDbDatabase* contextDatabase = context ? context->database() : nullptr;
    const QvDbHostAppServices* host = contextDatabase ? contextDatabase->hostServices() : nullptr;
    const std::int32_t show = host ? host->getPROXYSHOW() : 1;
    if (show != 1 && kind != kGiForExplode && kind != kGiSaveWorldDrawForProxy && kind != kGiForExtents) {
      if (show == 2)
        drawEntityOutlineBox(entity, worldDraw, contextDatabase);
      return true;
    }
    // The stream is the entity's own: the doubles drawing mends stay mended in it.
    QvBinaryData& bytes = entity->entityImpl()->savedGraphics;
    QvGrDataDrawer drawer(bytes, entity->entityImpl()->database());
    return drawer.interpret(worldDraw);
  }
};

} // namespace

void makeStoredGraphicsDrawing(QvRxObjectPtr* result)
{
  qvdetail::pseudoConstruct<StoredGraphicsDrawing>(result);
}

void attachStoredGraphicsDrawing()
{
  // Each class gets an object of its own, made through the extension's descriptor.
  for (QvRxClass* keeping : {QvDbProxyEntity::classDescriptor(), QvDbRText::classDescriptor()})
    keeping->setProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor(),
                                  QvDbEntityWithGrDataPE::makeThroughClass().get());
}

void detachStoredGraphicsDrawing()
{
  for (QvRxClass* keeping : {QvDbProxyEntity::classDescriptor(), QvDbRText::classDescriptor()})
    if (keeping)
      keeping->removeProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
}
