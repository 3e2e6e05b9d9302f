#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "entities/QvDbCurve.h"
#include "entities/annotation/QvDbMline.h"
#include "geometry/QvGeMatrix4x4.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <cmath>

// The vertex data a multiline keeps (directions, miters, element parameters), computed
// from its positions and its style; its transformation and its audit.

namespace {

constexpr double kSineTolerance = 1e-10;

// Where the element lines cross the joint of the segments a and b: along a - b, to the
// left of the direction of travel, or across b where the path runs straight on.
QvGeVector3d jointMiter(const QvGeVector3d& a, const QvGeVector3d& b, const QvGeVector3d& normal)
{
  QvGeVector3d miter = a - b;
  if (miter.isZeroLength()) {
    miter = b.cross(-normal);
  }
  else {
    const QvGeVector3d turn = b.cross(miter);
    const bool keep = turn.isZeroLength() ? b.dot(miter) < 0.0 : turn.dot(normal) > 0.0;
    if (!keep)
      miter = -miter;
  }
  return miter.makeUnit();
}

QvGeVector3d unitOrZero(const QvGeVector3d& v)
{
  return v.isZeroLength() ? QvGeVector3d::zeroVector : v.unitCopy();
}

QvGeVector3d rotatedUnit(QvGeVector3d v, double angle, const QvGeVector3d& axis)
{
  return v.rotateAbout(angle, axis).makeUnit();
}

}

void QvDbMlineImpl::bindToStyle(const QvDbMlineStyle* style)
{
  const QvArray<MlineStyleElement>& elements = style->mlineStyleImpl()->elements;
  elementCount = std::uint8_t(elements.length());
  justificationOffset = 0.0;
  // A style without elements has no offset to start from: the offset stays 0.
  if (justification == kMlineZero || elements.isEmpty())
    return;
  justificationOffset = elements[0].offset;
  for (const MlineStyleElement& element : elements)
    justificationOffset = justification == kMlineTop ? std::max(justificationOffset, element.offset)
                                                     : std::min(justificationOffset, element.offset);
}

void QvDbMlineImpl::supplyStyle()
{
  QvDbDatabase* owner = database();
  if (!owner)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbDictionary> styles(owner->mlineStyleDictionaryId(true).openObjectOrThrow(kForRead));
  if (styles->numEntries() == 0)
    throw QvError(eInvalidDrawing);
  styleId = styles->getAt(kStandardName);
  if (!styleId.isNullId())
    return;
  const QvSmartPtr<QvDbDictionaryIterator> first = styles->makeIterator();
  if (!first->done())
    styleId = first->objectId();
}

void QvDbMlineImpl::update()
{
  const bool supplied = styleId.isNullId();
  if (supplied)
    supplyStyle();
  const QvSmartPtr<QvDbMlineStyle> style = openMlineStyle(styleId);
  if (supplied)
    bindToStyle(style.get());
  if (computeDirectionsAndMiters(style.get()))
    computeElementParameters(style.get());
}

bool QvDbMlineImpl::computeDirectionsAndMiters(const QvDbMlineStyle* style)
{
  const std::uint32_t count = vertices.length();
  if (count == 0)
    return false;
  if (count == 1) {
    MlineVertex& only = vertices.writableItem(0);
    only.direction = QvGeVector3d(0, 1, 0);
    only.miter = QvGeVector3d(0, -1, 0);
    return true;
  }
  const bool closed = flags & kMlineClosed;
  basePoint = vertices[0].position;
  for (std::uint32_t i = 0; i + 1 < count; ++i)
    vertices.writableItem(i).direction = unitOrZero(vertices[i + 1].position - vertices[i].position);
  MlineVertex& last = vertices.writableItem(count - 1);
  last.direction = closed ? unitOrZero(vertices[0].position - last.position) : vertices[count - 2].direction;
  // Coincident vertices take the direction of the next real segment; the last real
  // segment's wraps round to the end.
  QvGeVector3d seed = vertices[count - 1].direction;
  if (seed.isZeroLength()) {
    seed = QvGeVector3d::zeroVector;
    for (const MlineVertex& vertex : vertices)
      if (!vertex.direction.isZeroLength()) {
        seed = vertex.direction.unitCopy();
        break;
      }
  }
  for (std::uint32_t i = count; i-- > 0;) {
    MlineVertex& vertex = vertices.writableItem(i);
    if (seed == QvGeVector3d::zeroVector)
      vertex.direction = QvGeVector3d::xAxisVector;
    else if (vertex.direction.isZeroLength())
      vertex.direction = seed;
    else
      seed = vertex.direction;
  }
  const QvDbMlineStyleImpl* styleData = style->mlineStyleImpl();
  for (std::uint32_t i = 0; i < count; ++i) {
    MlineVertex& vertex = vertices.writableItem(i);
    const QvGeVector3d& before = vertices[i == 0 ? count - 1 : i - 1].direction;
    if (i == 0 && !closed)
      vertex.miter = rotatedUnit(vertex.direction, styleData->startAngle, normal);
    else if (i == count - 1 && !closed)
      vertex.miter = rotatedUnit(vertex.direction, styleData->endAngle, normal);
    else
      vertex.miter = jointMiter(before, vertex.direction, normal);
  }
  return true;
}

void QvDbMlineImpl::computeElementParameters(const QvDbMlineStyle* style)
{
  const QvArray<MlineStyleElement>& elements = style->mlineStyleImpl()->elements;
  for (std::uint32_t i = 0; i < vertices.length(); ++i) {
    if (!vertices[i].elements.isEmpty())
      continue;
    MlineVertex& vertex = vertices.writableItem(i);
    double sine = vertex.direction.cross(vertex.miter).norm();
    if (sine <= kSineTolerance)
      sine = sine > 0.0 ? 0.001 : -0.001;
    for (const MlineStyleElement& element : elements) {
      MlineElementParams record;
      record.segmentParameters.append((element.offset - justificationOffset) / sine * scale);
      record.segmentParameters.append(0.0);
      vertex.elements.append(record);
    }
  }
}

bool QvDbMline::updatesOnClose() const
{
  const QvDbDatabase* database = impl()->database();
  return graphicsChanged() && !impl()->objectId().wasErased() && !isMarkedCloned() && !isUndoing() &&
         !(database && database->isSaving());
}

void QvDbMline::closeHook()
{
  if (updatesOnClose())
    impl()->update();
}

int QvDbMline::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  if (updatesOnClose())
    impl()->update();
  requireWriteAccess();
  QvDbMlineImpl* d = impl();
  const double factor = matrix.axisScale();
  d->basePoint = multiplyMatrixPoint(matrix, d->basePoint);
  d->normal = multiplyMatrixVector(matrix, d->normal).unitCopy();
  d->scale *= factor;
  for (std::uint32_t i = 0; i < d->vertices.length(); ++i) {
    MlineVertex& vertex = d->vertices.writableItem(i);
    vertex.position = multiplyMatrixPoint(matrix, vertex.position);
    vertex.direction = unitOrZero(multiplyMatrixVector(matrix, vertex.direction));
    vertex.miter = unitOrZero(multiplyMatrixVector(matrix, vertex.miter));
    for (std::uint32_t k = 0; k < vertex.elements.length(); ++k) {
      MlineElementParams& record = vertex.elements.writableItem(k);
      for (std::uint32_t j = 0; j < record.segmentParameters.length(); ++j)
        record.segmentParameters.setAt(j, record.segmentParameters[j] * factor);
      for (std::uint32_t j = 0; j < record.fillParameters.length(); ++j)
        record.fillParameters.setAt(j, record.fillParameters[j] * factor);
    }
  }
  transformXData(matrix);
  return eOk;
}

void QvDbMlineImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvDbDatabase* owner = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool fix = info->repairsErrors();
  int found = 0;
  int fixed = 0;
  const auto report = [&](const QvString& value, const QvString& validation, const QvString& repair) {
    ++found;
    info->printError(self.get(), value, validation, repair);
  };
  if (justification > kMlineBottom) {
    report(QvString::format(u"Justification (%d)", int(justification)), auditMessage(owner, kMessageNotInRange, 0, 2),
           auditMessage(owner, kMessageSetTo, 0));
    if (fix) {
      justification = kMlineTop;
      ++fixed;
    }
  }
  QvSmartPtr<QvDbMlineStyle> style;
  const QvSmartPtr<QvDbObject> opened = styleId.fetchObject(kForRead);
  style = QvDbMlineStyle::cast(opened.get());
  if (!style) {
    report(auditMessage(owner, kMessageStyleId, (opened ? auditObjectText(opened.get()) : auditIdText(styleId)).text()),
           auditMessage(owner, kMessageInvalid), kStandardName);
    if (fix) {
      supplyStyle();
      style = openMlineStyle(styleId);
      ++fixed;
    }
  }
  if (style && style->mlineStyleImpl()->elements.length() != elementCount) {
    const int styleCount = int(style->mlineStyleImpl()->elements.length());
    report(QvString::format(u"The number of elements in style (%d)", int(elementCount)),
           auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageSetTo, styleCount));
    // The count is fixed only when the repair made it the style's.
    if (fix) {
      bindToStyle(style.get());
      update();
      if (elementCount == styleCount)
        ++fixed;
    }
  }
  if (found == 0)
    return;
  info->addErrorsFound(found);
  info->addErrorsFixed(fixed);
}
