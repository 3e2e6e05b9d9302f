#pragma once
#include "database/core/QvResBuf.h"

// A block record's insert units as older releases keep them in its "ACAD" extended data:
// 1001 "ACAD", 1000 "DesignCenter Data", 1002 "{", 1070 1, 1070 insert units, 1002 "}".
inline constexpr const char16_t* kDesignCenterRecord = u"DesignCenter Data";

// The item holding the insert units in such a chain; null when the chain holds none.
inline QvResBuf* designCenterUnitsItem(QvResBuf* chain)
{
  QvResBuf* record = chain ? chain->nextInChain() : nullptr;
  if (!record || record->restype() != 1000 || record->getString() != kDesignCenterRecord)
    return nullptr;
  QvResBuf* value = record->nextInChain();
  for (int i = 0; value && i < 2; ++i)
    value = value->nextInChain();
  return value;
}
