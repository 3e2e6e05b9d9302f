#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGiContext;
class QvGiGeometry;
class QvGiSubEntityTraits;
class QvGiViewport;
class QvGiViewportGeometry;
class QvGiWorldGeometry;

// Why a drawable is drawn, as regenKind reports it.
enum QvGiRegenKind : int
{
  kGiStandardDisplay = 2,
  kGiHideOrShadeCommand = 3,
  kGiRenderCommand = 4,
  kGiForExplode = 5,
  kGiSaveWorldDrawForProxy = 6,
  kGiForExtents = 7,
};

// What a drawable draws through: common to both kinds of drawing, once for every
// viewport (world) or per viewport.
class QvGiCommonDraw : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiCommonDraw);

  virtual int regenKind() const = 0;
  // True when the drawable should stop drawing.
  virtual bool abortRequested() const = 0;
  virtual QvGiSubEntityTraits& traitsInterface() const = 0;
  virtual QvGiContext* drawContext() const = 0;
  virtual QvGiGeometry& geometryInterface() const = 0;
  // True while the drawing follows the pointer.
  virtual bool draggingActive() const = 0;
  // The largest chord deviation allowed for the kind of curve (the QvGiDeviation kinds)
  // at the world point, in world units; 0 where no view sets one.
  virtual double deviationAt(std::int32_t kind, const QvGePoint3d& point) const = 0;
  // The number of isolines the drawing draws curved surfaces with.
  virtual std::int32_t contextSetting() const = 0;
};

class QvGiWorldDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiWorldDraw);

  virtual QvGiWorldGeometry& worldGeometry() const = 0;
};

// Drawing for one viewport: the viewport can be asked about its camera and pixels, and
// the geometry can be given in eye or device coordinates.
class QvGiViewportDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiViewportDraw);

  // The viewport drawn; eNotApplicable where there is none (outside a device view).
  virtual QvGiViewport& viewport() const = 0;
  virtual QvGiViewportGeometry& viewportGeometry() const = 0;
  // The drawing's viewport object the view shows; null where there is none.
  virtual QvDbObjectId viewportObjectId() const = 0;
  // Whether the id names a live view of the drawn view's device; false outside a device.
  virtual bool isValidViewportId(std::int32_t id) const = 0;
};
