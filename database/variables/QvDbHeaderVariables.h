#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbDate.h"
#include "database/ids/QvDbObjectId.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvString.h"

#include <cstdint>

// The header variables of a drawing, one field per row of the catalogue and in its
// order (QvDbHeaderVariableList.h). The readers and the defaults write the fields as
// they are; the database's setters check, notify and record undo.
struct QvDbHeaderVariables
{
  // The defaults of the measurement system: imperial, or metric when metric is set.
  // FINGERPRINTGUID gets a fresh GUID from the system services, so the runtime must run.
  void setDefaults(bool metric);

#define QV_HEADER_FIELD(Field, Name, Type, ...) Type Field;
#define QV_HEADER_VALUE(Name, Type, ...) Type Name;
  QV_HEADER_VARIABLES(QV_HEADER_FIELD, QV_HEADER_VALUE)
#undef QV_HEADER_FIELD
#undef QV_HEADER_VALUE
};
