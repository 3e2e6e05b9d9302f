#include "viewer/markups/CHcGePoint.h"

#include <QDataStream>

void CHcGePoint::write(QDataStream& archive) const
{
  // Doubles whatever precision the stream was set to for floats.
  const QDataStream::FloatingPointPrecision precision = archive.floatingPointPrecision();
  archive.setFloatingPointPrecision(QDataStream::DoublePrecision);
  archive << x << y;
  archive.setFloatingPointPrecision(precision);
}

bool CHcGePoint::read(QDataStream& archive)
{
  const QDataStream::FloatingPointPrecision precision = archive.floatingPointPrecision();
  archive.setFloatingPointPrecision(QDataStream::DoublePrecision);
  double readX = 0.0;
  double readY = 0.0;
  archive >> readX >> readY;
  archive.setFloatingPointPrecision(precision);
  if (archive.status() != QDataStream::Ok)
    return false;
  x = readX;
  y = readY;
  return true;
}
