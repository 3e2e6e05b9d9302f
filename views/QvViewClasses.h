#pragma once
#include "database/classes/QvDbAreaClasses.h"

// The layout and the view classes: the rows of fixed DWG object type and the other classes this area hands
// the database module.
const QvDbAreaClasses& viewClasses();
