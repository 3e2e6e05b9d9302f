#include "database/tables/QvDbViewTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDxfFieldIo.h"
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

void readShadeMode(ViewImpl& d, QvDbDxfFiler* filer)
{
  const std::uint8_t mode = filer->readUInt8();
  d.renderMode = mode > 6 ? 0 : mode;
}

// DXF files the view's groups, the viewing ones of the base among them, in an order of
// their own; DWG files the base first (QvViInfo) and then the fields at the end.
struct ViewFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.real(d.viewHeight, QvDxfGroup(40).dxfOnly());
    io.point2d(d.viewCenter, QvDxfGroup(10).dxfOnly());
    io.real(d.viewWidth, QvDxfGroup(41).dxfOnly());
    io.vector3d(d.viewDirection, QvDxfGroup(11).dxfOnly());
    io.point3d(d.viewTarget, QvDxfGroup(12).dxfOnly());
    io.dxf(QvDxfGroup(42), [&](auto* filer) { d.lensLength = filer->readDouble(); },
           [&](auto* filer) { writeLensLength(d, filer); });
    io.real(d.frontClip, QvDxfGroup(43).dxfOnly());
    io.real(d.backClip, QvDxfGroup(44).dxfOnly());
    io.real(d.twistAngle, QvDxfGroup(50).dxfOnly());
    io.uint8(d.viewModeFlags, QvDxfGroup(71).dxfOnly().inverting(kViewModeFrontClipAtEye));
    if (io.version() >= kDwgAC1500) {
      io.dxf(QvDxfGroup(281).currentOnly(), [&](auto* filer) { readShadeMode(d, filer); },
             [&](auto* filer) { filer->writeUInt8(281, d.renderMode); });
      io.boolean(d.ucsSaved, QvDxfGroup(72).currentOnly().dxfOnly());
    }
    if (io.version() >= kDwgAC701a) {
      io.boolean(d.cameraPlottable, QvDxfGroup(73).currentOnly().dxfOnly());
      io.hardPointer(d.backgroundId, QvDxfGroup(332).currentOnly().dxfOnly().ifSet());
      io.softPointer(d.liveSectionId, QvDxfGroup(334).currentOnly().dxfOnly().ifSet());
      io.hardPointer(d.visualStyleId, QvDxfGroup(348).currentOnly().dxfOnly().ifSet());
    }

    io.flagBit(d.flags, kViewPaperSpace);
    if (io.version() > kDwgR14) {
      io.boolean(d.ucsSaved);
      if (io.when(d.ucsSaved)) {
        io.point3d(d.ucsOrigin, QvDxfGroup(110).currentOnly().precise().orDefault(0.0));
        io.vector3d(d.ucsXAxis, QvDxfGroup(111).currentOnly().precise().orDefault(0.0));
        io.vector3d(d.ucsYAxis, QvDxfGroup(112).currentOnly().precise().orDefault(0.0));
        io.int16As(d.orthographicType, QvDxfGroup(79).currentOnly().dxfOnly());
        io.real(d.ucsElevation, QvDxfGroup(146).currentOnly());
        io.int16As(d.orthographicType);
        io.hardPointer(d.namedUcsId, QvDxfGroup(345).currentOnly().ifSet());
        io.hardPointer(d.baseUcsId, QvDxfGroup(346).currentOnly().ifSet());
      }
    }
    if (io.version() > kDwgR2004) {
      io.boolean(d.cameraPlottable);
      io.softPointer(d.liveSectionId);
    }
  }
};

}

QV_RECORD_FIELDS_FILING(QvDbViewTableRecord, QvDbAbstractViewTableRecord, viewRecordImpl, ViewFields)
