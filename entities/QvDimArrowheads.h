#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

class QvDbDatabase;

// The block record that draws the named arrowhead: the record of that name, or of the
// name with a leading underscore ("ArchTick" finds "_ArchTick"). The empty name is the
// default closed filled arrowhead, held as the null id. A predefined arrowhead the
// drawing does not hold yet needs the dimension entities to build its block and
// throws eNotImplemented until they exist.
QvDbObjectId getArrowheadBlockId(QvDbDatabase* database, const QvString& name);
// The name an arrowhead block shows users: a leading underscore is dropped unless the
// name is that underscore alone or begins with two.
QvString arrowheadDisplayName(const QvString& blockName);
