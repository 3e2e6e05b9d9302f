// Compiles the built-in pattern text into the block form the pattern manager reads, as
// a C++ source defining builtInEnglishPatterns and builtInIsoPatterns:
//   QvPatternCompiler OUT.cpp ENGLISH.pat ISO.pat
// Block, little-endian: size of the rest (int32), pattern count (int32), then per
// pattern its name length (uint8) and name, line count (int32), per line angle in
// radians, base x and y, offset x and y (float64), dash count (int32) and dashes.

#include "entities/hatch/QvPatText.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void putInt32(std::string& out, std::int32_t value)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(char(std::uint32_t(value) >> (8 * i) & 0xFF));
}

void putReal(std::string& out, double value)
{
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i)
    out.push_back(char(bits >> (8 * i) & 0xFF));
}

bool compile(const char* path, std::string& block)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::stringstream text;
  text << in.rdbuf();
  std::string body;
  std::int32_t count = 0;
  const bool read = qvpat::readPatterns(text.str(), [&](const std::string& name, const std::vector<qvpat::Numbers>& lines) {
    body.push_back(char(std::uint8_t(name.size())));
    body += name.substr(0, 255);
    putInt32(body, std::int32_t(lines.size()));
    for (const qvpat::Numbers& line : lines) {
      putReal(body, line[0] * qvpat::kRadiansPerDegree);
      for (std::size_t i = 1; i < 5; ++i)
        putReal(body, line[i]);
      putInt32(body, std::int32_t(line.size() - 5));
      for (std::size_t i = 5; i < line.size(); ++i)
        putReal(body, line[i]);
    }
    ++count;
  });
  if (!read)
    return false;
  std::string counted;
  putInt32(counted, count);
  counted += body;
  putInt32(block, std::int32_t(counted.size()));
  block += counted;
  return true;
}

void writeArray(std::ostream& out, const char* function, const std::string& block)
{
  out << "std::string_view " << function << "()\n{\n  static const unsigned char kBlock[] = {";
  for (std::size_t i = 0; i < block.size(); ++i)
    out << (i % 16 ? " " : "\n      ") << unsigned(std::uint8_t(block[i])) << ",";
  out << "\n  };\n  return std::string_view(reinterpret_cast<const char*>(kBlock), sizeof kBlock);\n}\n\n";
}

}

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::cerr << "usage: QvPatternCompiler OUT.cpp ENGLISH.pat ISO.pat\n";
    return 2;
  }
  std::string english;
  std::string iso;
  if (!compile(argv[2], english) || !compile(argv[3], iso)) {
    std::cerr << "QvPatternCompiler: cannot read the pattern text\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Made by the build from the built-in pattern text; not edited by hand.\n"
         "#include \"entities/hatch/QvHatchPatternManager.h\"\n\n";
  writeArray(out, "builtInEnglishPatterns", english);
  writeArray(out, "builtInIsoPatterns", iso);
  return out ? 0 : 1;
}
