#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvRxObject.h"

// Graphics views for tests that also include the symbol-table headers, whose view-mode
// names the graphics view's header repeats: made and looked into here.

// A new graphics view of no device on a 200 × 100 pixel rectangle, with a 20 × 10 plan
// camera: fields of that 2:1 proportion read back as set.
QvSmartPtr<QvRxObject> makeGraphicsView();
// The object as a graphics view: its camera position, its frozen layers, its render mode.
QvGePoint3d graphicsCameraPosition(const QvRxObject* view);
bool layerFrozenInGraphicsView(const QvRxObject* view, const QvDbObjectId& layerId);
void setGraphicsRenderMode(QvRxObject* view, int mode);
