#include "entities/hatch/QvDbHatch.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "entities/QvDbPlanarFields.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "entities/QvDbCurve.h"
#include "runtime/QvColorTable.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbHatch, QvDbEntity, 78)
QV_DEFINE_DB_FACTORY(QvDbHatch, QvDbHatchImpl)

namespace {

constexpr double kChainTolerance = 1e-6;
constexpr double kVertexTolerance = 1e-10;

// Audit messages.
constexpr int kMessageAssociativeObject = 238;
constexpr int kMessageAssociativeHatch = 239;
constexpr int kMessageMissingReactor = 240;
constexpr int kMessageAssociativityRemoved = 241;
constexpr int kMessageNoSources = 242;
constexpr int kMessageNoPattern = 243;
constexpr int kMessageInvalidBoundary = 246;
constexpr int kMessageDuplicateVertices = 247;

// Gradient kinds by name.
struct GradientKindName
{
  const char16_t* name;
  int kind;
};
constexpr GradientKindName kGradientKinds[] = {
    {u"SPHERICAL", 1}, {u"HEMISPHERICAL", 2}, {u"CURVED", 3}, {u"LINEAR", 4}, {u"CYLINDER", 5},
};

// The edge turned to run the other way; false for a kind that cannot be turned.
bool reverseEdge(std::unique_ptr<QvGeCurve2d>& edge)
{
  switch (edge->kind()) {
  case kGeLineSeg2d: {
    QvGePoint2d start;
    QvGePoint2d end;
    edge->getStartPoint(start);
    edge->getEndPoint(end);
    edge = std::make_unique<QvGeLineSeg2d>(end, start);
    return true;
  }
  case kGeCircArc2d:
  case kGeEllipArc2d:
  case kGeNurbCurve2d: edge->reverseParameter(); return true;
  default: return false;
  }
}

QvGeVector2d rotated(const QvGeVector2d& vector, double angle)
{
  QvGeVector2d result = vector;
  result.rotate(angle);
  return result;
}

}

// ---- Loops ----

QvDbHatchImpl::Loop::Loop(const Loop& other)
    : sourceIds(other.sourceIds), flags(other.flags)
{
  if (other.polyline)
    polyline = std::make_unique<QvGePolyline2d>(*other.polyline);
  edges.reserve(other.edges.size());
  for (const auto& edge : other.edges)
    edges.emplace_back(static_cast<QvGeCurve2d*>(edge->duplicate()));
}

QvDbHatchImpl::Loop& QvDbHatchImpl::Loop::operator=(const Loop& other)
{
  if (this != &other)
    *this = Loop(other);
  return *this;
}

void QvDbHatchImpl::Loop::checkClosedChain()
{
  const QvGeTolerance tolerance(kChainTolerance, kChainTolerance);
  if (isPolyline()) {
    if (!polyline || !polyline->isClosedCurve(tolerance))
      throw QvError(eInvalidInput);
    return;
  }
  if (edges.empty())
    throw QvError(eInvalidInput);
  if (edges.size() == 1) {
    if (!edges[0]->isClosedCurve(tolerance))
      throw QvError(eInvalidInput);
    return;
  }
  const std::size_t count = edges.size();
  std::vector<QvGePoint2d> starts(count);
  std::vector<QvGePoint2d> ends(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!edges[i]->getStartPoint(starts[i]) || !edges[i]->getEndPoint(ends[i]))
      throw QvError(eInvalidInput);
  const QvGePoint2d chainStart = starts[0];
  QvGePoint2d current = ends[0];
  std::size_t position = 1;
  for (; position < count; ++position) {
    std::size_t found = count;
    bool reversed = false;
    for (std::size_t i = position; i < count && found == count; ++i) {
      if (starts[i].coincides(current, tolerance))
        found = i;
      else if (ends[i].coincides(current, tolerance))
        found = i, reversed = true;
    }
    if (found == count)
      throw QvError(eInvalidInput);
    if (reversed) {
      if (!reverseEdge(edges[found]))
        throw QvError(eInvalidInput);
      std::swap(starts[found], ends[found]);
    }
    std::swap(edges[found], edges[position]);
    std::swap(starts[found], starts[position]);
    std::swap(ends[found], ends[position]);
    current = ends[position];
    if (current.coincides(chainStart, tolerance))
      break;
  }
  if (position + 1 < count || !current.coincides(chainStart, tolerance))
    throw QvError(eInvalidInput);
}

QvHatchPatternName parseHatchPatternName(const QvString& name)
{
  QvHatchPatternName parsed{name};
  const QvString suffix = name.lastChars(3);
  if (name.length() >= 3 && (suffix == u",_I" || suffix == u",_O")) {
    parsed.style = suffix == u",_I" ? kHatchStyleIgnore : kHatchStyleOuter;
    parsed.name = name.firstChars(name.length() - 3);
  }
  parsed.solid = parsed.name.compareNoCase(u"SOLID") == 0 || parsed.name.compareNoCase(u"_SOLID") == 0;
  return parsed;
}

// ---- Record ----

void QvDbHatchImpl::clearCaches()
{
  strokeStarts.clear();
  strokeEnds.clear();
  fillCache.reset();
}

bool QvDbHatchImpl::hasDerivedLoop() const
{
  for (const Loop& loop : loops)
    if (loop.flags & kHatchLoopDerived)
      return true;
  return false;
}

void QvDbHatchImpl::gradientColorsRgb(std::uint8_t rgb[6]) const
{
  for (std::uint32_t i = 0; i < 2; ++i) {
    if (i >= gradientColors.length())
      throw QvError_InvalidIndex();
    const QvCmColor& color = gradientColors[i];
    std::uint8_t* out = rgb + 3 * i;
    if (color.colorMethod() == kColorByColor) {
      out[0] = color.red();
      out[1] = color.green();
      out[2] = color.blue();
    }
    else if (color.colorMethod() == kColorByACI) {
      const std::uint32_t value = colorOfIndex(color.colorIndex());
      out[0] = std::uint8_t(value >> 16);
      out[1] = std::uint8_t(value >> 8);
      out[2] = std::uint8_t(value);
    }
  }
}

void QvDbHatchImpl::gradientKind(int& kind, bool& inverted) const
{
  QvString name = gradientName;
  inverted = name.firstChars(3) == u"INV" && name.length() >= 3;
  if (inverted)
    name = name.tailFrom(3);
  kind = 0;
  for (const GradientKindName& row : kGradientKinds)
    if (name == row.name)
      kind = row.kind;
}

double QvDbHatchImpl::gradientValueAt(const QvGePoint2d& minimum, const QvGePoint2d& maximum,
                                      const QvGePoint2d& point, int kind, bool inverted) const
{
  const double x0 = minimum.x;
  const double y0 = minimum.y;
  const double x1 = maximum.x;
  const double y1 = maximum.y;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const QvGePoint2d centre((x0 + x1) / 2.0, (y0 + y1) / 2.0);
  const double angle = patternAngle;
  const double shift = gradientShift;
  // The point turned about the centre by minus the angle.
  const QvGePoint2d turned = centre + rotated(point - centre, -angle);
  double g = 0.0;
  switch (kind) {
  case 1: {
    const double c = std::max(dx, dy);
    const double r = (1.0 + std::sin(2.0 * angle) / 4.0) * c / 2.0;
    const QvGeVector2d e = rotated(QvGeVector2d(shift / 2.0, -shift / 2.0), angle) * r;
    g = std::sin(kGeHalfPi * (r - (centre - (point + e)).norm()) / r);
    break;
  }
  case 2: {
    const double c = (dx + dy) / 2.0;
    const QvGeVector2d m = std::fabs(shift) > 1e-10 ? rotated(QvGeVector2d(1.0, 0.0), angle - 3.0 * kGePi / 4.0) * (c / 2.0)
                                                      : rotated(QvGeVector2d(0.0, (y0 - y1) / 2.0), angle);
    g = std::sin(kGeHalfPi * (c - ((centre + m) - point).norm()) / c);
    break;
  }
  case 3: g = (dy - (turned.y - y0)) / dy; break;
  case 4: g = (turned.x + shift * dx / 4.0 - x0) / dx; break;
  case 5: {
    const double c = dx / 2.0;
    const double x = turned.x + shift * c / 2.0;
    const double v = std::fabs(x - x0 - c);
    const double f = x >= (x0 + x1) / 2.0 ? 1.0 + shift / 2.0 : 1.0 - shift / 2.0;
    g = std::sin(kGeHalfPi * (1.0 - v / (c * f)));
    break;
  }
  default: throw QvError(eInvalidInput);
  }
  // Not a number, as a degenerate box gives, counts as 0.
  g = g > 0.0 ? std::min(g, 1.0) : 0.0;
  return inverted ? 1.0 - g : g;
}

void QvDbHatchImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvDbDatabase* owner = database();
  const bool repair = info->repairsErrors();
  const QvSmartPtr<QvDbHatch> self(objectId().openObjectOrThrow(kForRead));
  auto finding = [&](const QvString& description, int value, int action) {
    info->addErrorsFound(1);
    info->printError(self.get(), description, auditMessage(owner, value), auditMessage(owner, action));
    if (repair)
      info->addErrorsFixed(1);
  };
  // Without repair the ids found wrong stay; the flag is wrong when no id is in order.
  if (associative) {
    bool anySource = false;
    for (Loop& loop : loops) {
      // A source fetched may change the list as it closes: the walk covers the sources
      // the loop held when it began.
      const QvArray<QvDbObjectId> sourceIds = loop.sourceIds;
      for (const QvDbObjectId& id : sourceIds) {
        const QvSmartPtr<QvDbObject> source = id.fetchObject(kForRead);
        QvString description;
        if (!source)
          description = auditMessage(owner, kMessageAssociativeObject, auditIdText(id).text());
        else if (source->classOf() == QvDbHatch::classDescriptor())
          description = auditMessage(owner, kMessageAssociativeHatch, auditObjectText(source.get()).text());
        else if (!source->hasPersistentReactor(objectId()))
          description = auditMessage(owner, kMessageMissingReactor, auditObjectText(source.get()).text());
        if (description.isEmpty()) {
          anySource = true;
          continue;
        }
        finding(description, kMessageInvalid, kMessageAssociativityRemoved);
        if (repair)
          loop.sourceIds.removeFirst(id);
      }
    }
    if (!anySource) {
      finding(auditMessage(owner, kMessageNoSources), kMessageInvalid, kMessageSetToFalse);
      if (repair)
        associative = false;
    }
  }
  if (!solidFill) {
    if (patternLines(self->patternOrigin()).isEmpty()) {
      info->addErrorsFound(1);
      info->printError(self.get(), auditMessage(owner, kMessageNoPattern), auditMessage(owner, kMessageInvalid),
                       auditMessage(owner, kMessageIgnored));
    }
  }
  const QvGeTolerance tolerance(kVertexTolerance, kVertexTolerance);
  for (Loop& loop : loops) {
    if (!loop.isPolyline() || !loop.polyline)
      continue;
    const QvGePoint2dArray& vertices = loop.polyline->vertices();
    std::uint32_t first = 0;
    for (std::uint32_t i = 1; i < vertices.length() && first == 0; ++i)
      if (vertices[i].coincides(vertices[i - 1], tolerance))
        first = i;
    if (first == 0)
      continue;
    finding(auditMessage(owner, kMessageInvalidBoundary), kMessageDuplicateVertices, kMessageRemoved);
    if (!repair)
      continue;
    // Each vertex on the one kept before it goes, with its bulge.
    QvGePoint2dArray kept;
    QvGeDoubleArray keptBulges;
    const QvGeDoubleArray& bulges = loop.polyline->bulges();
    for (std::uint32_t i = 0; i < vertices.length(); ++i) {
      if (i >= first && vertices[i].coincides(kept.last(), tolerance))
        continue;
      kept.append(vertices[i]);
      if (i < bulges.length())
        keptBulges.append(bulges[i]);
    }
    loop.polyline->setVertices(kept);
    if (!bulges.isEmpty())
      loop.polyline->setBulges(keptBulges);
  }
}

// ---- Entity ----

QvSmartPtr<QvDbHatch> QvDbHatch::instantiate()
{
  return instantiateEntity<QvDbHatch>();
}

QvGeVector3d QvDbHatch::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbHatch::setNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  impl()->normal = normal;
}

double QvDbHatch::elevation() const
{
  requireReadAccess();
  return impl()->elevation;
}

void QvDbHatch::setElevation(double elevation)
{
  requireWriteAccess();
  impl()->elevation = elevation;
}

int QvDbHatch::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(impl()->normal);
  const QvGeVector3d unitNormal = frame.zColumn();
  plane = QvGePlane(QvGePoint3d::originPoint + unitNormal * impl()->elevation, frame.xColumn(),
                    unitNormal.cross(frame.xColumn()));
  planarity = kPlanar;
  return eOk;
}

void QvDbHatch::addPolylineBoundary(std::int32_t flags, const QvGePoint2dArray& vertices,
                                    const QvGeDoubleArray& bulges)
{
  if (!(flags & kHatchLoopPolyline))
    throw QvError(eNotApplicable);
  if (vertices.isEmpty())
    throw QvError_InvalidIndex();
  QvDbHatchImpl::Loop loop;
  loop.flags = flags;
  loop.polyline = std::make_unique<QvGePolyline2d>(vertices, bulges, true);
  if (vertices.length() > 1 &&
      vertices.last().coincides(vertices.first(), QvGeTolerance(kVertexTolerance, kVertexTolerance))) {
    QvGePoint2dArray open = vertices;
    open.removeAt(open.length() - 1);
    loop.polyline->setVertices(open);
  }
  requireWriteAccess();
  impl()->clearCaches();
  impl()->loops.push_back(std::move(loop));
}

void QvDbHatch::appendEdgeLoop(std::int32_t flags, std::vector<std::unique_ptr<QvGeCurve2d>> edges)
{
  if (flags & kHatchLoopPolyline)
    throw QvError(eNotApplicable);
  requireReadAccess();
  QvDbHatchImpl::Loop loop;
  loop.flags = flags;
  loop.edges = std::move(edges);
  if (impl()->solidFill)
    loop.checkClosedChain();
  requireWriteAccess();
  impl()->clearCaches();
  impl()->loops.push_back(std::move(loop));
}

std::uint32_t QvDbHatch::numLoops() const
{
  requireReadAccess();
  return std::uint32_t(impl()->loops.size());
}

const QvDbHatchImpl::Loop& QvDbHatch::loopAt(std::uint32_t index) const
{
  requireReadAccess();
  if (index >= impl()->loops.size())
    throw QvError_InvalidIndex();
  return impl()->loops[index];
}

bool QvDbHatch::associative() const
{
  requireReadAccess();
  return impl()->associative;
}

void QvDbHatch::putAssociativeFlag(bool associative)
{
  if (impl()->associative == associative)
    return;
  requireWriteAccess();
  QvDbHatchImpl* d = impl();
  d->associative = associative;
  if (associative)
    return;
  d->detachFromSources();
  for (QvDbHatchImpl::Loop& loop : d->loops)
    loop.sourceIds.clear();
}

void QvDbHatch::dropAllSourceIds()
{
  requireWriteAccess();
  for (QvDbHatchImpl::Loop& loop : impl()->loops)
    loop.sourceIds.clear();
}

bool QvDbHatch::isSolidFill() const
{
  requireReadAccess();
  return impl()->solidFill;
}

void QvDbHatch::putPatternByName(std::int32_t patternType, const QvString& name)
{
  const QvHatchPatternName parsed = parseHatchPatternName(name);
  if (parsed.solid && patternType != kHatchPredefined)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbHatchImpl* d = impl();
  d->clearCaches();
  if (parsed.style >= 0)
    d->hatchStyle = parsed.style;
  if (!d->solidFill && parsed.solid)
    for (QvDbHatchImpl::Loop& loop : d->loops)
      loop.checkClosedChain();
  if (d->patternType == patternType && d->patternName == parsed.name && d->solidFill == parsed.solid)
    return;
  d->patternType = patternType;
  d->patternName = parsed.name;
  d->solidFill = parsed.solid;
  d->patternDefinition.clear();
  if (!parsed.solid && d->patternLines(patternOrigin()).isEmpty())
    throw QvError(eBadHatchPattern);
}

QvString QvDbHatch::patternName() const
{
  requireReadAccess();
  return impl()->patternName;
}

std::int32_t QvDbHatch::patternType() const
{
  requireReadAccess();
  return impl()->patternType;
}

double QvDbHatch::patternAngle() const
{
  requireReadAccess();
  return impl()->patternAngle;
}

void QvDbHatch::setPatternAngle(double angle)
{
  requireReadAccess();
  if (impl()->solidFill)
    throw QvError(eNotApplicable);
  if (impl()->patternAngle == angle)
    return;
  requireWriteAccess();
  QvDbHatchImpl* d = impl();
  d->clearCaches();
  d->patternAngle = angle;
  d->patternDefinition.clear();
  d->patternLines(patternOrigin());
}

double QvDbHatch::patternScale() const
{
  requireReadAccess();
  return impl()->patternScale;
}

void QvDbHatch::setPatternScale(double scale)
{
  requireReadAccess();
  if (impl()->solidFill || impl()->patternType == kHatchUserDefined)
    throw QvError(eInvalidInput);
  if (impl()->patternScale == scale)
    return;
  requireWriteAccess();
  QvDbHatchImpl* d = impl();
  d->clearCaches();
  d->patternScale = scale;
  d->patternDefinition.clear();
  d->patternLines(patternOrigin());
}

bool QvDbHatch::patternDouble() const
{
  requireReadAccess();
  return impl()->patternDouble;
}

std::int32_t QvDbHatch::hatchStyle() const
{
  requireReadAccess();
  return impl()->hatchStyle;
}

void QvDbHatch::setHatchStyle(std::int32_t style)
{
  requireWriteAccess();
  impl()->clearCaches();
  impl()->hatchStyle = style;
}

const QvGePoint2dArray& QvDbHatch::seedPoints() const
{
  requireReadAccess();
  return impl()->seedPoints;
}

QvHatchPattern QvDbHatch::patternLines() const
{
  requireReadAccess();
  return impl()->patternLines(patternOrigin());
}

bool QvDbHatch::isGradient() const
{
  requireReadAccess();
  return impl()->gradient;
}

bool QvDbHatch::isHatch() const
{
  requireReadAccess();
  return !impl()->gradient;
}

QvString QvDbHatch::gradientName() const
{
  requireReadAccess();
  return impl()->gradientName;
}

const QvArray<QvCmColor>& QvDbHatch::gradientColors() const
{
  requireReadAccess();
  return impl()->gradientColors;
}

const QvGeDoubleArray& QvDbHatch::gradientValues() const
{
  requireReadAccess();
  return impl()->gradientValues;
}

double QvDbHatch::gradientShift() const
{
  requireReadAccess();
  return impl()->gradientShift;
}

double QvDbHatch::gradientTint() const
{
  requireReadAccess();
  return impl()->gradientTint;
}

bool QvDbHatch::isSingleColorGradient() const
{
  requireReadAccess();
  return impl()->singleColor;
}

int QvDbHatch::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  const int result = impl()->transformBy(matrix);
  if (result == eOk)
    transformXData(matrix);
  return result;
}

int QvDbHatch::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  requireReadAccess();
  QvRxObjectPtr cloned = cloneObject();
  QvSmartPtr<QvDbHatch> clone = QvDbHatch::cast(cloned.get());
  if (!clone)
    throw QvError_NotThatKindOfClass(cloned->classOf(), QvDbHatch::classDescriptor());
  if (const int result = clone->impl()->transformBy(matrix))
    return result;
  clone->transformXData(matrix);
  copy = clone;
  return eOk;
}
