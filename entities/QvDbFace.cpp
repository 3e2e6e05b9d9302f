#include "entities/QvDbFace.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbFace, QvDbEntity, 28)
QV_DEFINE_DB_FACTORY(QvDbFace, QvDbFaceImpl)

namespace {

// From AC1500 on a drawing file packs the face: a bit for flags 0 and one for a first
// corner at z 0, the first corner raw, the others against the corner before.
void readCompactFace(QvDbFaceImpl& d, QvDwgStream& bits)
{
  const bool noFlags = bits.readBit();
  const bool flatFirst = bits.readBit();
  QvGePoint3d& first = d.corners[0];
  first.x = bits.readRawDouble();
  first.y = bits.readRawDouble();
  first.z = flatFirst ? 0.0 : bits.readRawDouble();
  for (int i = 1; i < 4; ++i)
    d.corners[i] = bits.readDefaultedPoint3d(d.corners[i - 1]);
  if (!noFlags)
    d.invisibleEdges = std::uint8_t(bits.readBitShort());
}

void writeCompactFace(const QvDbFaceImpl& d, QvDwgStream& bits)
{
  const QvGePoint3d& first = d.corners[0];
  bits.writeBit(d.invisibleEdges == 0);
  bits.writeBit(first.z == 0.0);
  bits.writeRawDouble(first.x);
  bits.writeRawDouble(first.y);
  if (first.z != 0.0)
    bits.writeRawDouble(first.z);
  for (int i = 1; i < 4; ++i)
    bits.writeDefaultedPoint3d(d.corners[i], d.corners[i - 1]);
  if (d.invisibleEdges != 0)
    bits.writeBitShort(d.invisibleEdges);
}

QvDwgStream* compactStream(QvDbDwgFiler* filer)
{
  return filer->filerKind() == kFileFiler && filer->dwgVersion() >= kDwgAC1500 ? dwgStreamOf(filer) : nullptr;
}

// R10 and older DXF files carry the corners in the plane and no edge flags.
struct FaceFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.dwg(
        [&](auto* filer) {
          if (auto* bits = compactStream(filer))
            return readCompactFace(d, *bits);
          for (QvGePoint3d& corner : d.corners)
            corner = filer->readPoint3d();
          d.invisibleEdges = std::uint8_t(filer->readInt16());
        },
        [&](auto* filer) {
          if (auto* bits = compactStream(filer))
            return writeCompactFace(d, *bits);
          for (const QvGePoint3d& corner : d.corners)
            filer->writePoint3d(corner);
          filer->writeInt16(d.invisibleEdges);
        });
    const bool planeOnly = io.version() <= kDwgAC1004;
    for (int i = 0; i < 4; ++i) {
      if (planeOnly)
        io.dxfOut(QvDxfGroup(10 + i), [&, i](auto* filer) {
          filer->writePoint2d(10 + i, QvGePoint2d(d.corners[i].x, d.corners[i].y));
        });
      else
        io.point3d(d.corners[i], QvDxfGroup(10 + i).dxfOnly());
    }
    if (!planeOnly)
      io.uint8As(d.invisibleEdges, QvDxfGroup(70).dxfOnly().orDefault(0));
  }
};

}

QV_ENTITY_FIELDS_FILING(QvDbFace, QvDbEntity, faceImpl, FaceFields)

QvSmartPtr<QvDbFace> QvDbFace::instantiate()
{
  return makeThroughClass();
}

QvGePoint3d QvDbFace::getVertexAt(int index) const
{
  const std::size_t at = checkedCornerIndex(index);
  requireReadAccess();
  return faceImpl()->corners[at];
}

void QvDbFace::setVertexAt(int index, const QvGePoint3d& point)
{
  const std::size_t at = checkedCornerIndex(index);
  requireWriteAccess();
  faceImpl()->corners[at] = point;
}

void QvDbFace::makeEdgeVisibleAt(int index)
{
  const std::size_t at = checkedCornerIndex(index);
  requireWriteAccess();
  faceImpl()->invisibleEdges &= std::uint8_t(~(1u << at));
}

void QvDbFace::makeEdgeInvisibleAt(int index)
{
  const std::size_t at = checkedCornerIndex(index);
  requireWriteAccess();
  faceImpl()->invisibleEdges |= std::uint8_t(1u << at);
}

bool QvDbFace::isEdgeVisibleAt(int index) const
{
  return (faceImpl()->invisibleEdges & (1u << checkedCornerIndex(index))) == 0;
}

int QvDbFace::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  for (QvGePoint3d& corner : faceImpl()->corners)
    corner.applyMatrix(matrix);
  transformXData(matrix);
  return eOk;
}

bool QvDbFace::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbFaceImpl* d = faceImpl();
  if (worldDraw->regenKind() == kGiForExtents) {
    QvGeExtents3d box;
    for (const QvGePoint3d& corner : d->corners)
      box.addPoint(corner);
    worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
    return true;
  }
  const QvDbDatabase* database = d->database();
  if (!database && worldDraw->drawContext())
    database = worldDraw->drawContext()->database();
  if (database)
    worldDraw->traitsInterface().setLinetypeId(continuousLinetypeId(database));
  // A 2 x 2 mesh, filled in hidden-line and shaded views so that it hides what lies
  // behind it; its edges in the mesh's order (the two rows, then the two columns) shown
  // by their flags.
  if (const int kind = worldDraw->regenKind(); kind == kGiHideOrShadeCommand || kind == kGiRenderCommand)
    worldDraw->traitsInterface().setFillKind(kFillAlways);
  const QvGePoint3d grid[4] = {d->corners[0], d->corners[1], d->corners[3], d->corners[2]};
  const std::uint8_t flags = d->invisibleEdges;
  const std::uint8_t visibility[4] = {std::uint8_t(!(flags & 1)), std::uint8_t(!(flags & 4)), std::uint8_t(!(flags & 8)),
                                      std::uint8_t(!(flags & 2))};
  EdgeAttributes edges;
  edges.visibility = visibility;
  worldDraw->geometryInterface().drawMesh(2, 2, grid, &edges, nullptr, nullptr);
  return true;
}

void drawVisibleEdges(QvGiWorldDraw* worldDraw, const QvGePoint3d* corners, int count, std::uint8_t invisibleEdges)
{
  // A run starts after a hidden edge, so that a run across the closing corner stays whole.
  int start = 0;
  while (start < count && !(invisibleEdges & (1u << ((start + count - 1) % count))))
    ++start;
  if (start == count)
    start = 0;
  std::vector<QvGePoint3d> run;
  for (int step = 0; step < count; ++step) {
    const int edge = (start + step) % count;
    if (invisibleEdges & (1u << edge)) {
      if (run.size() > 1)
        worldDraw->geometryInterface().drawPolyline(std::int32_t(run.size()), run.data());
      run.clear();
      continue;
    }
    if (run.empty())
      run.push_back(corners[edge]);
    run.push_back(corners[(edge + 1) % count]);
  }
  if (run.size() > 1)
    worldDraw->geometryInterface().drawPolyline(std::int32_t(run.size()), run.data());
}
