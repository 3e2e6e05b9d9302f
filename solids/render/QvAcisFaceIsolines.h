#pragma once
#include "geometry/sweep/QvGeHatchSweep.h"
#include "runtime/QvArray.h"

#include <cstdint>

class FaceLoops;
class QvBrBrep;
class QvBrFace;
class QvGiWorldDraw;
class wrSurface;

// The iso-line display of a body: the lines of constant parameter of every curved face,
// clipped to the face by its boundary loops in the face's parameter plane. The loops are
// laid out by the stages the shaded mesh uses too: built edge by edge, conditioned, cut
// at the seams and rebuilt inside the surface's parameter rectangle.

// Draws the iso-lines of every face with the world draw's iso-line count, each face in
// its own colour; a face that fails is left out (its edges stand for it) and the others
// are drawn.
void drawFaceIsolines(const QvBrBrep& brep, QvGiWorldDraw* worldDraw);

// The face's boundary loops in the adaptor's parameter plane, each edge sampled to the
// world draw's deviation when one is given (the adaptor's sample tolerance stays as it
// is without). A loop without edges (an apex or a pole) contributes the adaptor's pole
// points as a loop of its own. With collectNothing the edges are only sampled into the
// adaptor's shared edge cache (its context, which must be set), so that the faces after
// this one find them. Loops of more than 100,000 vertices throw eInvalidInput.
void collectFaceLoops(FaceLoops& loops, wrSurface& adaptor, const QvBrFace& face, const QvGiWorldDraw* worldDraw,
                      bool collectNothing);

// Conditions the collected loops, cuts them at the surface's seams and rebuilds them
// inside its parameter rectangle, dropping loops without area. Seam crossings that do
// not pair up, or a rebuilt loop that cannot close, leave the loops the steps made.
void prepareIsolineLoops(FaceLoops& loops);

// Draws the iso-lines of one prepared face: the adaptor's grid lines of each direction
// that has any, cut to the inside of the loops.
void drawTrimmedIsolines(FaceLoops& loops, wrSurface& adaptor, bool noU, bool noV, QvGiWorldDraw& worldDraw);

// The loops as closed chains of segments, each with the ordinal of its loop (counting
// the loops that give segments); consecutive steps along one line of constant u or v
// become one segment. Loops of two points or fewer give none.
void buildLoopSegments(const FaceLoops& loops, HatchSegments& segments, QvArray<std::int32_t>& loopNumbers);

// Removes the stroke pieces not within 0.01 of the surface's parameter envelope. c is
// the pieces' coordinate that holds u: 0 for pieces swept in (u, v), 1 for pieces swept
// with u and v exchanged.
void dropPiecesOutsideEnvelope(HatchSegments& pieces, const wrSurface& adaptor, int c);
