#pragma once
#include "solids/acis/AcisFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The ACIS data of the solids, regions and bodies of a shared sample DXF, decoded.
struct AcisSample
{
  std::string name; // "example_r13.dxf REGION 0"
  std::string sat;
};
std::vector<AcisSample> acisSamplesOf(const std::string& dxfName);

// The 3D solid and the two regions of the samples whose SAT the model reads.
std::vector<AcisSample> readableAcisSamples();

std::vector<std::uint8_t> bytesOf(const std::string& text);
// The whitespace-separated tokens of a text.
std::vector<std::string> tokensOf(const std::string& text);

// The whitespace-separated tokens of SAT text from its first record on (the header's
// strings and doubles left out); numbers compare by value.
std::vector<std::string> recordTokens(const std::string& sat);
// The first header line's four numbers.
std::vector<std::string> headerNumbers(const std::string& sat);
bool sameTokens(const std::vector<std::string>& a, const std::vector<std::string>& b, std::string* firstDifference);

// Counts of the model's entities by class.
template <class T> int countOf(const ACIS::File& model)
{
  int count = 0;
  for (int i = 0; i < model.entityCount(); ++i)
    count += dynamic_cast<T*>(model.entityAt(i)) != nullptr;
  return count;
}

// The model's entities of a class, in table order.
template <class T> std::vector<T*> allOf(const ACIS::File& model)
{
  std::vector<T*> found;
  for (int i = 0; i < model.entityCount(); ++i)
    if (auto* entity = dynamic_cast<T*>(model.entityAt(i)))
      found.push_back(entity);
  return found;
}

// Reads text or binary data into the model; the result code.
int readInto(ACIS::File& model, const std::string& data, std::uint32_t* typeVersion = nullptr, bool singleBody = false);
// The model written with a type-version word; fails the test on an error.
std::string written(ACIS::File& model, std::uint32_t typeVersion = 0);
