#pragma once
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvGiCommonDraw;
class QvGiSelfGdiDrawable;

// True when bits 0 and 1 of a traits flags word are both clear.
inline bool lowFlagBitsClear(std::uint32_t flags)
{
  return (flags & 0x3) == 0;
}

// The output stage of the PDF module's devices: self-drawn objects into a clipped
// rectangle of the DC, and a fill flag that polygons take from the traits. Curves
// reach it as they do every simplifier.
class WinGDIPDFGeometry : public QvGiGeometrySimplifier
{
public:
  void setDc(HDC dc) { m_dc = dc; }
  HDC dc() const { return m_dc; }
  bool fillFlag() const { return m_fill; }
  std::size_t clipDepth() const { return m_savedStates.length(); }

  // Saves the DC state and intersects the clip with the rectangle (first.x, second.y)
  // to (second.x, first.y).
  void pushClipRect(const POINT& first, const POINT& second);
  void popClipRect();

  // Draws the object into the bound of the parallelogram at origin, clipped to it; the
  // render mode when that is not 0 (nothing drawn), else 0.
  std::int32_t drawSelfGdiObject(QvGiCommonDraw* drawContext, const QvGePoint3d& origin, const QvGeVector3d& u,
                                 const QvGeVector3d& v, const QvGiSelfGdiDrawable& object, std::uint8_t, std::uint8_t);

  // Draws nothing; the fill flag follows the traits' fill kind unless bit 0 or 1 of
  // their flags is set.
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;

private:
  HDC m_dc = 0;
  QvArray<int> m_savedStates;
  bool m_fill = false;
  bool m_penCached = false;
  bool m_brushCached = false;
};
