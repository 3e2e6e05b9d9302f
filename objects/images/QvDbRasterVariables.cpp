#include "objects/images/QvDbRasterVariables.h"

#include "objects/images/ImageObjectFiling.h"
#include "objects/images/DrawingWideObject.h"

QV_DEFINE_MEMBERS_WITH(QvDbRasterVariables, QvDbObject, u"AcDbRasterVariables", &QvDbRasterVariables::createInstance,
                       (QvClassFilingData{21, 0, 0x8000, u"RASTERVARIABLES", u"ISM"}))
QV_DEFINE_DB_FACTORY(QvDbRasterVariables, QvDbRasterVariablesImpl)

namespace {

struct RasterVariablesFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.int32(d.classVersion, 90);
    io.int16(d.imageFrame, 70);
    io.int16(d.imageQuality, 71);
    io.int16(d.units, 72);
  }
};

}

QV_OBJECT_FIELDS_FILING(QvDbRasterVariables, QvDbObject, variablesImpl, RasterVariablesFields)

QvSmartPtr<QvDbRasterVariables> QvDbRasterVariables::fetchRasterVariables(QvDbDatabase* database, int mode)
{
  return fetchDrawingWideObject<QvDbRasterVariables>(database, kDictionaryName, mode);
}

std::int16_t QvDbRasterVariables::imageFrameSetting() const
{
  requireReadAccess();
  return variablesImpl()->imageFrame;
}

void QvDbRasterVariables::setImageFrameSetting(std::int16_t setting)
{
  requireWriteAccess();
  variablesImpl()->imageFrame = setting;
}

std::int16_t QvDbRasterVariables::imageQuality() const
{
  requireReadAccess();
  return variablesImpl()->imageQuality;
}

std::int16_t QvDbRasterVariables::units() const
{
  requireReadAccess();
  return variablesImpl()->units;
}
