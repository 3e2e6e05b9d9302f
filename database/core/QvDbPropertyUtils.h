#pragma once
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"

#include <cstdint>

class QvDbDatabase;
class QvDbObject;
class QvDbSymbolTable;

// Lineweights in hundredths of a millimetre, with -1 ByLayer, -2 ByBlock, -3 Default.
inline constexpr std::int16_t kLineweightByLayer = -1;
inline constexpr std::int16_t kLineweightByBlock = -2;
inline constexpr std::int16_t kLineweightByDefault = -3;

// The 5-bit index files store a lineweight as, for the round-trip and proxy writers: 0 to
// 23 for the listed values, 29, 30, 31 for -1, -2, -3, and 0 for a value outside the table.
std::uint8_t lineweightToIndex(std::int32_t lineweight);
// The lineweight of an index (the byte taken as signed): 24 to 29 and anything outside
// 0 to 31 give ByLayer.
std::int32_t indexToLineweight(std::uint8_t index);

// The DWG readers' and writers' form of the same index (header CELWEIGHT, layers and
// entities): 24 to 27 and anything outside 0 to 31 read as 0, 28 and 29 as ByLayer; a
// lineweight outside the table writes as -1.
std::int16_t lineWeightFromIndex(std::int16_t index);
std::int16_t lineWeightToIndex(std::int32_t lineweight);

// Records by their position in a table (as proxy graphics name them): the default id for
// a position the table does not have (a negative index is none).
QvDbObjectId tableRecordIdAt(const QvDbSymbolTable* table, std::int32_t index, const QvDbObjectId& defaultId);
QvDbObjectId layerIdAt(const QvDbDatabase* database, std::int32_t index, const QvDbObjectId& defaultId);
QvDbObjectId linetypeIdAt(const QvDbDatabase* database, std::int32_t index, const QvDbObjectId& defaultId);
// The record's position in its table; QvError_InvalidKey when the table does not hold it.
std::int16_t tableIndexOf(const QvDbSymbolTable* table, const QvDbObjectId& id);
std::int16_t layerIndexOf(const QvDbDatabase* database, const QvDbObjectId& id);
std::int16_t linetypeIndexOf(const QvDbDatabase* database, const QvDbObjectId& id);

// The plot-style-name entry at the position in the dictionary's item order (the
// dictionary made when missing); past the entries, the dictionary's default.
QvDbObjectId plotStyleNameIdAt(QvDbDatabase* database, std::int32_t index);

// Appends the chain to the object's extended data of the application "ACAD" (made
// when it has none) and stores it back.
void addAcadXData(QvDbObject* object, QvResBuf* chain);
