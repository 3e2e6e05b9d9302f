#include "objects/aux/QvDbDictionaryVar.h"

#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_MEMBERS_WITH(QvDbDictionaryVar, QvDbObject, u"AcDbDictionaryVar", &QvDbDictionaryVar::createInstance,
                       (QvClassFilingData{22, 42, 0, u"DICTIONARYVAR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDictionaryVar, QvDbDictionaryVarImpl)

namespace {

struct VariableFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.uint8As(d.schema, 280);
    io.string(d.value, 1);
  }
};

}

int QvDbDictionaryVar::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  readDwgFields<VariableFields>(filer, *variableImpl());
  return eOk;
}

void QvDbDictionaryVar::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeDwgFields<VariableFields>(filer, std::as_const(*variableImpl()));
}

std::int16_t QvDbDictionaryVar::schema() const
{
  requireReadAccess();
  return variableImpl()->schema;
}

void QvDbDictionaryVar::setSchema(std::int16_t schema)
{
  requireWriteAccess();
  variableImpl()->schema = schema;
}

QvString QvDbDictionaryVar::value() const
{
  requireReadAccess();
  return variableImpl()->value;
}

void QvDbDictionaryVar::setValue(const QvString& value)
{
  requireWriteAccess();
  variableImpl()->value = value;
}
