#include "objects/images/QvDbWipeoutVariables.h"

#include "database/classes/QvDbPendingClasses.h"
#include "objects/images/DrawingWideObject.h"
#include "objects/images/ImageObjectFiling.h"

QV_DEFINE_MEMBERS_WITH(QvDbWipeoutVariables, QvDbObject, u"AcDbWipeoutVariables",
                       &QvDbWipeoutVariables::createInstance,
                       (QvClassFilingData{23, 0, 0, u"WIPEOUTVARIABLES", qvpending::kWipeoutApplication}))
QV_DEFINE_DB_FACTORY(QvDbWipeoutVariables, QvDbWipeoutVariablesImpl)

namespace {

struct WipeoutVariablesFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.int16(d.frameSetting, 70);
  }
};

}

QV_OBJECT_FIELDS_FILING(QvDbWipeoutVariables, QvDbObject, variablesImpl, WipeoutVariablesFields)

QvSmartPtr<QvDbWipeoutVariables> QvDbWipeoutVariables::fetchWipeoutVariables(QvDbDatabase* database, int mode)
{
  return fetchDrawingWideObject<QvDbWipeoutVariables>(database, kDictionaryName, mode);
}

bool QvDbWipeoutVariables::showsFrames() const
{
  return frameSetting() == 1;
}

std::int16_t QvDbWipeoutVariables::frameSetting() const
{
  requireReadAccess();
  return variablesImpl()->frameSetting;
}

void QvDbWipeoutVariables::setFrameSetting(std::int16_t setting)
{
  requireWriteAccess();
  variablesImpl()->frameSetting = setting;
}
