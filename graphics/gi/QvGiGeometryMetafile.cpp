#include "graphics/gi/QvGiGeometryMetafile.h"

#include "graphics/gi/QvGiBlockPool.h"
#include "graphics/gi/QvGiGeometryRecorder.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <new>
#include <type_traits>
#include <vector>

QV_DEFINE_MEMBERS(QvGiGeometryMetafile, QvGiMetafile, u"QvGiGeometryMetafile")
QV_DEFINE_MEMBERS(QvGiMetafiler, QvGiConveyorNode, u"QvGiMetafiler")

namespace {

enum EntryKind : std::uint32_t
{
  kEntryCall,
  kEntryTraits,
  kEntryRecord,
};

// An entry's header: the kind in the top two bits, the byte count below.
using EntryHeader = std::uint32_t;
constexpr unsigned kKindShift = 30;
constexpr std::uint32_t kSizeMask = (1u << kKindShift) - 1;

// A traits entry holds a counted reference to its shared traits.
const QvGiGeometryMetafile::SharedTraits& traitsAt(const std::uint8_t* bytes)
{
  const QvGiGeometryMetafile::SharedTraits* traits;
  std::memcpy(&traits, bytes, sizeof traits);
  return *traits;
}

QvSmartPtr<QvGiGeometryMetafile::SharedTraits> shareTraits(const SubEntityTraitsRecord& traits)
{
  QvSmartPtr<QvGiGeometryMetafile::SharedTraits> shared =
      QvRxObjectImpl<QvGiGeometryMetafile::SharedTraits>::createObject();
  shared->traits = traits;
  return shared;
}

void applyTraits(const SubEntityTraitsRecord& recorded, QvGiConveyorContext* context)
{
  if (!context)
    return;
  QvGiSubEntityTraits& traits = context->traitsInterface();
  traits.setPackedColor(recorded.color);
  traits.setFillKind(recorded.fillKind);
  traits.setLayerId(recorded.layerId);
  traits.setLinetypeId(recorded.linetypeId);
  traits.setDashScale(recorded.linetypeScale);
  traits.setLwValue(recorded.lineweight);
  traits.setPlotStyleRef(recorded.plotStyleType, recorded.plotStyleId);
  traits.setMaterialId(recorded.materialId);
  context->applyEffectiveTraits();
}

} // namespace

// What the calls refer to, and the records of other kinds; most metafiles need none.
struct QvGiGeometryMetafile::Kept
{
  QvGiReferenceTable references;
  // A list never moves what it holds.
  std::forward_list<QvGiTextStyle> styles;
  std::vector<QvRxObjectPtr> clones;
  std::vector<std::unique_ptr<Record>> records;
};

// Where a call is encoded: its bytes into a scratch buffer, grown once and reused, that
// the metafile appends whole; its references into the metafile's table, with owned copies
// of the text style, image or metafile the call refers to.
class QvGiGeometryMetafile::CallSink final : public QvGiByteSink
{
public:
  CallSink(QvGiGeometryMetafile& metafile, std::vector<std::uint8_t>& bytes)
      : QvGiByteSink(QvGiCallLayout::Compact)
      , m_metafile(metafile)
      , m_bytes(bytes)
  {
    m_bytes.clear();
  }
  void put(const void* bytes, std::uint32_t count) override
  {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), in, in + count);
  }
  void putReference(QvGiReferenceKind kind, const void* object) override
  {
    const std::int32_t index = object ? m_metafile.kept().references.add(kind, object) : -1;
    put(&index, sizeof index);
  }
  const QvGiTextStyle& keep(const QvGiTextStyle& style) { return m_metafile.kept().styles.emplace_front(style); }
  // A clone of the object that answers to T, kept with the metafile.
  template <class T> const T& keepClone(const QvRxObject& object)
  {
    QvRxObjectPtr copy = object.cloneObject();
    QvSmartPtr<T> typed = T::cast(copy.get());
    if (!typed)
      raiseError(eNotThatKindOfClass);
    m_metafile.kept().clones.push_back(copy);
    return *typed;
  }

private:
  QvGiGeometryMetafile& m_metafile;
  std::vector<std::uint8_t>& m_bytes;
};

// The bytes of one call entry, with the metafile's references.
class QvGiGeometryMetafile::CallSource final : public QvGiByteSource
{
public:
  CallSource(const QvGiGeometryMetafile& metafile, const std::uint8_t* bytes, std::uint32_t size)
      : QvGiByteSource(QvGiCallLayout::Compact)
      , m_metafile(metafile)
  {
    m_window = bytes;
    m_windowEnd = bytes + size;
  }
  std::uint32_t remaining() const override { return std::uint32_t(m_windowEnd - m_window); }
  const void* takeReference(QvGiReferenceKind kind) override
  {
    std::int32_t index;
    take(&index, sizeof index);
    if (index == -1)
      return nullptr;
    if (!m_metafile.m_kept)
      raiseError(eInvalidInput);
    return m_metafile.m_kept->references.at(kind, index);
  }

protected:
  // The window holds the whole entry.
  void takeBeyondWindow(void*, std::uint32_t) override { raiseError(eEndOfFile); }

private:
  const QvGiGeometryMetafile& m_metafile;
};

QvGiGeometryMetafile::QvGiGeometryMetafile() = default;

QvGiGeometryMetafile::~QvGiGeometryMetafile()
{
  clear();
  QvGiBlockPool::release(m_entries, m_capacity);
}

void QvGiGeometryMetafile::resizeBuffer(std::uint32_t capacity)
{
  std::uint8_t* moved = nullptr;
  if (capacity != 0) {
    try {
      moved = static_cast<std::uint8_t*>(QvGiBlockPool::allocate(capacity));
    } catch (const std::bad_alloc&) {
      raiseError(eOutOfMemory);
    }
    if (m_size != 0)
      std::memcpy(moved, m_entries, std::min(m_size, capacity));
  }
  QvGiBlockPool::release(m_entries, m_capacity);
  m_entries = moved;
  m_capacity = capacity;
}

void QvGiGeometryMetafile::shrinkToFit()
{
  // The pool's blocks come in steps: a smaller size of the same step would only copy.
  if (QvGiBlockPool::blockSize(m_size) < m_capacity)
    resizeBuffer(std::uint32_t(QvGiBlockPool::blockSize(m_size)));
}

QvSmartPtr<QvGiGeometryMetafile> QvGiGeometryMetafile::createObject()
{
  return QvGiPooledObject<QvGiGeometryMetafile>::createObject();
}

QvGiGeometryMetafile::Kept& QvGiGeometryMetafile::kept()
{
  if (!m_kept)
    m_kept = std::make_unique<Kept>();
  return *m_kept;
}

void QvGiGeometryMetafile::appendEntry(std::uint32_t kind, const void* bytes, std::size_t size)
{
  const std::size_t needed = std::size_t(m_size) + sizeof(EntryHeader) + size;
  if (size > kSizeMask || needed > 0xFFFFFFFFu)
    raiseError(eOutOfMemory);
  if (needed > m_capacity) {
    // Grown once by the whole entry: an entry that follows a single one sizes the buffer exactly.
    const std::size_t capacity = std::min<std::size_t>(
        QvGiBlockPool::blockSize(std::max<std::size_t>(needed, 2 * std::size_t(m_capacity))), 0xFFFFFFFFu);
    resizeBuffer(std::uint32_t(capacity));
  }
  const EntryHeader header = kind << kKindShift | std::uint32_t(size);
  std::memcpy(m_entries + m_size, &header, sizeof header);
  if (size > 0)
    std::memcpy(m_entries + m_size + sizeof header, bytes, size);
  m_size = std::uint32_t(needed);
  ++m_count;
}

template <class Visit> void QvGiGeometryMetafile::visitEntries(Visit visit) const
{
  for (std::uint32_t offset = 0; offset < m_size;) {
    EntryHeader header;
    std::memcpy(&header, m_entries + offset, sizeof header);
    offset += sizeof header;
    const std::uint32_t size = header & kSizeMask;
    if constexpr (std::is_same_v<decltype(visit(0u, m_entries, 0u)), bool>) {
      if (!visit(header >> kKindShift, m_entries + offset, size))
        return;
    } else {
      visit(header >> kKindShift, m_entries + offset, size);
    }
    offset += size;
  }
}

void QvGiGeometryMetafile::playCalls(const std::uint8_t* bytes, std::uint32_t size,
                                     QvGiConveyorGeometry& geometry) const
{
  CallSource source(*this, bytes, size);
  replayEncodedCalls(source, geometry);
}

const QvGiGeometryMetafile::Record& QvGiGeometryMetafile::recordAt(const std::uint8_t* bytes) const
{
  std::uint32_t index;
  std::memcpy(&index, bytes, sizeof index);
  return *m_kept->records[index];
}

void QvGiGeometryMetafile::play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const
{
  visitEntries([&](std::uint32_t kind, const std::uint8_t* bytes, std::uint32_t size) {
    if (kind == kEntryCall)
      playCalls(bytes, size, geometry);
    else if (kind == kEntryTraits)
      applyTraits(traitsAt(bytes).traits, context);
    else
      recordAt(bytes).play(geometry, context);
  });
}

bool QvGiGeometryMetafile::playFirstTraits(QvGiConveyorContext* context) const
{
  bool applied = false;
  visitEntries([&](std::uint32_t kind, const std::uint8_t* bytes, std::uint32_t) {
    if (kind != kEntryTraits)
      return true;
    applyTraits(traitsAt(bytes).traits, context);
    applied = true;
    return false;
  });
  return applied;
}

void QvGiGeometryMetafile::copyContentsFrom(const QvRxObject* source)
{
  QvSmartPtr<QvGiGeometryMetafile> other = QvGiGeometryMetafile::cast(source);
  if (!other)
    raiseError(eNotThatKindOfClass);
  clear();
  // Calls played into a metafiler are recorded again with fresh copies of what they keep.
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(this);
  other->visitEntries([&](std::uint32_t kind, const std::uint8_t* bytes, std::uint32_t size) {
    if (kind == kEntryCall)
      other->playCalls(bytes, size, *metafiler);
    else if (kind == kEntryTraits)
      addTraits(traitsAt(bytes));
    else
      other->recordAt(bytes).copyInto(*this);
  });
  metafiler->setMetafile(nullptr);
}

void QvGiGeometryMetafile::clear()
{
  visitEntries([](std::uint32_t kind, const std::uint8_t* bytes, std::uint32_t) {
    if (kind == kEntryTraits)
      traitsAt(bytes).releaseRef();
  });
  m_size = 0;
  m_kept.reset();
  m_count = 0;
}

void QvGiGeometryMetafile::appendRecord(std::unique_ptr<Record> record)
{
  std::vector<std::unique_ptr<Record>>& records = kept().records;
  const auto index = std::uint32_t(records.size());
  records.push_back(std::move(record));
  appendEntry(kEntryRecord, &index, sizeof index);
}

void QvGiGeometryMetafile::addTraits(const SubEntityTraitsRecord& traits)
{
  addTraits(*shareTraits(traits));
}

void QvGiGeometryMetafile::addTraits(const SharedTraits& traits)
{
  const SharedTraits* shared = &traits;
  appendEntry(kEntryTraits, &shared, sizeof shared);
  traits.retain();
}

QvGiMetafiler::QvGiMetafiler()
    : m_breakdown(*this)
{
}

QvSmartPtr<QvGiMetafiler> QvGiMetafiler::createObject()
{
  return QvRxObjectImpl<QvGiMetafiler>::createObject();
}

void QvGiMetafiler::setMetafile(QvGiGeometryMetafile* metafile)
{
  if (m_metafile && m_metafile.get() != metafile)
    m_metafile->shrinkToFit();
  m_metafile = metafile;
  // Room at once for the few entries most recordings hold, instead of growing by steps: the
  // end of the recording gives back what it left unused.
  if (metafile && metafile->m_capacity == 0)
    metafile->resizeBuffer(kFirstRoom);
}

void QvGiMetafiler::addTraits(const SubEntityTraitsRecord& traits)
{
  if (!m_metafile)
    return;
  for (const QvSmartPtr<QvGiGeometryMetafile::SharedTraits>& recent : m_recentTraits)
    if (recent && recent->traits == traits) {
      m_metafile->addTraits(*recent);
      return;
    }
  QvSmartPtr<QvGiGeometryMetafile::SharedTraits>& added = m_recentTraits[m_oldestTraits];
  added = shareTraits(traits);
  m_oldestTraits = (m_oldestTraits + 1) % m_recentTraits.size();
  m_metafile->addTraits(*added);
}

template <class Call> void QvGiMetafiler::record(Call call)
{
  if (!m_metafile)
    return;
  QvGiGeometryMetafile::CallSink sink(*m_metafile, m_scratch);
  QvGiCallEncoder encoder(sink);
  call(sink, encoder);
  m_metafile->appendEntry(kEntryCall, m_scratch.data(), m_scratch.size());
}

void QvGiMetafiler::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                   std::uint32_t firstSegment, std::uint32_t endSegment)
{
  m_breakdown.emitLwPolyline(polyline, transform, firstSegment, endSegment);
}

void QvGiMetafiler::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                 const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  if (count <= 0 || !points)
    return;
  record([&](auto&, QvGiCallEncoder& e) { e.emitPolyline(count, points, normal, extrusion, baseMarker); });
}

void QvGiMetafiler::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                const QvGeVector3d* extrusion)
{
  if (count <= 0 || !points)
    return;
  record([&](auto&, QvGiCallEncoder& e) { e.emitPolygon(count, points, normal, extrusion); });
}

// Construction lines and rays are recorded, not dropped: the GDI view draws an entity
// once into its metafile and later plays only the metafile, so a cached frame would
// lose every construction line and ray that was left out here.
void QvGiMetafiler::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitXline(first, second); });
}

void QvGiMetafiler::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitRay(base, through); });
}

void QvGiMetafiler::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                             const EdgeAttributes* edges, const FaceAttributes* faces,
                             const VertexAttributes* vertexData)
{
  // Attributes without elements (a mesh of one row or column has no faces, one of a
  // single vertex no edges either) are recorded absent and play back as null.
  const QvGiAttributeCounts counts = meshAttributeCounts(rows, columns);
  record([&](auto&, QvGiCallEncoder& e) {
    e.emitMesh(rows, columns, vertices, counts.edges ? edges : nullptr, counts.faces ? faces : nullptr,
               counts.vertices ? vertexData : nullptr);
  });
}

void QvGiMetafiler::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                              const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                              const VertexAttributes* vertexData)
{
  const QvGiAttributeCounts counts = shellAttributeCounts(vertices ? vertexCount : 0, faceListSize, faceList);
  record([&](auto&, QvGiCallEncoder& e) {
    e.emitShell(vertexCount, vertices, faceListSize, faceList, counts.edges ? edges : nullptr,
                counts.faces ? faces : nullptr, counts.vertices ? vertexData : nullptr);
  });
}

void QvGiMetafiler::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                      const QvGeVector3d* extrusion)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitCircle3Points(first, second, third, extrusion); });
}

void QvGiMetafiler::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                               const QvGeVector3d* extrusion)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitCircle(centre, radius, normal, extrusion); });
}

void QvGiMetafiler::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                   std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitArc3Points(start, onArc, end, arcKind, extrusion); });
}

void QvGiMetafiler::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                            const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                            const QvGeVector3d* extrusion)
{
  record([&](auto&, QvGiCallEncoder& e) {
    e.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
  });
}

void QvGiMetafiler::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                    const QvGeVector3d* extrusion)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitEllipticArc(arc, endPoints, arcKind, extrusion); });
}

// A curve is recorded as itself, not as the simplifier's polylines: a cached frame is
// played again at other zooms, where polylines cut at the recording's deviation would
// stray from the curve by more than a pixel.
void QvGiMetafiler::emitNurbs(const QvGeNurbCurve3d& curve)
{
  record([&](auto&, QvGiCallEncoder& e) { e.emitNurbs(curve); });
}

// Text and shapes are recorded as themselves, not as the simplifier's outlines: the
// GDI device that plays a cached frame draws them with its own glyph rendering (and
// a text under a pixel tall as its box), which outlines recorded here would replace.
void QvGiMetafiler::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                             const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                             const QvGeVector3d* extrusion)
{
  record([&](QvGiGeometryMetafile::CallSink& r, QvGiCallEncoder& e) {
    e.emitText(position, u, v, characters, length, raw, r.keep(style), extrusion);
  });
}

void QvGiMetafiler::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                              std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  record([&](QvGiGeometryMetafile::CallSink& r, QvGiCallEncoder& e) {
    e.emitShape(position, u, v, shapeNumber, r.keep(style), extrusion);
  });
}

void QvGiMetafiler::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                    const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                    std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                    double contrast, double fade)
{
  record([&](QvGiGeometryMetafile::CallSink& r, QvGiCallEncoder& e) {
    e.emitRasterImage(origin, u, v, r.keepClone<QvGiRasterImage>(image), boundary, boundaryCount, transparency,
                      brightness, contrast, fade);
  });
}

void QvGiMetafiler::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  record([&](QvGiGeometryMetafile::CallSink& r, QvGiCallEncoder& e) {
    e.emitMetafile(origin, u, v, r.keepClone<QvGiMetafile>(metafile), firstFlag, secondFlag);
  });
}
