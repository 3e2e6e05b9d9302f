#pragma once
#include "database/classes/QvDbAreaClasses.h"

// The entity classes: the rows of fixed DWG object type and the other classes this area hands
// the database module.
const QvDbAreaClasses& entityClasses();
