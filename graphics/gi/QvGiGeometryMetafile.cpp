#include "graphics/gi/QvGiGeometryMetafile.h"

#include "graphics/gi/QvGiGeometryRecorder.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstring>
#include <forward_list>
#include <vector>

QV_DEFINE_MEMBERS(QvGiGeometryMetafile, QvGiMetafile, u"QvGiGeometryMetafile")
QV_DEFINE_MEMBERS(QvGiMetafiler, QvGiConveyorNode, u"QvGiMetafiler")

namespace {

// One primitive: its call encoded into bytes of its own, with owned copies of the
// text style, image or metafile the call refers to.
class GeometryRecord : public QvGiGeometryMetafile::Record
{
public:
  void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext*) const override
  {
    Source source(*this);
    replayEncodedCalls(source, geometry);
  }
  // Played into a metafiler, the call is recorded again with fresh copies.
  void copyInto(QvGiGeometryMetafile& target) const override
  {
    QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
    metafiler->setMetafile(&target);
    play(*metafiler, nullptr);
  }
  // The encoded call, copied once at its final size.
  void setBytes(const std::vector<std::uint8_t>& bytes)
  {
    m_size = std::uint32_t(bytes.size());
    m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_bytes.get());
  }
  std::int32_t reference(QvGiReferenceKind kind, const void* object) { return kept().references.add(kind, object); }

  const QvGiTextStyle& keep(const QvGiTextStyle& style) { return kept().styles.emplace_front(style); }
  // A clone of the object that answers to T, kept with the record.
  template <class T> const T& keepClone(const QvRxObject& object)
  {
    QvRxObjectPtr copy = object.cloneObject();
    QvSmartPtr<T> typed = T::cast(copy.get());
    if (!typed)
      raiseError(eNotThatKindOfClass);
    kept().clones.push_back(copy);
    return *typed;
  }

private:
  class Source : public QvGiByteSource
  {
  public:
    explicit Source(const GeometryRecord& record)
        : m_record(record)
    {
    }
    void take(void* bytes, std::uint32_t count) override
    {
      if (count > remaining())
        raiseError(eEndOfFile);
      std::memcpy(bytes, m_record.m_bytes.get() + m_position, count);
      m_position += count;
    }
    std::uint32_t remaining() const override { return m_record.m_size - m_position; }
    const void* reference(QvGiReferenceKind kind, std::int32_t index) const override
    {
      if (!m_record.m_kept)
        raiseError(eInvalidInput);
      return m_record.m_kept->references.at(kind, index);
    }

  private:
    const GeometryRecord& m_record;
    std::uint32_t m_position = 0;
  };

  // What a call refers to; most calls refer to nothing, and their records hold none.
  struct Kept
  {
    QvGiReferenceTable references;
    // A list never moves what it holds.
    std::forward_list<QvGiTextStyle> styles;
    std::vector<QvRxObjectPtr> clones;
  };
  Kept& kept()
  {
    if (!m_kept)
      m_kept = std::make_unique<Kept>();
    return *m_kept;
  }

  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::uint32_t m_size = 0;
  std::unique_ptr<Kept> m_kept;
};

// Where a call is encoded: its bytes into the metafiler's scratch buffer, grown once and
// reused, its references into the record it makes.
class ScratchSink : public QvGiByteSink
{
public:
  ScratchSink(GeometryRecord& record, std::vector<std::uint8_t>& bytes)
      : m_record(record)
      , m_bytes(bytes)
  {
    m_bytes.clear();
  }
  void put(const void* bytes, std::uint32_t count) override
  {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), in, in + count);
  }
  std::int32_t reference(QvGiReferenceKind kind, const void* object) override
  {
    return m_record.reference(kind, object);
  }

private:
  GeometryRecord& m_record;
  std::vector<std::uint8_t>& m_bytes;
};

class TraitsRecord : public QvGiGeometryMetafile::Record
{
public:
  explicit TraitsRecord(const SubEntityTraitsRecord& traits)
      : m_traits(traits)
  {
  }
  void play(QvGiConveyorGeometry&, QvGiConveyorContext* context) const override
  {
    if (!context)
      return;
    QvGiSubEntityTraits& traits = context->traitsInterface();
    traits.setPackedColor(m_traits.color);
    traits.setFillKind(m_traits.fillKind);
    traits.setLayerId(m_traits.layerId);
    traits.setLinetypeId(m_traits.linetypeId);
    traits.setDashScale(m_traits.linetypeScale);
    traits.setLwValue(m_traits.lineweight);
    traits.setPlotStyleRef(m_traits.plotStyleType, m_traits.plotStyleId);
    traits.setMaterialId(m_traits.materialId);
    context->applyEffectiveTraits();
  }

  void copyInto(QvGiGeometryMetafile& target) const override { target.addTraits(m_traits); }

private:
  SubEntityTraitsRecord m_traits;
};

} // namespace

QvSmartPtr<QvGiGeometryMetafile> QvGiGeometryMetafile::createObject()
{
  return QvRxObjectImpl<QvGiGeometryMetafile>::createObject();
}

void QvGiGeometryMetafile::play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const
{
  for (const Record* record = m_first.get(); record; record = record->m_next.get())
    record->play(geometry, context);
}

void QvGiGeometryMetafile::copyContentsFrom(const QvRxObject* source)
{
  QvSmartPtr<QvGiGeometryMetafile> other = QvGiGeometryMetafile::cast(source);
  if (!other)
    raiseError(eNotThatKindOfClass);
  clear();
  for (const Record* record = other->m_first.get(); record; record = record->m_next.get())
    record->copyInto(*this);
}

void QvGiGeometryMetafile::clear()
{
  // One record at a time, so a long list does not recurse through its links.
  while (m_first)
    m_first = std::move(m_first->m_next);
  m_last = nullptr;
  m_count = 0;
}

void QvGiGeometryMetafile::appendRecord(std::unique_ptr<Record> record)
{
  Record* added = record.get();
  if (m_last)
    m_last->m_next = std::move(record);
  else
    m_first = std::move(record);
  m_last = added;
  ++m_count;
}

void QvGiGeometryMetafile::addTraits(const SubEntityTraitsRecord& traits)
{
  appendRecord(std::make_unique<TraitsRecord>(traits));
}

QvGiMetafiler::QvGiMetafiler()
    : m_breakdown(*this)
{
}

QvSmartPtr<QvGiMetafiler> QvGiMetafiler::createObject()
{
  return QvRxObjectImpl<QvGiMetafiler>::createObject();
}

template <class Call> void QvGiMetafiler::record(Call call)
{
  if (!m_metafile)
    return;
  auto record = std::make_unique<GeometryRecord>();
  ScratchSink sink(*record, m_scratch);
  QvGiCallEncoder encoder(sink);
  call(*record, encoder);
  record->setBytes(m_scratch);
  m_metafile->appendRecord(std::move(record));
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
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitPolyline(count, points, normal, extrusion, baseMarker); });
}

void QvGiMetafiler::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                const QvGeVector3d* extrusion)
{
  if (count <= 0 || !points)
    return;
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitPolygon(count, points, normal, extrusion); });
}

void QvGiMetafiler::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitXline(first, second); });
}

void QvGiMetafiler::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitRay(base, through); });
}

void QvGiMetafiler::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                             const EdgeAttributes* edges, const FaceAttributes* faces,
                             const VertexAttributes* vertexData)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitMesh(rows, columns, vertices, edges, faces, vertexData); });
}

void QvGiMetafiler::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                              const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                              const VertexAttributes* vertexData)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) {
    e.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  });
}

void QvGiMetafiler::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                      const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitCircle3Points(first, second, third, extrusion); });
}

void QvGiMetafiler::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                               const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitCircle(centre, radius, normal, extrusion); });
}

void QvGiMetafiler::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                   std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitArc3Points(start, onArc, end, arcKind, extrusion); });
}

void QvGiMetafiler::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                            const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                            const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) {
    e.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
  });
}

void QvGiMetafiler::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                    const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitEllipticArc(arc, endPoints, arcKind, extrusion); });
}

void QvGiMetafiler::emitNurbs(const QvGeNurbCurve3d& curve)
{
  record([&](GeometryRecord&, QvGiCallEncoder& e) { e.emitNurbs(curve); });
}

void QvGiMetafiler::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                             const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                             const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord& r, QvGiCallEncoder& e) {
    e.emitText(position, u, v, characters, length, raw, r.keep(style), extrusion);
  });
}

void QvGiMetafiler::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                              std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  record([&](GeometryRecord& r, QvGiCallEncoder& e) {
    e.emitShape(position, u, v, shapeNumber, r.keep(style), extrusion);
  });
}

void QvGiMetafiler::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                    const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                    std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                    double contrast, double fade)
{
  record([&](GeometryRecord& r, QvGiCallEncoder& e) {
    e.emitRasterImage(origin, u, v, r.keepClone<QvGiRasterImage>(image), boundary, boundaryCount, transparency,
                      brightness, contrast, fade);
  });
}

void QvGiMetafiler::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  record([&](GeometryRecord& r, QvGiCallEncoder& e) {
    e.emitMetafile(origin, u, v, r.keepClone<QvGiMetafile>(metafile), firstFlag, secondFlag);
  });
}
