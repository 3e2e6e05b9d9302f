#include "import/dwf/W3dReader.h"

#include "runtime/QvError.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <bit>
#include <cstring>

std::uint8_t W3dReader::byte()
{
  if (m_position >= m_size)
    throw QvError(eInvalidInput);
  return m_data[m_position++];
}

std::int32_t W3dReader::int32()
{
  std::uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8)
    value |= std::uint32_t(byte()) << shift;
  return std::int32_t(value);
}

float W3dReader::real()
{
  return std::bit_cast<float>(std::uint32_t(int32()));
}

W3dPoint W3dReader::point()
{
  W3dPoint value{real(), real(), real()};
  sanitizeFloats(value.data(), value.size());
  return value;
}

std::size_t W3dReader::count(std::size_t itemSize)
{
  const std::int32_t value = int32();
  if (value < 0 || std::size_t(value) > (m_size - m_position) / itemSize)
    throw QvError(eInvalidInput);
  return std::size_t(value);
}

std::string W3dReader::name()
{
  std::size_t length = byte();
  if (length == 255)
    length = count(1);
  if (length > m_size - m_position)
    throw QvError(eInvalidInput);
  std::string text(reinterpret_cast<const char*>(m_data + m_position), length);
  m_position += length;
  return text;
}

std::vector<W3dPoint> W3dReader::points()
{
  std::vector<W3dPoint> list(count(12));
  for (W3dPoint& each : list)
    each = point();
  return list;
}

std::vector<float> W3dReader::reals(std::size_t count)
{
  if (count > (m_size - m_position) / 4)
    throw QvError(eInvalidInput);
  std::vector<float> values(count);
  for (float& each : values)
    each = real();
  sanitizeFloats(values.data(), values.size());
  return values;
}

void W3dReader::readAll()
{
  while (m_position < m_size) {
    m_opcodeOffset = m_position;
    const std::uint8_t opcode = byte();
    switch (opcode) {
    case ';':
      while (byte() != '\n') {
      }
      break;
    case 'I':
      int32();
      break;
    case 0x04:
      return;
    case '(':
      m_actions.openSegment(name());
      break;
    case ')':
      m_actions.closeSegment();
      break;
    case '<':
      m_actions.referencedSegment(name());
      break;
    case '~': {
      std::uint32_t mask = byte();
      if (mask & 0x80)
        mask = (mask & 0x7F) | std::uint32_t(byte()) << 7;
      std::array<float, 3> channels{};
      for (float& each : channels)
        each = float(byte()) / 255.0f;
      m_actions.colorRgb(mask, channels);
      break;
    }
    case '%': {
      std::array<float, 16> values{};
      for (float& each : values)
        each = real();
      sanitizeFloats(values.data(), values.size());
      m_actions.matrix(values);
      break;
    }
    case 'l': {
      const W3dPoint start = point();
      m_actions.line(start, point());
      break;
    }
    case 'C':
    case 'c': {
      const W3dPoint start = point();
      const W3dPoint middle = point();
      m_actions.circle(char(opcode), start, middle, point());
      break;
    }
    case 'E':
    case 'e': {
      const W3dPoint centre = point();
      const W3dPoint major = point();
      const W3dPoint minor = point();
      std::array<float, 2> ends{0.0f, 1.0f};
      if (opcode == 'e') {
        ends = {real(), real()};
        sanitizeFloats(ends.data(), ends.size());
      }
      m_actions.ellipse(char(opcode), centre, major, minor, ends[0], ends[1]);
      break;
    }
    case 'L':
    case 'G':
      m_actions.polypoint(points());
      break;
    case 'S': {
      W3dShell shell;
      shell.points = points();
      shell.faces.resize(count(4));
      for (std::int32_t& each : shell.faces)
        each = int32();
      shell.faceAttributes.resize(count(13));
      for (W3dFaceAttribute& each : shell.faceAttributes) {
        each.flags = byte();
        const std::vector<float> color = reals(3);
        std::copy(color.begin(), color.end(), each.color.begin());
      }
      m_actions.shell(shell);
      break;
    }
    case 'N': {
      W3dNurbsCurve curve;
      curve.mask = byte();
      curve.degree = byte();
      curve.points = points();
      if (curve.mask & W3dNurbsCurve::kWeights)
        curve.weights = reals(curve.points.size());
      if (curve.mask & W3dNurbsCurve::kKnots)
        curve.knots = reals(curve.points.size() + curve.degree + 1);
      m_actions.nurbsCurve(curve);
      break;
    }
    case 'F': {
      W3dTextFont font;
      font.mask = std::uint32_t(int32());
      if (font.mask & W3dTextFont::kNames)
        font.names = name();
      const std::pair<std::uint32_t, float*> values[] = {{W3dTextFont::kSize, &font.size},
                                                         {W3dTextFont::kRotation, &font.rotation},
                                                         {W3dTextFont::kWidthScale, &font.widthScale},
                                                         {W3dTextFont::kSpacing, &font.spacing}};
      for (const auto& [bit, value] : values)
        if (font.mask & bit)
          *value = reals(1).front();
      m_actions.textFont(font);
      break;
    }
    case 'T':
    case 'x': {
      W3dText text;
      text.position = point();
      if (opcode == 'x')
        text.encoding = byte();
      text.characters = name();
      m_actions.text(text);
      break;
    }
    case '>':
    case '}': {
      W3dCamera camera;
      if (opcode == '>')
        camera.name = name();
      camera.position = point();
      camera.target = point();
      camera.up = point();
      std::array<float, 2> field{real(), real()};
      sanitizeFloats(field.data(), field.size());
      camera.fieldWidth = field[0];
      camera.fieldHeight = field[1];
      camera.perspective = byte() == 1;
      m_actions.camera(camera);
      break;
    }
    default:
      throw QvError(eInvalidInput);
    }
  }
}

bool sanitizeFloats(float* values, std::size_t count)
{
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[i]);
    const std::uint32_t exponent = bits >> 23 & 0xFF;
    if (exponent == 0 || exponent == 0xFF) {
      changed = changed || bits != 0;
      values[i] = 0.0f;
    }
  }
  return changed;
}
