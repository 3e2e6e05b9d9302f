#include "DwgCtrlTestSupport.h"

// Drawings of R12 and older show in the drawing control; older releases are refused
// with a reason and leave the window usable.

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
  for (const char* name : {"r2.10/block.dwg", "r2.10/entities.dwg", "r1.4/entities.dwg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control.OpenDwg(samplePath(name)), 0);
    EXPECT_FALSE(control.lastOpenError().isEmpty());
  }
  ASSERT_EQ(control.OpenDwg(samplePath("r11/entities-2d.dwg")), 1);
  EXPECT_GT(shownPicture(control).countOther(0), 20);
}

}
