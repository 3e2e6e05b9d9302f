#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector2d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>

class QvDbDatabase;

// The view settings a drawing's header keeps for its active viewport, which files of
// R12 and older and DXF files keep there instead of in an "*Active" viewport record.
struct QvDbHeaderView
{
  QvGePoint2d viewCenter;
  double viewHeight = 0.0;
  QvGeVector3d viewDirection;
  std::int16_t snapMode = 0;
  QvGeVector2d snapUnit;
  QvGePoint2d snapBase;
  double snapAngle = 0.0;
  std::int16_t snapStyle = 0;
  std::int16_t snapIsoPair = 0;
  std::int16_t gridMode = 0;
  QvGeVector2d gridUnit;
  std::int16_t fastZoom = 0;
  bool snapUnitGiven = false;
};

// The completion of a drawing read from a file of R12 or older, DWG or DXF, once its
// tables are read: layer "0"; text style "Standard" with the font "txt"; the
// application "ACAD"; linetype "Continuous"; and the current dimension style, which is
// "Standard", else the first record not marked to be dropped after the load (flag
// 0x80), else a new "Standard" whose text style is "Standard".
void addR12StandardRecords(QvDbDatabase* database);

// The "*Active" viewport record made from the header's view when the viewport table
// has none; an existing one is left as the file gave it.
void addActiveViewportFromHeader(QvDbDatabase* database, const QvDbHeaderView& view);
