#pragma once
#include "entities/table/QvTableLayout.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvDbTable;
class QvDbTableImpl;
class QvDbTableStyle;

// Cell types.
inline constexpr std::int32_t kTableTextCell = 1;
inline constexpr std::int32_t kTableBlockCell = 2;

// What the table's property levels share between their files.
namespace tablelevels {

// Doubles of two levels within this count as equal.
inline constexpr double kSameDouble = 1e-10;

// The offset of a row type's key from its property's first key: title 0, header 1, data
// 2; -1 for any other value.
int rowKeyOffset(std::uint32_t rowType);
// The index of a single grid line (1 to 32 give 0 to 5); 0 for any other value.
int gridIndex(std::uint32_t gridLine);
// The table's style opened for read: eNullObjectId for none, QvError_NotThatKindOfClass
// for an object that is no table style.
QvSmartPtr<QvDbTableStyle> openStyle(const QvDbTableImpl* d);
// The content of the cell made and measured in a room of the size: a text cell's
// multiline text, a block cell's block reference; a covered cell gets an empty record.
void measureCell(const QvDbTable* table, std::uint32_t row, std::uint32_t column, double width, double height,
                 QvTableCellContent& record);

}
