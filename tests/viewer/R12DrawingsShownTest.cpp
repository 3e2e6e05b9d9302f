#include "DwgCtrlTestSupport.h"
#include "R12BlockDrawing.h"

// Drawings of R12 and older show in the drawing control; older releases and empty files
// are refused with a reason and leave the window usable.

namespace {

TEST_F(DwgCtrlTest, R12DrawingsDrawAndOlderOnesAreRefused)
{
  CPQDwgCtrl control;
  place(control);
  for (const char* name : {"r2.6/dim.dwg", "r2.6/entities.dwg", "r9/entities.dwg", "r10/entities.dwg",
                           "r10/tmp_line.dwg", "r11/entities-2d.dwg", "r11/entities-3d.dwg"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(control.OpenDwg(samplePath(name)), 1);
    EXPECT_GT(bitmapPicture(control).countOther(0), 20);
  }
  for (const auto& [name, release] : {std::pair{"r2.10/block.dwg", "AC2.10"},
                                      {"r2.10/entities.dwg", "AC2.10"},
                                      {"r1.4/entities.dwg", "AC1.40"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control.OpenDwg(samplePath(name)), 0);
    EXPECT_EQ(control.lastOpenError().toStdString(),
              std::string(release) + " drawings are not read; this program reads DWG up to AC1021 (2007)");
  }
  // An empty file says so.
  for (const char* name : {"empty.dwg", "empty.dxf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control.OpenDwg(QString::fromStdString(m_user.write(name, ""))), 0);
    EXPECT_EQ(control.lastOpenError().toStdString(), "The file is empty");
  }
  // An R12 DXF drawing whose BLOCK has no name opens.
  ASSERT_EQ(control.OpenDwg(QString::fromStdString(m_user.write("nameless.dxf", r12DrawingWithANamelessBlock()))), 1);
  EXPECT_TRUE(control.lastOpenError().isEmpty());
  ASSERT_EQ(control.OpenDwg(samplePath("r11/entities-2d.dwg")), 1);
  EXPECT_GT(shownPicture(control).countOther(0), 20);
}

}
