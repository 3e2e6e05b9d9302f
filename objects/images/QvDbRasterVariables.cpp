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

std::int16_t QvDbRasterVariables::unitsOfInsunits(std::int32_t insunits)
{
  // INSUNITS 1 to 10 in the order of the image units; 11 to 20 are the same.
  static constexpr std::int16_t kUnits[] = {0, 5, 6, 8, 1, 2, 3, 4, 9, 10, 7};
  if (insunits >= 0 && insunits <= 10)
    return kUnits[insunits];
  return insunits >= 11 && insunits <= 20 ? std::int16_t(insunits) : 0;
}

QvSmartPtr<QvDbRasterVariables> QvDbRasterVariables::fetchRasterVariables(QvDbDatabase* database, int mode)
{
  if (!database)
    return nullptr;
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  const bool present = !named->findEntryId(kDictionaryName).isNullId();
  named->close();
  if (present)
    return fetchDrawingWideObject<QvDbRasterVariables>(database, kDictionaryName, mode);
  QvSmartPtr<QvDbRasterVariables> made = fetchDrawingWideObject<QvDbRasterVariables>(database, kDictionaryName, kForWrite);
  made->setUnits(unitsOfInsunits(database->currentINSUNITS()));
  if (mode != kForRead)
    return made;
  const QvDbObjectId id = made->selfId();
  made->close();
  made = nullptr;
  return cast(id.openObjectOrThrow(kForRead).get());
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

void QvDbRasterVariables::setImageQuality(std::int16_t quality)
{
  requireWriteAccess();
  variablesImpl()->imageQuality = quality;
}

void QvDbRasterVariables::setUnits(std::int16_t units)
{
  requireWriteAccess();
  variablesImpl()->units = units;
}

std::int16_t QvDbRasterVariables::units() const
{
  requireReadAccess();
  return variablesImpl()->units;
}
