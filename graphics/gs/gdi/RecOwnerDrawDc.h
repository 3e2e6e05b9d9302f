#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"

// A recorded object that draws itself on a DC: the parallelogram it draws into as the
// recording view gave it, the object, and its two flags. Played back, the view that owns
// the conveyor context takes the parallelogram to device pixels and has its device draw
// the object there.
class RecOwnerDrawDc : public QvGiGeometryMetafile::Record
{
public:
  RecOwnerDrawDc(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                 const QvGiSelfGdiDrawable* drawable, bool dcAligned, bool clippingAllowed);

  void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const override;
  void copyInto(QvGiGeometryMetafile& target) const override;

  const QvGePoint3d& origin() const { return m_origin; }

  // The parallelogram at origin spanned by u and v through the matrix.
  static void mapParallelogram(const QvGeMatrix4x4& matrix, QvGePoint3d& origin, QvGeVector3d& u, QvGeVector3d& v);

private:
  QvGePoint3d m_origin;
  QvGeVector3d m_u;
  QvGeVector3d m_v;
  QvSmartPtr<QvGiSelfGdiDrawable> m_drawable;
  bool m_dcAligned;
  bool m_clippingAllowed;
};
