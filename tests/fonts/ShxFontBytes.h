#pragma once
#include "runtime/QvFlatMemStream.h"

#include <cstdint>
#include <string>
#include <vector>

// SHX font files written by the tests: shape fonts, unifonts and big fonts of shapes given
// by number, name and byte code (the terminating 0 is added).
struct TestShape
{
  std::uint16_t number;
  std::string name;
  std::vector<std::uint8_t> code;
};

class ShxFontBytes
{
public:
  static std::vector<std::uint8_t> shapeFont(const std::vector<TestShape>& shapes,
                                             const std::string& header = "TestFont86 shapes 1.0\r\n\x1A")
  {
    ShxFontBytes out(header);
    out.word(shapes.empty() ? 0 : shapes.front().number);
    out.word(shapes.empty() ? 0 : shapes.back().number);
    out.word(std::uint16_t(shapes.size()));
    for (const TestShape& shape : shapes) {
      out.word(shape.number);
      out.word(std::uint16_t(definition(shape).size()));
    }
    for (const TestShape& shape : shapes)
      out.append(definition(shape));
    return out.m_bytes;
  }

  // A monospace shape font "mono": every letter a to z is a square of 0.8 text heights on
  // the baseline and advances exactly one text height, as a space does. Written down a
  // column, a letter hangs its square below the pen and moves it one text height down;
  // without the vertical mode in its header the font only runs across.
  static std::vector<std::uint8_t> monospaceFont(bool canRunDown)
  {
    // Code 14 runs the command after it only down a column: 0xAC moves south, 0xA8 west.
    std::vector<TestShape> shapes = {{0, "mono", {10, 2, std::uint8_t(canRunDown ? 2 : 0)}},
                                     {' ', "space", {2, 14, 0xAC, 0xA0, 14, 0xA8}}};
    for (char16_t c = 'a'; c <= 'z'; ++c)
      shapes.push_back({c, std::string(1, char(c)), {2, 14, 0xAC, 1, 0x80, 0x84, 0x88, 0x8C, 2, 0xA0, 14, 0xA8}});
    return shapeFont(shapes);
  }

  static std::vector<std::uint8_t> unifont(const std::vector<TestShape>& shapes)
  {
    ShxFontBytes out("TestFont86 unifont 1.0\r\n\x1A");
    out.word(std::uint16_t(shapes.size()));
    for (const TestShape& shape : shapes) {
      out.word(shape.number);
      out.word(std::uint16_t(definition(shape).size()));
      out.append(definition(shape));
    }
    return out.m_bytes;
  }

  struct Range
  {
    std::uint16_t low, high;
  };
  // The font information comes first: its name, the height, a byte, the modes.
  static std::vector<std::uint8_t> bigFont(const std::vector<Range>& ranges, std::uint8_t height,
                                           const std::vector<TestShape>& shapes)
  {
    ShxFontBytes out("TestFont86 bigfont 1.0\r\n\x1A");
    out.word(0);
    out.word(std::uint16_t(shapes.size()));
    out.word(std::uint16_t(ranges.size()));
    for (const Range& range : ranges) {
      out.word(range.low);
      out.word(range.high);
    }
    std::vector<std::uint8_t> information = {'b', 'i', 'g', 0, height, 0, 0, 0, 0};
    std::uint32_t offset = std::uint32_t(out.m_bytes.size() + 8 * shapes.size() + information.size());
    for (const TestShape& shape : shapes) {
      out.word(shape.number);
      out.word(std::uint16_t(definition(shape).size()));
      out.word(std::uint16_t(offset));
      out.word(std::uint16_t(offset >> 16));
      offset += std::uint32_t(definition(shape).size());
    }
    out.append(information);
    for (const TestShape& shape : shapes)
      out.append(definition(shape));
    return out.m_bytes;
  }

  // A stream over the bytes, which must outlive it.
  static QvSmartPtr<QvStreamBuf> stream(std::vector<std::uint8_t>& bytes)
  {
    return QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  }

  static std::vector<std::uint8_t> definition(const TestShape& shape)
  {
    std::vector<std::uint8_t> out(shape.name.begin(), shape.name.end());
    out.push_back(0);
    out.insert(out.end(), shape.code.begin(), shape.code.end());
    out.push_back(0);
    return out;
  }

private:
  explicit ShxFontBytes(const std::string& header)
      : m_bytes(header.begin(), header.end())
  {
  }
  void word(std::uint16_t value)
  {
    m_bytes.push_back(std::uint8_t(value));
    m_bytes.push_back(std::uint8_t(value >> 8));
  }
  void append(const std::vector<std::uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

  std::vector<std::uint8_t> m_bytes;
};
