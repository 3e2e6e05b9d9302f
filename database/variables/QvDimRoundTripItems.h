#pragma once
#include <functional>
#include <vector>

class QvDbObject;
class QvDimensionInfo;

// Dimension variables that releases up to 2004 cannot hold travel in extended data of
// their own applications ("ACAD_DSTYLE_..."), each a marker and a value. Takes the items
// out of the object's extended data into the values, in the order of a dimension or of a
// dimension style; the group codes of the variables taken come back in that order. The
// flipped arrows of a dimension come back as their bits (-1 when there are none).
// Linetype items stay while the object has no database to resolve their handles in; a
// marker that is no integer throws eInvalidResBuf.
std::vector<int> takeDimRoundTripItems(QvDbObject* object, bool dimensionOrder, QvDimensionInfo& values, int& flipBits);

// The other way, for saves to 2000 and 2004: puts down the items of the values in the
// same order, each the object's extended data of its application (registered when
// missing), only those that wanted accepts; an item is named by the group code of its
// first variable (the text fill by DIMTFILL's 69, the flipped arrows by 0). The text fill
// adds the colour's chunk when DIMTFILL is 2; the flipped arrows go down only in the
// dimension order. Nothing is written for an object outside a database.
void putDimRoundTripItems(QvDbObject* object, bool dimensionOrder, const QvDimensionInfo& values, int flipBits,
                          const std::function<bool(int dxfCode)>& wanted);
