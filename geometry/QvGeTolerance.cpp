#include "geometry/QvGeTolerance.h"

#include "runtime/QvError.h"

QvGeTolerance geGlobalTolerance(1e-10, 1e-10);
const QvGeTolerance geZeroTolerance(0.0, 0.0);

QvGeErrorHook geErrorHook = geThrowError;

void geThrowError(int resultCode)
{
  raiseError(resultCode);
}
