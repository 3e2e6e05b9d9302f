#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "DwgCtrlTestSupport.h"
#include "viewer/CPQDwgViewCtrl.h"
#include "viewer/PdfOutput.h"
#include "views/QvDbLayout.h"

#include <QCoreApplication>

#include <string>
#include <vector>

// The view control: a tab for the model and for each paper layout with viewports, and
// a tab click that shows its layout.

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

// The paper layouts of the drawing that hold viewports, in the order of the dictionary's
// entries.
std::vector<std::string> paperLayoutsWithViewports(QvDbDatabase* drawing)
{
  std::vector<std::string> names;
  const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(true); !it->done(); it->next()) {
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(it->getObject(kForRead).get());
    if (layout && layout->ownedBlockId() != drawing->modelSpaceRecordId() && !layout->firstViewportId().wasErased())
      names.push_back(layout->getLayoutName().toUtf8());
  }
  return names;
}

// Selects the tab as a click does: the strip tells its parent.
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

using ViewCtrlTest = DwgCtrlTest;

TEST_F(ViewCtrlTest, EachLayoutTabShowsItsLayout)
{
  int withPaperTabs = 0;
  for (const char* name : {"example_2000.dwg", "sample_2000.dwg", "example_2007.dwg", "example_2018.dxf"}) {
    SCOPED_TRACE(name);
    CPQDwgViewCtrl view;
    place(view, kWidth, kHeight + CPQDwgViewCtrl::kTabStripHeight);
    CPQDwgCtrl& control = view.drawingControl();
    EXPECT_EQ(control.height(), kHeight);
    EXPECT_EQ(view.tabStrip().height(), CPQDwgViewCtrl::kTabStripHeight);
    ASSERT_TRUE(view.openDrawing(samplePath(name)));
    EXPECT_TRUE(view.loaded());
    std::vector<std::string> expected{"Model"};
    for (const std::string& layout : paperLayoutsWithViewports(control.database()))
      expected.push_back(layout);
    EXPECT_EQ(tabLabels(view.tabStrip()), expected);
    withPaperTabs += expected.size() > 1 ? 1 : 0;
    std::vector<Picture> pictures;
    for (int tab = int(expected.size()) - 1; tab >= 0; --tab) {
      SCOPED_TRACE(expected[std::size_t(tab)]);
      clickTab(view, tab);
      EXPECT_EQ(control.layoutName().toStdString(), expected[std::size_t(tab)]);
      const QvString current = control.database()->findActiveLayoutName(true);
      EXPECT_EQ(current.toUtf8(), expected[std::size_t(tab)]);
      const Picture shown = shownPicture(control);
      EXPECT_GT(shown.countOther(0), 100);
      EXPECT_LE(shown.differences(bitmapPicture(control)), kWidth * kHeight / 200);
      pictures.push_back(shown);
    }
    // The model looks unlike every sheet.
    for (std::size_t i = 0; i + 1 < pictures.size(); ++i)
      EXPECT_GT(pictures.back().differences(pictures[i]), 100);
    // Rebuilt with the model current, the model tab is selected.
    view.buildLayoutTabs();
    EXPECT_EQ(view.tabStrip().GetCurSel(), 0);
  }
  EXPECT_EQ(withPaperTabs, 3);
}

// The drawing's paper layouts were made as Layout1, Layout2, then A4 to A0: the tabs, and
// the PDF wizard's list of layouts, keep that order rather than the names'.
TEST_F(ViewCtrlTest, TabsKeepTheOrderOfTheDrawingsLayouts)
{
  CPQDwgViewCtrl view;
  place(view, kWidth, kHeight + CPQDwgViewCtrl::kTabStripHeight);
  ASSERT_TRUE(view.openDrawing(samplePath("2000/PolyLine2D.dwg")));
  const std::vector<std::string> expected{"Model", "Layout1", "Layout2", "A4", "A3", "A2", "A1", "A0"};
  EXPECT_EQ(tabLabels(view.tabStrip()), expected);
  std::vector<std::string> listed;
  for (const QString& name : drawingLayoutNames(view.drawingControl()))
    listed.push_back(name.toStdString());
  EXPECT_EQ(listed, expected);
  clickTab(view, 3);
  EXPECT_EQ(view.drawingControl().layoutName(), QStringLiteral("A4"));
  view.buildLayoutTabs();
  EXPECT_EQ(view.tabStrip().GetCurSel(), 3);
}

TEST_F(ViewCtrlTest, OpeningChoosesTheReaderByExtensionAndKeepsCase)
{
  CPQDwgViewCtrl view;
  place(view);
  // A package is told by its extension in any case; a header without its archive fails.
  const std::string package = m_user.write("Site.DWF", "(DWF V06.00)");
  EXPECT_FALSE(view.openDrawing(QString::fromStdString(package)));
  EXPECT_FALSE(view.loaded());
  // ".dwf" elsewhere in the name does not make a package; the path keeps its case.
  const std::string drawing = m_user.write("Site.dwf.Plan/Example.DWG", "");
  std::filesystem::copy_file(sampleFile("example_2000.dwg"), drawing, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(view.openDrawing(QString::fromStdString(drawing)));
  EXPECT_EQ(view.drawingControl().drawingPath().toStdString(), drawing);
  // A failed open keeps the drawing shown and its tabs.
  const std::vector<std::string> tabs = tabLabels(view.tabStrip());
  const QvDbDatabase* database = view.drawingControl().database();
  EXPECT_FALSE(view.openDrawing(QString::fromStdString(m_user.file("missing.dwg"))));
  EXPECT_TRUE(view.loaded());
  EXPECT_EQ(view.drawingControl().database(), database);
  EXPECT_EQ(tabLabels(view.tabStrip()), tabs);
}

TEST_F(ViewCtrlTest, HiddenTabsGiveTheControlTheWholeWindow)
{
  CPQDwgViewCtrl view;
  place(view, 200, 150);
  EXPECT_EQ(view.drawingControl().geometry(), QRect(0, 0, 200, 150 - CPQDwgViewCtrl::kTabStripHeight));
  view.setTabsHidden(true);
  EXPECT_EQ(view.drawingControl().geometry(), QRect(0, 0, 200, 150));
  EXPECT_FALSE(view.tabStrip().isVisible());
  view.setTabsHidden(false);
  EXPECT_TRUE(view.tabStrip().isVisible());
  // A window lower than the strip gives the strip all of it.
  view.resize(200, 12);
  EXPECT_EQ(view.tabHeight(), 12);
  EXPECT_EQ(view.drawingControl().height(), 0);
}

}
