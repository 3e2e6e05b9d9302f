#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGePoint2d.h"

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

  // The value read as a type, in the C locale whatever the process's: false for an
  // empty text. An integer is the text's leading decimal number (blanks and a sign
  // before it allowed, 0 without a digit); a boolean that integer not 0; a point two
  // reals with one separator character between them, false without the second (x is
  // then given with y 0).
  bool getValueAsInt(std::int32_t& value) const;
  bool getValueAsBool(bool& value) const;
  bool getValueAsPoint(QvGePoint2d& point) const;
  // "%d"; "1" or "0"; x and y with six decimals joined by ";".
  void setValueInt(std::int32_t value);
  void setValueBool(bool value);
  void setValuePoint(const QvGePoint2d& point);

  // After the object part: the schema as a byte, then the value.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Under the marker "DictionaryVariables": 280 the schema, 1 the value.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbDictionaryVar(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbDictionaryVarImpl* variableImpl() const { return static_cast<QvDbDictionaryVarImpl*>(objectImpl()); }
};
