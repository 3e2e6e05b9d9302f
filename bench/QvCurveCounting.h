#pragma once
#include <cstdint>

class QvDbDatabase;

// Draws every entity of the drawing's model space once through a vectorizer over the
// drawing, in standard display; the curves that reach the end of the conveyor
// (polylines, circles, arcs, elliptical arcs and NURBS curves, one each).
std::uint64_t drawModelSpaceCountingCurves(QvDbDatabase* drawing);
