#include "viewer/CInplaceEdit.h"
#include "viewer/FrameAnimationWnd.h"
#include "viewer/IconProgressBar.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QElapsedTimer>
#include <QPointer>

#include <cstring>

#include <memory>

namespace {

constexpr QSize kIcon(32, 32);

TEST(IconProgressBarTest, ShownIconsFollowThePositionInTheRange)
{
  // 20 positions over 0 to 100: one icon per 101 / 20 = 5.05 units.
  const struct
  {
    int position;
    int shown;
  } cases[] = {{0, 0}, {5, 0}, {6, 1}, {10, 1}, {11, 2}, {50, 9}, {51, 10}, {99, 19}, {100, 20}};
  for (const auto& c : cases)
    EXPECT_EQ(shownIcons(0, 100, c.position, 20), c.shown) << c.position;
  // At the maximum every position shows, whatever the division would give.
  EXPECT_EQ(shownIcons(0, 100, 100, 7), 7);
  EXPECT_EQ(shownIcons(10, 20, 10, 4), 0);
}

TEST(IconProgressBarTest, LayoutCentresTheRowAndFillsAVerticalBarFromTheBottom)
{
  const struct
  {
    QSize client;
    int spacing;
    int zigzag;
    bool vertical;
    int positions;
    int start;
    int cross;
  } cases[] = {
      // The fewest n with n * spacing + 32 >= length.
      {{232, 40}, 10, 0, false, 20, 5, 4},
      {{200, 40}, 20, 4, false, 9, 4, 2},
      // A spacing of 0 counts as 1.
      {{40, 36}, 0, 0, false, 8, 0, 2},
      // Narrower than one icon: one position, centred.
      {{20, 40}, 10, 0, true, 1, 4, -6},
      // Twice as high as wide: vertical, the first icon at the bottom.
      {{40, 80}, 16, 0, true, 3, 40, 4},
  };
  for (const auto& c : cases) {
    const IconBarLayout layout = layoutIconBar(c.client, kIcon, c.spacing, c.zigzag);
    EXPECT_EQ(layout.vertical, c.vertical) << c.client.width() << "x" << c.client.height();
    EXPECT_EQ(layout.positions, c.positions) << c.client.width() << "x" << c.client.height();
    EXPECT_EQ(layout.start, c.start) << c.client.width() << "x" << c.client.height();
    EXPECT_EQ(layout.cross, c.cross) << c.client.width() << "x" << c.client.height();
  }
  const IconBarLayout vertical = layoutIconBar({40, 80}, kIcon, 16, 6);
  EXPECT_EQ(vertical.iconAt(0), QPoint(1, 40));
  EXPECT_EQ(vertical.iconAt(1), QPoint(7, 24));
  EXPECT_EQ(vertical.iconAt(2), QPoint(1, 8));
  const IconBarLayout horizontal = layoutIconBar({200, 40}, kIcon, 20, 4);
  EXPECT_EQ(horizontal.iconAt(1), QPoint(24, 6));
}

TEST(IconProgressBarTest, PositionIsClampedAndPaintedAsIcons)
{
  QPixmap icon(kIcon);
  icon.fill(Qt::red);
  IconProgressBar bar;
  bar.resize(40, 80);
  bar.setup(icon, 16, 0xFFFFFF, 0);
  bar.setRange(0, 100);
  EXPECT_EQ(bar.setPosition(150), 0);
  EXPECT_EQ(bar.position(), 100);
  EXPECT_EQ(bar.shown(), 3);
  EXPECT_EQ(bar.setPosition(-5), 100);
  EXPECT_EQ(bar.position(), 0);
  EXPECT_EQ(bar.shown(), 0);
  // One of three icons: the bottom one only.
  bar.setPosition(40);
  ASSERT_EQ(bar.shown(), 1);
  const QImage shown = bar.grab().toImage();
  EXPECT_EQ(shown.pixelColor(20, 60), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(20, 30), QColor(Qt::white));
  // The range is kept as 16-bit values: 40000 becomes -25536.
  bar.setRange(0, 40000);
  bar.setPosition(100);
  EXPECT_EQ(bar.position(), 0);
}

TEST(FrameAnimationWndTest, FramesStepAndWrapAfterTheLast)
{
  FrameAnimationWnd animation;
  // No strip: ticks change nothing.
  animation.advance();
  EXPECT_EQ(animation.frameIndex(), -1);
  QImage strip(128, 32, QImage::Format_RGB32);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  {
    QPainter painter(&strip);
    for (int i = 0; i < 4; ++i)
      painter.fillRect(QRect(32 * i, 0, 32, 32), colours[i]);
  }
  animation.setBitmap(strip, 32, 32, 0xFF00FF);
  animation.resize(32, 32);
  ASSERT_EQ(animation.frameCount(), 4);
  const int expected[] = {0, 1, 2, 3, 0, 1};
  for (int frame : expected) {
    animation.advance();
    EXPECT_EQ(animation.frameIndex(), frame);
    EXPECT_EQ(animation.grab().toImage().pixelColor(16, 16), colours[frame]) << frame;
  }
}

TEST(FrameAnimationWndTest, KeyColouredPixelsShowTheParentsBackground)
{
  QWidget parent;
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::green);
  parent.setPalette(palette);
  parent.setAutoFillBackground(true);
  parent.resize(32, 32);
  FrameAnimationWnd animation(&parent);
  QImage strip(64, 32, QImage::Format_RGB32);
  strip.fill(qRgb(0xFF, 0x00, 0xFF));
  QPainter(&strip).fillRect(QRect(8, 8, 16, 16), Qt::blue);
  animation.setBitmap(strip, 32, 32, 0xFF00FF);
  animation.resize(32, 32);
  animation.advance();
  const QImage shown = parent.grab().toImage();
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::green));
  EXPECT_EQ(shown.pixelColor(16, 16), QColor(Qt::blue));
}

TEST(FrameAnimationWndTest, TimerTicksAdvanceTheFrame)
{
  FrameAnimationWnd animation;
  animation.setBitmap(QImage(64, 32, QImage::Format_RGB32), 32, 32, 0);
  animation.start(1);
  // The tick comes through the event loop; the wait ends at the first one.
  QElapsedTimer waited;
  waited.start();
  while (animation.frameIndex() < 0 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(animation.frameIndex(), 0);
}

class CInplaceEditTest : public ::testing::Test
{
protected:
  CInplaceEditTest()
  {
    m_parent.resize(300, 200);
    m_parent.show();
  }

  CInplaceEdit* open(const QString& text)
  {
    LOGFONT logFont{};
    logFont.lfHeight = 18;
    std::strcpy(logFont.lfFaceName, "Arial");
    auto* edit = new CInplaceEdit(&m_parent, RECT{10, 12, 230, 72}, 1010, text, fontOfLogFont(logFont),
                                  [this](const QString& committed) { m_committed.push_back(committed); });
    m_edit = edit;
    return edit;
  }

  QWidget m_parent;
  QPointer<CInplaceEdit> m_edit;
  std::vector<QString> m_committed;
};

TEST_F(CInplaceEditTest, CommitAppendsOneBlankOnceAndTheEditFreesItself)
{
  CInplaceEdit* edit = open(QStringLiteral("old"));
  EXPECT_EQ(edit->geometry(), QRect(10, 12, 220, 60));
  EXPECT_EQ(edit->objectName(), QStringLiteral("1010"));
  EXPECT_EQ(edit->font().pixelSize(), 18);
  edit->selectAll();
  typeText(edit, QStringLiteral("AW x"));
  edit->commitAndClose();
  edit->commitAndClose();
  ASSERT_EQ(m_committed.size(), 1u);
  EXPECT_EQ(m_committed[0], QStringLiteral("AW x "));
  runPostedEvents();
  EXPECT_TRUE(m_edit.isNull());
}

// A note's text is stored with a trailing blank: the edit shows it without, so that typing
// after it runs on the text, and a text edited again keeps one blank.
TEST_F(CInplaceEditTest, TheStoredTrailingBlankIsNeitherShownNorTypedAfter)
{
  CInplaceEdit* edit = open(QStringLiteral("AB "));
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("AB"));
  typeText(edit, QStringLiteral("C"));
  edit->commitAndClose();
  ASSERT_EQ(m_committed.size(), 1u);
  EXPECT_EQ(m_committed[0], QStringLiteral("ABC "));
  runPostedEvents();
  edit = open(m_committed[0]);
  sendKey(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("ABC"));
}

TEST_F(CInplaceEditTest, EscapeRestoresTheStartingTextAndLeaves)
{
  CInplaceEdit* edit = open(QStringLiteral("line 1\nline 2"));
  typeText(edit, QStringLiteral("more"));
  EXPECT_EQ(edit->lastKey(), 0);
  sendKey(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("line 1\nline 2"));
  EXPECT_EQ(edit->lastKey(), int(Qt::Key_Escape));
  EXPECT_TRUE(m_committed.empty());
}

TEST_F(CInplaceEditTest, KeysGoToTheEditBeforeTheWindowsShortcuts)
{
  CInplaceEdit* edit = open(QString());
  // The window's shortcuts ask the focus widget first; the edit keeps every key.
  for (const int key : {int(Qt::Key_Equal), int(Qt::Key_A), int(Qt::Key_W), int(Qt::Key_Minus)}) {
    QKeyEvent overriding(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(QChar(key)));
    overriding.ignore();
    QCoreApplication::sendEvent(edit, &overriding);
    EXPECT_TRUE(overriding.isAccepted()) << key;
  }
}

} // namespace
