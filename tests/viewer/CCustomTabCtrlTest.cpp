#include "viewer/CCustomTabCtrl.h"
#include "viewer/CThemeHelper.h"
#include "viewer/QtColours.h"
#include "viewer/TabStripButtonStyle.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kHeight = 18;
constexpr int kButtonWidth = kHeight - 3;
constexpr int kButtonBlock = 2 * kButtonWidth + 3;

// Receives the strip's notifications and answers them.
class StripParent : public QWidget
{
public:
  bool event(QEvent* event) override
  {
    if (event->type() != TabStripNotifyEvent::eventType())
      return QWidget::event(event);
    auto* notify = static_cast<TabStripNotifyEvent*>(event);
    records.push_back(notify->record);
    notify->result = answer;
    if (onNotify)
      onNotify(notify->record);
    return true;
  }

  std::vector<std::uint32_t> codes() const
  {
    std::vector<std::uint32_t> list;
    for (const TabStripNotify& record : records)
      list.push_back(record.code);
    return list;
  }

  std::vector<TabStripNotify> records;
  long answer = 0;
  std::function<void(const TabStripNotify&)> onNotify;
};

// A strip whose clock the test sets.
class ClockedTabStrip : public CCustomTabCtrl
{
public:
  std::uint32_t now = 1000;

protected:
  std::uint32_t tickCount() const override { return now; }
};

// A visual style the test describes: what each property of the spin buttons reads as,
// and the bitmaps of its file names. A value set to none cannot be read.
struct FakeSpinTheme
{
  bool opens = true;
  std::map<std::pair<int, int>, std::optional<int>> values; // (part, property)
  std::map<std::pair<int, int>, std::u16string> files;      // (part, property)
  std::map<std::u16string, QImage> bitmaps;
  std::map<std::pair<int, int>, COLORREF> colours; // (state, property)
  ThemeMargins margins;

  int open(const QWidget* window, const char16_t* classList)
  {
    return opens && window && std::u16string(classList) == u"SPIN";
  }
  int read(int part, int property, int& value) const
  {
    const auto found = values.find({part, property});
    if (found == values.end() || !found->second)
      return 0;
    value = *found->second;
    return 1;
  }
  int getEnumValue(int part, int, int property, int& value) const { return read(part, property, value); }
  int getInt(int part, int, int property, int& value) const { return read(part, property, value); }
  int getMargins(int, int, int, ThemeMargins& out) const
  {
    out = margins;
    return 1;
  }
  int getFilename(int part, int, int property, char16_t* text, int size) const
  {
    const auto found = files.find({part, property});
    if (found == files.end() || int(found->second.size()) >= size)
      return 0;
    std::copy(found->second.begin(), found->second.end(), text);
    text[found->second.size()] = 0;
    return 1;
  }
  QImage loadStyleBitmap(const QString& name) const
  {
    const auto found = bitmaps.find(name.toStdU16String());
    return found == bitmaps.end() ? QImage() : found->second;
  }
  int getColor(int, int state, int property, COLORREF& colour) const
  {
    const auto found = colours.find({state, property});
    if (found == colours.end())
      return 0;
    colour = found->second;
    return 1;
  }
};

// Four frames of the given colours, side by side or stacked.
QImage fourFrames(std::array<QColor, 4> frames, bool sideBySide, int size = 12)
{
  QImage image(sideBySide ? 4 * size : size, sideBySide ? size : 4 * size, QImage::Format_RGB32);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j)
        image.setPixelColor(sideBySide ? k * size + i : i, sideBySide ? j : k * size + j, frames[std::size_t(k)]);
  return image;
}

const std::array<QColor, 4> kLeftFrames = {QColor(0, 200, 0), QColor(0, 200, 200), QColor(200, 200, 0),
                                           QColor(90, 90, 90)};
const std::array<QColor, 4> kRightFrames = {QColor(0, 0, 200), QColor(200, 0, 200), QColor(200, 100, 0),
                                            QColor(60, 60, 60)};

// A style with image buttons of four frames side by side and a font glyph.
FakeSpinTheme spinStyle()
{
  using namespace tabstripstyle;
  FakeSpinTheme theme;
  for (const int part : {kLeftArrowButton, kRightArrowButton}) {
    theme.values[{part, kBackgroundType}] = 0;
    theme.values[{part, kImageCount}] = 4;
    theme.values[{part, kImageLayout}] = 1;
  }
  theme.values[{kLeftArrowButton, kGlyphType}] = 2;
  theme.files[{kLeftArrowButton, kImageFile}] = u"Blue\\SpinLeft.bmp";
  theme.files[{kRightArrowButton, kImageFile}] = u"Blue\\SpinRight.bmp";
  theme.bitmaps[u"Blue\\SpinLeft.bmp"] = fourFrames(kLeftFrames, true);
  theme.bitmaps[u"Blue\\SpinRight.bmp"] = fourFrames(kRightFrames, true);
  theme.colours[{1, kGlyphTextColour}] = 0x000001;
  theme.colours[{2, kGlyphTextColour}] = 0x000002;
  theme.colours[{3, kGlyphTextColour}] = 0x000003;
  theme.margins = {2, 2, 2, 2};
  return theme;
}

class CCustomTabCtrlTest : public ::testing::Test
{
protected:
  void make(int width, std::initializer_list<const char*> labels, unsigned style = 0)
  {
    m_parent.resize(width, 100);
    m_parent.show();
    ASSERT_TRUE(m_strip.Create(style, RECT{0, 0, width, kHeight}, &m_parent, 1000));
    int data = 100;
    for (const char* label : labels) {
      const int end = m_strip.GetItemCount();
      ASSERT_EQ(m_strip.InsertItem(end, QString::fromLatin1(label), data++), end);
    }
    m_parent.records.clear();
  }

  // The right edge of the last tab when tab first is the first visible one, reckoned
  // from the label widths.
  int lastRightFrom(int first) const
  {
    int x = kButtonBlock;
    for (int i = first; i < m_strip.GetItemCount(); ++i) {
      const int outline = m_strip.labelWidth(m_strip.item(i).label) + kHeight + 4;
      if (i == m_strip.GetItemCount() - 1)
        return x + outline;
      x += outline - kHeight / 2;
    }
    return x;
  }

  QPoint middleOf(int index) const
  {
    const RECT& text = m_strip.item(index).textRect;
    return QPoint((text.left + text.right) / 2, kHeight / 2);
  }

  StripParent m_parent;
  ClockedTabStrip m_strip;
};

TEST_F(CCustomTabCtrlTest, TabsOverlapBehindTheButtonsAndTheFitScrollsBackToTheFirst)
{
  make(600, {"Model", "Layout1", "A much longer layout"});
  int x = kButtonBlock;
  for (int i = 0; i < 3; ++i) {
    const TabStripItem& tab = m_strip.item(i);
    const int tw = m_strip.labelWidth(tab.label);
    ASSERT_GT(tw, 0);
    EXPECT_EQ(tab.outline.left, x) << i;
    EXPECT_EQ(tab.outline.right, x + tw + kHeight + 4) << i;
    EXPECT_EQ(tab.textRect.left, x + kHeight / 2) << i;
    EXPECT_EQ(tab.textRect.right, x + kHeight / 2 + tw + 4) << i;
    EXPECT_EQ(tab.outline.top, 1);
    EXPECT_EQ(tab.outline.bottom, kHeight - 1);
    EXPECT_EQ(tab.shape, i == 2 ? 3 : 4) << i;
    x = tab.outline.right - kHeight / 2;
  }
  const RECT& last = m_strip.item(2).outline;
  const int l = last.left, r = last.right;
  EXPECT_EQ(m_strip.item(2).region, QPolygon({{l, 1}, {l + 4, 8}, {l + 8, 17}, {r - 8, 17}, {r - 4, 8}, {r, 1}}));
  const RECT& first = m_strip.item(0).outline;
  EXPECT_EQ(m_strip.item(0).region.last(), QPoint(first.right - 8, 1));

  EXPECT_EQ(m_strip.buttonState(kTabStripPreviousButton), 1);
  EXPECT_EQ(m_strip.buttonState(kTabStripNextButton), 1);
  EXPECT_EQ(m_strip.SetCurSel(2), kTabStripOk);
  EXPECT_EQ(m_strip.firstVisible(), 0);
  EXPECT_EQ(m_strip.item(0).outline.left, kButtonBlock);
  EXPECT_EQ(m_strip.item(1).shape, 4);
  EXPECT_TRUE(m_parent.records.empty()) << "selecting by program tells nobody";
}

TEST_F(CCustomTabCtrlTest, HitTestFindsButtonsThenTabsInIndexOrder)
{
  make(600, {"Model", "Layout1"});
  const int right0 = m_strip.item(0).outline.right;
  const struct
  {
    QPoint point;
    int hit;
  } cases[] = {
      {{0, 5}, kTabStripPreviousButton},
      {{kButtonWidth, 5}, kTabStripPreviousButton},
      {{kButtonWidth + 1, 5}, kTabStripNextButton},
      {{2 * kButtonWidth + 2, 5}, kTabStripNextButton},
      {{2 * kButtonWidth + 3, 12}, kTabStripNothing},
      {{kButtonBlock + 30, 9}, 0},
      // Where the tabs overlap, the first tab folds back under the second.
      {{right0 - 8, 3}, 0},
      {{right0 - 5, 3}, 1},
      {{right0 - 8, 14}, 0},
      {{right0 - 5, 14}, kTabStripNothing},
      {{590, 9}, kTabStripNothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_strip.HitTest(c.point.x(), c.point.y()), c.hit) << c.point.x() << "," << c.point.y();
}

TEST_F(CCustomTabCtrlTest, ClicksSelectAndTellTheParent)
{
  make(600, {"Model", "Layout1", "Layout2"});
  const QPoint point = middleOf(1);
  clickAt(&m_strip, point);
  ASSERT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripClick, kTabStripSelectionChanged}));
  for (const TabStripNotify& record : m_parent.records) {
    EXPECT_EQ(record.strip, &m_strip);
    EXPECT_EQ(record.controlId, 1000u);
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(std::u16string(record.label), u"Layout1");
    EXPECT_EQ(record.itemData, 101);
    EXPECT_EQ(record.textRect.left, m_strip.item(1).textRect.left);
    EXPECT_EQ(record.point.x, point.x());
    EXPECT_EQ(record.point.y, point.y());
  }
  EXPECT_EQ(m_parent.records[0].selected, 0) << "the click comes before anything else happens";
  EXPECT_EQ(m_parent.records[1].selected, 1);
  EXPECT_EQ(m_strip.GetCurSel(), 1);

  m_parent.records.clear();
  clickAt(&m_strip, middleOf(1));
  EXPECT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripClick});

  m_parent.records.clear();
  clickAt(&m_strip, middleOf(2), Qt::RightButton);
  ASSERT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripRightClick});
  EXPECT_EQ(m_parent.records[0].index, 2);
  EXPECT_EQ(m_strip.GetCurSel(), 1);

  m_parent.records.clear();
  clickAt(&m_strip, QPoint(590, 9));
  ASSERT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripClick});
  EXPECT_EQ(m_parent.records[0].index, kTabStripNothing);
  EXPECT_EQ(m_parent.records[0].label[0], 0);
  EXPECT_EQ(m_parent.records[0].itemData, 0);
  EXPECT_EQ(m_strip.GetCurSel(), 1);
}

TEST_F(CCustomTabCtrlTest, AParentMayEmptyTheStripWhenToldOfAClick)
{
  make(600, {"Model", "Layout1", "Layout2"});
  m_parent.onNotify = [this](const TabStripNotify&) { m_strip.DeleteAllItems(); };
  clickAt(&m_strip, middleOf(2));
  EXPECT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripClick});
  EXPECT_EQ(m_strip.GetCurSel(), -1);
}

TEST_F(CCustomTabCtrlTest, ScrollButtonsAndClicksMoveTheFirstVisibleTab)
{
  make(160, {"Layout1", "Layout2", "Layout3", "Layout4", "Layout5"});
  int last = 0;
  while (last < 4 && lastRightFrom(last) > 160)
    ++last;
  ASSERT_GE(last, 2) << "the tabs must not fit";

  const QPoint previous(5, 9), next(kButtonWidth + 5, 9);
  clickAt(&m_strip, previous);
  EXPECT_EQ(m_strip.firstVisible(), 0);
  for (int step = 1; step <= last + 1; ++step) {
    clickAt(&m_strip, next);
    EXPECT_EQ(m_strip.firstVisible(), std::min(step, last)) << step;
  }
  EXPECT_EQ(m_strip.item(last).outline.left, kButtonBlock);
  EXPECT_EQ(m_strip.item(last - 1).shape, 2);
  EXPECT_EQ(m_strip.item(last - 1).outline.right, kButtonBlock + kHeight / 2);
  if (last >= 2) {
    EXPECT_EQ(m_strip.item(last - 2).shape, 0);
  }
  EXPECT_EQ(m_strip.GetCurSel(), -1) << "the buttons select nothing";

  // The sliver of the tab left of the first visible one selects it and scrolls left.
  m_parent.records.clear();
  clickAt(&m_strip, QPoint(kButtonBlock + 1, 4));
  EXPECT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripClick, kTabStripSelectionChanged}));
  EXPECT_EQ(m_strip.GetCurSel(), last - 1);
  EXPECT_EQ(m_strip.firstVisible(), last - 1);
  EXPECT_EQ(m_strip.item(last - 1).shape, 3);

  // A tab cut off at the right scrolls in until it ends inside or comes first.
  for (int i = 0; i < 6; ++i)
    clickAt(&m_strip, previous);
  ASSERT_EQ(m_strip.firstVisible(), 0);
  m_parent.records.clear();
  const int cut = [&] {
    for (int i = 0; i < 5; ++i)
      if (m_strip.item(i).outline.right > 160)
        return i;
    return -1;
  }();
  ASSERT_GE(cut, 1);
  clickAt(&m_strip, QPoint(m_strip.item(cut).outline.left + 12, 9));
  EXPECT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripClick, kTabStripSelectionChanged}));
  EXPECT_EQ(m_strip.GetCurSel(), cut);
  const TabStripItem& chosen = m_strip.item(cut);
  EXPECT_TRUE(chosen.outline.right <= 160 || m_strip.firstVisible() == cut);
  EXPECT_GT(m_strip.firstVisible(), 0);
}

TEST_F(CCustomTabCtrlTest, AHeldButtonStepsOnTheTimerAfterAPause)
{
  make(160, {"Layout1", "Layout2", "Layout3", "Layout4", "Layout5", "Layout6"});
  const QPoint next(kButtonWidth + 5, 9);
  sendMouse(&m_strip, QEvent::MouseButtonPress, next);
  EXPECT_EQ(m_strip.firstVisible(), 1) << "one step at once";
  EXPECT_EQ(m_strip.buttonState(kTabStripNextButton), 3);
  EXPECT_TRUE(m_strip.stepTimerActive());
  const struct
  {
    std::uint32_t time;
    int firstVisible;
  } ticks[] = {{1100, 1}, {1200, 1}, {1250, 2}, {1300, 2}, {1400, 2}, {1500, 3}};
  for (const auto& tick : ticks) {
    m_strip.now = tick.time;
    m_strip.stepHeldButton();
    EXPECT_EQ(m_strip.firstVisible(), tick.firstVisible) << tick.time;
  }
  for (int i = 0; i < 20; ++i) {
    m_strip.now += 250;
    m_strip.stepHeldButton();
  }
  EXPECT_LE(m_strip.item(5).outline.right, 160);
  const int stopped = m_strip.firstVisible();
  EXPECT_GT(lastRightFrom(stopped - 1), 160) << "it stops as soon as the last tab ends inside";

  sendMouse(&m_strip, QEvent::MouseButtonRelease, next);
  EXPECT_EQ(m_strip.buttonState(kTabStripNextButton), 1);
  EXPECT_FALSE(m_strip.stepTimerActive());
  m_strip.now += 1000;
  m_strip.stepHeldButton();
  EXPECT_EQ(m_strip.firstVisible(), stopped);
}

TEST_F(CCustomTabCtrlTest, HoverMakesAButtonHotAndLeavingCoolsIt)
{
  make(160, {"Layout1", "Layout2", "Layout3", "Layout4"});
  sendMouse(&m_strip, QEvent::MouseMove, QPoint(kButtonWidth + 5, 9), Qt::NoButton);
  EXPECT_EQ(m_strip.buttonState(kTabStripNextButton), 2);
  EXPECT_EQ(m_strip.buttonState(kTabStripPreviousButton), 1);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&m_strip, &leave);
  EXPECT_EQ(m_strip.buttonState(kTabStripNextButton), 1);
}

TEST_F(CCustomTabCtrlTest, ItemOperationsCheckTheirIndexesAndLabels)
{
  make(600, {"Model", "Layout1"});
  ASSERT_EQ(m_strip.SetCurSel(1), kTabStripOk);
  EXPECT_EQ(m_strip.InsertItem(0, QStringLiteral("Layout0"), 7), 0);
  EXPECT_EQ(m_strip.GetCurSel(), 2) << "the same tab stays selected";
  EXPECT_TRUE(m_strip.item(2).selected);
  EXPECT_EQ(m_strip.InsertItem(4, QStringLiteral("x"), 0), kTabStripBadIndex);
  EXPECT_EQ(m_strip.InsertItem(-1, QStringLiteral("x"), 0), kTabStripBadIndex);
  EXPECT_EQ(m_strip.InsertItem(3, QString(120, QLatin1Char('L')), 0), kTabStripLabelTooLong);
  EXPECT_EQ(m_strip.InsertItem(3, QString(119, QLatin1Char('L')), 0), 3);
  QString label;
  EXPECT_EQ(m_strip.GetItemText(3, label), kTabStripOk);
  EXPECT_EQ(label.size(), 119);
  EXPECT_EQ(m_strip.GetItemText(4, label), kTabStripBadIndex);
  EXPECT_EQ(m_strip.SetItemData(4, 1), kTabStripBadIndex);
  EXPECT_EQ(m_strip.SetCurSel(4), kTabStripBadIndex);
  EXPECT_EQ(m_strip.HighlightItem(0, true, false), -4);
  EXPECT_EQ(m_strip.EditLabel(2, false), kTabStripNoStyle);
  m_strip.DeleteAllItems();
  EXPECT_EQ(m_strip.GetItemCount(), 0);
  EXPECT_EQ(m_strip.GetCurSel(), -1);

  // Without tabs the buttons stay, and a click on the rest tells of nothing hit.
  EXPECT_EQ(m_strip.HitTest(5, 9), kTabStripPreviousButton);
  m_parent.records.clear();
  clickAt(&m_strip, QPoint(300, 9));
  ASSERT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripClick});
  EXPECT_EQ(m_parent.records[0].index, kTabStripNothing);
  const QImage picture = m_strip.grab().toImage();
  EXPECT_EQ(picture.pixelColor(300, 1), m_strip.palette().color(QPalette::ButtonText));
}

TEST_F(CCustomTabCtrlTest, TheButtonsCanHideThemselvesOrComeInFours)
{
  make(600, {"Model", "Layout1"}, kTabStripAutoHideButtons);
  EXPECT_EQ(m_strip.buttonState(kTabStripPreviousButton), 0);
  EXPECT_EQ(m_strip.item(0).outline.left, 0);
  EXPECT_EQ(m_strip.HitTest(5, 9), 0);
  m_strip.resize(100, kHeight);
  EXPECT_EQ(m_strip.buttonState(kTabStripPreviousButton), 1);
  EXPECT_EQ(m_strip.item(m_strip.firstVisible()).outline.left, kButtonBlock);

  CCustomTabCtrl four;
  ASSERT_TRUE(four.Create(kTabStripFourButtons, RECT{0, 0, 300, kHeight}, &m_parent, 1001));
  constexpr int w = kButtonWidth;
  EXPECT_EQ(four.HitTest(w, 9), kTabStripFirstButton);
  EXPECT_EQ(four.HitTest(w + 1, 9), kTabStripPreviousButton);
  EXPECT_EQ(four.HitTest(2 * w + 1, 9), kTabStripNextButton);
  EXPECT_EQ(four.HitTest(3 * w + 2, 9), kTabStripLastButton);
  EXPECT_EQ(four.HitTest(4 * w + 3, 9), kTabStripNothing);
}

TEST_F(CCustomTabCtrlTest, PaintingLeavesTheSelectedTabOpenTowardsTheDrawing)
{
  make(400, {"Model", "Layout1"});
  m_strip.SetCurSel(0);
  const QImage picture = m_strip.grab().toImage();
  const QPalette& colours = m_strip.palette();
  const TabStripItem& selected = m_strip.item(0);
  const TabStripItem& other = m_strip.item(1);
  const int middle = (selected.outline.left + selected.outline.right) / 2;
  EXPECT_EQ(picture.pixelColor(middle, 1), colours.color(QPalette::Base));
  EXPECT_EQ(picture.pixelColor(390, 1), colours.color(QPalette::ButtonText));
  EXPECT_EQ(picture.pixelColor(other.textRect.right, 4), colours.color(QPalette::Button));
  EXPECT_EQ(picture.pixelColor(selected.textRect.left, kHeight - 4), colours.color(QPalette::Base));
  // The previous button's glyph: its triangle's tip in the button-text colour.
  bool glyph = false;
  for (int x = 1; x < kButtonWidth; ++x)
    glyph = glyph || picture.pixelColor(x, 8) == colours.color(QPalette::ButtonText);
  EXPECT_TRUE(glyph);
}

TEST_F(CCustomTabCtrlTest, CtrlClicksToggleHighlights)
{
  make(600, {"Model", "Layout1", "Layout2"}, kTabStripMultiHighlight);
  clickAt(&m_strip, middleOf(0));
  m_parent.records.clear();
  clickAt(&m_strip, middleOf(2), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripClick, kTabStripHighlightChanged}));
  EXPECT_EQ(m_parent.records[1].index, 2);
  EXPECT_EQ(m_parent.records[1].highlighted, 1);
  EXPECT_EQ(m_strip.GetCurSel(), 0);
  m_parent.records.clear();
  clickAt(&m_strip, middleOf(1));
  EXPECT_EQ(m_strip.GetCurSel(), 1);
  EXPECT_TRUE(m_strip.item(1).highlighted);
  EXPECT_FALSE(m_strip.item(0).highlighted);
  EXPECT_FALSE(m_strip.item(2).highlighted);
  // The new one lit, the old selection and the Ctrl-lit tab put out.
  EXPECT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripClick, kTabStripSelectionChanged,
                                                          kTabStripHighlightChanged, kTabStripHighlightChanged,
                                                          kTabStripHighlightChanged}));
}

TEST_F(CCustomTabCtrlTest, ALabelIsEditedInPlaceAndTheParentDecides)
{
  make(600, {"Model", "Layout1"}, kTabStripEditLabels);
  clickAt(&m_strip, middleOf(1));
  EXPECT_EQ(m_strip.EditLabel(0, false), kTabStripNotSelected);
  sendMouse(&m_strip, QEvent::MouseButtonDblClick, middleOf(1));
  auto* edit = m_strip.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("Layout1"));
  EXPECT_EQ(m_strip.EditLabel(1, false), kTabStripAlreadyEditing);
  edit->setText(QStringLiteral("Sheet A-101"));
  emit edit->textEdited(edit->text());
  EXPECT_EQ(m_strip.item(1).label, QStringLiteral("Sheet A-101"));

  auto press = [&](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &event);
  };
  m_parent.records.clear();
  m_parent.answer = 1;
  press(Qt::Key_Return);
  ASSERT_EQ(m_parent.codes(), std::vector<std::uint32_t>{kTabStripLabelUpdate});
  EXPECT_EQ(m_parent.records[0].point.x, 0);
  EXPECT_NE(m_strip.findChild<QLineEdit*>(), nullptr) << "refused: the edit goes on";
  m_parent.answer = 0;
  press(Qt::Key_Return);
  EXPECT_EQ(m_strip.item(1).label, QStringLiteral("Sheet A-101"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m_strip.findChild<QLineEdit*>(), nullptr);

  ASSERT_EQ(m_strip.EditLabel(1, false), kTabStripOk);
  edit = m_strip.findChild<QLineEdit*>();
  edit->setText(QStringLiteral("Discarded"));
  emit edit->textEdited(edit->text());
  m_parent.records.clear();
  press(Qt::Key_Escape);
  EXPECT_TRUE(m_parent.records.empty());
  EXPECT_EQ(m_strip.item(1).label, QStringLiteral("Sheet A-101"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A click on another tab ends the edit; once the parent takes the label it goes on.
  ASSERT_EQ(m_strip.EditLabel(1, false), kTabStripOk);
  edit = m_strip.findChild<QLineEdit*>();
  edit->setText(QStringLiteral("B"));
  emit edit->textEdited(edit->text());
  m_parent.records.clear();
  clickAt(&m_strip, middleOf(1));
  EXPECT_TRUE(m_parent.records.empty()) << "clicks on the edited tab are ignored";
  clickAt(&m_strip, middleOf(0));
  EXPECT_EQ(m_parent.codes(), (std::vector<std::uint32_t>{kTabStripLabelUpdate, kTabStripClick,
                                                          kTabStripSelectionChanged}));
  EXPECT_EQ(m_strip.item(1).label, QStringLiteral("B"));
  EXPECT_EQ(m_strip.GetCurSel(), 0);
}

TEST_F(CCustomTabCtrlTest, AnotherFontMeasuresTheLabelsAgain)
{
  make(600, {"Model", "Layout1"});
  const int before = m_strip.item(1).outline.right - m_strip.item(1).outline.left;
  QFont large(QStringLiteral("Liberation Sans"));
  large.setPixelSize(24);
  m_strip.SetControlFont(large, true);
  EXPECT_EQ(m_strip.boldFont().weight(), QFont::Bold);
  EXPECT_EQ(m_strip.normalFont().weight(), QFont::Normal);
  const int after = m_strip.item(1).outline.right - m_strip.item(1).outline.left;
  EXPECT_EQ(after, m_strip.labelWidth(QStringLiteral("Layout1")) + kHeight + 4);
  EXPECT_GT(after, before);
}

TEST(TabStripButtonStyleTest, TheSpinImagesAndGlyphsOfAStyleOrTheClassicLook)
{
  using namespace tabstripstyle;
  QWidget window;
  const QColor disabled(1, 2, 3);
  const QColor magenta(255, 0, 255);
  // An image glyph: each frame's first pixel that is not magenta, column by column.
  QImage glyphs = fourFrames({magenta, magenta, magenta, magenta}, true, 8);
  const QColor glyphPixels[4] = {QColor(10, 0, 0), QColor(20, 0, 0), QColor(30, 0, 0), QColor(40, 0, 0)};
  for (int k = 0; k < 4; ++k) {
    glyphs.setPixelColor(k * 8 + 3, 5, glyphPixels[k]);
    glyphs.setPixelColor(k * 8 + 4, 1, Qt::white);
  }
  const auto imageGlyph = [&](FakeSpinTheme& theme) {
    theme.values[{kLeftArrowButton, kGlyphType}] = 1;
    theme.colours[{0, kGlyphTransparentColour}] = 0xFF00FF;
    theme.files[{kLeftArrowButton, kGlyphImageFile}] = u"Blue\\SpinGlyph.bmp";
    theme.bitmaps[u"Blue\\SpinGlyph.bmp"] = glyphs;
  };
  const struct
  {
    const char* title;
    std::function<void(FakeSpinTheme&)> change;
    bool loads;
  } cases[] = {
      {"font glyph", [](FakeSpinTheme&) {}, true},
      {"image glyph", imageGlyph, true},
      {"no visual style", [](FakeSpinTheme& theme) { theme.opens = false; }, false},
      {"background not an image", [](FakeSpinTheme& theme) { theme.values[{kRightArrowButton, kBackgroundType}] = 1; },
       false},
      {"three frames", [](FakeSpinTheme& theme) { theme.values[{kLeftArrowButton, kImageCount}] = 3; }, false},
      {"layout unreadable", [](FakeSpinTheme& theme) { theme.values[{kLeftArrowButton, kImageLayout}] = std::nullopt; },
       false},
      {"image missing", [](FakeSpinTheme& theme) { theme.bitmaps.erase(u"Blue\\SpinRight.bmp"); }, false},
      {"glyph of no known type", [](FakeSpinTheme& theme) { theme.values[{kLeftArrowButton, kGlyphType}] = 3; }, false},
      {"glyph text colour unreadable", [](FakeSpinTheme& theme) { theme.colours.erase({2, kGlyphTextColour}); },
       false},
      {"glyph frame all transparent",
       [&](FakeSpinTheme& theme) {
         imageGlyph(theme);
         QImage& image = theme.bitmaps[u"Blue\\SpinGlyph.bmp"];
         for (int x = 16; x < 24; ++x)
           for (int y = 0; y < 8; ++y)
             image.setPixelColor(x, y, magenta);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    FakeSpinTheme theme = spinStyle();
    c.change(theme);
    const std::optional<TabStripButtonStyle> style = readTabStripButtonStyle(theme, &window, disabled);
    ASSERT_EQ(style.has_value(), c.loads);
    if (!style)
      continue;
    EXPECT_TRUE(style->left.sideBySide);
    EXPECT_EQ(style->left.frame(2), QRect(12, 0, 12, 12));
    EXPECT_EQ(style->right.image.pixelColor(style->right.frame(3).center()), kRightFrames[2]);
    EXPECT_EQ(style->left.margins.top, 2);
  }

  FakeSpinTheme font = spinStyle();
  const std::optional<TabStripButtonStyle> fontStyle = readTabStripButtonStyle(font, &window, disabled);
  ASSERT_TRUE(fontStyle);
  EXPECT_EQ(fontStyle->glyphColours, (std::array<QColor, 4>{toQColor(1), toQColor(2), toQColor(3), disabled}));
  FakeSpinTheme image = spinStyle();
  imageGlyph(image);
  const std::optional<TabStripButtonStyle> imageStyle = readTabStripButtonStyle(image, &window, disabled);
  ASSERT_TRUE(imageStyle);
  EXPECT_EQ(imageStyle->glyphColours, (std::array<QColor, 4>{glyphPixels[0], glyphPixels[1], glyphPixels[2],
                                                             glyphPixels[3]}));
  // Stacked frames are cut by height and scanned row by row.
  TabStripButtonStyle::Image stacked{fourFrames(kLeftFrames, false), false, {}};
  EXPECT_EQ(stacked.frame(3), QRect(0, 24, 12, 12));
  QImage stackedGlyphs = fourFrames({magenta, magenta, magenta, magenta}, false, 8);
  for (int k = 0; k < 4; ++k) {
    stackedGlyphs.setPixelColor(6, k * 8 + 2, glyphPixels[k]);
    stackedGlyphs.setPixelColor(1, k * 8 + 5, Qt::white);
  }
  EXPECT_EQ(glyphColoursOf(stackedGlyphs, false, magenta)->at(2), glyphPixels[2]);
}

TEST_F(CCustomTabCtrlTest, StyledScrollButtonsShowTheirStatesFrameAndGlyphColour)
{
  make(160, {"Layout1", "Layout2", "Layout3", "Layout4"});
  EXPECT_FALSE(m_strip.buttonStyle()) << "this system has no visual style";
  QWidget window;
  FakeSpinTheme theme = spinStyle();
  m_strip.setButtonStyle(readTabStripButtonStyle(theme, &window, Qt::gray));
  ASSERT_TRUE(m_strip.buttonStyle());
  const auto glyphShown = [](const QImage& picture, int left, QColor colour) {
    bool shown = false;
    for (int x = left; x < left + kButtonWidth; ++x)
      shown = shown || picture.pixelColor(x, 8) == colour;
    return shown;
  };
  QImage picture = m_strip.grab().toImage();
  // Previous from the left-pointing image, next from the right-pointing one, both normal;
  // the styled next button starts right at its place.
  EXPECT_EQ(picture.pixelColor(3, 4), kLeftFrames[0]);
  EXPECT_EQ(picture.pixelColor(kButtonWidth + 2, 4), kRightFrames[0]);
  EXPECT_EQ(picture.pixelColor(1, 2), kLeftFrames[0]) << "the corner is copied unscaled";
  EXPECT_TRUE(glyphShown(picture, 1, toQColor(1)));
  // Hot, then pressed.
  sendMouse(&m_strip, QEvent::MouseMove, QPoint(kButtonWidth + 5, 9), Qt::NoButton);
  picture = m_strip.grab().toImage();
  EXPECT_EQ(picture.pixelColor(kButtonWidth + 4, 4), kRightFrames[1]);
  EXPECT_TRUE(glyphShown(picture, kButtonWidth + 2, toQColor(2)));
  sendMouse(&m_strip, QEvent::MouseButtonPress, QPoint(kButtonWidth + 5, 9));
  picture = m_strip.grab().toImage();
  EXPECT_EQ(picture.pixelColor(kButtonWidth + 4, 4), kRightFrames[2]);
  EXPECT_TRUE(glyphShown(picture, kButtonWidth + 2, toQColor(3)));
  sendMouse(&m_strip, QEvent::MouseButtonRelease, QPoint(kButtonWidth + 5, 9));

  // A style change reads the style again: here there is none, so the classic look.
  QEvent change(QEvent::StyleChange);
  QCoreApplication::sendEvent(&m_strip, &change);
  EXPECT_FALSE(m_strip.buttonStyle());
  picture = m_strip.grab().toImage();
  EXPECT_NE(picture.pixelColor(3, 4), kLeftFrames[0]);
  EXPECT_TRUE(glyphShown(picture, 1, m_strip.palette().color(QPalette::ButtonText)));
}

}
