#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvMessageTable.h"

#include <gtest/gtest.h>

namespace {

QvStaticRxObject<QvDbHostAppServices> g_services;

TEST(QvMessageTableTest, CodesGiveTheirTextsFormattedWithTheArguments)
{
  EXPECT_EQ(g_services.messageForCode(33), QvString(u"No filename"));
  EXPECT_EQ(g_services.messageForCode(142, 2), QvString(u"Layout 2"));
  EXPECT_EQ(g_services.messageForCode(170, u"LTSCALE"), QvString(u"System Variable \"LTSCALE\""));
  EXPECT_EQ(g_services.messageForCode(193, 1.0), QvString(u"Set to 1"));
  EXPECT_EQ(g_services.messageForCode(185, 0.0, 360.0), QvString(u"Not 0.000000..360.000000 degrees"));
  EXPECT_EQ(g_services.messageForCode(198, u"0"), QvString(u"Set to default layer \"0\""));
  EXPECT_EQ(g_services.messageForCode(295, u"Walls"), QvString(u"Duplicate record name \"Walls\""));
  EXPECT_EQ(g_services.messageForCode(365, 1.0, 0.0, 2.5), QvString(u"Scale has zero component (1 0 2.5)"));
  EXPECT_EQ(g_services.messageForCode(398, 10, 2, 1),
            QvString(u"Loaded objects 10 (with errors 2). Invalid objects 1."));
  EXPECT_EQ(g_services.messageForCode(426, u"(1F)", 0x2A0u),
            QvString(u"Object (1F) has invalid offset 000002A0"));
  EXPECT_EQ(g_services.messageForCode(454, u"LAYER", 3, u"Invalid input"),
            QvString(u"LAYER record (index = 3) has error: Invalid input"));
  EXPECT_EQ(g_services.messageForCode(469, 1, 5), QvString(u"Requires an integer between 1 and 5."));
}

TEST(QvMessageTableTest, WithoutArgumentsTheTextComesAsStored)
{
  EXPECT_EQ(g_services.messageForCodeV(183, nullptr), QvString(u"Not %d..%d"));
  EXPECT_EQ(g_services.messageForCodeV(109, nullptr), QvString(u"Seting active layout failed"));
}

TEST(QvMessageTableTest, CodesWithoutTextGiveTheFallback)
{
  for (int code : {3, 102, 464, kMessageTableSize, 100000, -1})
    EXPECT_EQ(g_services.messageForCode(code), QvString::format(u"Unknown message (code: %d)", code)) << code;
  EXPECT_EQ(messageTableText(kMessageTableSize), nullptr);
}

}
