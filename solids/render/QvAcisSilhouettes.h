#pragma once

class QvBrBrep;
class QvGiViewportDraw;

// The outlines of the body's curved faces as seen along the viewport's view direction,
// in parallel projection: on cylinders and cones (circular or elliptical) the
// generators along which the face turns away from the viewer, from one end of the
// face to the other, and the rim circle of a whole sphere. Each face draws in its own
// colour where the model gives one.
void drawFaceSilhouettes(const QvBrBrep& brep, QvGiViewportDraw& viewportDraw);
