#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

class QvDbDictionaryVarImpl : public QvDbObjectImpl
{
public:
  std::int16_t schema = 0;
  QvString value;
};

// A named variable of a drawing, kept as text in the "AcDbVariableDictionary" dictionary.
class QvDbDictionaryVar : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDictionaryVar);
  QV_DECLARE_DB_FACTORY(QvDbDictionaryVar);

  std::int16_t schema() const;
  void setSchema(std::int16_t schema);
  QvString value() const;
  void setValue(const QvString& value);

  // After the object part: the schema as a byte, then the value.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

protected:
  explicit QvDbDictionaryVar(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbDictionaryVarImpl* variableImpl() const { return static_cast<QvDbDictionaryVarImpl*>(objectImpl()); }
};
