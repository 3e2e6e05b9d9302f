#include "database/tables/QvViInfo.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDwgFieldIo.h"
#include "geometry/QvGeTolerance.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kDefaultLength = 1.0;
constexpr double kDefaultLens = 50.0;

constexpr double kLengthFloor = 1e-10;
constexpr double kDirectionTolerance = 0.001;
constexpr std::uint8_t kViewModeBits = 31;
constexpr std::uint8_t kLastRenderMode = 6;

// View-mode flags above 31 keep their low five bits; a render mode above 6 becomes 0.
// Each is reported as the audit or the load reports it.
template <class Report>
void checkModes(const QvDbDatabase* database, QvViInfo& info, Report report)
{
  if (info.viewModeFlags > kViewModeBits) {
    report(auditMessage(database, kMessageViewMode, int(info.viewModeFlags)), auditMessage(database, kMessageInvalid),
           auditMessage(database, kMessageMaskedWith, int(kViewModeBits)),
           [&info] { info.viewModeFlags &= kViewModeBits; });
  }
  if (info.renderMode > kLastRenderMode) {
    report(auditMessage(database, kMessageRenderMode, int(info.renderMode)),
           auditMessage(database, kMessageNotInRange, 0, int(kLastRenderMode)), auditMessage(database, kMessageSetTo, 0),
           [&info] { info.renderMode = 0; });
  }
}

template <class Io, class Info>
void fileViInfo(Io& io, Info& info)
{
  const int version = io.filer()->dwgVersion();
  io.point2d(info.viewCenter);
  io.point3d(info.viewTarget);
  io.vector3d(info.viewDirection);
  io.real(info.twistAngle);
  io.real(info.lensLength);
  io.real(info.frontClip);
  io.real(info.backClip);
  io.flagBit(info.viewModeFlags, std::uint8_t(kViewModePerspective));
  io.flagBit(info.viewModeFlags, std::uint8_t(kViewModeFrontClipOn));
  io.flagBit(info.viewModeFlags, std::uint8_t(kViewModeBackClipOn));
  io.flagBit(info.viewModeFlags, std::uint8_t(kViewModeFrontClipAtEye));
  if (version > kDwgR14)
    io.uint8(info.renderMode);
  if (version > kDwgR2004) {
    io.softPointer(info.backgroundId);
    io.hardPointer(info.visualStyleId);
    io.boolean(info.defaultLightingOn);
    io.uint8(info.defaultLightingType);
    io.real(info.brightness);
    io.real(info.contrast);
    io.color(info.ambientColor);
    io.hardOwner(info.sunId);
  }
  else if constexpr (!Io::kReading) {
    if (version >= 17)
      io.filer()->addReference(info.sunId, kHardOwnershipRef);
  }
}

}

void readViInfoDwg(QvDbDwgFiler* filer, QvViInfo& info)
{
  QvDwgIn io(filer);
  fileViInfo(io, info);
}

void writeViInfoDwg(QvDbDwgFiler* filer, const QvViInfo& info)
{
  QvDwgOut io(filer);
  fileViInfo(io, info);
}

void checkViewFromFile(QvDbFiler* filer, const QvDbObjectId& id, QvViInfo& info, double* viewWidth)
{
  if (filer->filerKind() != kFileFiler)
    return;
  QvDbFilerController* controller = filer->controller();
  checkViewValues(filer->database(), controller ? controller->auditInfo() : nullptr, id, info, viewWidth);
}

void checkViewValues(const QvDbDatabase* database, QvDbAuditInfo* audit, const QvDbObjectId& id, QvViInfo& info,
                     double* viewWidth)
{
  const auto report = [&](const char16_t* name, double value, int validation, const QvString& fix) {
    reportRepair(audit, id, auditMessage(database, kMessageNameAndReal, name, value),
                 validation == kMessageNotInRealRange ? auditMessage(database, validation, -kTurn, kTurn)
                                                      : auditMessage(database, validation),
                 fix);
  };
  const auto checkLength = [&](const char16_t* name, double& length, double fallback) {
    if (std::isfinite(length) && length > 0.0)
      return;
    report(name, length, kMessageNotPositive, auditMessage(database, kMessageSetToReal, fallback));
    length = fallback;
  };
  const auto checkFinite = [&](const char16_t* name, double& value, double fallback) {
    if (std::isfinite(value))
      return;
    report(name, value, kMessageInvalid, auditMessage(database, kMessageSetToReal, fallback));
    value = fallback;
  };

  // A point's or vector's length is not finite when one of its coordinates is not (or
  // when it lies beyond the double range).
  const QvGeVector3d& direction = info.viewDirection;
  const double directionLength = std::hypot(direction.x, direction.y, direction.z);
  if (!std::isfinite(directionLength) || direction.isZeroLength(geZeroTolerance)) {
    report(u"ViewDirection", directionLength, kMessageInvalid, auditMessage(database, kMessageSetToZAxis));
    info.viewDirection = QvGeVector3d::zAxisVector;
  }
  const QvGePoint3d& target = info.viewTarget;
  if (const double distance = std::hypot(target.x, target.y, target.z); !std::isfinite(distance)) {
    report(u"ViewTarget", distance, kMessageInvalid, auditMessage(database, kMessageSetToDefault));
    info.viewTarget = QvGePoint3d::originPoint;
  }
  if (const double distance = std::hypot(info.viewCenter.x, info.viewCenter.y); !std::isfinite(distance)) {
    report(u"ViewCenter", distance, kMessageInvalid, auditMessage(database, kMessageSetToDefault));
    info.viewCenter = QvGePoint2d::originPoint;
  }
  if (!(std::fabs(info.twistAngle) <= kTurn)) {
    const double reduced = std::isfinite(info.twistAngle) ? std::fmod(info.twistAngle, kTurn) : 0.0;
    report(u"TwistAngle", info.twistAngle, kMessageNotInRealRange, auditMessage(database, kMessageSetToReal, reduced));
    info.twistAngle = reduced;
  }
  checkLength(u"ViewHeight", info.viewHeight, kDefaultLength);
  if (viewWidth)
    checkLength(u"ViewWidth", *viewWidth, kDefaultLength);
  checkLength(u"LensLength", info.lensLength, kDefaultLens);
  checkFinite(u"FrontClip", info.frontClip, 0.0);
  checkFinite(u"BackClip", info.backClip, 0.0);
  checkModes(database, info, [&](const QvString& value, const QvString& validation, const QvString& fix, auto repair) {
    reportRepair(audit, id, value, validation, fix);
    repair();
  });
}

void auditViInfo(QvDbAuditInfo* audit, const QvDbObjectId& id, QvViInfo& info)
{
  const QvDbDatabase* database = id.databaseOf();
  const bool repairing = audit->repairsErrors();
  const auto report = [&](const QvString& value, const QvString& validation, const QvString& fix, auto repair) {
    reportRepair(audit, id, value, validation, fix, repairing);
    if (repairing)
      repair();
  };
  const auto checkLength = [&](int message, double& length, double fallback) {
    if (length > kLengthFloor)
      return;
    report(auditMessage(database, message, length), auditMessage(database, kMessageNotPositive),
           auditMessage(database, kMessageSetToReal, fallback), [&length, fallback] { length = fallback; });
  };
  checkLength(kMessageViewHeight, info.viewHeight, kDefaultLength);
  checkLength(kMessageLensLength, info.lensLength, kDefaultLens);
  const QvGeVector3d& direction = info.viewDirection;
  if (direction.isZeroLength(QvGeTolerance(kDirectionTolerance, kDirectionTolerance))) {
    report(auditMessage(database, kMessageViewDirection, direction.x, direction.y, direction.z),
           auditMessage(database, kMessageInvalid), auditMessage(database, kMessageSetToZAxis),
           [&info] { info.viewDirection = QvGeVector3d::zAxisVector; });
  }
  checkModes(database, info, report);
}
