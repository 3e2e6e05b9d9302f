#pragma once
#include "database/core/QvDxfGroupCodes.h"

#include <cstdint>

class QvDbDwgFiler;
class QvDbDxfFiler;
class QvResBuf;
class QvXDataIteratorImpl;

// How a result buffer stores the values of a type.
enum class QvValueStorage : std::uint8_t
{
  None,
  Text,
  // An 8-byte cell: booleans, integers, reals and handles.
  Cell,
  Point,
  Binary,
  Color,
};

// The number a type holds, for messages that name a range.
enum class QvNumberKind : std::uint8_t
{
  None,
  Integer,
  Real,
};

// How a binary DXF file gives a value.
enum class QvBinaryDxfForm : std::uint8_t
{
  None,
  // Zero-terminated text.
  Text,
  // One byte.
  Bool,
  // 16 bits holding an 8-bit value.
  Int8,
  Int16,
  Int32,
  Real,
  // A real in degrees.
  Angle,
  // The coordinates, each under its own code.
  Point,
  // A length byte and the bytes.
  Chunk,
  // A handle as zero-terminated hexadecimal text.
  Handle,
};

// Everything that follows from a value type, one row per type (QvDxfValueType): how a
// result buffer stores it, how DXF and DWG filers and packed items (extended data and
// xrecords) carry it. A null transfer means the form has no place for the type.
struct QvValueTypeRow
{
  QvValueStorage storage;
  QvNumberKind number;
  QvBinaryDxfForm binaryDxf;

  // Between DXF filers and result buffers; a copy between two filers that bypasses the
  // buffer (references: a buffer would hold only the handle).
  void (*readDxf)(QvDbDxfFiler* filer, QvResBuf* item) = nullptr;
  void (*writeDxf)(QvDbDxfFiler* filer, int code, const QvResBuf* item) = nullptr;
  void (*copyDxf)(QvDbDxfFiler* source, QvDbDxfFiler* destination, int code) = nullptr;

  // Between DWG filers and result buffers: references go out as the id of their handle
  // in the filer's database.
  void (*readDwg)(QvDbDwgFiler* filer, QvResBuf* item) = nullptr;
  void (*writeDwg)(QvDbDwgFiler* filer, const QvResBuf* item) = nullptr;

  // Packed items: the bytes of a value of fixed size (text and byte arrays count their
  // own), and its transfer between the current item and a result buffer or a DXF
  // filer. Packing from DXF answers false when the value does not fit.
  std::uint8_t packedSize = 0;
  void (*unpack)(QvXDataIteratorImpl& items, QvResBuf* item) = nullptr;
  void (*pack)(QvXDataIteratorImpl& items, int code, const QvResBuf* item) = nullptr;
  bool (*packFromDxf)(QvXDataIteratorImpl& items, int code, QvDbDxfFiler* filer) = nullptr;
  void (*unpackToDxf)(QvXDataIteratorImpl& items, int code, QvDbDxfFiler* filer) = nullptr;
};

const QvValueTypeRow& valueTypeRow(int type);

inline const QvValueTypeRow& valueTypeOfCode(int code)
{
  return valueTypeRow(groupCodeValueType(code));
}
