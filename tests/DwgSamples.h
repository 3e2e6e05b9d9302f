#pragma once
#include <string>
#include <vector>

// The R13, R14 and 2000 drawings of the shared samples.
inline const std::vector<std::string> kR13ToR2000Samples = {
    "example_r13.dwg",       "example_r14.dwg",       "example_2000.dwg",      "sample_2000.dwg",
    "r14/Constraints.dwg",   "r14/Leader.dwg",        "r14/v.dwg",             "2000/Arc.dwg",
    "2000/Cone.dwg",         "2000/Constraints.dwg",  "2000/ConstructionLine.dwg", "2000/Donut.dwg",
    "2000/Ellipse.dwg",      "2000/Helix.dwg",        "2000/Leader.dwg",       "2000/Line.dwg",
    "2000/Multiline.dwg",    "2000/Point.dwg",        "2000/PolyLine2D.dwg",   "2000/PolyLine3D.dwg",
    "2000/Polygon.dwg",      "2000/Polyline.dwg",     "2000/RAY.dwg",          "2000/Spline.dwg",
    "2000/Text.dwg",         "2000/circle.dwg",       "2000/entities-2d.dwg",  "2000/entities-3d.dwg",
};
