#include "database/tables/QvDbAbstractViewTableRecord.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbUCSTable.h"
#include "geometry/QvGeTolerance.h"

QV_DEFINE_RTTI_MEMBERS(QvDbAbstractViewTableRecord, QvDbSymbolTableRecord, u"AcDbAbstractViewTableRecord")
QV_DEFINE_MEMBERS_WITH(QvDbAbstractViewTable, QvDbSymbolTable, u"AcDbAbstractViewTable",
                       &QvDbAbstractViewTable::createInstance, (QvClassFilingData{19, 0, 0, u"", u""}))
QV_DEFINE_DB_FACTORY(QvDbAbstractViewTable, QvDbAbstractViewTableImpl)

using ViewImpl = QvDbAbstractViewTableRecordImpl;

template <class T>
T QvDbAbstractViewTableRecord::readField(T ViewImpl::*field) const
{
  requireReadAccess();
  return viewImpl()->*field;
}

template <class T>
void QvDbAbstractViewTableRecord::writeField(T ViewImpl::*field, const T& value)
{
  requireWriteAccess();
  viewImpl()->*field = value;
}

// Members of the view block, named through the implementation class.
#define QV_VIEW_ACCESSORS(Type, Getter, Setter, Field)                                       \
  Type QvDbAbstractViewTableRecord::Getter() const { return readField<Type>(&ViewImpl::Field); } \
  void QvDbAbstractViewTableRecord::Setter(Type value) { writeField<Type>(&ViewImpl::Field, value); }

QV_VIEW_ACCESSORS(double, viewHeight, setViewHeight, viewHeight)
QV_VIEW_ACCESSORS(double, viewWidth, setViewWidth, viewWidth)
QV_VIEW_ACCESSORS(double, twistAngle, setTwistAngle, twistAngle)
QV_VIEW_ACCESSORS(double, cameraLens, setCameraLens, lensLength)
QV_VIEW_ACCESSORS(double, frontClipOffset, setFrontClipOffset, frontClip)
QV_VIEW_ACCESSORS(double, backClipOffset, setBackClipOffset, backClip)
QV_VIEW_ACCESSORS(double, ucsElevation, setUcsElevation, ucsElevation)
QV_VIEW_ACCESSORS(bool, ucsSaved, setUcsSaved, ucsSaved)
#undef QV_VIEW_ACCESSORS

QvGePoint2d QvDbAbstractViewTableRecord::viewCenter() const
{
  return readField<QvGePoint2d>(&ViewImpl::viewCenter);
}

void QvDbAbstractViewTableRecord::setViewCenter(const QvGePoint2d& center)
{
  writeField<QvGePoint2d>(&ViewImpl::viewCenter, center);
}

QvGePoint3d QvDbAbstractViewTableRecord::viewTarget() const
{
  return readField<QvGePoint3d>(&ViewImpl::viewTarget);
}

void QvDbAbstractViewTableRecord::setViewTarget(const QvGePoint3d& target)
{
  writeField<QvGePoint3d>(&ViewImpl::viewTarget, target);
}

QvGeVector3d QvDbAbstractViewTableRecord::viewDirection() const
{
  return readField<QvGeVector3d>(&ViewImpl::viewDirection);
}

void QvDbAbstractViewTableRecord::setViewDirectionVector(const QvGeVector3d& direction)
{
  writeField<QvGeVector3d>(&ViewImpl::viewDirection, direction);
}

bool QvDbAbstractViewTableRecord::viewModeBit(std::uint8_t bit) const
{
  return (readField<std::uint8_t>(&ViewImpl::viewModeFlags) & bit) != 0;
}

void QvDbAbstractViewTableRecord::setViewModeBit(std::uint8_t bit, bool on)
{
  requireWriteAccess();
  std::uint8_t& flags = viewImpl()->viewModeFlags;
  flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit);
}

bool QvDbAbstractViewTableRecord::isPerspective() const { return viewModeBit(kViewModePerspective); }
void QvDbAbstractViewTableRecord::setPerspective(bool on) { setViewModeBit(kViewModePerspective, on); }
bool QvDbAbstractViewTableRecord::frontClipOn() const { return viewModeBit(kViewModeFrontClipOn); }
void QvDbAbstractViewTableRecord::setFrontClipOn(bool on) { setViewModeBit(kViewModeFrontClipOn, on); }
bool QvDbAbstractViewTableRecord::backClipOn() const { return viewModeBit(kViewModeBackClipOn); }
void QvDbAbstractViewTableRecord::setBackClipOn(bool on) { setViewModeBit(kViewModeBackClipOn, on); }
bool QvDbAbstractViewTableRecord::frontClipAtEye() const { return viewModeBit(kViewModeFrontClipAtEye); }
void QvDbAbstractViewTableRecord::setFrontClipAtEye(bool atEye) { setViewModeBit(kViewModeFrontClipAtEye, atEye); }

std::uint8_t QvDbAbstractViewTableRecord::shadeMode() const
{
  return readField<std::uint8_t>(&ViewImpl::renderMode);
}

void QvDbAbstractViewTableRecord::setShadeMode(std::uint8_t mode)
{
  writeField<std::uint8_t>(&ViewImpl::renderMode, mode > 6 ? 0 : mode);
}

// ---- UCS ----

void QvDbAbstractViewTableRecord::ucsAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  requireReadAccess();
  const ViewImpl* d = viewImpl();
  origin = d->ucsOrigin;
  xAxis = d->ucsXAxis;
  yAxis = d->ucsYAxis;
}

QvDbObjectId QvDbAbstractViewTableRecord::ucsName() const
{
  return readField<QvDbObjectId>(&ViewImpl::namedUcsId);
}

QvDbDatabase* QvDbAbstractViewTableRecord::databaseOr(QvDbDatabase* fallback) const
{
  QvDbDatabase* own = viewImpl()->database();
  return own ? own : fallback;
}

bool QvDbAbstractViewTableRecord::isUcsOrthographic(std::int32_t& type, QvDbDatabase* database) const
{
  requireReadAccess();
  const ViewImpl* d = viewImpl();
  type = d->orthographicType;
  QvDbDatabase* base = databaseOr(database);
  if (type < kTopView || type > kRightView || !base)
    return false;
  const QvDbHeaderVariables& header = base->databaseImpl()->header();
  return d->baseUcsId == (d->isModelSpaceRecord() ? header.UCSBASE : header.PUCSBASE);
}

void QvDbAbstractViewTableRecord::setUcs(const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                                         const QvGeVector3d& yAxis)
{
  const QvGeVector3d unitX = xAxis.unitCopy(geZeroTolerance);
  const QvGeVector3d unitY = yAxis.unitCopy(geZeroTolerance);
  if (!unitX.perpendicularWithin(unitY, QvGeTolerance(1e-10, 1e-10)))
    throw QvError(eInvalidAxis);
  requireWriteAccess();
  ViewImpl* d = viewImpl();
  d->ucsOrigin = origin;
  d->ucsXAxis = unitX;
  d->ucsYAxis = unitY;
  d->namedUcsId = QvDbObjectId();
  d->baseUcsId = QvDbObjectId();
  d->orthographicType = kNonOrthoView;
  d->ucsSaved = true;
}

void QvDbAbstractViewTableRecord::setUcsOrthographic(std::int32_t type, QvDbDatabase* database)
{
  QvDbDatabase* base = databaseOr(database);
  const bool paperSpace = !viewImpl()->isModelSpaceRecord();
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  orthographicUcsAxes(base, paperSpace, type, origin, xAxis, yAxis);
  setUcs(origin, xAxis, yAxis);
  const QvDbHeaderVariables& header = base->databaseImpl()->header();
  ViewImpl* d = viewImpl();
  d->orthographicType = type;
  d->baseUcsId = paperSpace ? header.PUCSBASE : header.UCSBASE;
}

void QvDbAbstractViewTableRecord::setUcsFromRecord(const QvDbObjectId& ucsRecordId)
{
  const QvSmartPtr<QvDbUCSTableRecord> ucs(ucsRecordId.openObjectOrThrow(kForRead));
  setUcs(ucs->origin(), ucs->xAxis(), ucs->yAxis());
  ViewImpl* d = viewImpl();
  d->namedUcsId = ucsRecordId;
  d->baseUcsId = QvDbObjectId();
}

void orthographicUcsAxes(QvDbDatabase* database, bool paperSpace, std::int32_t type, QvGePoint3d& origin,
                         QvGeVector3d& xAxis, QvGeVector3d& yAxis)
{
  if (!database)
    throw QvError(eNoDatabase);
  if (type < kTopView || type > kRightView)
    throw QvError(eInvalidInput);
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  QvGeVector3d baseX(1.0, 0.0, 0.0);
  QvGeVector3d baseY(0.0, 1.0, 0.0);
  const QvDbObjectId baseId = paperSpace ? header.PUCSBASE : header.UCSBASE;
  if (const QvSmartPtr<QvDbUCSTableRecord> ucs = QvDbUCSTableRecord::cast(baseId.fetchObject(kForRead).get())) {
    origin = ucs->ucsBaseOrigin(type);
    baseX = ucs->xAxis();
    baseY = ucs->yAxis();
  }
  else {
    // Top, bottom, front, back, left, right.
    const QvGePoint3d* const modelOrigins[] = {&header.UCSORGTOP,   &header.UCSORGBOTTOM, &header.UCSORGFRONT,
                                               &header.UCSORGBACK,  &header.UCSORGLEFT,   &header.UCSORGRIGHT};
    const QvGePoint3d* const paperOrigins[] = {&header.PUCSORGTOP,  &header.PUCSORGBOTTOM, &header.PUCSORGFRONT,
                                               &header.PUCSORGBACK, &header.PUCSORGLEFT,   &header.PUCSORGRIGHT};
    origin = *(paperSpace ? paperOrigins : modelOrigins)[type - 1];
  }
  const QvGeVector3d baseZ = baseX.cross(baseY);
  switch (type) {
  case kTopView:
    xAxis = baseX, yAxis = baseY;
    break;
  case kBottomView:
    xAxis = -baseX, yAxis = baseY;
    break;
  case kFrontView:
    xAxis = baseX, yAxis = baseZ;
    break;
  case kBackView:
    xAxis = -baseX, yAxis = baseZ;
    break;
  case kLeftView:
    xAxis = -baseY, yAxis = baseZ;
    break;
  default:
    xAxis = baseY, yAxis = baseZ;
    break;
  }
}

// ---- DWG ----

int QvDbAbstractViewTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  ViewImpl* d = viewImpl();
  d->viewHeight = filer->readDouble();
  d->viewWidth = filer->readDouble();
  readViInfoDwg(filer, *d);
  checkViewFromFile(filer, d->objectId(), *d, &d->viewWidth);
  return eOk;
}

int QvDbAbstractViewTableRecord::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDxfData(filer))
    return result;
  checkViewFromFile(filer, viewImpl()->objectId(), *viewImpl(), &viewImpl()->viewWidth);
  return eOk;
}

int QvDbAbstractViewTableRecord::readDxfR12Data(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDxfR12Data(filer))
    return result;
  checkViewFromFile(filer, viewImpl()->objectId(), *viewImpl(), &viewImpl()->viewWidth);
  return eOk;
}

void QvDbAbstractViewTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  const ViewImpl* d = viewImpl();
  filer->writeDouble(d->viewHeight);
  filer->writeDouble(d->viewWidth);
  writeViInfoDwg(filer, *d);
}
