#include "viewer/CHyperLink.h"

#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QTimer>
#include <QTimerEvent>

#include <optional>
#include <vector>

namespace {

// Addresses the links open are recorded instead of handed to the desktop.
class CHyperLinkTest : public ::testing::Test
{
protected:
  CHyperLinkTest()
  {
    setDesktopOpener([this](const QUrl& url) { return m_opened.push_back(url.toString()), true; });
  }
  ~CHyperLinkTest() override { setDesktopOpener({}); }

  std::vector<QString> m_opened;
};

TEST_F(CHyperLinkTest, ClicksOpenTheTargetTheTextOrNothing)
{
  const struct
  {
    CHyperLink::LinkKind kind;
    const char* target;
    bool notifyParent;
    const char* opened; // null: nothing
  } cases[] = {
      {CHyperLink::kWebLink, "", false, "https://parlinq.example/quovel"},
      {CHyperLink::kWebLink, "https://parlinq.example/other", false, "https://parlinq.example/other"},
      {CHyperLink::kMailLink, "https://parlinq.example/other", false, "mailto:https://parlinq.example/quovel"},
      {CHyperLink::kWebLink, "", true, nullptr},
      {CHyperLink::kMailLink, "", true, nullptr},
      {CHyperLink::kNoLink, "", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    m_opened.clear();
    CHyperLink label(QStringLiteral("https://parlinq.example/quovel"));
    int notified = 0;
    label.setParentNotifier([&notified](CHyperLink&) { ++notified; });
    if (c.kind == CHyperLink::kMailLink)
      label.setMailLink(true, c.notifyParent);
    else
      label.setWebLink(c.kind == CHyperLink::kWebLink, c.notifyParent);
    label.setLinkTarget(QString::fromLatin1(c.target));
    label.resize(200, 20);
    clickAt(&label, QPoint(5, 5));
    clickAt(&label, QPoint(5, 5), Qt::RightButton);
    if (c.opened)
      EXPECT_EQ(m_opened, std::vector<QString>{QString::fromLatin1(c.opened)});
    else
      EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(notified, c.notifyParent ? 1 : 0);
  }
}

QImage pictureOf(QWidget& widget)
{
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int pixelsOf(const QImage& picture, const QColor& colour)
{
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      count += picture.pixelColor(x, y) == colour;
  return count;
}

// The smallest rectangle holding every pixel unlike the background.
QRect inkOf(const QImage& picture, const QColor& background)
{
  QRect ink;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y) != background)
        ink |= QRect(x, y, 1, 1);
  return ink;
}

// A label of a large bold face on a solid white ground, so that its text has pixels of
// the text colour itself.
void makeLarge(CHyperLink& label, const QString& text, QSize size)
{
  LOGFONT font{};
  font.lfHeight = -28;
  font.lfWeight = FW_BOLD;
  label.setLogFont(font);
  label.setText(text).setTextColour(RGB(0, 0, 255)).setBackground(RGB(255, 255, 255), 0, false);
  label.resize(size);
}

void flashTick(CHyperLink& label)
{
  QTimerEvent tick(label.flashTimer().timerId());
  QCoreApplication::sendEvent(const_cast<QTimer*>(&label.flashTimer()), &tick);
}

TEST(CHyperLinkPaintTest, GradedBackgroundRunsInStripsToTheSecondColour)
{
  // Red rises 0 to 200, green stays 7, blue falls 100 to 0: in 8.8 steps of
  // (end - start) * 256 / strips, the last strip reaching the right edge.
  const struct
  {
    int width;
    int column;
    QColor expected;
  } cases[] = {
      {50, 0, QColor(0, 7, 100)},    {50, 10, QColor(40, 7, 80)},    {50, 49, QColor(196, 7, 2)},
      {250, 0, QColor(0, 7, 100)},   {250, 3, QColor(2, 7, 99)},     {250, 197, QColor(196, 7, 2)},
      {250, 198, QColor(198, 7, 1)}, {250, 249, QColor(198, 7, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.column);
    CHyperLink label;
    label.setBackground(RGB(0, 7, 100), RGB(200, 7, 0), true);
    label.resize(c.width, 10);
    const QImage picture = pictureOf(label);
    EXPECT_EQ(picture.pixelColor(c.column, 0), c.expected);
    EXPECT_EQ(picture.pixelColor(c.column, 9), c.expected);
  }
}

TEST(CHyperLinkPaintTest, SolidDefaultAndTransparentBackgrounds)
{
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette red = parent.palette();
  red.setColor(QPalette::Window, Qt::red);
  parent.setPalette(red);
  parent.resize(60, 30);
  auto* label = new CHyperLink(QString(), &parent);
  label->setGeometry(10, 5, 40, 20);
  const QColor buttonFace = label->palette().color(QPalette::Button);
  ASSERT_NE(buttonFace, QColor(Qt::red));
  EXPECT_EQ(pictureOf(parent).pixelColor(30, 15), buttonFace);
  label->setBackground(RGB(0, 128, 0), RGB(255, 255, 255), false);
  EXPECT_EQ(pixelsOf(pictureOf(*label), QColor(0, 128, 0)), 40 * 20);
  label->setTransparent(true);
  EXPECT_EQ(pixelsOf(pictureOf(parent), QColor(Qt::red)), 60 * 30);
  label->setTransparent(false);
  EXPECT_EQ(pictureOf(parent).pixelColor(30, 15), QColor(0, 128, 0));
}

TEST(CHyperLinkPaintTest, FlashingTextHidesInItsBackgroundEveryOtherTick)
{
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    CHyperLink label;
    makeLarge(label, QStringLiteral("MMM"), QSize(120, 40));
    if (!solid)
      label.setBackground(RGB(0, 128, 0), 0, true);
    const QColor text(0, 0, 255);
    // Without a solid background the text hides in black.
    const QColor hidden = solid ? QColor(Qt::white) : QColor(Qt::black);
    ASSERT_GT(pixelsOf(pictureOf(label), text), 20);
    label.flashText(true);
    EXPECT_TRUE(label.flashTimer().isActive());
    EXPECT_EQ(label.flashTimer().interval(), 500);
    for (const bool shown : {false, true, false}) {
      const QImage picture = pictureOf(label);
      EXPECT_EQ(pixelsOf(picture, text) > 20, shown);
      if (!solid) {
        EXPECT_EQ(pixelsOf(picture, hidden) > 20, !shown);
      }
      flashTick(label);
    }
    label.flashText(false);
    EXPECT_FALSE(label.flashTimer().isActive());
    EXPECT_GT(pixelsOf(pictureOf(label), text), 20);
  }
}

TEST(CHyperLinkPaintTest, FlashingBackgroundTicksWithoutChangingThePicture)
{
  CHyperLink label;
  makeLarge(label, QStringLiteral("MMM"), QSize(120, 40));
  const QImage steady = pictureOf(label);
  label.flashText(true);
  label.flashBackground(true);
  EXPECT_EQ(label.flashKind(), CHyperLink::kFlashBackground);
  EXPECT_TRUE(label.flashTimer().isActive());
  EXPECT_EQ(pictureOf(label), steady);
  flashTick(label);
  EXPECT_EQ(pictureOf(label), steady);
  label.flashBackground(false);
  EXPECT_FALSE(label.flashTimer().isActive());
  EXPECT_EQ(pictureOf(label), steady);
}

TEST(CHyperLinkPaintTest, RaisedTextHasAnOffsetCopyInTheRaisedColour)
{
  const QColor background(Qt::white);
  CHyperLink plain;
  makeLarge(plain, QStringLiteral("MM"), QSize(100, 40));
  const QRect ink = inkOf(pictureOf(plain), background);
  ASSERT_FALSE(ink.isEmpty());
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down);
    CHyperLink label;
    makeLarge(label, QStringLiteral("MM"), QSize(100, 40));
    label.setRaised(true, down).setRaisedColour(RGB(255, 0, 0));
    const QImage picture = pictureOf(label);
    const int offset = down ? 1 : -1;
    EXPECT_EQ(inkOf(picture, background), ink | ink.translated(offset, offset));
    EXPECT_GT(pixelsOf(picture, QColor(Qt::red)), 20);
  }
}

TEST(CHyperLinkPaintTest, RotatedTextRunsFromTheCentreOnItsBaseLine)
{
  const QColor background(Qt::white);
  const struct
  {
    int degrees;
    bool rotated;
  } cases[] = {{90, true}, {0, true}, {90, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " " << c.rotated);
    CHyperLink label;
    makeLarge(label, QStringLiteral("MMMM"), QSize(200, 200));
    label.setAngle(c.degrees, c.rotated);
    EXPECT_EQ(label.logFont().lfEscapement, c.degrees * 10);
    EXPECT_EQ(label.logFont().lfOrientation, c.degrees * 10);
    const QRect ink = inkOf(pictureOf(label), background);
    ASSERT_FALSE(ink.isEmpty());
    if (!c.rotated) {
      EXPECT_LT(ink.top(), 10);
      EXPECT_LT(ink.left(), 10);
    } else if (c.degrees == 90) {
      // Turned counter-clockwise: upwards from the centre, the letters to its left.
      EXPECT_GT(ink.height(), 2 * ink.width());
      EXPECT_LE(ink.bottom(), 100);
      EXPECT_GE(ink.bottom(), 90);
      EXPECT_LE(ink.right(), 106);
      EXPECT_GE(ink.left(), 60);
    } else {
      EXPECT_GT(ink.width(), 2 * ink.height());
      EXPECT_GE(ink.left(), 100);
      EXPECT_LE(ink.left(), 106);
      EXPECT_LE(ink.bottom(), 106);
      EXPECT_GE(ink.top(), 70);
    }
  }
}

TEST(CHyperLinkPaintTest, AlignmentPlacesAndWrapsTheText)
{
  const QColor background(Qt::white);
  const QString words = QStringLiteral("MM MM MM MM");
  const struct
  {
    Qt::Alignment alignment;
    bool wordWrap;
    QString text;
    int left, right; // the ink's limits, -1 for any
    bool wrapped;
    bool middle; // the ink lies about the label's middle line
  } cases[] = {
      {Qt::AlignLeft | Qt::AlignTop, false, QStringLiteral("MM"), 0, -1, false, false},
      {Qt::AlignLeft | Qt::AlignVCenter, false, QStringLiteral("MM"), 0, -1, false, false},
      {Qt::AlignLeft | Qt::AlignTop, false, words, 0, -1, false, false},
      {Qt::AlignLeft | Qt::AlignTop, true, words, 0, -1, true, false},
      {Qt::AlignHCenter | Qt::AlignTop, false, words, -1, -1, true, false},
      {Qt::AlignRight | Qt::AlignTop, false, words, -1, 149, true, false},
      {Qt::AlignCenter, false, QStringLiteral("MM"), -1, -1, false, true},
      {Qt::AlignCenter, false, words, -1, -1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(&c - cases));
    CHyperLink label;
    makeLarge(label, c.text, QSize(150, 200));
    const int lineWidth = QFontMetrics(label.font()).horizontalAdvance(words);
    ASSERT_GT(lineWidth, 160);
    label.setAlignment(c.alignment);
    label.setWordWrap(c.wordWrap);
    const QRect ink = inkOf(pictureOf(label), background);
    ASSERT_FALSE(ink.isEmpty());
    if (c.left >= 0) {
      EXPECT_LE(ink.left(), c.left + 4);
    }
    if (c.right >= 0) {
      EXPECT_GE(ink.right(), c.right - 4);
    }
    if (c.alignment & Qt::AlignHCenter) {
      EXPECT_NEAR(ink.center().x(), 75, 4);
    }
    EXPECT_EQ(ink.height() > 40, c.wrapped);
    if (c.middle) {
      EXPECT_NEAR(ink.center().y(), 100, 8);
    } else {
      EXPECT_LT(ink.top(), 10);
    }
  }
}

TEST(CHyperLinkPaintTest, TabsAreExpanded)
{
  const QColor background(Qt::white);
  CHyperLink label;
  makeLarge(label, QStringLiteral("M\tM"), QSize(300, 40));
  const int tab = QFontMetrics(label.font()).horizontalAdvance(QLatin1Char('x')) * 8;
  const int twoLetters = QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("MM"));
  ASSERT_GT(tab, twoLetters);
  EXPECT_GE(inkOf(pictureOf(label), background).width(), tab);
}

TEST(CHyperLinkPaintTest, FrameLiesOutsideThePaintedArea)
{
  const struct
  {
    bool sunken, border;
    int frameWidth;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}, {false, false, 0}};
  CHyperLink label;
  label.resize(40, 20);
  label.setBackground(RGB(0, 128, 0), 0, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    label.setSunken(c.sunken).setBorder(c.border);
    EXPECT_EQ(label.frameWidth(), c.frameWidth);
    const QImage picture = pictureOf(label);
    EXPECT_EQ(pixelsOf(picture, QColor(0, 128, 0)), (40 - 2 * c.frameWidth) * (20 - 2 * c.frameWidth));
    EXPECT_EQ(picture.pixelColor(0, 0) == QColor(0, 128, 0), c.frameWidth == 0);
  }
}

TEST_F(CHyperLinkTest, FontSettersChangeTheDescriptionAndTheFont)
{
  QWidget parent;
  QFont given(QStringLiteral("DejaVu Sans"));
  given.setPixelSize(13);
  parent.setFont(given);
  CHyperLink label(QStringLiteral("Quovel"), &parent);
  // Attached: the description holds the font the label shows.
  EXPECT_EQ(label.logFont().lfHeight, -13);
  EXPECT_EQ(label.logFont().lfWeight, FW_NORMAL);
  EXPECT_EQ(QString::fromUtf8(label.logFont().lfFaceName), QFontInfo(given).family());

  label.setBold(true).setItalic(true).setUnderline(true);
  EXPECT_EQ(label.logFont().lfWeight, FW_BOLD);
  EXPECT_EQ(label.logFont().lfItalic, 1);
  EXPECT_EQ(label.logFont().lfUnderline, 1);
  EXPECT_TRUE(label.font().bold());
  EXPECT_TRUE(label.font().italic());
  EXPECT_TRUE(label.font().underline());
  label.setBold(false).setItalic(false);
  EXPECT_EQ(label.logFont().lfWeight, FW_NORMAL);
  EXPECT_FALSE(label.font().bold());
  EXPECT_FALSE(label.font().italic());

  label.setFaceName(QStringLiteral("Liberation Serif"), 134);
  EXPECT_STREQ(label.logFont().lfFaceName, "Liberation Serif");
  EXPECT_EQ(label.logFont().lfCharSet, 134);
  EXPECT_EQ(label.font().family(), QStringLiteral("Liberation Serif"));
  // A long face is cut at a whole character within the field.
  label.setFaceName(QString(30, QLatin1Char('a')) + QStringLiteral("\u00e9\u00e9"), 0);
  EXPECT_EQ(QString::fromUtf8(label.logFont().lfFaceName), QString(30, QLatin1Char('a')));

  // Points on this screen: 72 to the inch.
  label.setPointSize(24);
  const int expected = int(24.0 * label.logicalDpiY() / 72.0 + 0.5);
  EXPECT_EQ(label.logFont().lfHeight, -expected);
  EXPECT_EQ(label.logFont().lfWidth, 0);
  EXPECT_EQ(label.font().pixelSize(), expected);

  LOGFONT whole{};
  whole.lfHeight = -40;
  whole.lfWeight = FW_BOLD;
  whole.lfStrikeOut = 1;
  label.setLogFont(whole);
  EXPECT_EQ(label.logFont().lfHeight, -40);
  EXPECT_EQ(label.font().pixelSize(), 40);
  EXPECT_TRUE(label.font().strikeOut());
  EXPECT_FALSE(label.font().underline());
}

TEST_F(CHyperLinkTest, SettersRepaintAtOnceSaveTheCursorAndTheTarget)
{
  struct PaintCount : QObject
  {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
      paints += event->type() == QEvent::Paint;
      return false;
    }
  } count;
  QWidget parent;
  parent.resize(200, 60);
  auto* label = new CHyperLink(QStringLiteral("Quovel"), &parent);
  label->setGeometry(10, 10, 150, 30);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  runPostedEvents();
  label->installEventFilter(&count);
  LOGFONT font{};
  font.lfHeight = -12;
  const std::pair<const char*, std::function<void()>> setters[] = {
      {"background", [&] { label->setBackground(RGB(1, 2, 3), 0, true); }},
      {"text colour", [&] { label->setTextColour(RGB(1, 2, 3)); }},
      {"text", [&] { label->setText(QStringLiteral("Other")); }},
      {"bold", [&] { label->setBold(true); }},
      {"face", [&] { label->setFaceName(QStringLiteral("Liberation Sans"), 0); }},
      {"underline", [&] { label->setUnderline(true); }},
      {"italic", [&] { label->setItalic(true); }},
      {"point size", [&] { label->setPointSize(9); }},
      {"sunken", [&] { label->setSunken(true); }},
      {"border", [&] { label->setBorder(true); }},
      {"transparent", [&] { label->setTransparent(true); }},
      {"flash text", [&] { label->flashText(true); }},
      {"flash background", [&] { label->flashBackground(false); }},
      {"web link", [&] { label->setWebLink(true, false); }},
      {"raised", [&] { label->setRaised(true, true); }},
      {"angle", [&] { label->setAngle(45, false); }},
      {"raised colour", [&] { label->setRaisedColour(RGB(9, 9, 9)); }},
      {"log font", [&] { label->setLogFont(font); }},
      {"mail link", [&] { label->setMailLink(true, false); }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    const int before = count.paints;
    set();
    EXPECT_GT(count.paints, before);
  }
  const int before = count.paints;
  label->setLinkCursor(Qt::PointingHandCursor).setLinkTarget(QStringLiteral("https://parlinq.example/x"));
  EXPECT_EQ(count.paints, before);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(label->linkUrl(), QUrl(QStringLiteral("mailto:Other")));
  EXPECT_EQ(label->text(), QStringLiteral("Other"));
}

class AboutBoxTest : public ViewerAppTest
{
};

TEST_F(AboutBoxTest, AboutBoxShowsAMailAndAWebLink)
{
  start();
  std::vector<QUrl> opened;
  setDesktopOpener([&opened](const QUrl& url) { return opened.push_back(url), true; });
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Without a meta-object of its own a link is found among the labels by its type.
    QList<CHyperLink*> links;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (auto* link = dynamic_cast<CHyperLink*>(label))
        links.append(link);
    EXPECT_EQ(links.size(), 2);
    for (CHyperLink* link : links) {
      EXPECT_EQ(link->textColour(), COLORREF(0xFF0000));
      EXPECT_TRUE(link->font().underline());
      EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
      clickAt(link, QPoint(2, 2));
    }
    if (links.size() == 2) {
      EXPECT_EQ(links[0]->linkKind(), CHyperLink::kMailLink);
      EXPECT_EQ(links[1]->linkKind(), CHyperLink::kWebLink);
    }
    box->accept();
  });
  ASSERT_TRUE(frame().runCommand(CMainFrame::kAbout));
  setDesktopOpener({});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
}

} // namespace
