#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbDwgFiler;
class QvDbFiler;

// Orthographic UCS kinds: none, then top, bottom, front, back, left and right.
enum QvDbOrthographicView : std::int32_t
{
  kNonOrthoView = 0,
  kTopView = 1,
  kBottomView = 2,
  kFrontView = 3,
  kBackView = 4,
  kLeftView = 5,
  kRightView = 6,
};

// The user coordinate system kept with a view, a viewport or a layout.
struct QvUCSInfo
{
  QvGePoint3d ucsOrigin = QvGePoint3d::originPoint;
  QvGeVector3d ucsXAxis{1.0, 0.0, 0.0};
  QvGeVector3d ucsYAxis{0.0, 1.0, 0.0};
  std::int32_t orthographicType = kNonOrthoView;
  double ucsElevation = 0.0;
  // The UCS the orthographic type is relative to.
  QvDbObjectId baseUcsId;
  // The UCS record the UCS was taken from.
  QvDbObjectId namedUcsId;
};

// Bits of the view-mode flags.
enum QvDbViewModeFlag : std::uint8_t
{
  kViewModePerspective = 0x1,
  kViewModeFrontClipOn = 0x2,
  kViewModeBackClipOn = 0x4,
  // The front clipping plane passes through the camera; DXF group 71 carries the
  // opposite sense.
  kViewModeFrontClipAtEye = 0x10,
};

// The stored view of VIEW and VPORT records and of viewport entities.
struct QvViInfo : QvUCSInfo
{
  QvGePoint2d viewCenter = QvGePoint2d::originPoint;
  QvGeVector3d viewDirection{0.0, 0.0, 1.0};
  QvGePoint3d viewTarget = QvGePoint3d::originPoint;
  double viewHeight = 1.0;
  double lensLength = 50.0;
  double frontClip = 0.0;
  double backClip = 0.0;
  double twistAngle = 0.0;
  // 0 to 6.
  std::uint8_t renderMode = 0;
  QvDbObjectId backgroundId;
  QvDbObjectId visualStyleId;
  bool defaultLightingOn = true;
  std::uint8_t defaultLightingType = 1;
  double brightness = 0.0;
  double contrast = 0.0;
  QvCmColor ambientColor;
  // Owned hard: the sun object.
  QvDbObjectId sunId;
  std::uint16_t gridMajor = 5;
  std::uint8_t viewModeFlags = kViewModeFrontClipAtEye;
};

// The view block in DWG form: centre, target, direction, twist, lens, clips, the four
// view-mode bits; the render mode from AC1500; the background, visual style, lighting
// and sun from the 2007 format. For 2000 and 2004 targets the sun is announced to the
// filer as owned without being written.
void readViInfoDwg(QvDbDwgFiler* filer, QvViInfo& info);
void writeViInfoDwg(QvDbDwgFiler* filer, const QvViInfo& info);

// The view values a file gave, each replaced where no view can be made of it: a
// non-finite centre or target by the origin, a non-finite or zero-length direction by
// (0, 0, 1), a twist beyond a turn by its remainder (0 when not finite), a non-finite or
// non-positive height (and width, when given) by 1, such a lens length by 50,
// non-finite clip distances by 0, a render mode above 6 by 0 and view-mode flags above
// 31 by their low five bits. Each repair is reported to the load's audit (to the
// host without one) against the object of the id. Only file filers are checked: copies
// and undo hold what the program set.
void checkViewFromFile(QvDbFiler* filer, const QvDbObjectId& id, QvViInfo& info, double* viewWidth = nullptr);
// The same checks of view values a file gave elsewhere (the extended data of older
// files), reported to the audit given (to the host without one).
void checkViewValues(const QvDbDatabase* database, QvDbAuditInfo* audit, const QvDbObjectId& id, QvViInfo& info,
                     double* viewWidth = nullptr);
// The audit of the view block of the object of the id: a height or lens length not above
// 1e-10, a direction of no length, view-mode flags above 31 and a render mode above 6
// are each one error found and, when the audit repairs, set to 1, 50, (0, 0, 1), the
// low five bits and 0.
void auditViInfo(QvDbAuditInfo* audit, const QvDbObjectId& id, QvViInfo& info);
