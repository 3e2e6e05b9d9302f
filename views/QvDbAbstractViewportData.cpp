#include "views/QvDbAbstractViewportData.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "entities/QvDbViewport.h"
#include "graphics/gs/QvGsDevice.h"
#include "views/QvAbstractViewPeForGsView.h"
#include "views/QvDbAbstractViewportDataForDbViewport.h"
#include "views/QvDbAbstractViewportDataForTabRec.h"

#include <cmath>
#include <numbers>

QV_DEFINE_RTTI_MEMBERS(QvDbAbstractViewportData, QvAbstractViewPE, u"QvDbAbstractViewportData")

namespace {

constexpr double kNearZero = 1e-10;

bool nearZero(double value)
{
  return value >= -kNearZero && value <= kNearZero;
}

// The x axis of the direction's arbitrary-axis frame.
QvGeVector3d arbitraryXAxis(const QvGeVector3d& direction)
{
  return QvGeMatrix4x4::frameOfNormal(direction).xColumn();
}

// The implementations, one each for the life of the program.
QvStaticRxObject<QvAbstractViewPeForGsView> g_gsViewProtocol;
QvStaticRxObject<QvDbAbstractViewportDataForDbViewport> g_viewportProtocol;
QvStaticRxObject<QvDbAbstractViewportDataForDbVpTabRec> g_vportRecordProtocol;
QvStaticRxObject<QvDbAbstractViewportDataForDbViewTabRec> g_viewRecordProtocol;

struct ViewProtocolHost
{
  QvRxClass* (*hostClass)();
  QvAbstractViewPE* implementation;
  // Hosts that are viewports of a drawing carry the viewport protocol as well.
  bool viewportData;
};

const ViewProtocolHost kViewProtocolHosts[] = {
    {&QvGsView::classDescriptor, &g_gsViewProtocol, false},
    {&QvDbViewport::classDescriptor, &g_viewportProtocol, true},
    {&QvDbViewportTableRecord::classDescriptor, &g_vportRecordProtocol, true},
    {&QvDbViewTableRecord::classDescriptor, &g_viewRecordProtocol, true},
};

}

void QvDbAbstractViewportData::copyViewportSettingsFrom(QvRxObject* view, const QvRxObject* source) const
{
  const QvSmartPtr<QvDbAbstractViewportData> from = viewHostAs<QvDbAbstractViewportData>(source);
  setUcsSavedWithViewport(view, from->ucsSavedWithViewport(source));
  setUcsFollowOn(view, from->ucsFollowOn(source));
  setUcsIconShown(view, from->ucsIconShown(source));
  setUcsIconAtOriginOn(view, from->ucsIconAtOriginOn(source));
  setCircleZoomPercentOf(view, from->circleZoomPercentOf(source));
  setSnapOn(view, from->snapOn(source));
  setIsometricSnapOn(view, from->isometricSnapOn(source));
  setSnapAngleOf(view, from->snapAngleOf(source));
  setSnapBaseOf(view, from->snapBaseOf(source));
  setSnapSpacingOf(view, from->snapSpacingOf(source));
  setIsoPlaneOf(view, from->isoPlaneOf(source));
  setGridOn(view, from->gridOn(source));
  setGridSpacingOf(view, from->gridSpacingOf(source));
}

QvGePoint3d QvDbAbstractViewportData::lookAtFromStored(const QvRxObject* view, const QvGePoint3d& target,
                                                       const QvGePoint2d& centre) const
{
  if (nearZero(centre.x) && nearZero(centre.y))
    return target;
  const QvGeVector3d up = upDirection(view);
  const QvGeVector3d across = up.cross(eyeDirection(view)).unitCopy();
  return target + across * centre.x + up * centre.y;
}

QvGeVector3d QvDbAbstractViewportData::upFromTwist(const QvGeVector3d& direction, double twist)
{
  QvGeVector3d up = QvGeMatrix4x4::frameOfNormal(direction).yColumn();
  return up.rotateAbout(twist, -direction);
}

QvDbAbstractViewportData::StoredView QvDbAbstractViewportData::storedViewOf(const QvGePoint3d& lookAt,
                                                                            const QvGeVector3d& direction,
                                                                            const QvGeVector3d& up,
                                                                            const QvGeVector2d& centreOffset)
{
  const QvGeVector3d frameX = arbitraryXAxis(direction);
  const QvGeVector3d across = up.cross(direction);
  const bool noAcross = across.isZeroLength();
  StoredView stored;
  if (nearZero(centreOffset.x) && nearZero(centreOffset.y)) {
    stored.target = lookAt;
  }
  else {
    const QvGeVector3d unitAcross = noAcross ? frameX : across.unitCopy();
    stored.target = lookAt - unitAcross * centreOffset.x - up * centreOffset.y;
    stored.centre = QvGePoint2d(centreOffset.x, centreOffset.y);
  }
  if (!noAcross) {
    // Counter-clockwise about the direction from the view's x axis to the frame's.
    const QvGeVector3d axis = direction.unitCopy();
    const double angle = std::atan2(across.cross(frameX).dot(axis), across.dot(frameX));
    stored.twist = angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
  }
  return stored;
}

bool QvDbAbstractViewportData::extentsThroughGraphicsView(const QvRxObject* view, QvDbDatabase* database,
                                                          bool paperSpace, QvGeExtents3d& extents) const
{
  if (graphicsViewExtentsOf(view, database, paperSpace, extents))
    return true;
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  const QvGePoint2d& low = paperSpace ? header.PLIMMIN : header.LIMMIN;
  const QvGePoint2d& high = paperSpace ? header.PLIMMAX : header.LIMMAX;
  extents = QvGeExtents3d(QvGePoint3d(low.x, low.y, 0.0), QvGePoint3d(high.x, high.y, 0.0));
  return true;
}

QvShownUcs currentUcsOf(const QvDbDatabase* database, bool paperSpace)
{
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  QvShownUcs ucs;
  ucs.name = paperSpace ? header.PUCSNAME : header.UCSNAME;
  ucs.origin = paperSpace ? header.PUCSORG : header.UCSORG;
  ucs.xAxis = paperSpace ? header.PUCSXDIR : header.UCSXDIR;
  ucs.yAxis = paperSpace ? header.PUCSYDIR : header.UCSYDIR;
  ucs.elevation = paperSpace ? header.PELEVATION : header.ELEVATION;
  return ucs;
}

double viewportHeightForField(double fieldWidth, double fieldHeight, double sheetWidth, double sheetHeight)
{
  if (nearZero(fieldHeight) || nearZero(sheetWidth) || nearZero(sheetHeight))
    return fieldHeight;
  const double aspect = sheetWidth / sheetHeight;
  return fieldWidth / fieldHeight > aspect ? fieldWidth / aspect : fieldHeight;
}

double viewportFieldWidth(double viewHeight, double sheetWidth, double sheetHeight)
{
  return nearZero(sheetHeight) ? viewHeight : viewHeight * sheetWidth / sheetHeight;
}

void attachViewProtocols()
{
  for (const ViewProtocolHost& host : kViewProtocolHosts) {
    QvRxClass* hostClass = host.hostClass();
    if (!hostClass)
      continue;
    hostClass->setProtocolExtension(QvAbstractViewPE::classDescriptor(), host.implementation);
    if (host.viewportData)
      hostClass->setProtocolExtension(QvDbAbstractViewportData::classDescriptor(), host.implementation);
  }
}

void detachViewProtocols()
{
  for (const ViewProtocolHost& host : kViewProtocolHosts) {
    QvRxClass* hostClass = host.hostClass();
    if (!hostClass)
      continue;
    hostClass->removeProtocolExtension(QvAbstractViewPE::classDescriptor());
    if (host.viewportData)
      hostClass->removeProtocolExtension(QvDbAbstractViewportData::classDescriptor());
  }
}
