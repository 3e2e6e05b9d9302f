#pragma once
#include "runtime/QvRxDynamicLinker.h"

class QvDbSystemServices;

// Starts the toolkit for a host. The first start runs the object runtime on the host's
// system services and obtains the database module "QV_Db" through its entry routine,
// keeping one reference to it; while the module is kept, a start only adds a reference.
// A module that cannot be made throws eNotThatKindOfClass and leaves the runtime as it
// was.
void startDatabaseToolkit(QvDbSystemServices* services, QvModuleEntryRoutine databaseModuleEntry);

// Undoes one start: throws eNotInitializedYet when no start is left. The last one drops
// the modules nobody holds, shuts the runtime down and releases the font map; when the
// shut-down fails (modules still held) the error passes and the next start obtains the
// database module anew.
void stopDatabaseToolkit();

// The database module while the toolkit runs, else null.
QvRxModule* databaseModuleObject();
