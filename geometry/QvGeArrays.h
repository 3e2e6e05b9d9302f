#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector2d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvArray.h"

// The shared-buffer arrays in which curves hand out sample points, parameters and
// derivatives.
using QvGePoint3dArray = QvArray<QvGePoint3d>;
using QvGeVector3dArray = QvArray<QvGeVector3d>;
using QvGePoint2dArray = QvArray<QvGePoint2d>;
using QvGeVector2dArray = QvArray<QvGeVector2d>;
using QvGeDoubleArray = QvArray<double>;
