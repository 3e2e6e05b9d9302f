#pragma once
#include "fileio/dwg/QvDwgStream.h"

#include <cstdint>

// The string trailer of 2007-format object data: the texts' bits, their size in bits as
// one 16-bit word or, from 0x8000 on, a high word (size >> 15) before a low word with
// its top bit set, then a flag bit that says whether texts are there at all.

// Where the string part of a data part lies: from stringStart to stringEnd (where the
// size words begin); both are dataEnd - 1 when the flag bit is clear.
struct QvDwgStringTrailer
{
  bool hasStrings = false;
  std::uint64_t stringStart = 0;
  std::uint64_t stringEnd = 0;
};

// Splits the trailer off the data part that runs from dataStart to dataEnd (bits of the
// stream's buffer): a flag, size words or a size that reach before dataStart throw
// eDwgNeedsRecovery, so the texts always lie within the object's own data.
QvDwgStringTrailer splitStringTrailer(const QvDwgStream& bits, std::uint64_t dataStart, std::uint64_t dataEnd);

// Writes the trailer of the string bits at the stream's position: the bits, their size
// and a set flag; a single clear flag bit when there are none. A size past 31 bits
// throws eOutOfRange.
void appendStringTrailer(QvDwgStream& out, const QvDwgBitBuffer& strings);

// A copy of the data bits with the trailer of the string bits appended.
QvDwgBitBuffer mergeStringTrailer(const QvDwgBitBuffer& data, const QvDwgBitBuffer& strings);
