#pragma once
#include "database/classes/QvDbAreaClasses.h"

// The object classes of the objects folder: the rows of fixed DWG object type and the other classes this area hands
// the database module.
const QvDbAreaClasses& objectClasses();
