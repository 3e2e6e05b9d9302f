#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeTolerance.h"

#include <cstdint>

// Cuts of closed contours (open rings, the closing edge implied) by a plane or a
// 2D line, keeping the side the normal points to, the plane or line included; and
// the prism boundary seen in the plane of a polygon. The cuts append to their
// output list and never clear it.

using QvGiContour3d = QvGePoint3dArray;
using QvGiContour2d = QvGePoint2dArray;
using QvGiContourList3d = QvArray<QvGiContour3d>;
using QvGiContourList2d = QvArray<QvGiContour2d>;

// True when anything was cut away.
bool cutContourByPlane(const QvGiContour3d& contour, QvGiContourList3d& output, const QvGePoint3d& planePoint,
                       const QvGeVector3d& planeNormal);
bool cutContoursByPlane(const QvGiContourList3d& input, QvGiContourList3d& output, const QvGePoint3d& planePoint,
                        const QvGeVector3d& planeNormal);
bool cutContourByLine(const QvGiContour2d& contour, QvGiContourList2d& output, const QvGePoint2d& linePoint,
                      const QvGeVector2d& lineNormal);
bool cutContoursByLine(const QvGiContourList2d& input, QvGiContourList2d& output, const QvGePoint2d& linePoint,
                       const QvGeVector2d& lineNormal);

// The one polygon left of the input on the kept side of the line; output is
// replaced.
void clipPolygonByHalfPlane(const QvGePoint2d* points, std::uint32_t count, QvGePoint2dArray& output,
                            const QvGePoint2d& linePoint, const QvGeVector2d& lineNormal, const QvGeTolerance& tol);

// A plane with its own frame: X and Y in the plane, Z along the unit normal.
struct QvGiPlaneFrame
{
  QvGiPlaneFrame(const QvGePoint3d& origin, const QvGeVector3d& normal);

  QvGePoint3d origin;
  QvGeVector3d normal;
  QvGeMatrix4x4 planeToWorld;
  QvGeMatrix4x4 worldToPlane;

  QvGePoint2d toPlane(const QvGePoint3d& p) const;
  QvGePoint3d toWorld(const QvGePoint2d& p) const;
};

// The line where the plane reaches the height z: a point and a unit direction.
// False when the plane is parallel to the XY plane.
bool planeMeetsHeight(const QvGiPlaneFrame& plane, double z, QvGePoint3d& point, QvGeVector3d& direction);

// Appends the boundary (two points standing for their rectangle) projected along Z
// into the plane, in plane coordinates. Nothing when the plane contains the Z
// direction.
void mapBoundaryIntoPlane(const QvGePoint2dArray& boundary, const QvGiPlaneFrame& plane, QvGePoint2dArray& output);

// The section of the prism (boundary and the Z planes that are on) by the plane,
// in plane coordinates; output is replaced.
void prismSectionInPlane(const QvGePoint2dArray& boundary, const QvGiPlaneFrame& plane, bool clipLowerZ, double lowerZ,
                         bool clipUpperZ, double upperZ, QvGePoint2dArray& output, const QvGeTolerance& tol);
