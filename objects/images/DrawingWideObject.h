#pragma once
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvError.h"

// The object of class T that the named-objects dictionary keeps under the name, opened
// in the mode: an object of another class throws QvError_NotThatKindOfClass. A missing
// entry opened for write is made through T's class (eNotInitializedYet while T is not
// registered) and entered under the name; opened for read it answers null, as does a
// null database.
template <class T>
QvSmartPtr<T> fetchDrawingWideObject(QvDbDatabase* database, const char16_t* name, int mode)
{
  if (!database)
    return nullptr;
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(mode));
  const QvDbObjectId id = named->findEntryId(name);
  if (!id.isNullId()) {
    const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(mode);
    const QvSmartPtr<T> found = T::cast(object.get());
    if (!found)
      throw QvError_NotThatKindOfClass(object->classOf(), T::classDescriptor());
    return found;
  }
  if (mode != kForWrite)
    return nullptr;
  const QvSmartPtr<T> made = T::makeThroughClass();
  named->putEntry(name, made.get());
  return made;
}
