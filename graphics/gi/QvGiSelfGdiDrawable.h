#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvRxClass.h"

#include <cstddef>
#include <cstdint>

class QvGiCommonDraw;

// A picture an object keeps of itself, which the device draws for it into its
// rectangle: an old-style metafile (without the placeable header), an enhanced one, or
// a packed device-independent bitmap. The bytes belong to the object.
struct QvGiSelfPicture
{
  enum Kind
  {
    None,
    Metafile,
    Dib,
    EnhancedMetafile,
  };
  Kind kind = None;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// An object that draws itself into a device context (the OLE item handler).
class QvGiSelfGdiDrawable : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiSelfGdiDrawable);

  // Draws into rect of the DC; the drawing context is handed on untouched. Nothing by
  // default.
  virtual void drawIntoDc(QvGiCommonDraw* drawContext, HDC dc, const RECT& rect) const {}
  // The picture the device draws instead of calling drawIntoDc; none by default.
  virtual QvGiSelfPicture selfPicture() const { return {}; }
};
