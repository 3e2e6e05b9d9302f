#include "graphics/gi/QvGiGeometryRecorder.h"

#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeTolerance.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

enum Opcode : std::int32_t
{
  kOpCircle = 1,
  kOpCircle3Points = 2,
  kOpArc = 3,
  kOpArc3Points = 4,
  kOpPolyline = 5,
  kOpPolygon = 7,
  kOpMesh = 8,
  kOpShell = 9,
  kOpText = 11,
  kOpShape = 12,
  kOpNurbs = 13,
  kOpEllipticArc = 14,
  kOpRasterImage = 15,
  kOpMetafile = 16,
  kOpXline = 17,
  kOpRay = 18,
};

const QvGeVector3d kZeroVector(0.0, 0.0, 0.0);
const QvGeVector3d kUpVector(0.0, 0.0, 1.0);

// The flags of polyline, polygon and arc records: what follows and, in the compact layout,
// how. Most geometry of a drawing lies in one plane with +Z its normal, and its points
// keep that plane's z once, or not at all when it is +0.0; every value comes back as it
// went in, bit for bit. The stream layout's polylines carry the first three only.
enum RecordFlags : std::int32_t
{
  kHasNormal = 1,
  kHasExtrusion = 2,
  kHasMarker = 4,
  // The normal is +Z and takes no bytes.
  kNormalUp = 8,
  // The points have one z, kept once before them, and keep only x and y themselves.
  kSharedZ = 16,
  // That z (an arc's: its centre's and start vector's) is +0.0 and takes no bytes.
  kZeroZ = 32,
};

bool sameBits(double a, double b)
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool isUp(const QvGeVector3d& v)
{
  return sameBits(v.x, 0.0) && sameBits(v.y, 0.0) && sameBits(v.z, 1.0);
}

// kSharedZ, with kZeroZ, when the points allow it.
std::int32_t runFlags(const QvGePoint3d* points, std::int32_t n)
{
  if (n <= 0)
    return 0;
  for (std::int32_t i = 1; i < n; ++i)
    if (!sameBits(points[i].z, points[0].z))
      return 0;
  return kSharedZ | (sameBits(points[0].z, 0.0) ? kZeroZ : 0);
}

} // namespace

QvGiAttributeCounts meshAttributeCounts(std::uint64_t rows, std::uint64_t columns)
{
  if (rows == 0 || columns == 0)
    return {};
  return {rows * (columns - 1) + columns * (rows - 1), (rows - 1) * (columns - 1), rows * columns};
}

// One pass over the loops: every loop's size counts as edges, a positive count
// also as a face; a loop running past the list ends the walk.
QvGiAttributeCounts shellAttributeCounts(std::int32_t vertexCount, std::int32_t listSize, const std::int32_t* list)
{
  QvGiAttributeCounts counts;
  counts.vertices = std::uint64_t(std::max(vertexCount, 0));
  if (!list)
    return counts;
  for (std::int64_t i = 0; i < listSize;) {
    const std::int64_t n = list[i];
    const std::int64_t size = n < 0 ? -n : n;
    counts.edges += std::uint64_t(size);
    counts.faces += n > 0 ? 1 : 0;
    i += size + 1;
  }
  return counts;
}

namespace {

class Writer
{
public:
  explicit Writer(QvGiByteSink& sink)
      : m_sink(sink)
      , m_compact(sink.layout() == QvGiCallLayout::Compact)
  {
  }
  bool compact() const { return m_compact; }
  template <class T> void value(T v) { m_sink.put(&v, sizeof v); }
  void point(const QvGePoint3d& p) { values(&p.x, 3); }
  void points(const QvGePoint3d* p, std::uint64_t count)
  {
    static_assert(sizeof(QvGePoint3d) == 3 * sizeof(double));
    values(p ? &p->x : nullptr, 3 * count);
  }
  void vector(const QvGeVector3d& v) { values(&v.x, 3); }
  void optionalVector(const QvGeVector3d* v) { vector(v ? *v : kZeroVector); }
  // A normal, which takes no bytes in the compact layout when kNormalUp stands for it.
  void normal(const QvGeVector3d& v)
  {
    if (!m_compact || !isUp(v))
      vector(v);
  }
  // Without its z when flags has kZeroZ.
  void planarPoint(const QvGePoint3d& p, std::int32_t flags) { values(&p.x, flags & kZeroZ ? 2 : 3); }
  void planarVector(const QvGeVector3d& v, std::int32_t flags) { values(&v.x, flags & kZeroZ ? 2 : 3); }
  // The compact layout's point run: the count, the flags with those of the run and of the
  // normal, the shared z and the points.
  void pointRun(const QvGePoint3d* points, std::int32_t n, std::int32_t flags, const QvGeVector3d* normal)
  {
    flags |= runFlags(points, n) | (normal ? kHasNormal | (isUp(*normal) ? kNormalUp : 0) : 0);
    value(n);
    value(flags);
    if ((flags & (kSharedZ | kZeroZ)) == kSharedZ)
      value(points[0].z);
    for (std::int32_t i = 0; i < n; ++i)
      values(&points[i].x, flags & kSharedZ ? 2 : 3);
  }
  void values(const double* v, std::uint64_t count) { block(v, count * sizeof(double)); }
  void block(const void* bytes, std::uint64_t count)
  {
    if (count > 0xFFFFFFFFu)
      raiseError(eOutOfMemory);
    if (count > 0)
      m_sink.put(bytes, std::uint32_t(count));
  }
  void reference(QvGiReferenceKind kind, const void* object) { m_sink.putReference(kind, object); }
  void ids(const QvDbObjectId* ids, std::uint64_t count)
  {
    for (std::uint64_t i = 0; i < count; ++i)
      m_sink.putReference(QvGiReferenceKind::ObjectId, ids[i].stub());
  }
  // A presence byte, 1 when the call gave the array, then its elements (none for a count
  // of 0, such as the edges of a single vertex).
  template <class T> void array(const T* elements, std::uint64_t count)
  {
    value(std::uint8_t(elements != nullptr));
    if (elements)
      block(elements, count * sizeof(T));
  }
  void idArray(const QvDbObjectId* elements, std::uint64_t count)
  {
    value(std::uint8_t(elements != nullptr));
    if (elements)
      ids(elements, count);
  }

  void edgeBlock(const EdgeAttributes* a, std::uint64_t n)
  {
    value(std::uint8_t(a != nullptr));
    if (!a)
      return;
    array(a->colorIndices, n);
    array(a->trueColors, n);
    idArray(a->layerIds, n);
    idArray(a->linetypeIds, n);
    array(a->selectionMarkers, n);
    array(a->visibility, n);
  }
  void faceBlock(const FaceAttributes* a, std::uint64_t n)
  {
    value(std::uint8_t(a != nullptr));
    if (!a)
      return;
    array(a->colorIndices, n);
    array(a->trueColors, n);
    idArray(a->layerIds, n);
    array(a->selectionMarkers, n);
    array(a->normals, n);
    array(a->visibility, n);
  }
  void vertexBlock(const VertexAttributes* a, std::uint64_t n)
  {
    value(std::uint8_t(a != nullptr));
    if (!a)
      return;
    value(std::int16_t(a->orientation));
    array(a->normals, n);
    array(a->trueColors, n);
  }

private:
  QvGiByteSink& m_sink;
  const bool m_compact;
};

// Reads the values of one record; every array is checked against the bytes that
// remain before it is allocated. Values whose reading differs by layout take it as L.
class Reader
{
public:
  explicit Reader(QvGiByteSource& source)
      : m_source(source)
  {
  }
  // Inlined always, as take is, in the replay of every record.
  template <class T> [[gnu::always_inline]] T value()
  {
    T v;
    m_source.take(&v, sizeof v);
    return v;
  }
  bool flag() { return value<std::uint8_t>() != 0; }
  QvGePoint3d point()
  {
    QvGePoint3d p;
    m_source.take(&p.x, 3 * sizeof(double));
    return p;
  }
  QvGeVector3d vector()
  {
    QvGeVector3d v;
    m_source.take(&v.x, 3 * sizeof(double));
    return v;
  }
  // +Z when the compact layout's flags have kNormalUp.
  template <QvGiCallLayout L> QvGeVector3d normal(std::int32_t flags)
  {
    if constexpr (L == QvGiCallLayout::Compact)
      if (flags & kNormalUp)
        return kUpVector;
    return vector();
  }
  // With a z of +0.0 when flags has kZeroZ.
  QvGePoint3d planarPoint(std::int32_t flags)
  {
    QvGePoint3d p;
    m_source.take(&p.x, (flags & kZeroZ ? 2 : 3) * sizeof(double));
    return p;
  }
  QvGeVector3d planarVector(std::int32_t flags)
  {
    QvGeVector3d v;
    m_source.take(&v.x, (flags & kZeroZ ? 2 : 3) * sizeof(double));
    return v;
  }
  // Whether a vector read stands for an absent one: of zero length within the global
  // tolerance in the compact layout, with each component that close to 0 in the stream's.
  template <QvGiCallLayout L> static bool absent(const QvGeVector3d& v)
  {
    if constexpr (L == QvGiCallLayout::Compact) {
      return v.isZeroLength(geGlobalTolerance);
    } else {
      const double tolerance = geGlobalTolerance.equalVector;
      return std::abs(v.x) <= tolerance && std::abs(v.y) <= tolerance && std::abs(v.z) <= tolerance;
    }
  }
  template <QvGiCallLayout L> const QvGeVector3d* optionalVector(QvGeVector3d& storage)
  {
    storage = vector();
    return absent<L>(storage) ? nullptr : &storage;
  }
  // A non-negative int32 count.
  [[gnu::always_inline]] std::uint32_t count()
  {
    const std::int32_t n = value<std::int32_t>();
    if (n < 0)
      raiseError(eInvalidInput);
    return std::uint32_t(n);
  }
  template <class T> void elements(std::vector<T>& into, std::uint64_t n)
  {
    if (n > m_source.remaining() / sizeof(T))
      raiseError(eEndOfFile);
    into.resize(std::size_t(n));
    if (n > 0)
      m_source.take(into.data(), std::uint32_t(n * sizeof(T)));
  }
  void points(std::vector<QvGePoint3d>& into, std::uint64_t n)
  {
    checkPoints(n, 3);
    into.resize(std::size_t(n));
    for (QvGePoint3d& p : into)
      p = point();
  }
  // The points of a run, each x and y with the shared z when there is one. Short runs
  // stay in the caller's buffer of the size given, so that lines and small polylines
  // replay without allocating; longer ones go to the vector. Null for none.
  [[gnu::always_inline]] const QvGePoint3d* points(QvGePoint3d* small, std::size_t smallSize,
                                                   std::vector<QvGePoint3d>& large, std::uint64_t n,
                                                   const double* sharedZ)
  {
    const std::uint32_t stride = (sharedZ ? 2 : 3) * sizeof(double);
    // The window of a metafile's entry holds the whole run: its bytes are checked and
    // taken at once.
    const std::uint8_t* run = m_source.takeInWindow(n * stride);
    if (!run)
      checkPoints(n, sharedZ ? 2 : 3);
    if (n == 0)
      return nullptr;
    QvGePoint3d* into = small;
    if (n > smallSize) {
      large.resize(std::size_t(n));
      into = large.data();
    }
    for (std::uint64_t i = 0; i < n; ++i) {
      std::uint8_t taken[3 * sizeof(double)];
      const std::uint8_t* bytes = run ? run + i * stride : taken;
      if (!run)
        m_source.take(taken, stride);
      QvGePoint3d& p = into[i];
      if (sharedZ) {
        std::memcpy(&p.x, bytes, 2 * sizeof(double));
        p.z = *sharedZ;
      } else {
        std::memcpy(&p.x, bytes, 3 * sizeof(double));
      }
    }
    return into;
  }
  // The object a text, shape, image or metafile call refers to; none is eInvalidInput.
  template <class T> const T& reference(QvGiReferenceKind kind)
  {
    const void* object = m_source.takeReference(kind);
    if (!object)
      raiseError(eInvalidInput);
    return *static_cast<const T*>(object);
  }
  void ids(std::vector<QvDbObjectId>& into, std::uint64_t n)
  {
    // A reference takes four bytes at least.
    if (n > m_source.remaining() / sizeof(std::int32_t))
      raiseError(eEndOfFile);
    into.resize(std::size_t(n));
    for (QvDbObjectId& id : into)
      id = QvDbObjectId(static_cast<QvIdStub*>(const_cast<void*>(m_source.takeReference(QvGiReferenceKind::ObjectId))));
  }
  // An array behind its presence byte; null when absent or empty.
  template <class T> const T* array(std::vector<T>& into, std::uint64_t n)
  {
    if (!flag() || n == 0)
      return nullptr;
    if constexpr (std::is_same_v<T, QvGeVector3d>) {
      checkPoints(n, 3);
      into.resize(std::size_t(n));
      for (QvGeVector3d& v : into)
        v = vector();
    } else if constexpr (std::is_same_v<T, QvDbObjectId>) {
      ids(into, n);
    } else {
      elements(into, n);
    }
    return into.data();
  }

private:
  // Whether n points of the coordinates given remain.
  void checkPoints(std::uint64_t n, std::uint32_t coordinates) const
  {
    if (n > m_source.remaining() / (coordinates * sizeof(double)))
      raiseError(eEndOfFile);
  }

  QvGiByteSource& m_source;
};

// The points of one polyline or polygon record as it replays, with the compact record's
// flags; in the stream layout the count and the points alone.
struct PointRun
{
  // Inlined always: lines and polylines make most records.
  template <QvGiCallLayout L> [[gnu::always_inline]] const QvGePoint3d* read(Reader& in)
  {
    count = in.count();
    if constexpr (L == QvGiCallLayout::Stream)
      return in.points(small, std::size(small), large, count, nullptr);
    flags = in.value<std::int32_t>();
    double z = 0.0;
    if ((flags & (kSharedZ | kZeroZ)) == kSharedZ)
      z = in.value<double>();
    return in.points(small, std::size(small), large, count, flags & kSharedZ ? &z : nullptr);
  }
  // Left unset: a record of lines and small polylines replays without clearing them, and
  // read writes every point it hands out.
  PointRun() {}
  union
  {
    QvGePoint3d small[8];
  };
  std::vector<QvGePoint3d> large;
  std::uint32_t count = 0;
  std::int32_t flags = 0;
};

// The arrays of the three attribute blocks of one mesh or shell while it replays.
struct AttributeStore
{
  EdgeAttributes edges;
  FaceAttributes faces;
  VertexAttributes vertices;
  std::vector<std::uint16_t> edgeColors, faceColors;
  std::vector<std::uint32_t> edgeTrueColors, faceTrueColors, vertexTrueColors;
  std::vector<QvDbObjectId> edgeLayers, edgeLinetypes, faceLayers;
  std::vector<std::int32_t> edgeMarkers, faceMarkers;
  std::vector<std::uint8_t> edgeVisibility, faceVisibility;
  std::vector<QvGeVector3d> faceNormals, vertexNormals;
  const EdgeAttributes* edgePointer = nullptr;
  const FaceAttributes* facePointer = nullptr;
  const VertexAttributes* vertexPointer = nullptr;

  void read(Reader& in, const QvGiAttributeCounts& n)
  {
    if (in.flag()) {
      edges.colorIndices = in.array(edgeColors, n.edges);
      edges.trueColors = in.array(edgeTrueColors, n.edges);
      edges.layerIds = in.array(edgeLayers, n.edges);
      edges.linetypeIds = in.array(edgeLinetypes, n.edges);
      edges.selectionMarkers = in.array(edgeMarkers, n.edges);
      edges.visibility = in.array(edgeVisibility, n.edges);
      edgePointer = &edges;
    }
    if (in.flag()) {
      faces.colorIndices = in.array(faceColors, n.faces);
      faces.trueColors = in.array(faceTrueColors, n.faces);
      faces.layerIds = in.array(faceLayers, n.faces);
      faces.selectionMarkers = in.array(faceMarkers, n.faces);
      faces.normals = in.array(faceNormals, n.faces);
      faces.visibility = in.array(faceVisibility, n.faces);
      facePointer = &faces;
    }
    if (in.flag()) {
      vertices.orientation = std::uint32_t(std::int32_t(in.value<std::int16_t>()));
      vertices.normals = in.array(vertexNormals, n.vertices);
      vertices.trueColors = in.array(vertexTrueColors, n.vertices);
      vertexPointer = &vertices;
    }
  }
};

const QvGePoint3d* pointsOrNull(const std::vector<QvGePoint3d>& points)
{
  return points.empty() ? nullptr : points.data();
}

// Inlined always into the replay's loop, its one caller.
template <QvGiCallLayout L>
[[gnu::always_inline]] inline void replayOne(Reader& in, std::int32_t opcode, QvGiConveyorGeometry& out)
{
  constexpr bool compact = L == QvGiCallLayout::Compact;
  QvGeVector3d extrusion;
  switch (opcode) {
  case kOpCircle: {
    const QvGePoint3d centre = in.point();
    const double radius = in.value<double>();
    const QvGeVector3d normal = in.vector();
    out.emitCircle(centre, radius, normal, in.optionalVector<L>(extrusion));
    return;
  }
  case kOpCircle3Points: {
    const QvGePoint3d a = in.point(), b = in.point(), c = in.point();
    out.emitCircle3Points(a, b, c, in.optionalVector<L>(extrusion));
    return;
  }
  case kOpArc: {
    if constexpr (!compact) {
      const QvGePoint3d centre = in.point();
      const double radius = in.value<double>();
      const QvGeVector3d normal = in.vector(), start = in.vector();
      const double sweep = in.value<double>();
      const std::int32_t kind = in.value<std::int16_t>();
      out.emitArc(centre, radius, normal, start, sweep, kind, in.optionalVector<L>(extrusion));
    } else {
      const std::int32_t kind = in.value<std::int16_t>();
      const std::int32_t flags = in.value<std::int16_t>();
      const QvGePoint3d centre = in.planarPoint(flags);
      const double radius = in.value<double>();
      const QvGeVector3d normal = in.normal<L>(flags);
      const QvGeVector3d start = in.planarVector(flags);
      const double sweep = in.value<double>();
      if (flags & kHasExtrusion)
        extrusion = in.vector();
      out.emitArc(centre, radius, normal, start, sweep, kind, flags & kHasExtrusion ? &extrusion : nullptr);
    }
    return;
  }
  case kOpArc3Points: {
    const QvGePoint3d a = in.point(), b = in.point(), c = in.point();
    const std::int32_t kind = in.value<std::int16_t>();
    out.emitArc3Points(a, b, c, kind, in.optionalVector<L>(extrusion));
    return;
  }
  case kOpPolyline: {
    PointRun run;
    const QvGePoint3d* points = run.read<L>(in);
    const std::int32_t flags = compact ? run.flags : in.value<std::int32_t>();
    QvGeVector3d normal;
    if (flags & kHasNormal)
      normal = in.normal<L>(flags);
    if (flags & kHasExtrusion)
      extrusion = in.vector();
    const std::int32_t marker = (flags & kHasMarker) ? in.value<std::int32_t>() : -1;
    out.emitPolyline(std::int32_t(run.count), points, (flags & kHasNormal) ? &normal : nullptr,
                     (flags & kHasExtrusion) ? &extrusion : nullptr, marker);
    return;
  }
  case kOpPolygon: {
    PointRun run;
    const QvGePoint3d* points = run.read<L>(in);
    QvGeVector3d normal = kZeroVector;
    const QvGeVector3d* extrusionPointer = nullptr;
    if constexpr (compact) {
      if (run.flags & kHasNormal)
        normal = in.normal<L>(run.flags);
      if (run.flags & kHasExtrusion)
        extrusion = in.vector();
      extrusionPointer = run.flags & kHasExtrusion ? &extrusion : nullptr;
    } else {
      normal = in.vector();
      extrusionPointer = in.optionalVector<L>(extrusion);
    }
    // The compact flags say whether a normal was given; the stream layout writes an absent
    // one as zero, which with an extrusion passes as read and without one replays absent.
    const bool hasNormal = compact ? (run.flags & kHasNormal) != 0 : extrusionPointer || !in.absent<L>(normal);
    const QvGeVector3d* normalPointer = hasNormal ? &normal : nullptr;
    out.emitPolygon(std::int32_t(run.count), points, normalPointer, extrusionPointer);
    return;
  }
  case kOpMesh: {
    const std::uint32_t rows = in.value<std::uint32_t>(), columns = in.value<std::uint32_t>();
    std::vector<QvGePoint3d> vertices;
    in.points(vertices, std::uint64_t(rows) * columns);
    AttributeStore attributes;
    attributes.read(in, meshAttributeCounts(rows, columns));
    out.emitMesh(rows, columns, pointsOrNull(vertices), attributes.edgePointer, attributes.facePointer,
                 attributes.vertexPointer);
    return;
  }
  case kOpShell: {
    std::vector<QvGePoint3d> vertices;
    in.points(vertices, in.count());
    std::vector<std::int32_t> faceList;
    in.elements(faceList, in.count());
    const auto vertexCount = std::int32_t(vertices.size()), listSize = std::int32_t(faceList.size());
    AttributeStore attributes;
    attributes.read(in, shellAttributeCounts(vertexCount, listSize, faceList.data()));
    out.emitShell(vertexCount, pointsOrNull(vertices), listSize, faceList.empty() ? nullptr : faceList.data(),
                  attributes.edgePointer, attributes.facePointer, attributes.vertexPointer);
    return;
  }
  case kOpText: {
    const QvGePoint3d position = in.point();
    const QvGeVector3d u = in.vector(), v = in.vector();
    std::vector<char16_t> characters;
    in.elements(characters, in.count());
    const bool raw = in.flag();
    const auto& style = in.reference<QvGiTextStyle>(QvGiReferenceKind::TextStyle);
    const std::u16string text(characters.begin(), characters.end());
    out.emitText(position, u, v, text.c_str(), std::int32_t(text.size()), raw, style, in.optionalVector<L>(extrusion));
    return;
  }
  case kOpShape: {
    const QvGePoint3d position = in.point();
    const QvGeVector3d u = in.vector(), v = in.vector();
    const std::int32_t number = in.value<std::int32_t>();
    const auto& style = in.reference<QvGiTextStyle>(QvGiReferenceKind::TextStyle);
    out.emitShape(position, u, v, number, style, in.optionalVector<L>(extrusion));
    return;
  }
  case kOpNurbs: {
    const std::int32_t degree = in.value<std::int32_t>();
    std::vector<double> knots, weights;
    std::vector<QvGePoint3d> controlPoints;
    in.elements(knots, in.count());
    in.points(controlPoints, in.count());
    in.elements(weights, in.count());
    const bool periodic = compact && in.flag();
    QvGeDoubleArray knotValues, weightValues;
    QvGePoint3dArray controlValues;
    for (double k : knots)
      knotValues.append(k);
    for (double w : weights)
      weightValues.append(w);
    for (const QvGePoint3d& p : controlPoints)
      controlValues.append(p);
    const QvGeNurbCurve3d curve(degree, QvGeKnotSequence(knotValues), controlValues, weightValues, periodic);
    out.emitNurbs(curve);
    return;
  }
  case kOpEllipticArc: {
    const QvGePoint3d centre = in.point();
    const QvGeVector3d major = in.vector(), minor = in.vector();
    const double start = in.value<double>(), end = in.value<double>();
    const std::int32_t kind = in.value<std::int16_t>();
    const std::int16_t flags = in.value<std::int16_t>();
    if (flags & 1)
      extrusion = in.vector();
    QvGePoint3d endPoints[2];
    if (flags & 2) {
      endPoints[0] = in.point();
      endPoints[1] = in.point();
    }
    // The axes as recorded: a transformation that squashes the arc's plane leaves one of
    // zero length, which the arc's constructors refuse through the error hook.
    QvGeEllipArc3d arc;
    arc.assignAxisVectors(centre, major, minor, start, end);
    out.emitEllipticArc(arc, (flags & 2) ? endPoints : nullptr, kind, (flags & 1) ? &extrusion : nullptr);
    return;
  }
  case kOpRasterImage: {
    const QvGePoint3d origin = in.point();
    const QvGeVector3d u = in.vector(), v = in.vector();
    const auto& image = in.reference<QvGiRasterImage>(QvGiReferenceKind::RasterImage);
    std::vector<QvGePoint2d> boundary;
    const std::uint32_t count = in.count();
    std::vector<double> coordinates;
    in.elements(coordinates, std::uint64_t(count) * 2);
    for (std::uint32_t i = 0; i < count; ++i)
      boundary.emplace_back(coordinates[2 * i], coordinates[2 * i + 1]);
    const std::uint32_t transparency = in.flag() ? 1 : 0;
    const double brightness = in.value<double>(), contrast = in.value<double>(), fade = in.value<double>();
    out.emitRasterImage(origin, u, v, image, boundary.empty() ? nullptr : boundary.data(),
                        std::int32_t(boundary.size()), transparency, brightness, contrast, fade);
    return;
  }
  case kOpMetafile: {
    const QvGePoint3d origin = in.point();
    const QvGeVector3d u = in.vector(), v = in.vector();
    const auto& metafile = in.reference<QvGiMetafile>(QvGiReferenceKind::Metafile);
    const bool first = in.flag();
    const bool second = in.flag();
    out.emitMetafile(origin, u, v, metafile, first, second);
    return;
  }
  case kOpXline:
  case kOpRay: {
    const QvGePoint3d a = in.point(), b = in.point();
    if (opcode == kOpXline)
      out.emitXline(a, b);
    else
      out.emitRay(a, b);
    return;
  }
  default:
    raiseError(eInvalidInput);
  }
}

} // namespace

std::int32_t QvGiReferenceTable::add(QvGiReferenceKind kind, const void* object)
{
  m_entries.push_back({kind, object});
  return std::int32_t(m_entries.size() - 1);
}

const void* QvGiReferenceTable::at(QvGiReferenceKind kind, std::int32_t index) const
{
  if (index < 0 || std::size_t(index) >= m_entries.size() || m_entries[std::size_t(index)].kind != kind)
    raiseError(eInvalidInput);
  return m_entries[std::size_t(index)].object;
}

void QvGiCallEncoder::emitLwPolyline(const QvGiPolyline&, const QvGeMatrix4x4*, std::uint32_t, std::uint32_t) {}

void QvGiCallEncoder::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                   const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  Writer out(m_sink);
  const std::int32_t n = points ? std::max(count, 0) : 0;
  const std::int32_t flags = (extrusion ? kHasExtrusion : 0) | (baseMarker != -1 ? kHasMarker : 0);
  out.value(kOpPolyline);
  if (out.compact()) {
    out.pointRun(points, n, flags, normal);
  } else {
    out.value(n);
    out.points(points, std::uint64_t(n));
    out.value(flags | (normal ? kHasNormal : 0));
  }
  if (normal)
    out.normal(*normal);
  if (extrusion)
    out.vector(*extrusion);
  if (baseMarker != -1)
    out.value(baseMarker);
}

void QvGiCallEncoder::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                  const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  const std::int32_t n = points ? std::max(count, 0) : 0;
  out.value(kOpPolygon);
  if (!out.compact()) {
    out.value(n);
    out.points(points, std::uint64_t(n));
    out.optionalVector(normal);
    out.optionalVector(extrusion);
    return;
  }
  // An extrusion of zero length replays absent, as none.
  const bool hasExtrusion = extrusion && !extrusion->isZeroLength(geGlobalTolerance);
  out.pointRun(points, n, hasExtrusion ? kHasExtrusion : 0, normal);
  if (normal)
    out.normal(*normal);
  if (hasExtrusion)
    out.vector(*extrusion);
}

void QvGiCallEncoder::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  Writer out(m_sink);
  out.value(kOpXline);
  out.point(first);
  out.point(second);
}

void QvGiCallEncoder::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  Writer out(m_sink);
  out.value(kOpRay);
  out.point(base);
  out.point(through);
}

void QvGiCallEncoder::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                               const EdgeAttributes* edges, const FaceAttributes* faces,
                               const VertexAttributes* vertexData)
{
  Writer out(m_sink);
  if (!vertices)
    rows = columns = 0;
  const QvGiAttributeCounts counts = meshAttributeCounts(rows, columns);
  out.value(kOpMesh);
  out.value(rows);
  out.value(columns);
  out.points(vertices, counts.vertices);
  out.edgeBlock(edges, counts.edges);
  out.faceBlock(faces, counts.faces);
  out.vertexBlock(vertexData, counts.vertices);
}

void QvGiCallEncoder::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                                const VertexAttributes* vertexData)
{
  Writer out(m_sink);
  const std::int32_t v = vertices ? std::max(vertexCount, 0) : 0;
  const std::int32_t l = faceList ? std::max(faceListSize, 0) : 0;
  const QvGiAttributeCounts counts = shellAttributeCounts(v, l, faceList);
  out.value(kOpShell);
  out.value(v);
  out.points(vertices, std::uint64_t(v));
  out.value(l);
  out.block(faceList, std::uint64_t(l) * sizeof(std::int32_t));
  out.edgeBlock(edges, counts.edges);
  out.faceBlock(faces, counts.faces);
  out.vertexBlock(vertexData, counts.vertices);
}

void QvGiCallEncoder::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                        const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpCircle3Points);
  out.point(first);
  out.point(second);
  out.point(third);
  out.optionalVector(extrusion);
}

void QvGiCallEncoder::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                 const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpCircle);
  out.point(centre);
  out.value(radius);
  out.vector(normal);
  out.optionalVector(extrusion);
}

void QvGiCallEncoder::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                     std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpArc3Points);
  out.point(start);
  out.point(onArc);
  out.point(end);
  out.value(std::int16_t(arcKind));
  out.optionalVector(extrusion);
}

void QvGiCallEncoder::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                              const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                              const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpArc);
  if (!out.compact()) {
    out.point(centre);
    out.value(radius);
    out.vector(normal);
    out.vector(startVector);
    out.value(sweepAngle);
    out.value(std::int16_t(arcKind));
    out.optionalVector(extrusion);
    return;
  }
  // An extrusion of zero length replays absent, as none.
  const bool hasExtrusion = extrusion && !extrusion->isZeroLength(geGlobalTolerance);
  const bool planar = sameBits(centre.z, 0.0) && sameBits(startVector.z, 0.0);
  const std::int32_t flags = (isUp(normal) ? kNormalUp : 0) | (hasExtrusion ? kHasExtrusion : 0) | (planar ? kZeroZ : 0);
  out.value(std::int16_t(arcKind));
  out.value(std::int16_t(flags));
  out.planarPoint(centre, flags);
  out.value(radius);
  out.normal(normal);
  out.planarVector(startVector, flags);
  out.value(sweepAngle);
  if (hasExtrusion)
    out.vector(*extrusion);
}

void QvGiCallEncoder::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                      const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpEllipticArc);
  out.point(arc.centerPoint());
  out.vector(arc.majorAxis());
  out.vector(arc.minorAxis());
  out.value(arc.startAngle());
  out.value(arc.endAngle());
  out.value(std::int16_t(arcKind));
  out.value(std::int16_t((extrusion ? 1 : 0) | (endPoints ? 2 : 0)));
  if (extrusion)
    out.vector(*extrusion);
  if (endPoints) {
    out.point(endPoints[0]);
    out.point(endPoints[1]);
  }
}

void QvGiCallEncoder::emitNurbs(const QvGeNurbCurve3d& curve)
{
  std::int32_t degree = 0;
  bool rational = false, periodic = false;
  QvGeKnotSequence knots;
  QvGePoint3dArray controlPoints;
  QvGeDoubleArray weights;
  curve.getNurbsData(degree, rational, periodic, knots, controlPoints, weights);
  Writer out(m_sink);
  out.value(kOpNurbs);
  out.value(degree);
  out.value(std::int32_t(knots.length()));
  for (std::uint32_t i = 0; i < knots.length(); ++i)
    out.value(knots[i]);
  out.value(std::int32_t(controlPoints.length()));
  out.points(controlPoints.dataOrNull(), controlPoints.length());
  out.value(std::int32_t(weights.length()));
  for (std::uint32_t i = 0; i < weights.length(); ++i)
    out.value(weights[i]);
  if (out.compact())
    out.value(std::uint8_t(periodic));
}

void QvGiCallEncoder::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                               const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                               const QvGeVector3d* extrusion)
{
  // A negative length means the characters end at their terminator.
  std::int32_t n = 0;
  if (characters)
    n = length >= 0 ? length : std::int32_t(std::char_traits<char16_t>::length(characters));
  Writer out(m_sink);
  out.value(kOpText);
  out.point(position);
  out.vector(u);
  out.vector(v);
  out.value(n);
  out.block(characters, std::uint64_t(n) * sizeof(char16_t));
  out.value(std::uint8_t(raw));
  out.reference(QvGiReferenceKind::TextStyle, &style);
  out.optionalVector(extrusion);
}

void QvGiCallEncoder::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  Writer out(m_sink);
  out.value(kOpShape);
  out.point(position);
  out.vector(u);
  out.vector(v);
  out.value(shapeNumber);
  out.reference(QvGiReferenceKind::TextStyle, &style);
  out.optionalVector(extrusion);
}

void QvGiCallEncoder::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                      const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                      std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                      double contrast, double fade)
{
  Writer out(m_sink);
  const std::int32_t n = boundary ? std::max(boundaryCount, 0) : 0;
  out.value(kOpRasterImage);
  out.point(origin);
  out.vector(u);
  out.vector(v);
  out.reference(QvGiReferenceKind::RasterImage, &image);
  out.value(n);
  for (std::int32_t i = 0; i < n; ++i) {
    out.value(boundary[i].x);
    out.value(boundary[i].y);
  }
  out.value(std::uint8_t(transparency != 0));
  out.value(brightness);
  out.value(contrast);
  out.value(fade);
}

void QvGiCallEncoder::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                   const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  Writer out(m_sink);
  out.value(kOpMetafile);
  out.point(origin);
  out.vector(u);
  out.vector(v);
  out.reference(QvGiReferenceKind::Metafile, &metafile);
  out.value(std::uint8_t(firstFlag));
  out.value(std::uint8_t(secondFlag));
}

namespace {

template <QvGiCallLayout L> void replayAll(QvGiByteSource& source, QvGiConveyorGeometry& destination)
{
  Reader in(source);
  while (source.hasMore())
    replayOne<L>(in, in.value<std::int32_t>(), destination);
}

} // namespace

void replayEncodedCalls(QvGiByteSource& source, QvGiConveyorGeometry& destination)
{
  if (source.layout() == QvGiCallLayout::Compact)
    replayAll<QvGiCallLayout::Compact>(source, destination);
  else
    replayAll<QvGiCallLayout::Stream>(source, destination);
}

QvGiGeometryRecorder::QvGiGeometryRecorder()
    : QvGiCallEncoder(static_cast<QvGiByteSink&>(*this))
    , QvGiByteSink(QvGiCallLayout::Stream)
    , QvGiByteSource(QvGiCallLayout::Stream)
{
  m_stream.assignPageSize(4096);
}

void QvGiGeometryRecorder::replay(QvGiConveyorGeometry& destination)
{
  replayEncodedCalls(*this, destination);
}

std::vector<std::uint8_t> QvGiGeometryRecorder::bytes()
{
  const std::uint32_t position = m_stream.position();
  std::vector<std::uint8_t> result(m_stream.size());
  m_stream.toStart();
  if (!result.empty())
    m_stream.readBlock(result.data(), std::uint32_t(result.size()));
  m_stream.moveTo(std::int32_t(position), 0);
  return result;
}

void QvGiGeometryRecorder::assignBytes(const std::vector<std::uint8_t>& bytes)
{
  m_stream.toStart();
  m_stream.cutAtPosition();
  if (!bytes.empty())
    m_stream.writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  m_stream.toStart();
}

void QvGiGeometryRecorder::put(const void* bytes, std::uint32_t count)
{
  m_stream.writeBlock(bytes, count);
}

void QvGiGeometryRecorder::putReference(QvGiReferenceKind, const void* object)
{
  m_stream.writeBlock(&object, sizeof object);
}

void QvGiGeometryRecorder::takeBeyondWindow(void* bytes, std::uint32_t count)
{
  m_stream.readBlock(bytes, count);
}

std::uint32_t QvGiGeometryRecorder::remaining() const
{
  return m_stream.size() - m_stream.position();
}

const void* QvGiGeometryRecorder::takeReference(QvGiReferenceKind)
{
  const void* object = nullptr;
  take(&object, sizeof object);
  return object;
}
