#include "entities/annotation/QvDbMline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/styles/QvDbMlineStyle.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMline, QvDbEntity, 47)
QV_DEFINE_DB_FACTORY(QvDbMline, QvDbMlineImpl)

namespace {

constexpr const char16_t* kMlineMarker = u"AcDbMline";
constexpr int kMessageStyleId = 256;
constexpr int kMessageInvalid = 188;
// The fewest bits in DWG of a vertex's three points, of each of its element records'
// two counts, and of a parameter.
constexpr std::uint32_t kVertexBits = 18;
constexpr std::uint32_t kRecordBits = 4;
constexpr std::uint32_t kParameterBits = 2;
constexpr int kSignificantDigits = 16;

std::uint16_t filedFlags(const QvDbMlineImpl& d)
{
  return std::uint16_t((d.flags & (kMlineClosed | kMlineSuppressStartCaps | kMlineSuppressEndCaps)) |
                       (d.vertices.isEmpty() ? 0 : kMlineHasVertices));
}

// A multiline read without a style: reported to the load's audit as set to "Standard".
void reportMissingStyle(QvDbAuditInfo* info, const QvDbMlineImpl& d)
{
  if (!info)
    return;
  const QvDbDatabase* database = d.database();
  info->addErrorsFound(1);
  info->addErrorsFixed(1);
  info->printError(d.objectId().fetchObject(kForRead, true).get(),
                   auditMessage(database, kMessageStyleId, auditIdText(QvDbObjectId()).text()),
                   auditMessage(database, kMessageInvalid), kStandardName);
}

QvGeDoubleArray readDwgParameters(QvDbDwgFiler* filer)
{
  const std::int32_t count = checkedDwgCount(filer, std::uint16_t(filer->readInt16()), kParameterBits);
  QvGeDoubleArray parameters;
  parameters.setLength(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    parameters.setAt(std::uint32_t(i), filer->readDouble());
  return parameters;
}

void writeDwgParameters(QvDbDwgFiler* filer, const QvGeDoubleArray& parameters)
{
  filer->writeInt16(std::int16_t(parameters.length()));
  for (const double parameter : parameters)
    filer->writeDouble(parameter);
}

// DXF parameters: a count, then that many groups whatever their codes; a negative count
// reads none, and the parameters end with the multiline's groups.
QvGeDoubleArray readDxfParameters(QvDbDxfFiler* filer)
{
  const std::int16_t count = filer->readInt16();
  QvGeDoubleArray parameters;
  for (std::int16_t i = 0; i < count && !filer->atFieldsEnd(); ++i) {
    filer->nextCode();
    parameters.append(filer->readDouble());
  }
  return parameters;
}

void writeDxfParameters(QvDbDxfFiler* filer, int countCode, int code, const QvGeDoubleArray& parameters,
                        int precision)
{
  filer->writeInt16(countCode, std::int16_t(parameters.length()));
  for (const double parameter : parameters)
    filer->writeDouble(code, parameter, precision);
}

// Gives a multiline read from DXF without a style the drawing's "Standard" style.
class MlStyleDxfLoadResolver : public QvDxfLoadResolver
{
public:
  explicit MlStyleDxfLoadResolver(const QvDbObjectId& mlineId)
      : m_mlineId(mlineId)
  {
  }
  void resolve(QvDbDatabase*) override
  {
    const QvSmartPtr<QvDbObject> object = m_mlineId.fetchObject(kForWrite);
    if (!object)
      return;
    const QvSmartPtr<QvDbMline> mline = QvDbMline::cast(object.get());
    if (!mline)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbMline::classDescriptor());
    mline->mlineImpl()->supplyStyle();
    mline->setStyle(mline->mlineImpl()->styleId);
  }

private:
  QvDbObjectId m_mlineId;
};

}

// ---- Accessors ----

void QvDbMline::setStyle(const QvDbObjectId& styleId)
{
  requireWriteAccess();
  QvDbMlineImpl* d = impl();
  d->styleId = styleId;
  d->bindToStyle(openMlineStyle(styleId).get());
}

QvDbObjectId QvDbMline::style() const
{
  requireReadAccess();
  return impl()->styleId;
}

bool QvDbMline::isClosed() const
{
  requireReadAccess();
  return impl()->flags & kMlineClosed;
}

bool QvDbMline::suppressesStartCaps() const
{
  requireReadAccess();
  return impl()->flags & kMlineSuppressStartCaps;
}

bool QvDbMline::suppressesEndCaps() const
{
  requireReadAccess();
  return impl()->flags & kMlineSuppressEndCaps;
}

int QvDbMline::vertexCount() const
{
  requireReadAccess();
  return int(impl()->vertices.length());
}

QvGePoint3d QvDbMline::vertexAt(int index) const
{
  requireReadAccess();
  const QvArray<MlineVertex>& vertices = impl()->vertices;
  if (index < 0 || std::uint32_t(index) >= vertices.length())
    throw QvError_InvalidIndex();
  return vertices[std::uint32_t(index)].position;
}

double QvDbMline::scale() const
{
  requireReadAccess();
  return impl()->scale;
}

std::uint8_t QvDbMline::justification() const
{
  requireReadAccess();
  return impl()->justification;
}

std::uint8_t QvDbMline::elementCount() const
{
  requireReadAccess();
  return impl()->elementCount;
}

QvGeVector3d QvDbMline::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

// ---- DWG ----

int QvDbMline::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbMlineImpl* d = impl();
  d->scale = filer->readDouble();
  d->justification = filer->readUInt8();
  d->basePoint = filer->readPoint3d();
  d->normal = filer->readExtrusion();
  d->flags = std::uint16_t(filer->readInt16());
  d->elementCount = filer->readUInt8();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kVertexBits + d->elementCount * kRecordBits);
  d->vertices.clear();
  d->vertices.setLength(std::uint32_t(count));
  for (std::uint32_t i = 0; i < std::uint32_t(count); ++i) {
    MlineVertex& vertex = d->vertices.writableItem(i);
    vertex.position = filer->readPoint3d();
    vertex.direction = filer->readVector3d();
    vertex.miter = filer->readVector3d();
    vertex.elements.setLength(d->elementCount);
    for (std::uint32_t k = 0; k < d->elementCount; ++k) {
      MlineElementParams& record = vertex.elements.writableItem(k);
      record.segmentParameters = readDwgParameters(filer);
      record.fillParameters = readDwgParameters(filer);
    }
  }
  d->styleId = filer->readHardPointerId();
  if (d->styleId.isNullId()) {
    const QvDbFilerController* controller = filer->controller();
    if (filer->filerKind() == kFileFiler && controller)
      reportMissingStyle(controller->auditInfo(), *d);
    d->supplyStyle();
  }
  return eOk;
}

void QvDbMline::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbEntity::writeDwgData(filer);
  const QvDbMlineImpl* d = impl();
  filer->writeDouble(d->scale);
  filer->writeUInt8(d->justification);
  filer->writePoint3d(d->basePoint);
  filer->writeExtrusion(d->normal);
  filer->writeInt16(std::int16_t(filedFlags(*d)));
  filer->writeUInt8(d->elementCount);
  filer->writeInt32(std::int32_t(d->vertices.length()));
  for (const MlineVertex& vertex : d->vertices) {
    filer->writePoint3d(vertex.position);
    filer->writeVector3d(vertex.direction);
    filer->writeVector3d(vertex.miter);
    // The file holds as many records as the element count says.
    const MlineElementParams empty;
    for (std::uint32_t k = 0; k < d->elementCount; ++k) {
      const MlineElementParams& record = k < vertex.elements.length() ? vertex.elements[k] : empty;
      writeDwgParameters(filer, record.segmentParameters);
      writeDwgParameters(filer, record.fillParameters);
    }
  }
  filer->writeHardPointerId(d->styleId);
}

// ---- DXF ----

int QvDbMline::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kMlineMarker))
    return eOk;
  QvDbMlineImpl* d = impl();
  d->vertices.clear();
  MlineVertex* vertex = nullptr;
  MlineElementParams* record = nullptr;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 10: d->basePoint = filer->readPoint3d(); break;
    case 11:
      vertex = d->vertices.appendSlot();
      vertex->position = filer->readPoint3d();
      record = nullptr;
      break;
    case 12: {
      const QvGeVector3d direction = filer->readVector3d();
      if (vertex)
        vertex->direction = direction;
      break;
    }
    case 13: {
      const QvGeVector3d miter = filer->readVector3d();
      if (vertex)
        vertex->miter = miter;
      break;
    }
    case 40: d->scale = filer->readDouble(); break;
    case 70: d->justification = std::uint8_t(filer->readInt16()); break;
    case 71: d->flags = std::uint16_t(filer->readInt16()); break;
    case 72:
      if (filer->readInt16() == 0) {
        d->vertices.clear();
        vertex = nullptr;
        record = nullptr;
      }
      break;
    case 73: d->elementCount = std::uint8_t(filer->readInt16()); break;
    case 74: {
      QvGeDoubleArray parameters = readDxfParameters(filer);
      if (vertex) {
        record = vertex->elements.appendSlot();
        record->segmentParameters = parameters;
      }
      break;
    }
    case 75: {
      QvGeDoubleArray parameters = readDxfParameters(filer);
      if (record)
        record->fillParameters = parameters;
      break;
    }
    case 210:
      d->normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), loadAuditOf(d), d->objectId());
      break;
    case 340: d->styleId = filer->readObjectId(); break;
    default: break;
    }
  }
  if (d->styleId.isNullId()) {
    if (QvDbFilerController* controller = filer->controller())
      controller->addLoadResolver(std::make_unique<MlStyleDxfLoadResolver>(d->objectId()));
    reportMissingStyle(loadAuditOf(d), *d);
  }
  return eOk;
}

void QvDbMline::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  if (filer->dwgVersion() <= kDwgR12)
    return;
  QvDbEntity::writeDxfData(filer);
  const QvDbMlineImpl* d = impl();
  filer->writeSubclassMarker(kMlineMarker);
  const QvSmartPtr<QvDbMlineStyle> style(kQvNoCheck, d->styleId.fetchObject(kForRead).get());
  if (!style)
    throw QvError(eInvalidMlineStyle);
  filer->writeString(2, style->styleName());
  filer->writeObjectId(340, d->styleId);
  filer->writeDouble(40, d->scale);
  filer->writeInt16(70, d->justification);
  filer->writeInt16(71, std::int16_t(filedFlags(*d)));
  filer->writeInt16(72, std::int16_t(d->vertices.length()));
  filer->writeInt16(73, d->elementCount);
  filer->writePoint3d(10, d->basePoint, kSignificantDigits);
  filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zeroVector);
  for (const MlineVertex& vertex : d->vertices) {
    filer->writePoint3d(11, vertex.position, kSignificantDigits);
    filer->writeVector3d(12, vertex.direction, kSignificantDigits);
    filer->writeVector3d(13, vertex.miter, kSignificantDigits);
    for (const MlineElementParams& record : vertex.elements) {
      writeDxfParameters(filer, 74, 41, record.segmentParameters, kSignificantDigits);
      writeDxfParameters(filer, 75, 42, record.fillParameters, -1);
    }
  }
}
