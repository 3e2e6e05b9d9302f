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

// Every DXF drawing of the shared samples, text and binary, R2.6 to 2018.
inline const std::vector<std::string> kDxfSamples = {
    "r2.6/dim.dxf", "r2.6/entities.dxf", "r2.10/block.dxf", "r2.10/entities.dxf",
    "r9/entities.dxf", "r10/entities.dxf", "r10/tmp_line.dxf", "r11/Constraints_12.dxf", "r11/entities-2d.dxf",
    "r11/entities-3d.dxf", "r12/Constraints.dxf", "r12/Leader.dxf", "example_r12.dxf", "r13/v.dxf",
    "example_r13.dxf", "r14/Leader.dxf", "example_r14.dxf", "sample_r14.dxf", "2000/Constraints.dxf",
    "2000/Leader.dxf", "2000/PolyLine2D.dxf", "2000/PolyLine3D.dxf", "2000/entities-2d.dxf", "2000/entities-3d.dxf",
    "example_2000.dxf", "example_2000.dxfb", "sample_2000.dxf", "2004/Constraints.dxf", "2004/Leader.dxf",
    "example_2004.dxf", "sample_2004.dxf", "2007/Arc.dxf", "2007/Constraints.dxf", "2007/ConstructionLine.dxf",
    "2007/Donut.dxf", "2007/Ellipse.dxf", "2007/Helix.dxf", "2007/Leader.dxf", "2007/Line.dxf",
    "2007/Polygon.dxf", "2007/Polyline.dxf", "2007/RAY.dxf", "2007/Text.dxf", "2007/circle.dxf",
    "example_2007.dxf", "sample_2007.dxf", "2010/Constraints.dxf", "2010/Leader.dxf", "example_2010.dxf",
    "sample_2010.dxf", "2013/Constraints.dxf", "2013/Leader.dxf", "example_2013.dxf", "sample_2013.dxf",
    "2018/Constraints.dxf", "2018/Leader.dxf", "2018/LiveSection1.dxf", "example_2018.dxf", "example_2018.dxfb",
    "sample_2018.dxf",
};

// The 2004-format drawings of the shared samples.
inline const std::vector<std::string> kR2004Samples = {
    "example_2004.dwg",    "2004/Arc.dwg",     "2004/Constraints.dwg", "2004/ConstructionLine.dwg",
    "2004/Donut.dwg",      "2004/Ellipse.dwg", "2004/HatchG.dwg",      "2004/Helix.dwg",
    "2004/Leader.dwg",     "2004/Line.dwg",    "2004/Multiline.dwg",   "2004/Point.dwg",
    "2004/PolyLine3D.dwg", "2004/Polygon.dwg", "2004/Polyline.dwg",    "2004/RAY.dwg",
    "2004/Spline.dwg",     "2004/Text.dwg",    "2004/circle.dwg",
};

// The 2007-format drawings of the shared samples.
inline const std::vector<std::string> kR2007Samples = {
    "example_2007.dwg",    "2007/Arc.dwg",     "2007/Constraints.dwg", "2007/ConstructionLine.dwg",
    "2007/Donut.dwg",      "2007/Ellipse.dwg", "2007/Helix.dwg",       "2007/Leader.dwg",
    "2007/Line.dwg",       "2007/Multiline.dwg", "2007/Point.dwg",     "2007/PolyLine3D.dwg",
    "2007/Polygon.dwg",    "2007/Polyline.dwg", "2007/RAY.dwg",        "2007/Spline.dwg",
    "2007/Text.dwg",       "2007/circle.dwg",
};
