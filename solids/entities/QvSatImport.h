#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

// Reads the SAT file into one new entity per body, in body order: a QvDbBody, a
// QvDbRegion or a QvDb3dSolid as the body's geometry kind says; none is in a drawing.
// A file that cannot be opened gives eCantOpenFile, data no model reads the creator's
// code (eInvalidInput), and the output stays empty on every failure. When the data is
// refused, the reason, when asked for, names where the model fails to read.
int importSatFile(const QvString& path, QvArray<QvRxObjectPtr>& entities, QvString* reason = nullptr);
