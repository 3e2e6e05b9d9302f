#include "viewer/CQuovelApp.h"

#include "viewer/CDropDownToolBar.h"
#include "viewer/CImageOutputDlg.h"
#include "viewer/CPrintSettingsDlg.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/CLayerComboBox.h"
#include "viewer/RegistrySettings.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

#include <functional>

namespace {

class CQuovelAppTest : public ViewerAppTest
{
protected:
  // A key press as the keyboard sends it to the drawing control.
  bool pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&control(), &press);
    settle();
    return press.isAccepted();
  }

  // A wheel turn over the widget's point, with a time of its own; one from the mouse
  // (spontaneous) goes on to the parents while they ignore it.
  void turnWheel(QWidget* target, QPoint point, int delta, bool fromMouse = false)
  {
    QWheelEvent wheel(QPointF(point), QPointF(target->mapToGlobal(point)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(++m_time);
    if (fromMouse)
      QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(target, &wheel);
    settle();
  }

  bool zoomedIn(double fitted) const { return viewWidth() < fitted * 0.99; }

  quint64 m_time = 1000;
};

// While a dimension waits for its points a key cancels it and discards the unfinished
// markup; a single-key command then runs as ever, and another key goes its usual way.
TEST_F(CQuovelAppTest, AKeyCancelsAPendingDimensionBeforeItsOwnCommand)
{
  start(samplePath("2000/Line.dwg"));
  ASSERT_NE(control().database(), nullptr);
  control().zoomExtents();
  const double fitted = viewWidth();
  for (const auto begin : {&CPQDwgCtrl::beginAlignedDimension, &CPQDwgCtrl::beginLinearDimension,
                           &CPQDwgCtrl::beginAngularDimension, &CPQDwgCtrl::beginRadiusDimension}) {
    // Whether the key, pressed after the dimension's first click, was taken.
    const auto keyDuringDimension = [&](int key) {
      (control().*begin)();
      clickAt(&control(), QPoint(40, 40));
      EXPECT_TRUE(control().dimensionPending());
      const bool taken = pressKey(key);
      EXPECT_FALSE(control().dimensionPending());
      EXPECT_TRUE(control().markups().items().empty());
      return taken;
    };
    control().zoomIn();
    ASSERT_TRUE(zoomedIn(fitted));
    EXPECT_TRUE(keyDuringDimension(Qt::Key_A));
    EXPECT_FALSE(zoomedIn(fitted));
    EXPECT_FALSE(keyDuringDimension(Qt::Key_F3));
  }
}

TEST_F(CQuovelAppTest, SingleKeysActOnTheDrawingUnlessCtrlADialogOrTheLayerListHoldsThem)
{
  start(samplePath("example_2000.dwg"));
  ASSERT_NE(control().database(), nullptr);
  control().zoomExtents();
  const double fitted = viewWidth();

  // Keys that are no shortcuts leave the view alone; F toggles full screen.
  control().zoomIn();
  ASSERT_TRUE(zoomedIn(fitted));
  const struct
  {
    int key;
    Qt::KeyboardModifiers modifiers;
  } ignored[] = {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_A, Qt::AltModifier}, {Qt::Key_F1, Qt::NoModifier},
                 {Qt::Key_F3, Qt::NoModifier},     {Qt::Key_F8, Qt::NoModifier},  {Qt::Key_1, Qt::KeypadModifier},
                 {Qt::Key_Delete, Qt::NoModifier}};
  for (const auto& key : ignored) {
    pressKey(key.key, key.modifiers);
    EXPECT_TRUE(zoomedIn(fitted)) << key.key;
    EXPECT_FALSE(frame().isFullScreen()) << key.key;
  }

  // While a dialog runs, the layer list is dropped down or a menu is open, A does nothing.
  control().setDialogOpen(true);
  pressKey(Qt::Key_A);
  EXPECT_TRUE(zoomedIn(fitted));
  control().setDialogOpen(false);
  CLayerComboBox& combo = frame().viewerToolBar()->layerCombo();
  combo.showPopup();
  ASSERT_EQ(CLayerComboBox::openCombo(), &combo);
  pressKey(Qt::Key_A);
  EXPECT_TRUE(zoomedIn(fitted));
  combo.hidePopup();
  QMenu* menu = frame().menuBar()->actions().first()->menu();
  menu->popup(QPoint(0, 0));
  ASSERT_EQ(QApplication::activePopupWidget(), menu);
  pressKey(Qt::Key_A);
  EXPECT_TRUE(zoomedIn(fitted));
  menu->close();

  EXPECT_TRUE(pressKey(Qt::Key_A));
  EXPECT_NEAR(viewWidth(), fitted, fitted * 1e-6);

  pressKey(Qt::Key_F);
  EXPECT_TRUE(frame().isFullScreen());
  pressKey(Qt::Key_F);
  EXPECT_FALSE(frame().isFullScreen());
}

TEST_F(CQuovelAppTest, PanAndZoomWindowKeysArmTheirCommands)
{
  start(samplePath("example_2000.dwg"));
  for (int key : {Qt::Key_P, Qt::Key_R, Qt::Key_W}) {
    SCOPED_TRACE(key);
    control().services().mode = ViewerServices::kModeNone;
    control().services().commandActive = 0;
    pressKey(key);
    EXPECT_EQ(control().services().commandActive, 1);
    EXPECT_EQ(control().services().mode, key == Qt::Key_W ? ViewerServices::kModeZoomWindow : ViewerServices::kModePan);
  }
}

TEST_F(CQuovelAppTest, WheelZoomsAboutTheCursorAndGoesOn)
{
  start(samplePath("example_2000.dwg"));
  const double fitted = viewWidth();
  EventSpy spy(QEvent::Wheel);
  control().installEventFilter(&spy);
  const QPoint cursor(control().width() / 3, control().height() / 3);
  const QvGePoint3d under = control().windowToWorld(cursor.x(), cursor.y());

  turnWheel(&control(), cursor, 120);
  EXPECT_EQ(spy.count, 1);
  EXPECT_NEAR(viewWidth(), fitted / 1.333, fitted * 1e-3);
  const POINT kept = control().worldToWindow(under);
  EXPECT_NEAR(kept.x, cursor.x(), 1);
  EXPECT_NEAR(kept.y, cursor.y(), 1);

  // No zoom while a dialog runs; the turn still reaches the window.
  const double zoomed = viewWidth();
  control().setDialogOpen(true);
  turnWheel(&control(), cursor, 120);
  control().setDialogOpen(false);
  EXPECT_EQ(spy.count, 2);
  EXPECT_NEAR(viewWidth(), zoomed, zoomed * 1e-9);

  // A turn from the mouse travels up the windows that ignore it; the drawing zooms once.
  turnWheel(&control(), cursor, -120, true);
  EXPECT_EQ(spy.count, 3);
  EXPECT_NEAR(viewWidth(), zoomed / 0.75, zoomed * 1e-3);
  control().removeEventFilter(&spy);
}

TEST_F(CQuovelAppTest, GermanLocaleAsksForTheCatalogueWhenNoLanguageWasChosen)
{
  const struct
  {
    int mode;
    QLocale locale;
    bool wanted;
  } cases[] = {
      {-1, QLocale(QLocale::German, QLocale::Switzerland), true},
      {-1, QLocale(QLocale::German, QLocale::Germany), true},
      {-1, QLocale(QLocale::German, QLocale::Liechtenstein), true},
      {-1, QLocale(QLocale::German, QLocale::Belgium), false},
      {-1, QLocale(QLocale::English, QLocale::UnitedStates), false},
      {0, QLocale(QLocale::German, QLocale::Germany), false},
      {1, QLocale(QLocale::English, QLocale::UnitedStates), true},
  };
  for (const auto& entry : cases)
    EXPECT_EQ(CQuovelApp::germanWanted(entry.mode, entry.locale), entry.wanted)
        << entry.mode << " " << entry.locale.name().toStdString();
}

TEST_F(CQuovelAppTest, MissingCatalogueIsReportedOnceAndEnglishStays)
{
  start(QString(), QLocale(QLocale::German, QLocale::Austria));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], CQuovelApp::languageFailureText());
  EXPECT_EQ(m_app->languageMode(), -1);

  // English is taken at once; German fails as at start-up; the choice is kept on close.
  EXPECT_TRUE(frame().runCommand(CMainFrame::kEnglish));
  EXPECT_EQ(m_app->languageMode(), 0);
  EXPECT_FALSE(frame().commandAction(CMainFrame::kEnglish)->isEnabled());
  EXPECT_TRUE(frame().runCommand(CMainFrame::kGerman));
  EXPECT_EQ(m_messages.size(), 2u);
  EXPECT_EQ(m_app->languageMode(), 0);
  m_app.reset();
  EXPECT_EQ(loadLanguageMode(), 0);
}

TEST_F(CQuovelAppTest, CloseWritesTheAssociationAndRunMode)
{
  start();
  frame().close();
  m_app.reset();
  EXPECT_TRUE(settingsKeyExists(QvSettingsRoot::User, u"Software\\Classes\\Parlinq.Quovel\\Shell\\Open\\Command"));
  EXPECT_EQ(readSettingsString(QvSettingsRoot::User, kProductKey, u"RunMode"), std::u16string(u"dword:00000000"));
}

}

// A long recovery report scrolls inside a dialog that fits the screen with its buttons,
// and its text can be selected and copied.
TEST_F(CQuovelAppTest, LongReportsScrollInADialogThatFitsTheScreen)
{
  start();
  QStringList report;
  for (int i = 0; i < 600; ++i)
    report.append(QStringLiteral("AcDbLine(%1): Invalid layer Set to 0").arg(i, 0, 16));
  const std::unique_ptr<QDialog> dialog =
      makeReportDialog(QStringLiteral("plan.dwg was damaged and has been recovered:"), report, &frame());
  dialog->show();
  settle();
  const QSize screen = dialog->screen()->availableSize();
  EXPECT_LE(dialog->height(), screen.height() * 2 / 3);
  EXPECT_LE(dialog->width(), screen.width() * 2 / 3);
  const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reportText"));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(text->toPlainText(), report.join(u'\n'));
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
  const auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_TRUE(buttons);
  const QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(dialog->rect().contains(QRect(ok->mapTo(dialog.get(), QPoint()), ok->size())));
  auto* copy = dialog->findChild<QPushButton*>(QStringLiteral("copyReport"));
  ASSERT_TRUE(copy);
  copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report.join(u'\n'));
}

namespace {

// The caption of the modal box the action shows, closed as soon as it is up.
QString captionOfModal(const std::function<void()>& show)
{
  QString caption;
  QTimer::singleShot(0, [&caption] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      caption = modal->windowTitle();
      modal->close();
    }
  });
  show();
  return caption;
}

} // namespace

TEST_F(CQuovelAppTest, MessageBoxesAndDialogsCarryTheirCaptions)
{
  start();
  setMessageBoxHook({});
  EXPECT_EQ(captionOfModal([] { showMessageBox(QStringLiteral("text")); }), QStringLiteral("Quovel2005"));
  EXPECT_EQ(captionOfModal([] { showMessageBox(QStringLiteral("text"), QStringLiteral("calculate Area")); }),
            QStringLiteral("calculate Area"));
  EXPECT_EQ(captionOfModal([] { askYesNo(QStringLiteral("text")); }), QStringLiteral("Quovel2005"));
  setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });

  ColorIndexValues widths;
  const CPrintSettingsDlg print(control().settings(), &widths, &frame());
  EXPECT_EQ(print.windowTitle(), QStringLiteral("Print settings"));
  const CImageOutputDlg image(ImageOutputRequest{}, &frame());
  EXPECT_EQ(image.windowTitle(), QStringLiteral("Image output"));
}
