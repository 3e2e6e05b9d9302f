#pragma once
#include "entities/table/QvDbTable.h"

#include <cstdint>

class QvDbDwgFiler;

// What the DWG and DXF forms of a table share (QvDbTableFiling.cpp).

// The kind of value a property key holds (QvTableVariant::Kind); kNone for no key.
int tableKeyKind(int key);
// Keys whose value (true: visible) files as its inverse, 1 for hidden.
bool isVisibilityKey(int key);
// A grid of more than QvDbTable::kMaxCells cells throws the code.
void checkedTableGrid(std::uint64_t rows, std::uint64_t columns, int code);
// The text style a cell's text shows in: its own, else its row type's.
QvDbObjectId effectiveCellTextStyle(const QvDbTableImpl& d, std::uint32_t row, const QvTableCell& cell);
// The value of a key of a table or cell override list, to be written: a missing entry
// or one of another kind throws QvError_InvalidVariantType.
const QvTableVariant& overrideToWrite(const QvTableOverrides& overrides, int key);

void readDwgCell(QvDbDwgFiler* filer, QvTableCell& cell);
void writeDwgCell(QvDbDwgFiler* filer, const QvDbTableImpl& d, std::uint32_t row, const QvTableCell& cell);
void readDwgTableOverrides(QvDbDwgFiler* filer, QvDbTableImpl& d);
void writeDwgTableOverrides(QvDbDwgFiler* filer, const QvDbTableImpl& d);
