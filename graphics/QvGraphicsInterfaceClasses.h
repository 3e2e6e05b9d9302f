#pragma once
#include "runtime/QvRuntime.h"

// The drawing, font, texture, light, device and plot-style interface classes that the
// runtime's start-up registers among its own (runtimeInit).
const QvInterfaceClasses& graphicsInterfaceClasses();
