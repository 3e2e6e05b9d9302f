#pragma once
#include "runtime/QvMutex.h"
#include "runtime/QvRxIdDictionary.h"

#include <cstdint>

// The classes a drawing uses, by class name (compared case-sensitively), each entry
// holding the class descriptor; an entry's index is its class number less 500.
// Positions never move and are never reused: removing an entry other than the last
// only empties its item, and new entries always append. Not locked; embedded in the
// database's record as a static object.
class QvRxClassesDictionaryImpl
    : public QvRxIdDictionary<QvRxCaseSensitiveLess, QvMutexDummy, QvRxLastingIds>
{
public:
  void reserve(std::uint32_t size) override;
  // An index at or past the end throws QvError_InvalidIndex; an emptied one gives null.
  QvRxObjectPtr removeAt(std::uint32_t id) override;

  // Appends the object again under a name that is present, and points the name at the
  // new position; a name not present is added. Returns the new index.
  std::uint32_t appendAgain(const QvString& name, QvRxObject* object);
  // Appends an item that no name leads to: a filler that moves later entries to
  // their class numbers.
  void appendFiller(const QvString& name, QvRxObject* object);
};
