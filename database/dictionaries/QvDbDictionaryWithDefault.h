#pragma once
#include "database/dictionaries/QvDbDictionary.h"

class QvDbDictionaryWithDefaultImpl : public QvDbDictionaryImpl
{
public:
  QvDbObjectId defaultEntry;
};

// A dictionary with one entry named as its default, as the plot-style-name dictionary
// names "Normal".
class QvDbDictionaryWithDefault : public QvDbDictionary
{
  QV_DECLARE_MEMBERS(QvDbDictionaryWithDefault);
  QV_DECLARE_DB_FACTORY(QvDbDictionaryWithDefault);

  QvDbObjectId defaultEntryId() const;
  void setDefaultEntryId(const QvDbObjectId& id);

protected:
  using QvDbDictionary::QvDbDictionary;

private:
  QvDbDictionaryWithDefaultImpl* defaultImpl() const
  {
    return static_cast<QvDbDictionaryWithDefaultImpl*>(dictionaryImpl());
  }
};
