#include "viewer/CQuovel2005View.h"

#include "DamagedSamples.h"
#include "TempFolder.h"
#include "ViewerAppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

// A drawing that the plain read finds damaged is read again with recovery: it shows with
// the report of what was repaired, or, when that fails too, the window stays as it was
// and says that the recovery failed.

namespace {

QString cutCopy(const TempFolder& folder, const char* sample, int percent)
{
  return QString::fromStdString(cutSampleCopy(folder, sample, percent));
}

TEST_F(ViewerAppTest, ADamagedDrawingOpensRecoveredWithItsReport)
{
  start();
  TempFolder folder;
  ASSERT_TRUE(view().OpenDrawing(cutCopy(folder, "example_2000.dwg", 90)));
  EXPECT_GT(drawingPixels(), 1000);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages.front().contains(QStringLiteral("was damaged and has been recovered")));
  EXPECT_TRUE(m_messages.front().contains(QStringLiteral("Dwg file: ObjectMap has errors Reconstruct")));
  EXPECT_TRUE(m_messages.front().contains(QStringLiteral("Audit recovered database.")));
  // The summary comes first, the findings after it.
  const QStringList& report = control().recoveryReport();
  const auto lineWith = [&](const QString& text) {
    return std::find_if(report.begin(), report.end(), [&](const QString& line) { return line.contains(text); }) -
           report.begin();
  };
  EXPECT_LT(lineWith(QStringLiteral("Audit recovered database.")),
            lineWith(QStringLiteral("Dwg file: ObjectMap has errors Reconstruct")));
  EXPECT_LT(lineWith(QStringLiteral("Dwg file: ObjectMap has errors Reconstruct")), report.size());

  // Nothing can be made of these copies: the window keeps the drawing shown and says that
  // the recovery failed, and why when that is known.
  const struct
  {
    const char* sample;
    int percent;
    QString why;
  } failures[] = {
      {"sample_2000.dwg", 50,
       QStringLiteral("The drawing is damaged and could not be recovered: the object map lies beyond the end of the "
                      "file")},
      {"example_2004.dwg", 79,
       QStringLiteral("The drawing is damaged and could not be recovered: the page map lies beyond the end of the file")},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.sample);
    m_messages.clear();
    const QvDbDatabase* shown = control().database();
    EXPECT_FALSE(view().OpenDrawing(cutCopy(folder, failure.sample, failure.percent)));
    EXPECT_EQ(control().database(), shown);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages.front().contains(failure.why)) << m_messages.front().toStdString();
    EXPECT_FALSE(m_messages.front().contains(QStringLiteral("needs recovery")));
    EXPECT_TRUE(control().recoveryReport().isEmpty());
  }

  // A drawing of R12 whose first line has no length to go by: the plain read refuses
  // it as invalid input, the recovery skips the line.
  m_messages.clear();
  std::vector<std::uint8_t> r12 = fileBytes(sampleFile("r11/entities-2d.dwg"));
  constexpr std::size_t kFirstLineLength = 0x6F1 + 2;
  r12[kFirstLineLength] = r12[kFirstLineLength + 1] = 0;
  const QString r12Copy = QString::fromStdString(
      folder.write("entities-2d.dwg", std::string_view(reinterpret_cast<const char*>(r12.data()), r12.size())));
  ASSERT_TRUE(view().OpenDrawing(r12Copy));
  EXPECT_GT(drawingPixels(), 100);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages.front().contains(QStringLiteral("Load entity AcDbLine on address 6F1 error")));

  // The window stays usable: an intact drawing opens as ever, without a report.
  m_messages.clear();
  ASSERT_TRUE(view().OpenDrawing(samplePath("example_2000.dwg")));
  EXPECT_GT(drawingPixels(), 1000);
  EXPECT_TRUE(m_messages.empty());
}

// A DXF drawing whose polylines nest without end: the plain read refuses it, the
// recovery leaves them out and shows the rest.
TEST_F(ViewerAppTest, ARefusedDxfDrawingOpensRecovered)
{
  start();
  TempFolder folder;
  const std::vector<std::uint8_t> bytes = fileBytes(sampleFile("2007/Line.dxf"));
  std::string text(bytes.begin(), bytes.end());
  std::string nested;
  for (int i = 0; i < 40; ++i)
    nested += "  0\r\nPOLYLINE\r\n  8\r\n0\r\n 66\r\n1\r\n 70\r\n0\r\n";
  // After the line, at the end of the ENTITIES section.
  text.insert(text.find("  0\r\nENDSEC\r\n", text.find("ENTITIES\r\n")), nested + "  0\r\nSEQEND\r\n");
  ASSERT_TRUE(view().OpenDrawing(QString::fromStdString(folder.write("nested.dxf", text))));
  EXPECT_GT(drawingPixels(), 100);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages.front().contains(QStringLiteral("was damaged and has been recovered")));
  EXPECT_FALSE(control().recoveryReport().isEmpty());
}

} // namespace
