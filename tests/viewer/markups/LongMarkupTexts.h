#pragma once
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// Markup files of long texts, made from files the control saved, for the tests and the
// benchmarks of long notes and labels.

inline std::string fileText(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::string repeatedText(std::string_view piece, std::size_t times)
{
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

// The file with the text of the first element of the tag replaced; empty when it has no
// such element.
inline std::string withElementText(std::string file, const std::string& tag, std::string_view text)
{
  const std::size_t start = file.find("<" + tag + ">");
  const std::size_t end = file.find("</" + tag + ">", start);
  if (start == std::string::npos || end == std::string::npos)
    return std::string();
  const std::size_t from = start + tag.size() + 2;
  return file.replace(from, end - from, text);
}
