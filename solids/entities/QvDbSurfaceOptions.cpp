#include "solids/entities/QvDbSurfaceOptions.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"

#include <type_traits>

void readMatrixDwg(QvDbDwgFiler* filer, QvGeMatrix4x4& matrix)
{
  for (int i = 0; i < 16; ++i)
    matrix(i / 4, i % 4) = filer->readDouble();
}

void writeMatrixDwg(QvDbDwgFiler* filer, const QvGeMatrix4x4& matrix)
{
  for (int i = 0; i < 16; ++i)
    filer->writeDouble(matrix(i / 4, i % 4));
}

void writeMatrixDxf(QvDbDxfFiler* filer, int code, const QvGeMatrix4x4& matrix)
{
  for (int i = 0; i < 16; ++i)
    filer->writeDouble(code, matrix(i / 4, i % 4));
}

bool readMatrixDxf(QvDbDxfFiler* filer, int code, QvGeMatrix4x4& matrix)
{
  matrix(0, 0) = filer->readDouble();
  for (int i = 1; i < 16; ++i) {
    if (filer->atFieldsEnd())
      return false;
    if (filer->nextCode() != code) {
      filer->pushBackItem();
      return false;
    }
    matrix(i / 4, i % 4) = filer->readDouble();
  }
  return true;
}

namespace {

// The sweep settings' groups, written in this order and read in any.
struct SweepDxfFields
{
  template <class Io, class Params> void operator()(Io& io, Params& d) const
  {
    io.real(d.draftAngle, 42);
    io.real(d.startDraftDistance, 43);
    io.real(d.endDraftDistance, 44);
    io.real(d.twistAngle, 45);
    io.real(d.scaleFactor, 48);
    io.real(d.alignAngle, 49);
    matrix(io, 46, d.sweepEntityTransform);
    matrix(io, 47, d.pathEntityTransform);
    io.boolean(d.solid, 290);
    io.int16As(d.alignment, 70);
    io.int16As(d.secondOption, 71);
    io.boolean(d.alignStart, 292);
    io.boolean(d.bank, 293);
    io.boolean(d.basePointSet, 294);
    io.boolean(d.sweepTransformComputed, 295);
    io.boolean(d.pathTransformComputed, 296);
    io.vector3d(d.referenceVector, 11);
  }

  template <class Io, class Matrix> static void matrix(Io& io, int code, Matrix& m)
  {
    io.dxf(
        QvDxfGroup(code),
        [&](QvDbDxfFiler* filer) {
          if constexpr (!std::is_const_v<Matrix>)
            readMatrixDxf(filer, code, m);
        },
        [&](QvDbDxfFiler* filer) { writeMatrixDxf(filer, code, m); });
  }
};

} // namespace

// ---- Sweep settings ----

void QvDbSurfaceSweepParams::readDwg(QvDbDwgFiler* filer)
{
  for (double* value : {&draftAngle, &startDraftDistance, &endDraftDistance, &twistAngle, &scaleFactor, &alignAngle})
    *value = filer->readDouble();
  solid = filer->readBool();
  alignment = filer->readInt16();
  secondOption = filer->readInt16();
  alignStart = filer->readBool();
  bank = filer->readBool();
  basePointSet = filer->readBool();
  referenceVector = filer->readVector3d();
  sweepTransformComputed = filer->readBool();
  pathTransformComputed = filer->readBool();
  readMatrixDwg(filer, sweepEntityTransform);
  readMatrixDwg(filer, pathEntityTransform);
}

void QvDbSurfaceSweepParams::writeDwg(QvDbDwgFiler* filer) const
{
  for (double value : {draftAngle, startDraftDistance, endDraftDistance, twistAngle, scaleFactor, alignAngle})
    filer->writeDouble(value);
  filer->writeBool(solid);
  filer->writeInt16(std::int16_t(alignment));
  filer->writeInt16(std::int16_t(secondOption));
  filer->writeBool(alignStart);
  filer->writeBool(bank);
  filer->writeBool(basePointSet);
  filer->writeVector3d(referenceVector);
  filer->writeBool(sweepTransformComputed);
  filer->writeBool(pathTransformComputed);
  writeMatrixDwg(filer, sweepEntityTransform);
  writeMatrixDwg(filer, pathEntityTransform);
}

void QvDbSurfaceSweepParams::readDxf(QvDbDxfFiler* filer)
{
  while (!filer->atFieldsEnd())
    readDxfFields<SweepDxfFields>(filer, filer->nextCode(), kDxfCurrent, *this);
}

void QvDbSurfaceSweepParams::writeDxf(QvDbDxfFiler* filer) const
{
  writeDxfFields<SweepDxfFields>(filer, kDxfCurrent, *this);
}
