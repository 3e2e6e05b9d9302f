#pragma once
#include <cstdint>

// The kind of value a DXF group code carries, in files, result buffers and packed data.
enum QvDxfValueType : int
{
  kDxfNoValue = 0,
  kDxfName = 1,
  kDxfString = 2,
  kDxfBool = 3,
  kDxfInt8 = 4,
  kDxfInt16 = 5,
  kDxfInt32 = 6,
  kDxfReal = 7,
  kDxfAngle = 8,
  kDxfPoint = 9,
  kDxfBinaryChunk = 10,
  kDxfLayerName = 11,
  kDxfHandleText = 12,
  kDxfObjectReference = 13,
  kDxfSoftPointer = 14,
  kDxfHardPointer = 15,
  kDxfSoftOwner = 16,
  kDxfHardOwner = 17,
  kDxfColor = 18,
};

// Binary data goes to DXF in groups of at most this many bytes.
inline constexpr std::uint32_t kDxfBinaryChunkBytes = 127;

// The value type of a group code. Only codes 0-479, 1000-1071 and 5000-5011 have one;
// every other code (negative ones included) has kDxfNoValue.
int groupCodeValueType(int code);

// Names, strings, layer names and handle texts: the types held as text.
constexpr bool isTextValueType(int type)
{
  return type == kDxfName || type == kDxfString || type == kDxfLayerName || type == kDxfHandleText;
}

// The five kinds of object reference, written as the referenced object's handle.
constexpr bool isReferenceValueType(int type)
{
  return type >= kDxfObjectReference && type <= kDxfHardOwner;
}

// A double as packed data, DWG bit streams and binary DXF files store it: zero,
// subnormal, infinite and NaN bit patterns (exponent bits all 0 or all 1) read as 0.0.
double storedDouble(double value);
