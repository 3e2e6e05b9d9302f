#include "fileio/dwg/QvDwgR21FileLoader.h"

#include "database/host/QvDwgVersion.h"

QV_DEFINE_MEMBERS(QvDwgR21FileLoader, QvDwgR18FileLoader, u"QvDwgR21FileLoader")
QV_DEFINE_MEMBERS(QvDwgR21FileRecover, QvDwgR18FileRecover, u"QvDwgR21FileRecover")

int QvDwgR21FileLoader::formatVersion() const
{
  return kDwgVersionAC1021;
}

int QvDwgR21FileRecover::formatVersion() const
{
  return kDwgVersionAC1021;
}
