#include "database/tables/QvDbViewTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDwgFieldIo.h"
#include "geometry/QvGeTolerance.h"
#include "runtime/QvMessageTable.h"


QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewTableRecord, QvDbAbstractViewTableRecord, 61)
QV_DEFINE_DB_FACTORY(QvDbViewTableRecord, QvDbViewTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewTable, QvDbSymbolTable, 60)
QV_DEFINE_DB_FACTORY(QvDbViewTable, QvDbViewTableImpl)

bool QvDbViewTableRecord::isPaperspaceView() const
{
  requireReadAccess();
  return !viewRecordImpl()->isModelSpaceRecord();
}

void QvDbViewTableRecord::setIsPaperspaceView(bool paperSpace)
{
  requireWriteAccess();
  viewRecordImpl()->setFlag(kViewPaperSpace, paperSpace);
}

void QvDbViewTableRecord::disassociateUcs()
{
  setUcsSaved(false);
}

bool QvDbViewTableRecord::isCameraPlottable() const
{
  requireReadAccess();
  return viewRecordImpl()->cameraPlottable;
}

void QvDbViewTableRecord::setIsCameraPlottable(bool plottable)
{
  requireWriteAccess();
  viewRecordImpl()->cameraPlottable = plottable;
}

QvDbObjectId QvDbViewTableRecord::liveSectionId() const
{
  requireReadAccess();
  return viewRecordImpl()->liveSectionId;
}

void QvDbViewTableRecord::setLiveSectionId(const QvDbObjectId& id)
{
  requireWriteAccess();
  viewRecordImpl()->liveSectionId = id;
}

namespace {

template <class Io, class Impl>
void fileView(Io& io, Impl& d)
{
  const int version = io.filer()->dwgVersion();
  io.flagBit(d.flags, kViewPaperSpace);
  if (version > kDwgR14) {
    io.boolean(d.ucsSaved);
    if (d.ucsSaved) {
      io.point3d(d.ucsOrigin);
      io.vector3d(d.ucsXAxis);
      io.vector3d(d.ucsYAxis);
      io.real(d.ucsElevation);
      io.int16As(d.orthographicType);
      io.hardPointer(d.namedUcsId);
      io.hardPointer(d.baseUcsId);
    }
  }
  if (version > kDwgR2004) {
    io.boolean(d.cameraPlottable);
    io.softPointer(d.liveSectionId);
  }
}

}

int QvDbViewTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbAbstractViewTableRecord::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  fileView(io, *viewRecordImpl());
  return eOk;
}

void QvDbViewTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDwgData(filer);
  QvDwgOut io(filer);
  fileView(io, std::as_const(*viewRecordImpl()));
}

// ---- DXF ----

namespace {

using ViewImpl = QvDbViewTableRecordImpl;

void writeLensLength(const ViewImpl& d, QvDbDxfFiler* filer)
{
  double lens = d.lensLength;
  if (!d.isModelSpaceRecord() && lens != 50.0) {
    warnHost(filer->database(), QvString::format(messageTableText(463), objectDescription(d.objectId()).text(), lens));
    lens = 50.0;
  }
  filer->writeDouble(42, lens);
}

bool ucsSavedWithView(const ViewImpl& d, QvDbDxfFiler*)
{
  return d.ucsSaved;
}

// The UCS groups leave out values equal to their defaults unless the filer writes those.
bool ucsOriginWritten(const ViewImpl& d, QvDbDxfFiler* filer)
{
  return d.ucsSaved && (filer->includesDefaultValues() || !d.ucsOrigin.coincides(QvGePoint3d::originPoint));
}

bool ucsXAxisWritten(const ViewImpl& d, QvDbDxfFiler* filer)
{
  return d.ucsSaved && (filer->includesDefaultValues() || !d.ucsXAxis.isZeroLength());
}

bool ucsYAxisWritten(const ViewImpl& d, QvDbDxfFiler* filer)
{
  return d.ucsSaved && (filer->includesDefaultValues() || !d.ucsYAxis.isZeroLength());
}

bool backgroundSet(const ViewImpl& d, QvDbDxfFiler*) { return !d.backgroundId.isNullId(); }
bool liveSectionSet(const ViewImpl& d, QvDbDxfFiler*) { return !d.liveSectionId.isNullId(); }
bool visualStyleSet(const ViewImpl& d, QvDbDxfFiler*) { return !d.visualStyleId.isNullId(); }
bool namedUcsWritten(const ViewImpl& d, QvDbDxfFiler*) { return d.ucsSaved && !d.namedUcsId.isNullId(); }
bool baseUcsWritten(const ViewImpl& d, QvDbDxfFiler*) { return d.ucsSaved && !d.baseUcsId.isNullId(); }

void readShadeMode(ViewImpl& d, QvDbDxfFiler* filer)
{
  const std::uint8_t mode = filer->readUInt8();
  d.renderMode = mode > 6 ? 0 : mode;
}

// Output order; the reader takes every group in any order.
const QvDxfField<ViewImpl> kViewFields[] = {
    {40, QvDxfValue::kReal, &ViewImpl::viewHeight},
    {10, QvDxfValue::kPoint, &ViewImpl::viewCenter},
    {41, QvDxfValue::kReal, &ViewImpl::viewWidth},
    {11, QvDxfValue::kPoint, &ViewImpl::viewDirection},
    {12, QvDxfValue::kPoint, &ViewImpl::viewTarget, kDxfBoth, 12},
    {42, QvDxfValue::kReal, &ViewImpl::lensLength, kDxfBoth, 12, nullptr, &writeLensLength},
    {43, QvDxfValue::kReal, &ViewImpl::frontClip, kDxfBoth, 12},
    {44, QvDxfValue::kReal, &ViewImpl::backClip, kDxfBoth, 12},
    {50, QvDxfValue::kAngle, &ViewImpl::twistAngle, kDxfBoth, 12},
    {71, QvDxfValue::kViewMode, &ViewImpl::viewModeFlags, kDxfBoth, 12},
    {281, QvDxfValue::kUInt8, &ViewImpl::renderMode, kDxfCurrent, 22, nullptr, nullptr, &readShadeMode},
    {72, QvDxfValue::kInt16, &ViewImpl::ucsSaved, kDxfCurrent, 22},
    {73, QvDxfValue::kInt16, &ViewImpl::cameraPlottable, kDxfCurrent, 26},
    {332, QvDxfValue::kId, &ViewImpl::backgroundId, kDxfCurrent, 26, &backgroundSet},
    {334, QvDxfValue::kId, &ViewImpl::liveSectionId, kDxfCurrent, 26, &liveSectionSet},
    {348, QvDxfValue::kId, &ViewImpl::visualStyleId, kDxfCurrent, 26, &visualStyleSet},
    {110, QvDxfValue::kPrecisePoint, &ViewImpl::ucsOrigin, kDxfCurrent, 22, &ucsOriginWritten},
    {111, QvDxfValue::kPrecisePoint, &ViewImpl::ucsXAxis, kDxfCurrent, 22, &ucsXAxisWritten},
    {112, QvDxfValue::kPrecisePoint, &ViewImpl::ucsYAxis, kDxfCurrent, 22, &ucsYAxisWritten},
    {79, QvDxfValue::kInt16, &ViewImpl::orthographicType, kDxfCurrent, 22, &ucsSavedWithView},
    {146, QvDxfValue::kReal, &ViewImpl::ucsElevation, kDxfCurrent, 22, &ucsSavedWithView},
    {345, QvDxfValue::kId, &ViewImpl::namedUcsId, kDxfCurrent, 22, &namedUcsWritten},
    {346, QvDxfValue::kId, &ViewImpl::baseUcsId, kDxfCurrent, 22, &baseUcsWritten},
};

}

bool QvDbViewTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  return readDxfField<ViewImpl>(filer, code, *viewRecordImpl(), kViewFields, form);
}

void QvDbViewTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDxfData(filer);
  writeDxfFields<ViewImpl>(filer, *viewRecordImpl(), kViewFields, kDxfCurrent);
}

void QvDbViewTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDxfR12Data(filer);
  writeDxfFields<ViewImpl>(filer, *viewRecordImpl(), kViewFields, kDxfR12);
}
