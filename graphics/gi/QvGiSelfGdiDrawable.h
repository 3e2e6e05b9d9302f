#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvRxClass.h"

class QvGiCommonDraw;

// An object that draws itself into a device context (the OLE item handler).
class QvGiSelfGdiDrawable : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiSelfGdiDrawable);

  // Draws into rect of the DC; the drawing context is handed on untouched. Nothing by
  // default.
  virtual void drawIntoDc(QvGiCommonDraw* drawContext, HDC dc, const RECT& rect) const {}
};
