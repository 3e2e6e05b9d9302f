#pragma once
#include "entities/QvDbPolyline.h"
#include "graphics/gi/QvGiPolyline.h"

// A lightweight polyline entity as the conveyor reads it. It holds the entity for
// as long as it lives.
class QvDbGiPolyline : public QvGiPolyline
{
public:
  explicit QvDbGiPolyline(const QvDbPolyline* polyline);

  std::uint32_t vertexCount() const override { return m_polyline->numVerts(); }
  bool closedCurve() const override { return m_polyline->isClosed(); }
  QvGeVector3d planeNormal() const override { return m_polyline->normal(); }
  double thicknessValue() const override { return m_polyline->thickness(); }
  double uniformWidth() const override { return m_polyline->constantWidth(); }
  bool anyWidths() const override;
  bool linetypeAcrossVertices() const override { return m_polyline->hasPlinegen(); }
  double elevationValue() const override { return m_polyline->elevation(); }
  QvGiSegmentKind segmentKindAt(std::uint32_t index) const override;
  void lineSegment3dAt(std::uint32_t index, QvGeLineSeg3d& segment) const override;
  void lineSegment2dAt(std::uint32_t index, QvGeLineSeg2d& segment) const override;
  void arcSegment3dAt(std::uint32_t index, QvGeCircArc3d& arc) const override;
  void arcSegment2dAt(std::uint32_t index, QvGeCircArc2d& arc) const override;
  QvGePoint2d vertex2dAt(std::uint32_t index) const override;
  double bulgeValueAt(std::uint32_t index) const override;
  void vertexWidthsAt(std::uint32_t index, double& startWidth, double& endWidth) const override;
  QvRxObjectPtr sourceEntity() const override;

private:
  // The index of the vertex segment index ends at; throws QvError_InvalidIndex when
  // no segment starts at index.
  std::uint32_t segmentEnd(std::uint32_t index) const;
  QvGePoint3d toWorld(const QvGePoint2d& point) const;

  QvSmartPtr<QvDbPolyline> m_polyline;
};
