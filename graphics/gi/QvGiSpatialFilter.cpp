#include "graphics/gi/QvGiSpatialFilter.h"

QV_DEFINE_MEMBERS(QvGiSpatialFilter, QvRxObject, u"QvGiSpatialFilter")

QvGiSpatialFilter::QvGiSpatialFilter()
    : m_input(*this)
{
}

void QvGiSpatialFilter::Input::attachSource(QvGiConveyorOutput& source)
{
  m_filter.m_sources.attach(source, m_filter.entryGeometry());
}

QvGiConveyorGeometry& QvGiSpatialFilter::entryGeometry()
{
  if (isActive())
    return *this;
  return *m_outputs[kOutside].target();
}

void QvGiSpatialFilter::set(const Extents2dBox& box, bool clipLowerZ, double lowerZ, bool clipUpperZ, double upperZ)
{
  m_box = box;
  m_clipLowerZ = clipLowerZ;
  m_lowerZ = lowerZ;
  m_clipUpperZ = clipUpperZ;
  m_upperZ = upperZ;
  m_sources.retarget(entryGeometry());
}

void QvGiSpatialFilter::get(Extents2dBox& box, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ, double& upperZ) const
{
  box = m_box;
  clipLowerZ = m_clipLowerZ;
  lowerZ = m_lowerZ;
  clipUpperZ = m_clipUpperZ;
  upperZ = m_upperZ;
}

QvGiSpatialFilter::Place QvGiSpatialFilter::classify(const QvGeExtents3d& extents) const
{
  if (!extents.isValidExtents())
    return kOutside;
  const QvGePoint3d& lo = extents.minPoint();
  const QvGePoint3d& hi = extents.maxPoint();
  bool inside = true;
  bool outside = false;
  if (m_box.isOrdered()) {
    inside = lo.x >= m_box.min.x && hi.x <= m_box.max.x && lo.y >= m_box.min.y && hi.y <= m_box.max.y;
    outside = lo.x > m_box.max.x || hi.x < m_box.min.x || lo.y > m_box.max.y || hi.y < m_box.min.y;
  }
  inside = inside && (!m_clipLowerZ || lo.z >= m_lowerZ) && (!m_clipUpperZ || hi.z <= m_upperZ);
  outside = outside || (m_clipUpperZ && lo.z > m_upperZ) || (m_clipLowerZ && hi.z < m_lowerZ);
  return inside ? kInside : (outside ? kOutside : kStraddling);
}

template <class Call> void QvGiSpatialFilter::route(const Call& call, Place unmeasured)
{
  m_extents.replaceExtents(QvGeExtents3d());
  call(static_cast<QvGiConveyorGeometry&>(m_extents));
  QvGeExtents3d extents;
  const Place place = m_extents.extentsOut(extents) ? classify(extents) : unmeasured;
  QvGiConveyorGeometry* destination = m_outputs[place].target();
  if (destination != sharedEmptyGeometry)
    call(*destination);
}

template <class Call> void QvGiSpatialFilter::routeUnbounded(const Call& call)
{
  QvGiConveyorGeometry* destination = m_outputs[kStraddling].target();
  if (destination != sharedEmptyGeometry)
    call(*destination);
}

void QvGiSpatialFilter::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                       std::uint32_t firstSegment, std::uint32_t endSegment)
{
  route([&](QvGiConveyorGeometry& g) { g.emitLwPolyline(polyline, transform, firstSegment, endSegment); });
}

void QvGiSpatialFilter::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                     const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  route([&](QvGiConveyorGeometry& g) { g.emitPolyline(count, points, normal, extrusion, baseMarker); });
}

void QvGiSpatialFilter::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                    const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitPolygon(count, points, normal, extrusion); });
}

void QvGiSpatialFilter::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  routeUnbounded([&](QvGiConveyorGeometry& g) { g.emitXline(first, second); });
}

void QvGiSpatialFilter::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  routeUnbounded([&](QvGiConveyorGeometry& g) { g.emitRay(base, through); });
}

void QvGiSpatialFilter::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                 const EdgeAttributes* edges, const FaceAttributes* faces,
                                 const VertexAttributes* vertexData)
{
  route([&](QvGiConveyorGeometry& g) { g.emitMesh(rows, columns, vertices, edges, faces, vertexData); });
}

void QvGiSpatialFilter::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                  const std::int32_t* faceList, const EdgeAttributes* edges,
                                  const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  route([&](QvGiConveyorGeometry& g) {
    g.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  });
}

void QvGiSpatialFilter::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                          const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitCircle3Points(first, second, third, extrusion); });
}

void QvGiSpatialFilter::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                   const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitCircle(centre, radius, normal, extrusion); });
}

void QvGiSpatialFilter::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                       std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitArc3Points(start, onArc, end, arcKind, extrusion); });
}

void QvGiSpatialFilter::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                const QvGeVector3d* extrusion)
{
  route(
      [&](QvGiConveyorGeometry& g) { g.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion); });
}

void QvGiSpatialFilter::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                        const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitEllipticArc(arc, endPoints, arcKind, extrusion); });
}

void QvGiSpatialFilter::emitNurbs(const QvGeNurbCurve3d& curve)
{
  route([&](QvGiConveyorGeometry& g) { g.emitNurbs(curve); });
}

void QvGiSpatialFilter::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                                 const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitText(position, u, v, characters, length, raw, style, extrusion); },
        kStraddling);
}

void QvGiSpatialFilter::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                  std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  route([&](QvGiConveyorGeometry& g) { g.emitShape(position, u, v, shapeNumber, style, extrusion); }, kStraddling);
}

void QvGiSpatialFilter::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                        std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                        double contrast, double fade)
{
  route([&](QvGiConveyorGeometry& g) {
    g.emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
  });
}

void QvGiSpatialFilter::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  routeUnbounded([&](QvGiConveyorGeometry& g) { g.emitMetafile(origin, u, v, metafile, firstFlag, secondFlag); });
}
