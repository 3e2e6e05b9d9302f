#pragma once
#include "database/ids/QvDbObjectId.h"

#include <cstdint>

class QvDbDatabaseImpl;
class QvDbDictionary;
class QvDbSymbolTable;

// The standard records that a new drawing is made with and that the completion after a
// load adds when they are missing (QvDbDatabaseCompletion.cpp). Each is added to the
// table, which is open for write; its id is answered.

// "Standard" with the text-style defaults of the measurement system and the font "txt".
QvDbObjectId addStandardTextStyle(QvDbSymbolTable* table, std::int32_t measurement);
// The standard dimension style of the measurement system, with the dimension defaults of
// that system and the text style given.
QvDbObjectId addStandardDimStyle(QvDbSymbolTable* table, std::int32_t measurement, const QvDbObjectId& textStyleId);
// "*Active" with the viewport defaults of the measurement system.
QvDbObjectId addActiveViewport(QvDbSymbolTable* table, std::int32_t measurement);

// The standard dictionaries the database names (groups, multiline styles, layouts and
// the like) that stand, entered under their names in the named-objects dictionary, which
// is open for write (QvDbDwgHeaderSection.cpp).
void enterStandardDictionaries(const QvDbDatabaseImpl& data, QvDbDictionary* named);
