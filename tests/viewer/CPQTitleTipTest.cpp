#include "viewer/CPQTitleTip.h"

#include "WidgetTestSupport.h"

#include <QCursor>
#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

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
    EXPECT_EQ(wrapTitleTipBody(QString::fromLatin1(c.body), c.width, 100, tenPixels), c.expected) << c.body;
}

// Each character is measured about once, and none after the last row asked for: a body
// of a million characters costs what its shown rows cost.
TEST(TitleTipWrap, MeasuresEachShownCharacterAboutOnce)
{
  const struct
  {
    qsizetype characters;
    qsizetype rowLimit;
    qsizetype rows;
  } cases[] = {{4000, 1000, 445}, {1000000, 3, 3}, {1000000, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.characters);
    const QString body(c.characters, QLatin1Char('x'));
    long calls = 0;
    const QStringList lines = wrapTitleTipBody(body, 95, c.rowLimit, [&calls](QChar) {
      ++calls;
      return 10.0;
    });
    ASSERT_EQ(lines.size(), c.rows);
    const QString shown = lines.join(QString());
    EXPECT_TRUE(body.startsWith(shown));
    EXPECT_EQ(shown.size(), c.rows == c.rowLimit ? 9 * c.rows : body.size());
    EXPECT_LE(calls, shown.size() + lines.size());
  }
}

// Records the mouse input that reaches it, each event's kind and point.
class Drawing : public QWidget
{
public:
  using QWidget::QWidget;
  struct Input
  {
    QEvent::Type type;
    QPoint point;
    bool operator==(const Input&) const = default;
  };
  std::vector<Input> received;

protected:
  bool event(QEvent* event) override
  {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      received.push_back({event->type(), static_cast<QSinglePointEvent*>(event)->position().toPoint()});
      return true;
    default:
      return QWidget::event(event);
    }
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

// A tip never reaches past the screen's available area: a body taller than the screen
// shows the rows there is room for under the title, the last an ellipsis; a title wider
// than the screen is cut; a tip at the screen's edge moves onto it while its hover
// rectangle stays over the markup.
TEST_F(TitleTipTest, TheTipStaysOnTheScreen)
{
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QString words = QStringLiteral("a long note of many words ").repeated(800);
  const struct
  {
    const char* name;
    QPoint markup; // on the screen
    QString title;
    QString body;
    bool cut;
  } cases[] = {
      {"long body", QPoint(150, 150), QStringLiteral("Title of note"), words, true},
      {"long title", QPoint(150, 150), words, QStringLiteral("body"), false},
      {"bottom right", available.bottomRight() - QPoint(20, 10), QStringLiteral("Title of note"),
       QStringLiteral("three\nshort\nlines"), false},
  };
  const QFontMetrics metrics(tip.font());
  const int lineHeight = metrics.height() + 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(&window);
    const QRect markup(drawing->mapFromGlobal(c.markup), QSize(40, 30));
    tip.Show(markup, c.title, c.body, 5);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_TRUE(available.contains(tip.geometry())) << tip.geometry().height();
    EXPECT_LE(tip.titleWidth(), available.width() - 10);
    EXPECT_EQ(tip.height(), lineHeight * int(tip.lines().size() + 1) + 15);
    ASSERT_FALSE(tip.lines().isEmpty());
    // The rows shown are the body's first ones.
    const QStringList shown = c.cut ? tip.lines().mid(0, tip.lines().size() - 1) : tip.lines();
    const QString joined = shown.join(QString());
    EXPECT_TRUE(QString(c.body).remove(QLatin1Char('\n')).startsWith(joined));
    if (c.cut) {
      EXPECT_EQ(tip.lines().last(), QStringLiteral("\u2026"));
      EXPECT_GT(tip.height() + lineHeight, available.height());
    }
    // The hover rectangle lies over the markup wherever the tip went.
    EXPECT_EQ(tip.hoverRect().translated(tip.pos()),
              QRect(QPoint(-6, -6), QPoint(35, 31)).translated(c.markup + QPoint(5, 0)));
    tip.Hide();
  }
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

// Each kind of mouse input over the tip reaches the drawing beneath at its own point, as
// if the tip were not there; a click, on the tip or beside it, and a move off the
// markup hide the tip.
TEST_F(TitleTipTest, EveryMouseEventOverTheTipReachesTheDrawing)
{
  const QPoint inside(110, 110);
  const QPoint offTheMarkup(110, 140);
  const struct
  {
    QEvent::Type type;
    QPoint at;
    bool onTip;
    bool hides;
  } cases[] = {{QEvent::MouseButtonPress, inside, false, true},
               {QEvent::MouseButtonPress, inside, true, true},
               {QEvent::MouseButtonDblClick, inside, true, true},
               {QEvent::MouseButtonRelease, inside, true, false},
               {QEvent::MouseMove, inside, true, false},
               {QEvent::MouseMove, offTheMarkup, true, true},
               {QEvent::Wheel, inside, true, false}};
  drawing->setMouseTracking(true);
  drawing->setCursor(Qt::CrossCursor);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.onTip ? " on the tip" : " on the drawing"));
    drawing->received.clear();
    // The offscreen platform activates the tip when it shows and leaves no window active
    // when it hides; a window system honours its showing without activation.
    QApplication::setActiveWindow(&window);
    tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
    ASSERT_TRUE(tip.isVisible());
    QWidget* target = c.onTip ? static_cast<QWidget*>(&tip) : drawing;
    const QPoint point = target->mapFromGlobal(drawing->mapToGlobal(c.at));
    ASSERT_TRUE(!c.onTip || tip.rect().contains(point));
    if (c.type == QEvent::Wheel) {
      QWheelEvent wheel(QPointF(point), QPointF(target->mapToGlobal(point)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(target, &wheel);
    } else {
      sendMouse(target, c.type, point, c.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    }
    runPostedEvents();
    EXPECT_EQ(tip.isVisible(), !c.hides);
    EXPECT_EQ(drawing->received, (std::vector<Drawing::Input>{{c.type, c.at}}));
    // Nothing keeps the mouse once the click is over.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    tip.Hide();
  }
  // Over the tip the pointer keeps the drawing's shape.
  EXPECT_EQ(tip.cursor().shape(), Qt::CrossCursor);
}

// A click as the window system gives it: the press to the window under the pointer, the
// tip; the release to the window under it then. The drawing gets the whole click.
TEST_F(TitleTipTest, AClickOnTheTipIsAClickOnTheDrawing)
{
  tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
  ASSERT_TRUE(tip.isVisible());
  const QPoint at(110, 110);
  const QPoint global = drawing->mapToGlobal(at);
  ASSERT_EQ(QGuiApplication::topLevelAt(global), tip.windowHandle());
  mouseAtScreen(QTest::MousePress, global);
  EXPECT_FALSE(tip.isVisible());
  mouseAtScreen(QTest::MouseMove, global + QPoint(3, 2));
  mouseAtScreen(QTest::MouseRelease, global + QPoint(3, 2));
  EXPECT_EQ(drawing->received, (std::vector<Drawing::Input>{{QEvent::MouseButtonPress, at},
                                                             {QEvent::MouseMove, at + QPoint(3, 2)},
                                                             {QEvent::MouseButtonRelease, at + QPoint(3, 2)}}));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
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

// The mouse leaving the window (to its frame's close button, say) hides the tip, unless
// it went onto the tip; so does a dialog opened over the window.
TEST_F(TitleTipTest, LeavingTheWindowOrADialogOverItHides)
{
  const struct
  {
    const char* name;
    QEvent::Type type;
    bool toTheTip;
    bool ontoTheTip;
    bool hides;
  } cases[] = {
      {"the window left for its frame", QEvent::Leave, false, false, true},
      {"the window left onto the tip", QEvent::Leave, false, true, false},
      {"the tip left for the frame", QEvent::Leave, true, false, true},
      {"a dialog opened", QEvent::WindowBlocked, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tip.Hide();
    QApplication::setActiveWindow(&window);
    tip.Show(QRect(100, 100, 40, 30), QStringLiteral("Title"), QStringLiteral("body"), 5);
    ASSERT_TRUE(tip.isVisible());
    QCursor::setPos(c.ontoTheTip ? tip.geometry().center() : window.geometry().topLeft() - QPoint(5, 5));
    QEvent event(c.type);
    QCoreApplication::sendEvent(c.toTheTip ? static_cast<QWidget*>(&tip) : &window, &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(tip.isVisible(), !c.hides);
  }
}

} // namespace
