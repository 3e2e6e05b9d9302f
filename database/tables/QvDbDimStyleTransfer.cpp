#include "database/drawing/QvDbDatabase.h"

#include "database/core/QvResBuf.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbDimStyleTableRecord.h"

namespace {

// The group-code buffers of a kind-6 record: a variable's DXF code, or 0 at the end.
constexpr int kDxfInteger = 1070;

}

void QvDbDatabase::updateDIMSTYLE(QvDbObjectId styleId)
{
  if (styleId == m_data->header().DIMSTYLE)
    return;
  const QvSmartPtr<QvDbObject> object = styleId.openObjectOrThrow(kForRead);
  auto* style = dynamic_cast<QvDbDimStyleTableRecord*>(object.get());
  if (!style)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbDimStyleTableRecord::classDescriptor());
  startTransaction();
  try {
    setDimVarsFromStyle(style);
  }
  catch (...) {
    abortTransaction();
    throw;
  }
  endTransaction();
  storeDimStyleId(styleId);
}

void QvDbDatabase::storeDimStyleId(const QvDbObjectId& styleId)
{
  QvDbHeaderVariables& header = m_data->header();
  const QvString name(headerVariableNameTable[kSysVarDIMSTYLE]);
  notifyReactors([&](QvDbDatabaseReactor* reactor) { reactor->sysVarWillChange(this, name); });
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    writeUndoHead(undo, kUndoDimStyle);
    undo->writeSoftPointerId(header.DIMSTYLE);
  }
  header.DIMSTYLE = styleId;
  notifyReactors([&](QvDbDatabaseReactor* reactor) { reactor->sysVarChanged(this, name); });
}

void QvDbDatabase::setDimVarsFromStyle(QvDbDimStyleTableRecord* style)
{
  if (!style)
    throw QvError(eNullObjectPointer);
  recordDimStyleUndo(style);
  m_data->assignFrom(style->dimensionVariables());
}

void QvDbDatabase::copyDimVarsToStyle(QvDbDimStyleTableRecord* style) const
{
  if (!style)
    throw QvError(eNullObjectPointer);
  style->setDimensionVariables(*m_data);
}

void QvDbDatabase::recordDimStyleUndo(const QvDbDimStyleTableRecord* style)
{
  requireWriteAccess(false, true);
  QvDbUndoFiler* undo = undoFilerIfRecording();
  if (!undo)
    return;
  const QvDimensionInfo& current = *m_data;
  const QvDimensionInfo& styled = style->dimensionVariables();
  writeUndoHead(undo, kUndoDimStyleVariables);
#define QV_RECORD_DIFFERENCE(Name, Text, Type, Form, Range, DxfCode, Default)      \
  if (current.Name != styled.Name) {                                              \
    writeResBufToDwg(newResBufInt16(kDxfInteger, DxfCode).get(), undo);           \
    writeResBufToDwg(current.valueByDxfCode(DxfCode).get(), undo);                \
  }
  QV_DIMENSION_VARIABLES(QV_RECORD_DIFFERENCE)
#undef QV_RECORD_DIFFERENCE
  writeResBufToDwg(newResBufInt16(kDxfInteger, 0).get(), undo);
}

void QvDbDatabase::replayDimStyleUndo(QvDbDwgFiler* filer)
{
  // The values replaced now form the record that redoes this one.
  QvSmartPtr<QvResBuf> redo = readResBufFromDwg(filer);
  QvResBuf* last = redo.get();
  for (int dxfCode = last->getInt16(); dxfCode != 0; dxfCode = last->getInt16()) {
    last = last->setNext(m_data->valueByDxfCode(dxfCode).get());
    const QvSmartPtr<QvResBuf> recorded = readResBufFromDwg(filer);
    m_data->setVarByDxfCode(dxfCode, recorded.get(), this);
    last = last->setNext(readResBufFromDwg(filer).get());
  }
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    writeUndoHead(undo, kUndoDimStyleVariables);
    for (const QvResBuf* buffer = redo.get(); buffer; buffer = buffer->nextInChain())
      writeResBufToDwg(buffer, undo);
  }
}
