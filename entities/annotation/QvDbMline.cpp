#include "entities/annotation/QvDbMline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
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

// ---- Files ----

namespace {

// A vertex's element parameters in DXF: each record starts at its segment parameters
// (74, values 41) and holds its fill parameters (75, values 42).
struct ElementRecordFields
{
  template <class Io, class Record>
  void operator()(Io& io, Record& record) const
  {
    auto& data = const_cast<MlineElementParams&>(record);
    io.dxf(QvDxfGroup(74), [&](QvDbDxfFiler* filer) { data.segmentParameters = readDxfParameters(filer); },
           [&](QvDbDxfFiler* filer) {
             writeDxfParameters(filer, 74, 41, record.segmentParameters, kSignificantDigits);
           });
    io.dxf(QvDxfGroup(75), [&](QvDbDxfFiler* filer) { data.fillParameters = readDxfParameters(filer); },
           [&](QvDbDxfFiler* filer) { writeDxfParameters(filer, 75, 42, record.fillParameters, -1); });
  }
};

// The multiline's fields: DWG in its filing order, the DXF groups in theirs before the
// vertices that both give. DWG files as many element records per vertex as the element
// count says; DXF names the style, whose absence a write refuses. A read that leaves the
// style null reports it and supplies one (DXF when the load ends).
struct MlineFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbMlineImpl&>(d);
    io.real(d.scale);
    io.uint8(d.justification);
    io.point3d(d.basePoint);
    io.dwg([&](QvDbDwgFiler* filer) { data.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.dwg([&](QvDbDwgFiler* filer) { data.flags = std::uint16_t(filer->readInt16()); },
           [&](QvDbDwgFiler* filer) { filer->writeInt16(std::int16_t(filedFlags(d))); });
    io.uint8(d.elementCount);

    io.dxfOut(QvDxfGroup(2), [&](QvDbDxfFiler* filer) {
      const QvSmartPtr<QvDbMlineStyle> style(kQvNoCheck, d.styleId.fetchObject(kForRead).get());
      if (!style)
        throw QvError(eInvalidMlineStyle);
      filer->writeString(2, style->styleName());
    });
    io.hardPointer(d.styleId, QvDxfGroup(340).dxfOnly());
    io.real(d.scale, QvDxfGroup(40).dxfOnly());
    io.uint8(d.justification, QvDxfGroup(70).dxfOnly());
    io.dxf(QvDxfGroup(71), [&](QvDbDxfFiler* filer) { data.flags = std::uint16_t(filer->readInt16()); },
           [&](QvDbDxfFiler* filer) { filer->writeInt16(71, std::int16_t(filedFlags(d))); });
    // The count comes from the vertices; a count of 0 drops those read so far.
    io.dxf(
        QvDxfGroup(72),
        [&](QvDbDxfFiler* filer) {
          if (filer->readInt16() == 0)
            data.vertices.clear();
        },
        [&](QvDbDxfFiler* filer) { filer->writeInt16(72, std::int16_t(d.vertices.length())); });
    io.uint8(d.elementCount, QvDxfGroup(73).dxfOnly());
    io.point3d(d.basePoint, QvDxfGroup(10).dxfOnly().precise());
    io.dxf(
        QvDxfGroup(210),
        [&](QvDbDxfFiler* filer) {
          data.normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), loadAuditOf(&data), data.objectId());
        },
        [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zeroVector); });

    io.dwg(
        [&](QvDbDwgFiler* filer) {
          const std::int32_t count =
              checkedDwgCount(filer, filer->readInt32(), kVertexBits + data.elementCount * kRecordBits);
          data.vertices.clear();
          data.vertices.setLength(std::uint32_t(count));
        },
        [&](QvDbDwgFiler* filer) { filer->writeInt32(std::int32_t(d.vertices.length())); });
    const auto vertexFields = [&](auto& vertexIo, auto& vertex) {
      auto& point = const_cast<MlineVertex&>(vertex);
      vertexIo.point3d(vertex.position, QvDxfGroup(11).precise());
      vertexIo.vector3d(vertex.direction, QvDxfGroup(12).precise());
      vertexIo.vector3d(vertex.miter, QvDxfGroup(13).precise());
      vertexIo.dwg(
          [&](QvDbDwgFiler* filer) {
            point.elements.setLength(data.elementCount);
            for (std::uint32_t k = 0; k < data.elementCount; ++k) {
              MlineElementParams& record = point.elements.writableItem(k);
              record.segmentParameters = readDwgParameters(filer);
              record.fillParameters = readDwgParameters(filer);
            }
          },
          [&](QvDbDwgFiler* filer) {
            const MlineElementParams empty;
            for (std::uint32_t k = 0; k < d.elementCount; ++k) {
              const MlineElementParams& record = k < vertex.elements.length() ? vertex.elements[k] : empty;
              writeDwgParameters(filer, record.segmentParameters);
              writeDwgParameters(filer, record.fillParameters);
            }
          });
      vertexIo.elements(point.elements, ElementRecordFields{}, QvDxfGroup(74).dxfOnly());
    };
    io.elements(data.vertices, vertexFields, QvDxfGroup(11));
    io.hardPointer(d.styleId);
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          if (!data.styleId.isNullId())
            return;
          const QvDbFilerController* controller = filer->controller();
          if (filer->filerKind() == kFileFiler && controller)
            reportMissingStyle(controller->auditInfo(), data);
          data.supplyStyle();
        },
        [](QvDbDwgFiler*) {});
  }
};

}

int QvDbMline::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  readDwgFields<MlineFields>(filer, *impl());
  return eOk;
}

void QvDbMline::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<MlineFields>(filer, std::as_const(*impl()));
}

int QvDbMline::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbMlineImpl* d = impl();
  if (!filer->atSubclass(kMlineMarker))
    return eOk;
  d->vertices.clear();
  while (!filer->atFieldsEnd())
    readDxfFields<MlineFields>(filer, filer->nextCode(), kDxfCurrent, *d);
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
  writeDxfSection<MlineFields>(filer, kMlineMarker, std::as_const(*impl()));
}
