#pragma once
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
