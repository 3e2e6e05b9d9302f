#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>

class QvDbDwgFiler;
class QvDbDxfFiler;

// The settings a lofted surface was made with (DXF 70, 41 to 44, 290 to 292 and 294 to
// 297 of the surface). Kept as read.
struct QvDbSurfaceLoftParams
{
  // Which plane normals the cross sections were lofted along, a 16-bit value.
  std::int32_t normals = 0;
  double startDraftAngle = 0.0;
  double endDraftAngle = 0.0;
  double startDraftMagnitude = 0.0;
  double endDraftMagnitude = 0.0;
  bool arcLengthParameters = false;
  bool noTwist = false;
  bool alignDirection = false;
  bool closed = false;
  bool solid = false;
  bool ruled = false;
  bool virtualGuide = false;
};

// The settings a revolved surface was made with.
struct QvDbSurfaceRevolveParams
{
  double draftAngle = 0.0;
  double twistAngle = 0.0;
  bool closeToAxis = false;
};

// The settings an extruded or swept surface was made with; it files itself in DWG and
// DXF for them.
struct QvDbSurfaceSweepParams
{
  double draftAngle = 0.0;
  double startDraftDistance = 0.0;
  double endDraftDistance = 0.0;
  double twistAngle = 0.0;
  double scaleFactor = 1.0;
  double alignAngle = 0.0;
  // 16-bit values.
  std::int32_t alignment = 0;
  std::int32_t secondOption = 1;
  QvGeVector3d referenceVector;
  QvGeMatrix4x4 sweepEntityTransform;
  QvGeMatrix4x4 pathEntityTransform;
  bool solid = false;
  bool alignStart = true;
  bool bank = false;
  bool basePointSet = true;
  bool sweepTransformComputed = true;
  bool pathTransformComputed = true;

  void readDwg(QvDbDwgFiler* filer);
  void writeDwg(QvDbDwgFiler* filer) const;
  // Takes the groups up to the end of the owner's fields; groups of other codes are
  // passed over.
  void readDxf(QvDbDxfFiler* filer);
  void writeDxf(QvDbDxfFiler* filer) const;
};

// A matrix as 16 doubles row by row.
void readMatrixDwg(QvDbDwgFiler* filer, QvGeMatrix4x4& matrix);
void writeMatrixDwg(QvDbDwgFiler* filer, const QvGeMatrix4x4& matrix);
// The 16 entries row by row as groups of the code.
void writeMatrixDxf(QvDbDxfFiler* filer, int code, const QvGeMatrix4x4& matrix);
// Up to 16 consecutive groups of the code into the matrix row by row, the first of them
// just taken; a group of another code ends the run and is left for the caller, the
// entries not reached keep their values. Answers whether all 16 came.
bool readMatrixDxf(QvDbDxfFiler* filer, int code, QvGeMatrix4x4& matrix);
