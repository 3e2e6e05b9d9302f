#pragma once
#include "runtime/JulianTimeStamp.h"

class QvDbDwgFiler;

// A date or an elapsed time of a drawing (TDCREATE, TDINDWG, index update times): a
// julian day and the milliseconds of that day.
class QvDbDate : public JulianTimeStamp
{
public:
  QvDbDate() = default;
  // The current time for kInitLocalTime or kInitUniversalTime; other kinds leave it empty.
  explicit QvDbDate(int kind)
      : JulianTimeStamp(kind)
  {
  }
};

// The DWG form: the day, then the milliseconds, each a 32-bit integer. Milliseconds
// of a whole day or more (read without sign, so negative ones too) become the last
// millisecond of the day.
JulianTimeStamp readJulianPair(QvDbDwgFiler* filer);
void writeJulianPair(QvDbDwgFiler* filer, const JulianTimeStamp& date);
