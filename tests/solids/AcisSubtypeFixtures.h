#pragma once
#include "solids/acis/AcisFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A save file of the records at a version: the header lines it has at that version.
std::string satOf(std::int32_t version, const std::string& records);
// The record tokens without the end marker, which the writer adds below some versions.
std::vector<std::string> recordsOf(const std::string& sat);

// Surface records that subtypes of the tests name: none, and the plane z = 0.
inline const std::string kNone = "none I I I I OPEN OPEN NON_SINGULAR NON_SINGULAR 0 0 0 0 0 0";
inline const std::string kPlane = "plane 0 0 0 0 0 1 1 0 0 forward_v I I I I";
// Reads the records at a version and writes them back in SAT, and in SAB read again
// and written as SAT; each must give the records' tokens (numbers by value). Failures
// are reported against the records.
void expectRecordsRoundTrip(std::int32_t version, const std::string& records);

// The whitespace-separated tokens of two texts agree, numbers by value; a failure
// names the first difference and shows the first text.
::testing::AssertionResult sameText(const std::string& a, const std::string& b);

// A subtype read from SAT text ("{ name fields }") at a version and written back: in
// SAT, and in SAB by the model's own writer, read again and written as SAT.
struct SubtypeTrip
{
  int code = 0; // the read's result code; nothing is written unless it is 0
  ACIS::SUBTYPE_OBJECT* subtype = nullptr;
  std::string text;
  std::string fromBinary;
  int writeCode = 0;
};
// writeVersion 0 writes at the version read.
SubtypeTrip subtypeTrip(ACIS::File& model, const std::string& text, std::int32_t version,
                        std::int32_t writeVersion = 0);
// The subtype written as SAT at a version; the write's result code in code.
std::string subtypeText(ACIS::SUBTYPE_OBJECT& subtype, std::int32_t version, int* code = nullptr);
