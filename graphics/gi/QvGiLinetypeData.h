#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvArray.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <utility>

// Bits of LinetypeDashRecord::flags.
enum QvGiDashFlag : std::uint16_t
{
  kGiDashAbsoluteRotation = 0x1,
  kGiDashText = 0x2,
  kGiDashShape = 0x4,
};

// One element of a linetype pattern: a dash (positive length), a gap (negative) or
// a dot (zero), optionally carrying a shape or a text drawn at its end.
struct LinetypeDashRecord
{
  double length = 0.0;
  double shapeScale = 0.0;
  // Radians; from the world X axis with kGiDashAbsoluteRotation, else from the curve.
  double rotation = 0.0;
  std::uint16_t flags = 0;
  std::uint16_t shapeNumber = 0;
  // Along and across the curve from the element's point.
  double xOffset = 0.0;
  double yOffset = 0.0;
  QvString text;
  QvDbObjectId textStyleId;

  bool carriesShapeOrText() const { return (flags & (kGiDashShape | kGiDashText)) != 0; }
};

// Bit of LinetypeData::flags: the pattern length is the sum of the element lengths.
constexpr std::int32_t kLinetypePatternLengthValid = 4;

// A linetype pattern as the linetype stage hands it on.
struct LinetypeData
{
  std::int32_t flags = kLinetypePatternLengthValid;
  double patternLength = 0.0;
  QvArray<LinetypeDashRecord> dashes;

  void swap(LinetypeData& other) noexcept
  {
    std::swap(flags, other.flags);
    std::swap(patternLength, other.patternLength);
    dashes.swap(other.dashes);
  }
};
