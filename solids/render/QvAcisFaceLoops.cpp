#include "solids/render/QvAcisFaceLoops.h"

#include "runtime/QvError.h"

#include <algorithm>

namespace {

void extend(wrParamBox& box, const QvGePoint2d& uv)
{
  box.uMin = std::min(box.uMin, uv.x);
  box.vMin = std::min(box.vMin, uv.y);
  box.uMax = std::max(box.uMax, uv.x);
  box.vMax = std::max(box.vMax, uv.y);
}

} // namespace

wrParamBox wrParamBox::fromLoop(const wrParamLoop& loop)
{
  if (loop.vertices.empty())
    throw QvError_InvalidIndex();
  const QvGePoint2d& first = loop.vertices.front()->uv;
  wrParamBox box{first.x, first.y, first.x, first.y};
  for (const wrParamVertex* vertex : loop.vertices)
    extend(box, vertex->uv);
  return box;
}

void wrParamBox::fromFace(const FaceLoops& face)
{
  if (face.loops.empty())
    return;
  *this = {};
  bool first = true;
  for (const wrParamLoop& loop : face.loops)
    for (const wrParamVertex* vertex : loop.vertices) {
      if (first)
        *this = {vertex->uv.x, vertex->uv.y, vertex->uv.x, vertex->uv.y};
      first = false;
      extend(*this, vertex->uv);
    }
}

FaceLoops::FaceLoops(wrSurface& adaptor, RecordPool<wrParamVertex>& vertexPool)
    : vertexPool(&vertexPool)
    , adaptor(&adaptor)
{
}

const wrParamBox& FaceLoops::paramBox()
{
  if (!m_boxMeasured && !loops.empty()) {
    m_paramBox.fromFace(*this);
    m_boxMeasured = true;
  }
  return m_paramBox;
}
