#include "viewer/CColourPicker.h"

#include "viewer/WidgetTestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StepCase
{
  int current;
  int key;
  bool hasDefault;
  bool hasCustom;
  int expected;
};

TEST(ColourPickerKeys, MovesRoundTheCellsAndTheTextEntries)
{
  const StepCase cases[] = {
      {0, Qt::Key_Down, true, true, 8},
      {9, Qt::Key_Up, true, true, 1},
      {7, Qt::Key_Right, true, true, 8},
      {8, Qt::Key_Left, true, true, 7},
      // Up from the first row: the default entry, else the custom one, else the last cell.
      {3, Qt::Key_Up, true, true, kDefaultEntry},
      {3, Qt::Key_Up, false, true, kCustomEntry},
      {3, Qt::Key_Up, false, false, 39},
      // Left from cell 0 likewise.
      {0, Qt::Key_Left, true, true, kDefaultEntry},
      {0, Qt::Key_Left, false, true, kCustomEntry},
      {0, Qt::Key_Left, false, false, 39},
      // Down or Right past the last cell: the custom entry, else the default one, else cell 0.
      {35, Qt::Key_Down, true, true, kCustomEntry},
      {35, Qt::Key_Down, true, false, kDefaultEntry},
      {39, Qt::Key_Right, false, false, 0},
      {39, Qt::Key_Right, true, true, kCustomEntry},
      // From the text entries.
      {kDefaultEntry, Qt::Key_Down, true, true, 0},
      {kDefaultEntry, Qt::Key_Right, true, true, 0},
      {kDefaultEntry, Qt::Key_Up, true, true, kCustomEntry},
      {kDefaultEntry, Qt::Key_Left, true, false, 39},
      {kCustomEntry, Qt::Key_Down, true, true, kDefaultEntry},
      {kCustomEntry, Qt::Key_Right, false, true, 0},
      {kCustomEntry, Qt::Key_Up, true, true, 39},
      {kCustomEntry, Qt::Key_Left, true, true, 39},
      // Nothing current yet: the first key goes to cell 0.
      {kNoEntry, Qt::Key_Up, true, true, 0},
  };
  for (const StepCase& c : cases)
    EXPECT_EQ(colourPickerStep(c.current, c.key, c.hasDefault, c.hasCustom), c.expected)
        << "from " << c.current << " key " << c.key << " default " << c.hasDefault << " custom " << c.hasCustom;
}

struct Message
{
  int message;
  COLORREF colour;
  bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& m)
{
  return out << m.message << ":" << std::hex << m.colour << std::dec;
}

class ColourPickerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    window.resize(300, 200);
    window.move(100, 100);
    picker = new CColourPicker(&window);
    picker->setObjectName(QStringLiteral("1042"));
    picker->move(20, 20);
    picker->setNotify([this](int message, COLORREF colour, int id) {
      EXPECT_EQ(id, 1042);
      messages.push_back({message, colour});
    });
    window.show();
  }

  ColourPickerPopup* open(COLORREF colour)
  {
    picker->SetColour(colour);
    picker->click();
    EXPECT_TRUE(picker->popupActive());
    return picker->popup();
  }

  QPoint cellCentre(ColourPickerPopup* popup, int index) { return popup->entryRect(index).center(); }

  QWidget window;
  CColourPicker* picker = nullptr;
  std::vector<Message> messages;
};

TEST_F(ColourPickerTest, OpeningMarksTheEntryOfTheColour)
{
  const struct
  {
    COLORREF colour;
    int chosen;
  } cases[] = {
      {kAutomaticColour, kDefaultEntry},
      {RGB(255, 0, 0), 16},
      {RGB(1, 2, 3), kCustomEntry},
  };
  for (const auto& c : cases) {
    messages.clear();
    ColourPickerPopup* popup = open(c.colour);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->chosenIndex(), c.chosen) << std::hex << c.colour;
    EXPECT_EQ(popup->currentIndex(), kNoEntry);
    EXPECT_EQ(messages.front(), (Message{kColourDropDown, c.colour}));
    sendKey(popup, Qt::Key_Escape);
    runPostedEvents();
    EXPECT_FALSE(picker->popupActive());
  }
}

TEST_F(ColourPickerTest, HoverReportsEachNewCellButKeepsTheButtonColour)
{
  const COLORREF before = RGB(0, 0, 255);
  ColourPickerPopup* popup = open(before);
  sendMouse(popup, QEvent::MouseMove, cellCentre(popup, 16), Qt::NoButton);
  sendMouse(popup, QEvent::MouseMove, cellCentre(popup, 16) + QPoint(1, 0), Qt::NoButton);
  sendMouse(popup, QEvent::MouseMove, cellCentre(popup, 39), Qt::NoButton);
  sendMouse(popup, QEvent::MouseMove, popup->entryRect(kDefaultEntry).center(), Qt::NoButton);
  const std::vector<Message> expected = {{kColourDropDown, before},
                                         {kColourSelChange, RGB(255, 0, 0)},
                                         {kColourSelChange, RGB(255, 255, 255)},
                                         {kColourSelChange, kAutomaticColour}};
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(picker->GetColour(), before);
  EXPECT_EQ(popup->currentIndex(), kDefaultEntry);
}

TEST_F(ColourPickerTest, ReleaseInsideAcceptsAndOutsideCancels)
{
  const COLORREF before = RGB(0, 0, 255);
  ColourPickerPopup* popup = open(before);
  sendMouse(popup, QEvent::MouseMove, cellCentre(popup, 26), Qt::NoButton);
  sendMouse(popup, QEvent::MouseButtonRelease, QPoint(popup->width() + 30, popup->height() + 30));
  runPostedEvents();
  std::vector<Message> expected = {{kColourDropDown, before},
                                   {kColourSelChange, RGB(255, 255, 0)},
                                   {kColourCloseUp, before},
                                   {kColourSelEndCancel, before}};
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(picker->GetColour(), before);
  EXPECT_FALSE(picker->popupActive());

  messages.clear();
  popup = open(before);
  sendMouse(popup, QEvent::MouseMove, cellCentre(popup, 26), Qt::NoButton);
  sendMouse(popup, QEvent::MouseButtonRelease, cellCentre(popup, 26));
  runPostedEvents();
  expected = {{kColourDropDown, before},
              {kColourSelChange, RGB(255, 255, 0)},
              {kColourCloseUp, RGB(255, 255, 0)},
              {kColourSelEndOk, RGB(255, 255, 0)}};
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(picker->GetColour(), RGB(255, 255, 0));
}

TEST_F(ColourPickerTest, KeysMoveEnterAcceptsEscapeRestores)
{
  const COLORREF before = RGB(0, 0, 255);
  ColourPickerPopup* popup = open(before);
  sendKey(popup, Qt::Key_Down); // cell 0
  sendKey(popup, Qt::Key_Right); // cell 1
  sendKey(popup, Qt::Key_Down); // cell 9
  EXPECT_EQ(popup->currentIndex(), 9);
  sendKey(popup, Qt::Key_Return);
  runPostedEvents();
  EXPECT_EQ(picker->GetColour(), RGB(255, 104, 32));
  EXPECT_EQ(messages.back(), (Message{kColourSelEndOk, RGB(255, 104, 32)}));

  messages.clear();
  popup = open(before);
  sendKey(popup, Qt::Key_Down);
  sendKey(popup, Qt::Key_Escape);
  runPostedEvents();
  EXPECT_EQ(picker->GetColour(), before);
  const std::vector<Message> expected = {{kColourDropDown, before},
                                         {kColourSelChange, RGB(0, 0, 0)},
                                         {kColourCloseUp, before},
                                         {kColourSelEndCancel, before}};
  EXPECT_EQ(messages, expected);
}

TEST_F(ColourPickerTest, MoreColoursRunsTheColourDialog)
{
  const COLORREF before = RGB(0, 0, 255);
  for (const bool accept : {false, true}) {
    messages.clear();
    ColourPickerPopup* popup = open(before);
    sendKey(popup, Qt::Key_Up); // from nothing to cell 0
    sendKey(popup, Qt::Key_Left);
    sendKey(popup, Qt::Key_Left);
    ASSERT_EQ(popup->currentIndex(), kCustomEntry);
    EXPECT_EQ(messages.back(), (Message{kColourSelChange, before}));
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialogSeen = true;
      EXPECT_EQ(dialog->currentColor(), QColor(0, 0, 255));
      dialog->setCurrentColor(QColor(10, 20, 30));
      accept ? dialog->accept() : dialog->reject();
    });
    sendKey(popup, Qt::Key_Return);
    runPostedEvents();
    EXPECT_TRUE(dialogSeen);
    const COLORREF after = accept ? RGB(10, 20, 30) : before;
    EXPECT_EQ(picker->GetColour(), after);
    EXPECT_EQ(messages.back(), (Message{accept ? kColourSelEndOk : kColourSelEndCancel, after}));
    EXPECT_FALSE(picker->popupActive());
  }
}

TEST_F(ColourPickerTest, ChangedColourAtTheEndIsReportedAgain)
{
  picker->setNotify([this](int message, COLORREF colour, int) {
    messages.push_back({message, colour});
    if (message == kColourSelEndOk)
      picker->SetColour(RGB(1, 1, 1));
  });
  ColourPickerPopup* popup = open(RGB(0, 0, 255));
  sendKey(popup, Qt::Key_Down);
  sendKey(popup, Qt::Key_Space);
  runPostedEvents();
  EXPECT_EQ(messages.back(), (Message{kColourSelChange, RGB(1, 1, 1)}));
}

TEST_F(ColourPickerTest, PopupThatWouldLeaveTheScreenOpensAboveTheButton)
{
  const QRect screenArea = picker->screen()->geometry();
  window.move(screenArea.left() + 10, screenArea.bottom() - 80);
  ColourPickerPopup* popup = open(RGB(0, 0, 255));
  const QPoint buttonTop = picker->mapToGlobal(QPoint(0, 0));
  EXPECT_LE(popup->geometry().bottom(), buttonTop.y());
  EXPECT_GE(popup->geometry().top(), screenArea.top());
  sendKey(popup, Qt::Key_Escape);
  runPostedEvents();
}

} // namespace
