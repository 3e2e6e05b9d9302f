#pragma once
#include "geometry/QvGePoint3d.h"

class QvDbSymbolTableRecordImpl;

// The point a record keeps at its fixed place, as the block reference's transform and
// the older callers take it: a block record's base point, the y axis of a view record's
// UCS (as a point); the origin for every other record.
QvGePoint3d recordOriginPoint(const QvDbSymbolTableRecordImpl* record);
