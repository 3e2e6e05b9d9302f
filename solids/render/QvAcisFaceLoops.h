#pragma once
#include "solids/render/QvAcisMeshRecords.h"

#include <vector>

class FaceLoops;
class wrSurface;

// A box in a face's parameter plane.
struct wrParamBox
{
  double uMin = 0.0;
  double vMin = 0.0;
  double uMax = 0.0;
  double vMax = 0.0;

  // The box of the loop's vertices; an empty loop throws QvError_InvalidIndex.
  static wrParamBox fromLoop(const wrParamLoop& loop);
  // The box of every vertex of the face's loops; unchanged when the face has no loops.
  void fromFace(const FaceLoops& face);
};

// One face's boundary in the parameter plane of its surface: loops of vertices from the
// face's vertex pool, the face's adaptor, and the box of the loops.
class FaceLoops
{
public:
  FaceLoops(wrSurface& adaptor, RecordPool<wrParamVertex>& vertexPool);

  // The box of the loop vertices, measured when first asked for.
  const wrParamBox& paramBox();

  std::vector<wrParamLoop> loops;
  RecordPool<wrParamVertex>* vertexPool;
  wrSurface* adaptor;

private:
  wrParamBox m_paramBox;
  bool m_boxMeasured = false;
};
