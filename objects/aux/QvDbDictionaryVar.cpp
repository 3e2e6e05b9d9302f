#include "objects/aux/QvDbDictionaryVar.h"

QV_DEFINE_MEMBERS_WITH(QvDbDictionaryVar, QvDbObject, u"AcDbDictionaryVar", &QvDbDictionaryVar::createInstance,
                       (QvClassFilingData{22, 42, 0, u"DICTIONARYVAR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDictionaryVar, QvDbDictionaryVarImpl)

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
