#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "DwfTestSupport.h"
#include "DwgCtrlTestSupport.h"
#include "entities/QvDbPolyline.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGePolyline2d.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "views/QvDbLayout.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>
#include <vector>

// A DWF package opened in the viewer: its sheets as layout tabs, the first sheet drawn
// where its entities lie; a package that cannot be read leaves the window as it was.

namespace {

std::vector<std::string> tabLabels(CCustomTabCtrl& strip)
{
  std::vector<std::string> labels;
  for (int i = 0; i < strip.GetItemCount(); ++i) {
    QString label;
    strip.GetItemText(i, label);
    labels.push_back(label.toStdString());
  }
  return labels;
}

void clickTab(CPQDwgViewCtrl& view, int index)
{
  view.tabStrip().SetCurSel(index);
  TabStripNotify record;
  record.strip = &view.tabStrip();
  record.controlId = CPQDwgViewCtrl::kTabStripId;
  record.code = kTabStripSelectionChanged;
  record.index = index;
  TabStripNotifyEvent event(record);
  QCoreApplication::sendEvent(&view, &event);
}

// Whether a pixel within two of the point differs from the background.
bool drawnNear(const Picture& picture, POINT at, std::uint32_t background)
{
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = int(at.x) + dx;
      const int y = int(at.y) + dy;
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && picture.at(x, y) != background)
        return true;
    }
  return false;
}

class DwfPackageShownTest : public DwgCtrlTest
{
protected:
  std::string writePlan()
  {
    W2dStream plan(true);
    plan.colorIndex(1).polyline({{0, 0}, {4000, 0}, {4000, 3000}}).polyline({{0, 3000}, {2000, 1500}});
    plan.colorIndex(3).polygon({{2500, 500}, {3800, 500}, {3800, 1400}, {2500, 1400}});
    const std::string second = W2dStream(false).colorIndex(5).polyline({{0, 0}, {100, 100}}).bytes();
    const std::string path = m_user.file("site.dwf");
    writeZip(path, packageEntries({{"One",
                                    "com.example.dwf.ePlot",
                                    "Plan",
                                    "",
                                    "units=\"mm\" width=\"420\" height=\"297\" color=\"255 255 255\"",
                                    {plan.bytes()}},
                                   {"Two", "com.example.dwf.ePlot", "", "", "", {second}}}));
    return path;
  }
};

TEST_F(DwfPackageShownTest, SheetsBecomeTabsAndTheFirstSheetDrawsItsEntities)
{
  CPQDwgViewCtrl view;
  place(view, kWidth, kHeight + CPQDwgViewCtrl::kTabStripHeight);
  CPQDwgCtrl& control = view.drawingControl();
  ASSERT_TRUE(view.openDrawing(QString::fromStdString(writePlan())));
  EXPECT_TRUE(control.lastOpenError().isEmpty());
  const std::vector<std::string> tabs = tabLabels(view.tabStrip());
  const auto plan = std::find(tabs.begin(), tabs.end(), "Plan");
  ASSERT_NE(plan, tabs.end());
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), "Layout3"), tabs.end());

  clickTab(view, int(plan - tabs.begin()));
  ASSERT_EQ(control.layoutName().toStdString(), "Plan");
  const Picture shown = shownPicture(control);
  const std::uint32_t background = control.getBackgroundColor() & 0xFFFFFF;
  const QvSmartPtr<QvDbDictionary> layouts(control.database()->layoutDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbLayout> layout(layouts->getAt(u"Plan").openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbBlockTableRecord> block(layout->ownedBlockId().openObjectOrThrow(kForRead));
  int polylines = 0;
  int hatches = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (const auto* polyline = dynamic_cast<const QvDbPolyline*>(entity.get())) {
      ++polylines;
      // Each vertex and the middle of each segment.
      for (std::uint32_t i = 0; i < polyline->numVerts(); ++i) {
        const QvGePoint3d vertex = polyline->pointAt(i);
        EXPECT_TRUE(drawnNear(shown, control.worldToWindow(vertex), background)) << i;
        if (i + 1 < polyline->numVerts()) {
          const QvGePoint3d next = polyline->pointAt(i + 1);
          const QvGePoint3d middle((vertex.x + next.x) / 2, (vertex.y + next.y) / 2, 0.0);
          EXPECT_TRUE(drawnNear(shown, control.worldToWindow(middle), background)) << i;
        }
      }
    } else if (const auto* hatch = dynamic_cast<const QvDbHatch*>(entity.get())) {
      ++hatches;
      ASSERT_EQ(hatch->numLoops(), 1u);
      QvGePoint3d centre;
      const QvGePoint2dArray& loop = hatch->loopAt(0).polyline->vertices();
      for (const QvGePoint2d& vertex : loop) {
        centre.x += vertex.x / loop.length();
        centre.y += vertex.y / loop.length();
      }
      const POINT inside = control.worldToWindow(centre);
      EXPECT_NE(shown.at(int(inside.x), int(inside.y)), background);
    }
  }
  EXPECT_EQ(polylines, 2);
  EXPECT_EQ(hatches, 1);
}

TEST_F(DwfPackageShownTest, APackageThatFailsLeavesTheWindowAsItWas)
{
  CPQDwgViewCtrl view;
  place(view, kWidth, kHeight + CPQDwgViewCtrl::kTabStripHeight);
  CPQDwgCtrl& control = view.drawingControl();
  ASSERT_TRUE(view.openDrawing(QString::fromStdString(writePlan())));
  QvDbDatabase* shownDrawing = control.database();
  const std::vector<std::string> tabs = tabLabels(view.tabStrip());
  const Picture before = shownPicture(control);

  const std::string locked = m_user.file("locked.dwf");
  writeZip(locked,
           packageEntries(
               {{"A", "com.example.dwf.ePlot", "Locked", "", "", {W2dStream(true).polyline({{0, 0}, {9, 9}}).bytes()}}},
               "secret"));
  const std::string notAPackage = m_user.write("text.dwf", "Nothing but some words of text\n");
  for (const std::string& path : {locked, notAPackage}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(view.openDrawing(QString::fromStdString(path)));
    EXPECT_FALSE(control.lastOpenError().isEmpty());
    EXPECT_EQ(control.database(), shownDrawing);
    EXPECT_EQ(tabLabels(view.tabStrip()), tabs);
    EXPECT_EQ(shownPicture(control).differences(before), 0);
  }
  EXPECT_TRUE(control.lastOpenError().contains(QStringLiteral("text.dwf")));
}

} // namespace
