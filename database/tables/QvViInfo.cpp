#include "database/tables/QvViInfo.h"

#include "database/core/QvDwgFieldIo.h"

namespace {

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
