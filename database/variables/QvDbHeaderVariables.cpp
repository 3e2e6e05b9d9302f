#include "database/variables/QvDbHeaderVariables.h"

#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

void QvDbHeaderVariables::setDefaults(bool metric)
{
#define QV_HEADER_FIELD_DEFAULT(Field, Name, Type, Undo, Form, Range, Default) Field = Default;
#define QV_HEADER_VALUE_DEFAULT(Name, Type, Form, Default) Name = Default;
  QV_HEADER_VARIABLES(QV_HEADER_FIELD_DEFAULT, QV_HEADER_VALUE_DEFAULT)
#undef QV_HEADER_FIELD_DEFAULT
#undef QV_HEADER_VALUE_DEFAULT
}
