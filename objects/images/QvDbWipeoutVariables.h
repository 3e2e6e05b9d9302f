#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

class QvDbWipeoutVariablesImpl : public QvDbObjectImpl
{
public:
  // 1 shows wipeout frames; 0 and 2 do not.
  std::int16_t frameSetting = 1;
};

// The drawing-wide setting of wipeouts ("ACAD_WIPEOUT_VARS" of the named objects):
// whether their frames show.
class QvDbWipeoutVariables : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbWipeoutVariables);
  QV_DECLARE_DB_FACTORY(QvDbWipeoutVariables);

  static constexpr const char16_t* kDictionaryName = u"ACAD_WIPEOUT_VARS";
  // The drawing's object, opened in the mode; made and entered when it is missing and
  // the mode is for write, else null when missing.
  static QvSmartPtr<QvDbWipeoutVariables> fetchWipeoutVariables(QvDbDatabase* database, int mode);

  bool showsFrames() const;
  std::int16_t frameSetting() const;
  void setFrameSetting(std::int16_t setting);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbWipeoutVariablesImpl* variablesImpl() const { return static_cast<QvDbWipeoutVariablesImpl*>(objectImpl()); }

protected:
  explicit QvDbWipeoutVariables(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
