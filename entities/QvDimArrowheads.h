#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

class QvDbDatabase;
class QvDbSolid;

// Arrowheads are blocks that draw the arrow with its tip at the block origin, pointing
// along +X. Nineteen are predefined ("_None", "_Closed", "_Dot", "_ClosedBlank",
// "_Oblique", "_ArchTick", "_Open", "_Origin", "_Origin2", "_Open90", "_Open30",
// "_DotBlank", "_DotSmall", "_BoxFilled", "_BoxBlank", "_DatumFilled", "_DatumBlank",
// "_Integral", "_Small"): a drawing that names one it lacks gets its block built.

// The block record that draws the named arrowhead: the record of that name, or of the
// name with a leading underscore ("ArchTick" finds "_ArchTick"); the empty name and "."
// stand for "_Closed". A predefined arrowhead the drawing lacks is built under its
// underscored name (letter case ignored); any other unknown name gives the null id.
// A null database throws eNoDatabase.
QvDbObjectId getArrowheadBlockId(QvDbDatabase* database, const QvString& name);
// The lookup alone: the null id when the drawing has no such block.
QvDbObjectId findArrowheadBlockId(QvDbDatabase* database, const QvString& name);
// The name of the block record behind the id with one leading underscore removed;
// empty for the null id or an id that is no record.
QvString arrowheadBlockNameOf(const QvDbObjectId& blockId);
// Whether a leader line ends at the arrowhead's tip untrimmed: "_None", "_Oblique",
// "_ArchTick", "_DotSmall", "_Integral" and "_Small", with or without the underscore,
// letter case ignored.
bool isNonTrimmingArrowhead(const QvString& name);
// A new SOLID through its registered class: eNotInitializedYet while it is not
// registered.
QvSmartPtr<QvDbSolid> newSolidEntity();
// The name an arrowhead block shows users: a leading underscore is dropped unless the
// name is that underscore alone or begins with two.
QvString arrowheadDisplayName(const QvString& blockName);
