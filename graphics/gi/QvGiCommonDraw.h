#pragma once
#include "runtime/QvRxClass.h"

class QvGiContext;
class QvGiGeometry;
class QvGiSubEntityTraits;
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
};

class QvGiWorldDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiWorldDraw);

  virtual QvGiWorldGeometry& worldGeometry() const = 0;
};

class QvGiViewportDraw : public QvGiCommonDraw
{
  QV_DECLARE_MEMBERS(QvGiViewportDraw);
};
