#pragma once
#include "database/classes/QvDbAreaClasses.h"

// The classes of solids, regions and bodies: their rows of fixed DWG object type and
// the modeler geometry interfaces with the dummy and on-demand geometries that let a
// drawing load them without the modeler.
const QvDbAreaClasses& solidClasses();
