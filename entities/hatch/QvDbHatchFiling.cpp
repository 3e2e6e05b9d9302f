#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/hatch/QvDbHatch.h"

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

// The hatch in DWG and DXF form, after the entity's part.

namespace {

// The fewest bits of what a count counts in DWG: a loop (flags, edge count, source
// count), an edge (its type byte and the shortest edge), a pattern line (five BD and a
// BS), a gradient colour (BD, BS, BL, RC), a dash (BD), a raw point (2RD). Source ids
// come from the reference stream, which the data stream cannot measure: 0.
constexpr std::uint32_t kLoopBits = 6;
constexpr std::uint32_t kEdgeBits = 16;
constexpr std::uint32_t kPatternLineBits = 12;
constexpr std::uint32_t kGradientColorBits = 14;
constexpr std::uint32_t kDashBits = 2;
constexpr std::uint32_t kRawPointBits = 128;
constexpr std::uint32_t kSourceIdBits = 0;

constexpr int kMessageGradientNotSolid = 244;
constexpr int kMessageFixed = 245;

bool filesReferencesOnly(int kind)
{
  return kind == kIdXlateFiler || kind == kIdFiler || kind == kPurgeFiler;
}

// Reads the fields a declaration visits from the record's next groups in turn, whatever
// their codes: DXF gives the elements of the hatch's counted lists so. The fields read
// so far decide the conditions, as in DWG; the end of the record's fields throws
// eBadDxfSequence.
class DxfSequenceIn
{
public:
  static constexpr bool kReading = true;
  static constexpr bool kDwg = false;

  explicit DxfSequenceIn(QvDbDxfFiler* filer)
      : m_filer(filer), m_items(filer)
  {
  }
  int filerKind() const { return m_filer->filerKind(); }
  static bool when(bool condition) { return condition; }

  void int32(std::int32_t& value, const QvDxfGroup& group) { int32As(value, group); }
  template <class T>
  void int32As(T& value, const QvDxfGroup& group)
  {
    if (group.inDxf(kDxfCurrent))
      value = T(m_items.integer());
  }
  template <class T>
  void int16As(T& value, const QvDxfGroup& group)
  {
    int32As(value, group);
  }
  template <class T>
  void uint8As(T& value, const QvDxfGroup& group)
  {
    int32As(value, group);
  }
  void real(double& value, const QvDxfGroup& group)
  {
    if (group.inDxf(kDxfCurrent))
      value = groupCodeValueType(group.code) == kDxfAngle ? m_items.angle() : m_items.real();
  }
  void point2d(QvGePoint2d& value, const QvDxfGroup& group)
  {
    if (group.inDxf(kDxfCurrent))
      value = m_items.point2d();
  }
  void softPointer(QvDbObjectId& id, const QvDxfGroup& group)
  {
    if (group.inDxf(kDxfCurrent))
      id = m_items.reference();
  }
  template <class Read, class Write>
  void dwg(Read&&, Write&&)
  {
  }
  template <class Read, class Write>
  void dxf(const QvDxfGroup& group, Read&& read, Write&&)
  {
    if (group.inDxf(kDxfCurrent))
      read(m_filer);
  }

private:
  QvDbDxfFiler* m_filer;
  QvDxfSequence m_items;
};

// An element of a counted list is appended once read whole, so that a read that fails
// leaves none of it; one that a DXF group starts is appended first and filled in place.
template <class T>
void appendItem(std::vector<T>& items, T&& item)
{
  items.push_back(std::move(item));
}

template <class T, class A>
void appendItem(QvArray<T, A>& items, T&& item)
{
  items.append(item);
}

template <class T>
T& appendedItem(std::vector<T>& items)
{
  return items.emplace_back();
}

template <class T, class A>
T& appendedItem(QvArray<T, A>& items)
{
  return *items.appendSlot();
}

// A list that DWG and DXF give as its count (a Count, 16 or 32 bits) and then its
// elements, each filed by the declaration fields. A DWG reader checks the count against
// the bits left, at least minimumBits an element, and replaces the list; a DXF reader
// reserves nothing and appends the elements that follow the count in the record. With a
// group `start`, a DXF reader takes the count as written only and appends an element at
// each group `start`, which the element's first field reads.
template <class Count, class Io, class List, class Fields>
void fileList(Io& io, List& items, const QvDxfGroup& count, std::uint32_t minimumBits, Fields fields,
              const QvDxfGroup& start = {})
{
  if constexpr (std::is_same_v<Io, QvDxfIn>) {
    io.dxf(
        start.code >= 0 ? start : count,
        [&](QvDbDxfFiler* filer) {
          filer->pushBackItem();
          DxfSequenceIn sequence(filer);
          if (start.code < 0)
            fileList<Count>(sequence, items, count, minimumBits, fields);
          else
            fields(sequence, appendedItem(items));
        },
        [](QvDbDxfFiler*) {});
  }
  else {
    std::int32_t length = 0;
    if constexpr (!Io::kReading)
      length = std::int32_t(std::ranges::distance(items));
    if constexpr (std::is_same_v<Count, std::int16_t>)
      io.int16As(length, count);
    else
      io.int32(length, count);
    if constexpr (Io::kReading) {
      if constexpr (Io::kDwg) {
        length = checkedDwgCount(io.filer(), length, minimumBits);
        items.clear();
        if (minimumBits > 0)
          items.reserve(std::uint32_t(length));
      }
      for (std::int32_t i = 0; i < length; ++i) {
        typename List::value_type item{};
        fields(io, item);
        appendItem(items, std::move(item));
      }
    }
    else {
      for (const auto& item : items)
        fields(io, item);
    }
  }
}

// A flag that DWG gives as a bit and DXF as 1 or 0; a DXF reader clears it for any value
// but 1.
template <class Io, class Flag>
void fileFlag(Io& io, Flag& value, int code)
{
  if constexpr (std::is_same_v<Io, QvDxfIn>)
    io.dxf(QvDxfGroup(code), [&](QvDbDxfFiler* filer) { value = filer->readInt16() == 1; }, [](QvDbDxfFiler*) {});
  else
    io.boolean(value, QvDxfGroup(code));
}

// The code of the group that comes next, left to be read; -1 at the end of the fields.
int peekCode(QvDbDxfFiler* filer)
{
  if (filer->atFieldsEnd())
    return -1;
  const int code = filer->nextCode();
  filer->pushBackItem();
  return code;
}

// What writers of 2010 and later put after a spline edge's control data, once its count
// (97) is read: the fit points (11), then the start and end tangents (12, 13) where the
// spline has them. The edge does not keep them.
void skipSplineFitData(QvDbDxfFiler* filer, std::int32_t fitCount)
{
  QvDxfSequence items(filer);
  for (std::int32_t i = 0; i < fitCount && peekCode(filer) == 11; ++i)
    items.point2d();
  for (const int tangent : {12, 13}) {
    if (peekCode(filer) == tangent)
      items.point2d();
  }
}

// A count of 97 ahead of an edge's type is the fit data of the spline edge before it.
void skipFitDataBeforeEdge(QvDbDxfFiler* filer)
{
  if (peekCode(filer) == 97) {
    filer->nextCode();
    skipSplineFitData(filer, filer->readInt32());
  }
}

// The loop's source count after its edges, in DXF. When the last edge is a spline, a
// count of 97 may be its fit count: fit points, tangents or a second count follow it,
// where the source count is followed by its ids or the next loop or field.
std::int32_t dxfSourceCount(QvDbDxfFiler* filer, bool afterSpline)
{
  QvDxfSequence items(filer);
  const std::int32_t count = items.integer();
  const int next = peekCode(filer);
  if (!afterSpline || (next != 11 && next != 12 && next != 13 && next != 97))
    return count;
  skipSplineFitData(filer, count);
  return items.integer();
}

// The loop's source ids: a drawing file leaves out those of erased objects on writing
// and null ones on reading; other filers keep every id.
template <class Io, class Loop>
void fileSourceIds(Io& io, Loop& loop)
{
  const bool file = Io::kDwg && io.filerKind() == kFileFiler;
  const auto idFields = [](auto& idIo, auto& id) { idIo.softPointer(id, QvDxfGroup(330)); };
  if constexpr (std::is_same_v<Io, DxfSequenceIn>) {
    io.dxf(
        QvDxfGroup(97),
        [&](QvDbDxfFiler* filer) {
          auto& read = const_cast<QvDbHatchImpl::Loop&>(loop);
          const bool afterSpline = !loop.isPolyline() && !loop.edges.empty() && loop.edges.back() &&
                                   loop.edges.back()->kind() == kGeNurbCurve2d;
          read.sourceIds.clear();
          QvDxfSequence items(filer);
          for (std::int32_t i = dxfSourceCount(filer, afterSpline); i > 0; --i)
            read.sourceIds.append(items.reference());
        },
        [](QvDbDxfFiler*) {});
  }
  else if constexpr (Io::kReading) {
    fileList<std::int32_t>(io, loop.sourceIds, QvDxfGroup(97), kSourceIdBits, idFields);
    if (file) {
      QvArray<QvDbObjectId> kept;
      for (const QvDbObjectId& id : loop.sourceIds)
        if (!id.isNullId())
          kept.append(id);
      loop.sourceIds = std::move(kept);
    }
  }
  else {
    QvArray<QvDbObjectId> written;
    for (const QvDbObjectId& id : loop.sourceIds)
      if (!file || !id.wasErased())
        written.append(id);
    fileList<std::int32_t>(io, std::as_const(written), QvDxfGroup(97), kSourceIdBits, idFields);
  }
}

// An edge of an edge loop: its type, then its data. A DWG reader leaves an edge of a type
// the format does not know null; a DXF reader throws at it.
struct EdgeFields
{
  template <class Io, class Edge>
  void operator()(Io& io, Edge& edge) const
  {
    auto& read = const_cast<std::unique_ptr<QvGeCurve2d>&>(edge);
    std::int32_t type = 0;
    if constexpr (!Io::kReading)
      type = hatchEdgeType(*edge);
    if constexpr (std::is_same_v<Io, DxfSequenceIn>)
      io.dxf(QvDxfGroup(72), skipFitDataBeforeEdge, [](QvDbDxfFiler*) {});
    io.uint8As(type, QvDxfGroup(72));
    io.dwg([&](QvDbDwgFiler* filer) { read = readHatchEdge(filer, std::uint8_t(type)); },
           [&](QvDbDwgFiler* filer) { writeHatchEdge(filer, *edge); });
    io.dxf(QvDxfGroup(10), [&](QvDbDxfFiler* filer) { read = readDxfHatchEdge(filer, type); },
           [&](QvDbDxfFiler* filer) { writeDxfHatchEdge(filer, *edge); });
  }
};

// A boundary loop: flags, the polyline or the edges, the source ids. Edges a DWG reader
// cannot make are left out of the loop.
struct LoopFields
{
  template <class Io, class Loop>
  void operator()(Io& io, Loop& loop) const
  {
    auto& read = const_cast<QvDbHatchImpl::Loop&>(loop);
    io.int32(loop.flags, QvDxfGroup(92));
    if (io.when(loop.isPolyline())) {
      const auto polyline = [&] { return loop.polyline ? *loop.polyline : QvGePolyline2d(); };
      io.dwg([&](QvDbDwgFiler* filer) { read.polyline = readHatchPolylineLoop(filer); },
             [&](QvDbDwgFiler* filer) { writeHatchPolylineLoop(filer, polyline()); });
      io.dxf(QvDxfGroup(72), [&](QvDbDxfFiler* filer) { read.polyline = readDxfHatchPolylineLoop(filer); },
             [&](QvDbDxfFiler* filer) { writeDxfHatchPolylineLoop(filer, polyline()); });
    }
    else {
      fileList<std::int32_t>(io, loop.edges, QvDxfGroup(93), kEdgeBits, EdgeFields{});
      if constexpr (Io::kDwg && Io::kReading)
        std::erase_if(read.edges, [](const std::unique_ptr<QvGeCurve2d>& edge) { return !edge; });
    }
    fileSourceIds(io, loop);
  }
};

// A pattern definition line in the plane, its values with 16 digits in DXF.
struct PatternLineFields
{
  template <class Io, class Line>
  void operator()(Io& io, Line& line) const
  {
    io.real(line.angle, QvDxfGroup(53).precise());
    io.real(line.basePoint.x, QvDxfGroup(43).precise());
    io.real(line.basePoint.y, QvDxfGroup(44).precise());
    io.real(line.offset.x, QvDxfGroup(45).precise());
    io.real(line.offset.y, QvDxfGroup(46).precise());
    fileList<std::int16_t>(io, line.dashes, QvDxfGroup(79), kDashBits,
                           [](auto& dashIo, auto& dash) { dashIo.real(dash, QvDxfGroup(49).precise()); });
  }
};

// The gradient: DWG files it before the hatch's other fields from 2004 on, DXF after
// them for a solid fill with colours. A DWG reader replaces the colours and values; a
// DXF reader empties them at the count and appends each value with the colour that
// follows it, if one does.
struct GradientFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& read = const_cast<QvDbHatchImpl&>(d);
    io.int32As(d.gradient, QvDxfGroup(450));
    std::int32_t reserved = 0;
    io.int32(reserved, QvDxfGroup(451));
    io.real(d.patternAngle, QvDxfGroup(460));
    io.real(d.gradientShift, QvDxfGroup(461));
    io.int32As(d.singleColor, QvDxfGroup(452));
    io.real(d.gradientTint, QvDxfGroup(462));
    if constexpr (std::is_same_v<Io, QvDxfIn>) {
      io.dxf(
          QvDxfGroup(453),
          [&](QvDbDxfFiler* filer) {
            filer->readInt32();
            read.gradientColors.clear();
            read.gradientValues.clear();
          },
          [](QvDbDxfFiler*) {});
      io.dxf(
          QvDxfGroup(463),
          [&](QvDbDxfFiler* filer) {
            read.gradientValues.append(filer->readDouble());
            if (filer->atFieldsEnd())
              return;
            const bool colorFollows = filer->nextCode() == 63;
            filer->pushBackItem();
            if (colorFollows) {
              QvCmColor color;
              color.readDxfColor(filer, 1);
              read.gradientColors.append(color);
            }
          },
          [](QvDbDxfFiler*) {});
    }
    else {
      std::int32_t count = std::int32_t(d.gradientColors.length());
      io.int32(count, QvDxfGroup(453));
      if constexpr (Io::kReading) {
        count = checkedDwgCount(io.filer(), count, kGradientColorBits);
        read.gradientValues.setLength(std::uint32_t(count));
        read.gradientColors.setLength(std::uint32_t(count));
      }
      for (std::uint32_t i = 0; i < std::uint32_t(count); ++i) {
        if constexpr (Io::kReading) {
          io.real(read.gradientValues.writableItem(i), QvDxfGroup(463));
          io.color(read.gradientColors.writableItem(i), QvDxfGroup(63));
        }
        else {
          io.real(d.gradientValues[i], QvDxfGroup(463));
          io.color(d.gradientColors[i], QvDxfGroup(63));
        }
      }
    }
    io.string(d.gradientName, QvDxfGroup(470));
  }
};

// The hatch's fields in DWG filing order, the DXF groups in theirs. Filers that file only
// references file the source ids of the loops there are. DXF gives the elevation as the
// z of a point and names a solid fill "SOLID"; a DXF reader applies a colour group met
// here to the entity. Writers file the pattern lines placed about the origin, made first
// when there are none.
struct HatchFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& read = const_cast<QvDbHatchImpl&>(d);
    if constexpr (Io::kDwg) {
      if (filesReferencesOnly(io.filerKind())) {
        for (auto& loop : d.loops)
          fileSourceIds(io, loop);
        return;
      }
      if constexpr (Io::kReading)
        read.patternDefinition.clear();
      if (io.version() > kDwgR2000)
        GradientFields{}(io, d);
    }
    io.real(d.elevation);
    io.dxf(QvDxfGroup(10), [&](QvDbDxfFiler* filer) { read.elevation = filer->readPoint3d().z; },
           [&](QvDbDxfFiler* filer) { filer->writePoint3d(10, QvGePoint3d(0.0, 0.0, d.elevation)); });
    io.dwg([&](QvDbDwgFiler* filer) { read.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.dxf(
        QvDxfGroup(210),
        [&](QvDbDxfFiler* filer) {
          read.normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), loadAuditOf(&d), d.objectId());
        },
        [&](QvDbDxfFiler* filer) { filer->writeVector3d(210, d.normal); });
    io.string(d.patternName);
    io.dxf(QvDxfGroup(2), [&](QvDbDxfFiler* filer) { read.patternName = filer->readString(); },
           [&](QvDbDxfFiler* filer) { filer->writeString(2, d.solidFill ? QvString(u"SOLID") : d.patternName); });
    fileFlag(io, d.solidFill, 70);
    fileFlag(io, d.associative, 71);
    fileList<std::int32_t>(io, d.loops, QvDxfGroup(91), kLoopBits, LoopFields{}, QvDxfGroup(92));
    io.int16As(d.hatchStyle, QvDxfGroup(75));
    io.int16As(d.patternType, QvDxfGroup(76));
    if (io.when(!d.solidFill)) {
      io.real(d.patternAngle, QvDxfGroup(52));
      io.real(d.patternScale, QvDxfGroup(41));
      fileFlag(io, d.patternDouble, 77);
      if constexpr (Io::kReading)
        fileList<std::int16_t>(io, read.patternDefinition, QvDxfGroup(78), kPatternLineBits, PatternLineFields{});
      else
        fileList<std::int16_t>(io, std::as_const(read.patternLines(origin)), QvDxfGroup(78), kPatternLineBits,
                               PatternLineFields{});
    }
    // A DXF reader, which takes every group, does not walk the loops here.
    if (io.when(std::is_same_v<Io, QvDxfIn> || d.hasDerivedLoop()))
      io.real(d.pixelSize, QvDxfGroup(47));
    fileList<std::int32_t>(io, d.seedPoints, QvDxfGroup(98), kRawPointBits,
                           [](auto& seedIo, auto& seed) { seedIo.point2d(seed, QvDxfGroup(10).precise()); });
    if constexpr (!Io::kDwg) {
      if (io.when(io.version() > kDwgR2000 && !d.gradientColors.isEmpty() && d.solidFill))
        GradientFields{}(io, d);
    }
    io.dxf(QvDxfGroup(62), [&](QvDbDxfFiler* filer) { hatch->setColorIndex(filer->readInt16(), false); },
           [](QvDbDxfFiler*) {});
  }

  QvDbHatch* hatch = nullptr;
  QvGePoint2d origin;
};

}

// ---- DWG ----

void QvDbHatchImpl::readDwgFields(QvDbDwgFiler* filer)
{
  QvDwgIn io(filer);
  HatchFields{}(io, *this);
}

void QvDbHatchImpl::writeDwgFields(QvDbDwgFiler* filer, const QvGePoint2d& origin)
{
  QvDwgOut io(filer);
  HatchFields{nullptr, origin}(io, std::as_const(*this));
}

// ---- DXF ----

void QvDbHatchImpl::writeDxfFields(QvDbDxfFiler* filer, const QvGePoint2d& origin)
{
  filer->writeSubclassMarker(u"AcDbHatch");
  QvDxfOut io(filer, kDxfCurrent);
  HatchFields{nullptr, origin}(io, std::as_const(*this));
}

int QvDbHatchImpl::readDxfFields(QvDbDxfFiler* filer, QvDbHatch* hatch)
{
  loops.clear();
  seedPoints.clear();
  patternDefinition.clear();
  while (!filer->atFieldsEnd()) {
    QvDxfIn io(filer, filer->nextCode(), kDxfCurrent);
    HatchFields{hatch, {}}(io, *this);
  }
  return eOk;
}

void QvDbHatchImpl::finishRead(QvDbHatch* hatch)
{
  if (associative && seedPoints.isEmpty())
    seedPoints.append(QvGePoint2d());
  if (!gradient || (solidFill && patternType == kHatchPredefined))
    return;
  solidFill = true;
  patternType = kHatchPredefined;
  const QvDbDatabase* owner = database();
  if (QvDbAuditInfo* info = loadAuditOf(this)) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    const QvString fixed = auditMessage(owner, kMessageFixed);
    info->printError(hatch, auditMessage(owner, kMessageGradientNotSolid), fixed, fixed);
  }
  else if (owner && owner->hostServices()) {
    owner->hostServices()->warnForCode(eGradientHatchRepaired, objectId());
  }
}

// ---- Entity ----

int QvDbHatch::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbHatchImpl* d = impl();
  d->clearCaches();
  d->readDwgFields(filer);
  d->finishRead(this);
  return eOk;
}

void QvDbHatch::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  impl()->writeDwgFields(filer, patternOrigin());
}

int QvDbHatch::readDxfData(QvDbDxfFiler* filer)
{
  impl()->clearCaches();
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbHatch"))
    return eOk;
  QvDbHatchImpl* d = impl();
  const int result = d->readDxfFields(filer, this);
  d->finishRead(this);
  return result;
}

void QvDbHatch::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  impl()->writeDxfFields(filer, patternOrigin());
}
