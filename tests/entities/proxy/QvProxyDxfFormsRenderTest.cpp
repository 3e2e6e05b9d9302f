#include "database/core/QvDbEntity.h"
#include "database/host/QvDbHostAppServices.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The proxy entity of r14/Leader.dxf drawn from its own groups and from the same data in
// the form of DXF of 2010 and later.

namespace {

class ProxyDxfFormsRenderTest : public SampleDeviceTest
{
protected:
  QvSmartPtr<QvDbDatabase> readText(std::string text)
  {
    QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(false, 0);
    drawing->readFromStream(
        QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(text.data()), std::uint32_t(text.size())).get(),
        false, nullptr, QvString());
    return drawing;
  }
};

// The lines of the text, each with its line end.
std::vector<std::string> linesOf(const std::string& text)
{
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string trimmedLine(const std::string& line)
{
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(" \r\n");
  return first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
}

// The proxy entity's groups in the 2010 form: the graphics size in 160 for 92, the
// data's size in bytes (162) and bits (161) for 93, and the data in 311 for 310.
std::string in2010Form(const std::string& text)
{
  std::vector<std::string> lines = linesOf(text);
  std::size_t at = 0;
  while (at < lines.size() && trimmedLine(lines[at]) != "ACAD_PROXY_ENTITY")
    ++at;
  EXPECT_LT(at, lines.size());
  std::string out;
  for (std::size_t i = 0; i <= at && i < lines.size(); ++i)
    out += lines[i];
  bool inData = false;
  for (std::size_t i = at + 1; i + 1 < lines.size(); i += 2) {
    const std::string code = trimmedLine(lines[i]);
    const std::string value = trimmedLine(lines[i + 1]);
    if (code == "0") {
      for (std::size_t rest = i; rest < lines.size(); ++rest)
        out += lines[rest];
      break;
    }
    if (code == "92") {
      out += "160\r\n" + value + "\r\n";
    }
    else if (code == "93") {
      const int bits = std::stoi(value);
      out += "162\r\n" + std::to_string((bits + 7) / 8) + "\r\n161\r\n" + value + "\r\n";
      inData = true;
    }
    else if (code == "310" && inData) {
      out += "311\r\n" + lines[i + 1];
    }
    else {
      inData = false;
      out += lines[i] + lines[i + 1];
    }
  }
  return out;
}

TEST_F(ProxyDxfFormsRenderTest, TheProxyOfThe2010FormDrawsAsTheOriginal)
{
  std::ifstream in(sampleFile("r14/Leader.dxf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string newer = in2010Form(text);
  ASSERT_NE(newer.find("160\r\n600\r\n"), std::string::npos);
  ASSERT_NE(newer.find("162\r\n191\r\n161\r\n1521\r\n311\r\n"), std::string::npos);
  const QvSmartPtr<QvDbDatabase> original = readText(text);
  QvSmartPtr<QvDbDatabase> rewritten;
  ASSERT_EQ(errorCodeOf([&] { rewritten = readText(newer); }), eOk);
  const auto place = [](const QvGeExtents3d& extents) {
    const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
    const double field = 1.1 * std::max(size.x, size.y);
    return Placement{extents.minPoint() + size / 2.0, field, field};
  };
  // The proxy (handle 732) alone, drawn from its graphics.
  const auto render = [&](QvDbDatabase* drawing) {
    const QvSmartPtr<QvDbEntity> proxy(drawing->idFromHandle(QvDbHandleValue(0x732)).openObjectOrThrow(kForRead));
    return renderDrawable(drawing, proxy.get(), 200, 150, place);
  };
  const Rendering expected = render(original.get());
  const Rendering actual = render(rewritten.get());
  EXPECT_GT(std::count(expected.drawn.begin(), expected.drawn.end(), true), 100);
  EXPECT_EQ(actual.colors, expected.colors);
  // The entity's data comes whole, to its bit.
  const auto keptData = [](QvDbDatabase* drawing) {
    const QvSmartPtr<QvDbProxyEntity> proxy(drawing->idFromHandle(QvDbHandleValue(0x732)).openObjectOrThrow(kForRead));
    return proxy->keptData().data;
  };
  const QvDwgBitBuffer before = keptData(original.get());
  const QvDwgBitBuffer after = keptData(rewritten.get());
  EXPECT_EQ(before.bitCount, 1521u);
  EXPECT_EQ(after.bitCount, before.bitCount);
  EXPECT_EQ(after.bytes, before.bytes);
}

} // namespace
