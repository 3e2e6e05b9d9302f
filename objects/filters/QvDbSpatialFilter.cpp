#include "objects/filters/QvDbSpatialFilter.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbLoadChecks.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "objects/indexes/QvDbSpatialIndex.h"

QV_DEFINE_MEMBERS_WITH(QvDbSpatialFilter, QvDbFilter, u"AcDbSpatialFilter", &QvDbSpatialFilter::createInstance,
                       (QvClassFilingData{20, 0, 0, u"SPATIAL_FILTER", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSpatialFilter, QvDbSpatialFilterImpl)

namespace {

constexpr const char16_t* kSpatialFilterMarker = u"AcDbSpatialFilter";
// The least a boundary point takes in a DWG record: two raw doubles.
constexpr std::uint32_t kPointBits = 128;
constexpr int kMatrixValues = 12;

// A matrix is filed as its first three rows, row by row (the last row is 0 0 0 1).
template <class Read>
void readMatrix(QvGeMatrix4x4& matrix, Read read)
{
  matrix = QvGeMatrix4x4();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      matrix(row, column) = read();
}

template <class Write>
void writeMatrix(const QvGeMatrix4x4& matrix, Write write)
{
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      write(matrix(row, column));
}

}

bool QvDbSpatialFilter::isEnabled() const
{
  requireReadAccess();
  return filterImpl()->enabled;
}

void QvDbSpatialFilter::setEnabled(bool enabled)
{
  requireWriteAccess();
  filterImpl()->enabled = enabled;
}

void QvDbSpatialFilter::setDefinition(const QvGePoint2dArray& points, const QvGeVector3d& normal, double elevation,
                                      double frontClip, double backClip, bool enabled)
{
  requireWriteAccess();
  const QvGeMatrix4x4 clipTransform = QvGeMatrix4x4::inverseFrameOfNormal(normal) *
                                      QvGeMatrix4x4::translationOf(QvGeVector3d(0.0, 0.0, -elevation));
  setDefinitionByTransform(points, clipTransform, frontClip, backClip, enabled);
}

void QvDbSpatialFilter::setDefinitionByTransform(const QvGePoint2dArray& points, const QvGeMatrix4x4& clipTransform,
                                                 double frontClip, double backClip, bool enabled)
{
  requireWriteAccess();
  QvDbSpatialFilterImpl* d = filterImpl();
  d->toClipSpace = clipTransform;
  const QvGeMatrix4x4 inverse = clipTransform.inverseCopy();
  d->origin = QvGePoint3d::originPoint + inverse.translationColumn();
  d->normal = inverse.zColumn();
  d->points = points;
  d->frontDistance = frontClip;
  d->clipFront = frontClip != kNoClipPlane;
  d->backDistance = backClip;
  d->clipBack = backClip != kNoClipPlane;
  d->enabled = enabled;
}

QvRxClass* QvDbSpatialFilter::indexClass() const
{
  return QvDbSpatialIndex::classDescriptor();
}

QvGePoint2dArray QvDbSpatialFilter::boundaryPoints() const
{
  requireReadAccess();
  return filterImpl()->points;
}

void QvDbSpatialFilter::getDefinition(QvGiClipBoundary& boundary) const
{
  requireReadAccess();
  const QvDbSpatialFilterImpl* d = filterImpl();
  boundary.normal = d->normal;
  boundary.origin = d->origin;
  boundary.points = d->points;
  boundary.toClipSpace = d->toClipSpace;
  boundary.inverseBlockTransform = d->inverseBlockTransform;
  boundary.frontZ = d->frontDistance;
  boundary.backZ = d->backDistance;
  boundary.frontClip = d->clipFront;
  boundary.backClip = d->clipBack;
  const QvDbDatabase* database = d->database();
  boundary.drawBoundary = database && database->currentXCLIPFRAME();
}

// ---- DWG: the count and points, normal, origin, enabled flag, front and back planes,
// then the two matrices ----

int QvDbSpatialFilter::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbFilter::readDwgData(filer))
    return result;
  QvDbSpatialFilterImpl* d = filterImpl();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt16(), kPointBits);
  d->points.setLength(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    d->points.setAt(std::uint32_t(i), filer->readPoint2d());
  d->normal = filer->readVector3d();
  d->origin = filer->readPoint3d();
  d->enabled = filer->readInt16() != 0;
  d->clipFront = filer->readInt16() != 0;
  d->frontDistance = d->clipFront ? filer->readDouble() : kNoClipPlane;
  d->clipBack = filer->readInt16() != 0;
  d->backDistance = d->clipBack ? filer->readDouble() : kNoClipPlane;
  readMatrix(d->inverseBlockTransform, [&] { return filer->readDouble(); });
  readMatrix(d->toClipSpace, [&] { return filer->readDouble(); });
  return eOk;
}

void QvDbSpatialFilter::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbFilter::writeDwgData(filer);
  const QvDbSpatialFilterImpl* d = filterImpl();
  filer->writeInt16(std::int16_t(d->points.length()));
  for (const QvGePoint2d& point : d->points)
    filer->writePoint2d(point);
  filer->writeVector3d(d->normal);
  filer->writePoint3d(d->origin);
  filer->writeInt16(d->enabled ? 1 : 0);
  filer->writeInt16(d->clipFront ? 1 : 0);
  if (d->clipFront)
    filer->writeDouble(d->frontDistance);
  filer->writeInt16(d->clipBack ? 1 : 0);
  if (d->clipBack)
    filer->writeDouble(d->backDistance);
  writeMatrix(d->inverseBlockTransform, [&](double value) { filer->writeDouble(value); });
  writeMatrix(d->toClipSpace, [&](double value) { filer->writeDouble(value); });
}

// ---- DXF: the same fields; the 24 values of group 40 after the planes are the two
// matrices ----

int QvDbSpatialFilter::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbFilter::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSpatialFilterMarker))
    return eOk;
  QvDbSpatialFilterImpl* d = filterImpl();
  std::uint32_t point = 0;
  int stage = 0;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 70: {
      const std::int16_t count = filer->readInt16();
      if (count < 0)
        return eBadDxfSequence;
      d->points.setLength(std::uint32_t(count));
      break;
    }
    case 10:
      if (point >= d->points.length())
        throw QvError_InvalidIndex();
      d->points.setAt(point++, filer->readPoint2d());
      break;
    case 11:
      d->origin = filer->readPoint3d();
      break;
    case 210:
      d->normal = filer->readVector3d();
      break;
    case 71:
      d->enabled = filer->readInt16() != 0;
      break;
    case 72:
      d->clipFront = filer->readInt16() != 0;
      break;
    case 73:
      d->clipBack = filer->readInt16() != 0;
      ++stage;
      break;
    case 41:
      d->backDistance = filer->readDouble();
      break;
    case 40:
      if (stage == 0) {
        d->frontDistance = filer->readDouble();
        stage = 1;
      }
      else if (const int result = readDxfMatrices(filer))
        return result;
      break;
    default:
      break;
    }
  }
  return eOk;
}

// The two matrices: 24 values of group 40, the first of them read already; the fields
// ending before the last one is a bad sequence.
int QvDbSpatialFilter::readDxfMatrices(QvDbDxfFiler* filer)
{
  double values[2 * kMatrixValues];
  values[0] = filer->readDouble();
  for (int taken = 1; taken < 2 * kMatrixValues;) {
    if (filer->atFieldsEnd())
      return eBadDxfSequence;
    if (filer->nextCode() == 40)
      values[taken++] = filer->readDouble();
  }
  QvDbSpatialFilterImpl* d = filterImpl();
  int at = 0;
  readMatrix(d->inverseBlockTransform, [&] { return values[at++]; });
  readMatrix(d->toClipSpace, [&] { return values[at++]; });
  return eOk;
}

void QvDbSpatialFilter::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbFilter::writeDxfData(filer);
  const QvDbSpatialFilterImpl* d = filterImpl();
  filer->writeSubclassMarker(kSpatialFilterMarker);
  filer->writeInt16(70, std::int16_t(d->points.length()));
  for (const QvGePoint2d& point : d->points)
    filer->writePoint2d(10, point);
  filer->writeVector3d(210, d->normal);
  filer->writePoint3d(11, d->origin);
  filer->writeInt16(71, d->enabled ? 1 : 0);
  filer->writeInt16(72, d->clipFront ? 1 : 0);
  if (d->clipFront)
    filer->writeDouble(40, d->frontDistance);
  filer->writeInt16(73, d->clipBack ? 1 : 0);
  if (d->clipBack)
    filer->writeDouble(41, d->backDistance);
  writeMatrix(d->inverseBlockTransform, [&](double value) { filer->writeDouble(40, value); });
  writeMatrix(d->toClipSpace, [&](double value) { filer->writeDouble(40, value); });
}
