#include "objects/render/QvDbVisualStyle.h"
#include "RenderTestSupport.h"

// Visual styles: the widths each form gives their values, the colour DWG leaves out, the
// marker of older releases and records cut short.

namespace {

class VisualStyleTest : public RenderTest
{
};

TEST_F(VisualStyleTest, ANewStyleStartsAtItsDefaults)
{
  const QvVisualStyle settings = added<QvDbVisualStyle>()->settings();
  EXPECT_EQ(settings.short78, 1);
  EXPECT_EQ(settings.short75, 1);
  EXPECT_EQ(settings.short175, 1);
  QvVisualStyle expected;
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(expected.int90 + expected.short70 + expected.int92 + expected.int173, 0);
}

TEST_F(VisualStyleTest, EachFormKeepsItsOwnWidths)
{
  const struct
  {
    double real44;
    double fromDwg;
  } cases[] = {{2.75, 2.0}, {-2.75, -2.0}, {1e12, 2147483647.0}};
  for (const auto& c : cases) {
    QvSmartPtr<QvDbVisualStyle> style = added<QvDbVisualStyle>();
    QvVisualStyle settings = style->settings();
    settings.real44 = c.real44;
    settings.int91 = 100000;
    settings.short170 = 200;
    settings.short76 = -3;
    settings.real45 = 0.5;
    settings.text2 = u"Styled";
    settings.color62.setColorIndex(3);
    style->setSettings(settings);
    // Copies and DXF keep every value; DWG files hold real44 whole and no colour 62.
    EXPECT_EQ(throughCopy(style.get())->settings(), settings) << c.real44;
    EXPECT_EQ(fromDxfText<QvDbVisualStyle>(dxfOf(style.get(), DxfForm::text))->settings(), settings) << c.real44;
    QvVisualStyle fromFile = settings;
    fromFile.real44 = c.fromDwg;
    fromFile.color62.setColorIndex(5);
    EXPECT_EQ(throughDwgFile(style.get(), kDwgR2007)->settings(), fromFile) << c.real44;
    // 2007-era files of version 26 have no real45.
    fromFile.real45 = 0.0;
    EXPECT_EQ(throughDwgFile(style.get(), kDwgAC701a)->settings(), fromFile) << c.real44;
  }
}

TEST_F(VisualStyleTest, MarkedColoursSetTheirFlags)
{
  QvSmartPtr<QvDbVisualStyle> style = added<QvDbVisualStyle>();
  QvCmColor red;
  red.setColorIndex(1);
  style->setColor63(red, false);
  style->setColor66(red, false);
  EXPECT_EQ(style->settings().short73, 0);
  EXPECT_EQ(style->settings().int92, 0);
  style->setColor63(red, true);
  style->setColor66(red, true);
  EXPECT_EQ(style->settings().short73, 4);
  EXPECT_EQ(style->settings().int92, 8);
  EXPECT_EQ(style->settings().color66, red);
}

TEST_F(VisualStyleTest, OlderReleasesMarkTheStyleOncePerConversion)
{
  QvSmartPtr<QvDbVisualStyle> style = QvDbVisualStyle::makeObject();
  addToDrawing(style.get());
  style->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), newResBufString(1000, u"kept")}).get());
  style->objectImpl()->writeRoundTripData(style.get(), 0, kDwgR2007);
  EXPECT_EQ(describe(style->getXData(u"ACAD").get()), (std::vector<std::string>{"1001:ACAD", "1000:kept"}));
  style->objectImpl()->writeRoundTripData(style.get(), 0, kDwgR2004);
  EXPECT_EQ(describe(style->getXData(u"ACAD").get()),
            (std::vector<std::string>{"1001:ACAD", "1000:kept", "1000:AcDbSavedByObjectVersion", "1070:0"}));
  style->objectImpl()->readRoundTripData(style.get(), 0, kDwgR2004);
  EXPECT_EQ(describe(style->getXData(u"ACAD").get()), (std::vector<std::string>{"1001:ACAD", "1000:kept"}));
}

TEST_F(VisualStyleTest, ARecordCutShortFailsWithACode)
{
  QvSmartPtr<QvDbVisualStyle> style = added<QvDbVisualStyle>();
  QvDbDwgCopyFiler whole(m_database.get());
  style->writeDwgData(&whole);
  const std::int64_t bits = whole.tellBits();
  for (const std::int64_t kept : {bits / 2, bits - 8}) {
    QvDbDwgCopyFiler cut(m_database.get());
    style->writeDwgData(&cut);
    // Cut where the record would go on: the rest is never written.
    cut.seekBits(kept, kSeekFromStart);
    QvDbDwgCopyFiler shorter(m_database.get());
    std::vector<std::uint8_t> bytes(std::size_t(kept / 8));
    cut.rewind();
    cut.readBytes(bytes.data(), std::uint32_t(bytes.size()));
    shorter.writeBytes(bytes.data(), std::uint32_t(bytes.size()));
    shorter.rewind();
    QvSmartPtr<QvDbVisualStyle> read = added<QvDbVisualStyle>();
    EXPECT_NE(errorCodeOf([&] { read->readDwgData(&shorter); }), eOk) << kept;
  }
}

} // namespace
