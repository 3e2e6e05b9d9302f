#pragma once
#include "views/QvAbstractViewPE.h"

class QvDbDatabase;

// The view protocol of objects that are viewports of a drawing (VIEW and VPORT records,
// viewport entities): besides the view, the settings that only viewports have.
class QvDbAbstractViewportData : public QvAbstractViewPE
{
  QV_DECLARE_MEMBERS(QvDbAbstractViewportData);

  // Reads each setting below from the source and sets it here, from the UCS saved with
  // the viewport to the grid spacing; neither camera, clipping, frozen layers nor the
  // transient tag. A source without this protocol throws eNotThatKindOfClass.
  virtual void copyViewportSettingsFrom(QvRxObject* view, const QvRxObject* source) const;
  virtual bool ucsSavedWithViewport(const QvRxObject* view) const = 0;
  virtual void setUcsSavedWithViewport(QvRxObject* view, bool on) const = 0;
  virtual bool ucsFollowOn(const QvRxObject* view) const = 0;
  virtual void setUcsFollowOn(QvRxObject* view, bool on) const = 0;
  virtual std::uint16_t circleZoomPercentOf(const QvRxObject* view) const = 0;
  virtual void setCircleZoomPercentOf(QvRxObject* view, std::uint16_t percent) const = 0;
  virtual bool gridOn(const QvRxObject* view) const = 0;
  virtual void setGridOn(QvRxObject* view, bool on) const = 0;
  virtual QvGeVector2d gridSpacingOf(const QvRxObject* view) const = 0;
  virtual void setGridSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const = 0;
  virtual bool ucsIconShown(const QvRxObject* view) const = 0;
  virtual void setUcsIconShown(QvRxObject* view, bool on) const = 0;
  virtual bool ucsIconAtOriginOn(const QvRxObject* view) const = 0;
  virtual void setUcsIconAtOriginOn(QvRxObject* view, bool on) const = 0;
  virtual bool snapOn(const QvRxObject* view) const = 0;
  virtual void setSnapOn(QvRxObject* view, bool on) const = 0;
  virtual bool isometricSnapOn(const QvRxObject* view) const = 0;
  virtual void setIsometricSnapOn(QvRxObject* view, bool on) const = 0;
  virtual double snapAngleOf(const QvRxObject* view) const = 0;
  virtual void setSnapAngleOf(QvRxObject* view, double angle) const = 0;
  virtual QvGePoint2d snapBaseOf(const QvRxObject* view) const = 0;
  virtual void setSnapBaseOf(QvRxObject* view, const QvGePoint2d& base) const = 0;
  virtual QvGeVector2d snapSpacingOf(const QvRxObject* view) const = 0;
  virtual void setSnapSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const = 0;
  virtual std::int16_t isoPlaneOf(const QvRxObject* view) const = 0;
  virtual void setIsoPlaneOf(QvRxObject* view, std::int16_t plane) const = 0;
  // A session value of the protocol's users, never filed; setting it needs the host
  // readable only.
  virtual std::uint32_t transientTagOf(const QvRxObject* view) const = 0;
  virtual void setTransientTagOf(QvRxObject* view, std::uint32_t tag) const = 0;

protected:
  // What a stored view (target, centre, twist) is made of, from a look-at point.
  struct StoredView
  {
    QvGePoint3d target;
    QvGePoint2d centre;
    double twist = 0.0;
  };

  // The stored target moved by the stored centre within the view plane, the plane's axes
  // taken from this protocol's own up and eye directions of the view.
  QvGePoint3d lookAtFromStored(const QvRxObject* view, const QvGePoint3d& target, const QvGePoint2d& centre) const;
  // The y axis of the direction's arbitrary-axis frame turned by the twist about -direction.
  static QvGeVector3d upFromTwist(const QvGeVector3d& direction, double twist);
  // The target, centre and twist that give back the look-at point, the offset and the up
  // vector. An up vector along the direction has no twist of its own: it stores 0.
  static StoredView storedViewOf(const QvGePoint3d& lookAt, const QvGeVector3d& direction, const QvGeVector3d& up,
                                 const QvGeVector2d& centreOffset);
  // The extents, in eye coordinates, of the database's model space (paper space) seen
  // through a temporary graphics view that copies this view; the limits (paper limits)
  // at z = 0 when nothing there has extents. Always true.
  bool extentsThroughGraphicsView(const QvRxObject* view, QvDbDatabase* database, bool paperSpace,
                                  QvGeExtents3d& extents) const;
};

// A UCS as a viewport shows it: a name, axes and an elevation.
struct QvShownUcs
{
  QvDbObjectId name;
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  double elevation = 0.0;
};

// The drawing's current UCS of paper space (PUCS*, PELEVATION) or model space (UCS*,
// ELEVATION).
QvShownUcs currentUcsOf(const QvDbDatabase* database, bool paperSpace);

// The view height a viewport of the sheet size stores for a requested field: the
// height, raised so that the width fits the sheet's proportions when it would not. A
// zero height or sheet size leaves the height as given.
double viewportHeightForField(double fieldWidth, double fieldHeight, double sheetWidth, double sheetHeight);
// The field width of a viewport: the view height in the sheet's proportions; a sheet
// without height has none, and gives the view height.
double viewportFieldWidth(double viewHeight, double sheetWidth, double sheetHeight);

// Attach each implementation to its host classes, in this order: graphics views (the
// view protocol only), viewport entities, VPORT records, VIEW records (both protocols);
// detach them.
void attachViewProtocols();
void detachViewProtocols();
