#pragma once
#include "database/core/QvDxfFieldIo.h"

// The filing of an object whose own part is the declaration Fields (see QvDwgFieldIo.h)
// over the Impl that impl() answers, after the base's part: DWG in and out, and the DXF
// section under the class's name, whose groups come in any order.
#define QV_OBJECT_FIELDS_FILING(Class, Base, impl, Fields)                                \
  QV_DWG_FIELDS_FILING(Class, Base, impl, Fields)                                         \
  int Class::readDxfData(QvDbDxfFiler* filer)                                             \
  {                                                                                       \
    if (const int result = Base::readDxfData(filer))                                      \
      return result;                                                                      \
    readDxfSection<Fields>(filer, Class::classDescriptor()->className(), *impl());        \
    return eOk;                                                                           \
  }                                                                                       \
  void Class::writeDxfData(QvDbDxfFiler* filer) const                                     \
  {                                                                                       \
    Base::writeDxfData(filer);                                                            \
    writeDxfSection<Fields>(filer, Class::classDescriptor()->className(), std::as_const(*impl())); \
  }
