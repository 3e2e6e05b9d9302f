#include "viewer/CPQTitleTip.h"

#include "WidgetTestSupport.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

int tenPixels(QChar)
{
  return 10;
}

TEST(TitleTipWrap, SplitsAtBreaksAndWrapsToTheWidth)
{
  const struct
  {
    const char* body;
    int width;
    QStringList expected;
  } cases[] = {
      {"short", 100, {"short"}},
      {"a\r\nb\nc\n", 100, {"a", "b", "c"}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"abcdefg", 30, {"abc", "def", "g"}},
      {"abcdef", 30, {"abc", "def"}},
      {"ab\r\ncdefgh", 20, {"ab", "cd", "ef", "gh"}},
      // Narrower than one character: nothing of the line shows.
      {"abc", 9, {}},
      {"", 100, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrapTitleTipBody(QString::fromLatin1(c.body), c.width, tenPixels), c.expected) << c.body;
}

TEST(TitleTipWrap, MeasuresEachCharacterAboutOnce)
{
  const QString body(4000, QLatin1Char('x'));
  long calls = 0;
  const QStringList lines = wrapTitleTipBody(body, 95, [&calls](QChar) {
    ++calls;
    return 10.0;
  });
  ASSERT_EQ(lines.size(), 445);
  EXPECT_EQ(lines.join(QString()), body);
  EXPECT_LE(calls, body.size() + lines.size());
}

class Drawing : public QWidget
{
public:
  using QWidget::QWidget;
  int presses = 0;
  QPoint lastPress;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    ++presses;
    lastPress = event->position().toPoint();
  }
};

class TitleTipTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    window.resize(400, 300);
    window.move(50, 50);
    drawing = new Drawing(&window);
    drawing->setGeometry(0, 0, 400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(tip.Create(drawing));
  }
  void TearDown() override { tip.Hide(); }

  QWidget window;
  Drawing* drawing = nullptr;
  CPQTitleTip tip;
};

TEST_F(TitleTipTest, BodyWrapsToTheTitleWidth)
{
  tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title of note"),
           QStringLiteral("A body line that is a good deal longer than the title\r\nshort"), 5);
  ASSERT_TRUE(tip.isVisible());
  const QFontMetrics metrics(tip.font());
  const int title = tip.titleWidth();
  EXPECT_EQ(title, metrics.horizontalAdvance(QStringLiteral(" Title of note ")));
  ASSERT_GT(tip.lines().size(), 2);
  EXPECT_EQ(tip.lines().last(), QStringLiteral("short"));
  for (const QString& line : tip.lines())
    EXPECT_LE(metrics.horizontalAdvance(line), title) << line.toStdString();
  const int lineHeight = metrics.height() + 2;
  EXPECT_EQ(tip.geometry(), QRect(drawing->mapToGlobal(QPoint(105, 100)),
                                  QSize(title + 10, lineHeight * int(tip.lines().size() + 1) + 15)));
  EXPECT_EQ(tip.hoverRect(), QRect(QPoint(-6, -6), QPoint(35, 31)));
}

TEST_F(TitleTipTest, TitleNarrowerThanACharacterShowsAlone)
{
  tip.Show(QRect(10, 10, 20, 20), QString(), QStringLiteral("WWW"), 5);
  ASSERT_TRUE(tip.isVisible());
  EXPECT_TRUE(tip.lines().isEmpty());
  EXPECT_EQ(tip.height(), QFontMetrics(tip.font()).height() + 2 + 15);
}

TEST_F(TitleTipTest, SecondShowChangesNothing)
{
  tip.Show(QRect(10, 10, 20, 20), QStringLiteral("First"), QStringLiteral("one"), 5);
  const QRect first = tip.geometry();
  tip.Show(QRect(200, 200, 20, 20), QStringLiteral("Another title"), QStringLiteral("two\nlines"), 5);
  EXPECT_EQ(tip.geometry(), first);
  EXPECT_EQ(tip.lines(), QStringList{QStringLiteral("one")});
}

TEST_F(TitleTipTest, NoTipWithoutAnActiveWindow)
{
  QApplication::setActiveWindow(nullptr);
  tip.Show(QRect(10, 10, 20, 20), QStringLiteral("First"), QStringLiteral("one"), 5);
  EXPECT_FALSE(tip.isVisible());
}

TEST_F(TitleTipTest, ClickHidesTheTipAndReachesTheDrawing)
{
  const struct
  {
    bool onTip;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    drawing->presses = 0;
    tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
    ASSERT_TRUE(tip.isVisible());
    const QPoint target(110, 110);
    if (c.onTip)
      sendMouse(&tip, QEvent::MouseButtonPress, tip.mapFromGlobal(drawing->mapToGlobal(target)));
    else
      sendMouse(drawing, QEvent::MouseButtonPress, target);
    runPostedEvents();
    EXPECT_FALSE(tip.isVisible()) << c.onTip;
    EXPECT_EQ(drawing->presses, 1) << c.onTip;
    EXPECT_EQ(drawing->lastPress, target) << c.onTip;
  }
}

TEST_F(TitleTipTest, MovingOffTheMarkupOrAKeyHides)
{
  tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
  sendMouse(drawing, QEvent::MouseMove, QPoint(120, 120), Qt::NoButton);
  EXPECT_TRUE(tip.isVisible());
  sendMouse(drawing, QEvent::MouseMove, QPoint(160, 120), Qt::NoButton);
  EXPECT_FALSE(tip.isVisible());

  tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
  ASSERT_TRUE(tip.isVisible());
  sendKey(drawing, Qt::Key_A, QStringLiteral("a"));
  EXPECT_FALSE(tip.isVisible());
}

} // namespace
