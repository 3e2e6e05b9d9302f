#pragma once

class QvDbBlockReference;

// A hatch that a file of R13 or older kept as a block reference to an anonymous block,
// with the whole hatch in the reference's "ACAD" extended data, becomes a hatch again: it
// takes the reference's handle and place (the reference must be open for write), its
// carrier data goes, and the block goes when nothing else shows it. False, with nothing
// changed, when the data holds no whole hatch.
bool restoreHatchFromSubstitute(QvDbBlockReference* reference);
