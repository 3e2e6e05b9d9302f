#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeTolerance.h"
#include "runtime/QvArray.h"

#include <cstdint>
#include <utility>
#include <vector>

// A straight piece of the plane: a boundary segment or a stroke.
struct HatchSegment
{
  QvGePoint2d start;
  QvGePoint2d end;
};
using HatchSegments = QvArray<HatchSegment>;

// The vertical lines a stroke sweep cuts out of the hatch area, by their x.
class QvGeHatchStrokes
{
public:
  virtual ~QvGeHatchStrokes() = default;
  // The first stroke at or after x; +infinity when there is none.
  virtual double firstStroke(double x) = 0;
  // The stroke after the one at x; +infinity when there is none.
  virtual double nextStroke(double x) = 0;
};

// Strokes at first + k * step for every integer k.
class QvGeEqualStepHatchStrokes : public QvGeHatchStrokes
{
public:
  QvGeEqualStepHatchStrokes(double first, double step)
      : m_first(first)
      , m_step(step)
  {
  }
  double firstStroke(double x) override;
  double nextStroke(double x) override;

private:
  double m_first;
  double m_step;
};

// Strokes at given ascending positions; each firstStroke starts one walk over them.
class QvGeNonEqualStepHatchStrokes : public QvGeHatchStrokes
{
public:
  explicit QvGeNonEqualStepHatchStrokes(const QvGeDoubleArray& positions)
      : m_positions(positions)
  {
  }
  double firstStroke(double x) override;
  double nextStroke(double x) override;

private:
  QvGeDoubleArray m_positions;
  std::int32_t m_cursor = -1;
};

// The triangulated fill of a hatch in its plane: per triangle the count 3 and three
// vertex indices, one visibility byte per edge, and for gradients one colour word per
// vertex (0xC2 in the top byte, then red, green, blue).
struct HatchShellCache
{
  QvGePoint3dArray vertices;
  QvArray<std::int32_t> faceList;
  QvArray<std::uint8_t> edgeVisibility;
  QvArray<std::uint32_t> vertexColors;
};

// Bits of a loop's flags that the sweep reads.
enum QvGeHatchLoopBits : std::int32_t
{
  kHatchLoopBitExternal = 0x01,
  kHatchLoopBitTextbox = 0x08,
  kHatchLoopBitOutermost = 0x10,
  kHatchLoopBitNotFilled = 0x20,
  kHatchLoopBitDuplicate = 0x100,
};

// Sweeps a vertical line over the boundary segments (each with the ordinal of its loop,
// whose flags the loop flags give) and, in the slabs between events, either cuts the
// family's strokes to the inside of the hatch (pieces from bottom to top; with pairs,
// the input indices of the two segments bounding each piece) or, in fill mode, covers
// the inside with triangles in the shell. The style is 0 normal (every loop toggles),
// 1 outer (only external or outermost loops), 2 ignore (only external loops).
void sweepHatchLoops(const HatchSegments& segments, const QvArray<std::int32_t>& loopOrdinals,
                     const QvArray<std::int32_t>& loopFlags, QvGeHatchStrokes& strokes, std::int32_t hatchStyle,
                     bool fillMode, HatchSegments& pieces, const QvGeTolerance& tolerance,
                     std::vector<std::pair<std::int32_t, std::int32_t>>* boundingPairs, HatchShellCache* shell);
