#pragma once
#include "database/core/QvDbObject.h"

class QvDbBlockReference;

// The entry of a block reference's extension dictionary that holds its filters, and the
// key of its spatial filter there.
inline constexpr const char16_t* kFilterDictionaryName = u"ACAD_FILTER";
inline constexpr const char16_t* kSpatialFilterKey = u"SPATIAL";

// The base of the filters a block reference keeps in the "ACAD_FILTER" dictionary of its
// extension dictionary. It has no data of its own.
class QvDbFilter : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbFilter);

  // The class of the index that answers this kind of filter.
  virtual QvRxClass* indexClass() const = 0;

  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbFilter(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// Puts the filter into the reference's "ACAD_FILTER" dictionary (made, hard-owning, when
// missing): a spatial filter under "SPATIAL", replacing the one there; any other under a
// new anonymous key. An "ACAD_FILTER" entry that is no dictionary throws
// QvError_NotThatKindOfClass.
void addFilterToBlockReference(QvDbBlockReference* reference, QvDbFilter* filter);
