#pragma once

class FaceLoops;

// Brings every loop of the face into a clean form in its surface's parameter domain:
// snapped into the domain, pole runs and corners fixed, classified, seam steps resolved,
// freed of duplicates and bridged across diagonal seam jumps. Loops shorter than three
// vertices, or left empty, are dropped; a loop given closed (its last entry its first
// vertex) comes out closed. reversed is the face's adaptorNormalsReversed. A vertex
// whose parameters are not finite throws eInvalidInput.
void prepareFaceLoops(FaceLoops& face, bool reversed);
