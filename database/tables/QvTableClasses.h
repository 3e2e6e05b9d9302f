#pragma once
#include "database/classes/QvDbAreaClasses.h"

// The symbol tables and their records, and the table iterators: the rows of fixed DWG object type and the other classes this area hands
// the database module.
const QvDbAreaClasses& tableClasses();
