#pragma once
#include "database/dictionaries/QvDbDictionary.h"

class QvDbDictionaryWithDefaultImpl : public QvDbDictionaryImpl
{
public:
  // Files of releases before the class's own give it the class's form (the merge style
  // and the hard-owner flag are there).
  QvDbDictionaryWithDefaultImpl() { setStatus(kStatusFilesWithClassVersion, true); }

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

  // The dictionary's part, then the default entry as a hard pointer.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // After the dictionary's groups, the marker "AcDbDictionaryWithDefault" and 340 the
  // default (the last 340 read wins); without the marker nothing more is read.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  using QvDbDictionary::QvDbDictionary;

private:
  QvDbDictionaryWithDefaultImpl* defaultImpl() const
  {
    return static_cast<QvDbDictionaryWithDefaultImpl*>(dictionaryImpl());
  }
};
