#include "database/variables/QvDbHeaderVariableCatalog.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/variables/QvSysVarUndoValue.h"

namespace {

// Reads a header variable's old value and hands it to the variable's setter, which
// runs its whole protocol again (and so records the redo).
template <class T, QvSysVarUndoForm Form, void (QvDbDatabase::*Update)(T)>
void replayHeaderUndo(QvDbDatabase* database, QvDbDwgFiler* filer)
{
  (database->*Update)(readSysVarUndoValue<T>(filer, Form));
}

const QvSysVarDescription kSpecs[kSysVarIndexedCount] = {
#define QV_HEADER_SPEC(Field, Name, Type, Undo, Form, Range, Default)                                      \
  {.form = QvSysVarForm::Form,                                                                            \
   .range = Range,                                                                                        \
   .willChange = &QvDbDatabaseReactor::willChange##Name,                                                  \
   .changed = &QvDbDatabaseReactor::changed##Name,                                                        \
   .undoForm = QvSysVarUndoForm::Undo,                                                                    \
   .replayUndo = &replayHeaderUndo<Type, QvSysVarUndoForm::Undo, &QvDbDatabase::update##Name>},
#define QV_NO_SPEC(...)
#define QV_DIMENSION_SPEC(Name, Text, Type, Form, Range, DxfCode, Default) \
  {.form = QvSysVarForm::Form,                                            \
   .range = Range,                                                        \
   .willChange = &QvDbDatabaseReactor::willChange##Name,                  \
   .changed = &QvDbDatabaseReactor::changed##Name},
    QV_HEADER_VARIABLES(QV_HEADER_SPEC, QV_NO_SPEC)
    QV_DIMENSION_VARIABLES(QV_DIMENSION_SPEC)
#undef QV_HEADER_SPEC
#undef QV_NO_SPEC
#undef QV_DIMENSION_SPEC
};

}

const char16_t* const headerVariableNameTable[kSysVarNameCount] = {
#define QV_HEADER_NAME(Field, Name, ...) u"" #Name,
#define QV_NO_NAME(...)
#define QV_DIMENSION_NAME(Name, Text, ...) u"" #Text,
    QV_HEADER_VARIABLES(QV_HEADER_NAME, QV_NO_NAME)
    QV_DIMENSION_VARIABLES(QV_DIMENSION_NAME)
#undef QV_HEADER_NAME
#undef QV_NO_NAME
#undef QV_DIMENSION_NAME
    u"DIMSTYLE",
};

const QvSysVarDescription& sysVarDescription(int index)
{
  return kSpecs[index];
}
