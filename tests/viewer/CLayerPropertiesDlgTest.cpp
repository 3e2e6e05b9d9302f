#include "viewer/CLayerPropertiesDlg.h"

#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"
#include "viewer/CDropDownToolBar.h"
#include "viewer/CLayerComboBox.h"
#include "viewer/CSortListCtrl.h"

#include <QTimer>

#include <functional>

namespace {

// The layer dialog on example_2000.dwg in the whole program; its rows are checked against
// the tool bar's layer box, which reads the layer table on its own.
class CLayerPropertiesDlgTest : public ViewerAppTest
{
protected:
  CLayerPropertiesDlgTest() { start(samplePath("example_2000.dwg")); }

  CLayerComboBox& layerBox() const { return frame().viewerToolBar()->layerCombo(); }

  // Runs the layer command, doing `act` on the dialog while it is shown.
  void runLayerCommand(const std::function<void(CLayerPropertiesDlg&)>& act)
  {
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CLayerPropertiesDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      if (dialog->isVisible())
        dialog->reject();
    });
    ASSERT_TRUE(frame().runCommand(CMainFrame::kLayers));
    settle();
  }

  static void clickRow(CSortListCtrl& list, int row)
  {
    clickAt(list.viewport(), list.visualItemRect(list.topLevelItem(row)).center());
  }

  static void setAllRows(CSortListCtrl& list, const char* state)
  {
    for (int row = 0; row < list.rowCount(); ++row)
      list.setItemText(row, 1, QString::fromLatin1(state));
  }
};

TEST_F(CLayerPropertiesDlgTest, RowsFollowTheLayerTableAndClicksToggleThem)
{
  CLayerPropertiesDlg dialog(&frame());
  dialog.database = control().database();
  dialog.show();
  CSortListCtrl& list = dialog.list();
  ASSERT_GT(layerBox().count(), 1);
  ASSERT_EQ(list.rowCount(), layerBox().count());
  for (int row = 0; row < list.rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list.itemText(row, 0), layerBox().itemText(row));
    EXPECT_EQ(list.itemText(row, 1), layerBox().layerOn(row) ? QStringLiteral("ON") : QStringLiteral("OFF"));
    EXPECT_EQ(list.itemImage(row), layerBox().layerOn(row) ? 0 : 1);
    EXPECT_EQ(list.itemText(row, 2), QString::number(layerBox().layerColorIndex(row)));
  }

  const QString first = list.itemText(1, 1);
  clickRow(list, 1);
  EXPECT_NE(list.itemText(1, 1), first);
  EXPECT_NE(list.itemImage(1), layerBox().layerOn(1) ? 0 : 1);
  clickRow(list, 1);
  EXPECT_EQ(list.itemText(1, 1), first);
  EXPECT_EQ(list.itemImage(1), layerBox().layerOn(1) ? 0 : 1);
}

TEST_F(CLayerPropertiesDlgTest, OkSwitchesLayersByNameInAnyCaseAndRefillsTheLayerBox)
{
  const int before = drawingPixels();
  ASSERT_GT(before, 0);
  runLayerCommand([](CLayerPropertiesDlg& dialog) {
    setAllRows(dialog.list(), "OFF");
    dialog.accept();
  });
  EXPECT_EQ(drawingPixels(), 0);
  for (int row = 0; row < layerBox().count(); ++row)
    EXPECT_FALSE(layerBox().layerOn(row)) << row;

  // Every row on again, one of them under its name in upper case.
  runLayerCommand([](CLayerPropertiesDlg& dialog) {
    setAllRows(dialog.list(), "ON");
    dialog.list().setItemText(1, 0, dialog.list().itemText(1, 0).toUpper());
    dialog.accept();
  });
  EXPECT_EQ(drawingPixels(), before);
  for (int row = 0; row < layerBox().count(); ++row)
    EXPECT_TRUE(layerBox().layerOn(row)) << row;
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(CLayerPropertiesDlgTest, CancelChangesNothing)
{
  const int before = drawingPixels();
  runLayerCommand([](CLayerPropertiesDlg& dialog) {
    setAllRows(dialog.list(), "OFF");
    dialog.reject();
  });
  EXPECT_EQ(drawingPixels(), before);
  for (int row = 0; row < layerBox().count(); ++row)
    EXPECT_TRUE(layerBox().layerOn(row)) << row;
}

} // namespace
