#include "fileio/dwg/QvDwgR21FileLoader.h"

#include "database/host/QvDwgVersion.h"

QV_DEFINE_MEMBERS(QvDwgR21FileLoader, QvDwgR18FileLoader, u"QvDwgR21FileLoader")

int QvDwgR21FileLoader::formatVersion() const
{
  return kDwgVersionAC1021;
}
