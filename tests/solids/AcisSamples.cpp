#include "AcisSamples.h"

#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

namespace {

// Group 1 and 3 values: "^ " stands for '^', "^X" for a control character; every
// character but the space is 159 minus the character of the data.
std::string decodeAcisText(const std::string& value)
{
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '^' && i + 1 < value.size()) {
      const unsigned char next = static_cast<unsigned char>(value[++i]);
      c = next == ' ' ? '^' : static_cast<unsigned char>(next - 64);
    }
    decoded += c == ' ' ? ' ' : static_cast<char>(159 - c);
  }
  return decoded;
}

bool isNumber(const std::string& token, double& value)
{
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  return result.ec == std::errc() && result.ptr == token.data() + token.size();
}

// The text after the header: three lines from version 200 on, one before.
std::string sampleRecordsOf(const std::string& sat)
{
  std::size_t at = sat.find('\n');
  if (std::atoi(sat.c_str()) >= 200)
    for (int line = 0; line < 2; ++line)
      at = sat.find('\n', at + 1);
  return at == std::string::npos ? std::string() : sat.substr(at + 1);
}

} // namespace

std::vector<std::string> tokensOf(const std::string& text)
{
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;)
    tokens.push_back(token);
  return tokens;
}

std::vector<AcisSample> acisSamplesOf(const std::string& dxfName)
{
  const std::vector<std::string> lines = sampleLines(dxfName);
  std::vector<AcisSample> samples;
  AcisSample* current = nullptr;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int code = std::atoi(lines[i].c_str());
    const std::string& value = lines[i + 1];
    if (code == 0) {
      current = nullptr;
      if (value == "3DSOLID" || value == "REGION" || value == "BODY") {
        samples.push_back({dxfName + " " + value + " " + std::to_string(samples.size()), {}});
        current = &samples.back();
      }
    } else if (current && (code == 1 || code == 3)) {
      current->sat += decodeAcisText(value);
      if (code == 1)
        current->sat += '\n';
    }
  }
  return samples;
}

std::vector<AcisSample> readableAcisSamples()
{
  std::vector<AcisSample> all;
  for (const char* name :
       {"example_r13.dxf", "example_r14.dxf", "example_2000.dxf", "example_2004.dxf", "example_2007.dxf"}) {
    const std::vector<AcisSample> samples = acisSamplesOf(name);
    EXPECT_EQ(samples.size(), 3u) << name;
    all.insert(all.end(), samples.begin(), samples.end());
  }
  return all;
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
  return {text.begin(), text.end()};
}

std::vector<std::string> recordTokens(const std::string& sat)
{
  return tokensOf(sampleRecordsOf(sat));
}

std::vector<std::string> headerNumbers(const std::string& sat)
{
  return tokensOf(sat.substr(0, sat.find('\n')));
}

bool sameTokens(const std::vector<std::string>& a, const std::vector<std::string>& b, std::string* firstDifference)
{
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "<none>";
    const std::string right = i < b.size() ? b[i] : "<none>";
    double x = 0.0;
    double y = 0.0;
    if (left == right || (isNumber(left, x) && isNumber(right, y) && x == y))
      continue;
    *firstDifference = "token " + std::to_string(i) + ": " + left + " / " + right;
    return false;
  }
  return true;
}

int readInto(ACIS::File& model, const std::string& data, std::uint32_t* typeVersion, bool singleBody)
{
  const std::vector<std::uint8_t> bytes = bytesOf(data);
  return model.readBytes(bytes, typeVersion, singleBody);
}

std::string written(ACIS::File& model, std::uint32_t typeVersion)
{
  std::string bytes;
  EXPECT_EQ(model.writeBytes(bytes, typeVersion), 0);
  return bytes;
}
