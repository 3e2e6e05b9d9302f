#include "viewer/CDropDownToolBar.h"
#include "viewer/CInplaceEdit.h"
#include "viewer/CMainFrame.h"
#include "viewer/markups/CPQMarkerCirRect.h"
#include "viewer/markups/CPQMarkerCloud.h"
#include "viewer/markups/CPQMarkerEllipse.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkupMapping.h"
#include "DwgCtrlTestSupport.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QWheelEvent>

#include <cstdio>
#include <typeinfo>

// Notes made, edited, selected, collapsed and deleted in the program's window.

namespace {

struct ShapeCommand
{
  int command;
  const std::type_info& kind;
};

const ShapeCommand kShapeCommands[] = {{CMainFrame::kRectangleMarkup, typeid(CPQMarkerRect)},
                                       {CMainFrame::kRoundRectMarkup, typeid(CPQMarkerCirRect)},
                                       {CMainFrame::kEllipseMarkup, typeid(CPQMarkerEllipse)},
                                       {CMainFrame::kCloudMarkup, typeid(CPQMarkerCloud)}};

void drag(QWidget& widget, QPoint from, QPoint to)
{
  sendMouse(&widget, QEvent::MouseMove, from, Qt::NoButton);
  sendMouse(&widget, QEvent::MouseButtonPress, from);
  sendMouse(&widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  sendMouse(&widget, QEvent::MouseMove, to, Qt::LeftButton);
  sendMouse(&widget, QEvent::MouseButtonRelease, to);
}

bool samePoint(const CPQGePoint& a, const CPQGePoint& b)
{
  return a.distanceTo(b) < 1e-9;
}

QPoint windowPoint(const CPQGePoint& point)
{
  const POINT at = markupWorldToWindow(point);
  return QPoint(at.x, at.y);
}

class MarkupNotesTest : public ViewerAppTest
{
protected:
  void SetUp() override
  {
    start(samplePath("example_2000.dwg"));
    ASSERT_NE(control().database(), nullptr);
    settle();
  }

  std::vector<CPQMarker*> notes() const
  {
    std::vector<CPQMarker*> found;
    for (const auto& markup : control().markups().items())
      if (auto* note = dynamic_cast<CPQMarker*>(markup.get()))
        found.push_back(note);
    return found;
  }

  // A note of the command dragged open between the points, its edit committed.
  CPQMarker* makeNote(int command, QPoint from, QPoint to)
  {
    EXPECT_TRUE(frame().runCommand(command));
    drag(control(), from, to);
    control().finishInplaceEdit();
    settle();
    return notes().empty() ? nullptr : notes().back();
  }

  // A text box clicked at the point; its edit stays open.
  CPQMarkerText* clickTextBox(QPoint at)
  {
    EXPECT_TRUE(frame().runCommand(CMainFrame::kTextBoxMarkup));
    clickAt(&control(), at);
    settle();
    return notes().empty() ? nullptr : dynamic_cast<CPQMarkerText*>(notes().back());
  }

  // Keys typed where the keyboard focus is, through the program's key handling.
  static void typeAtFocus(const QString& text)
  {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    typeText(focus, text);
  }
};

TEST_F(MarkupNotesTest, DraggingEitherWayGivesTheSameNote)
{
  for (const ShapeCommand& shape : kShapeCommands) {
    const CPQMarker* forward = makeNote(shape.command, QPoint(60, 50), QPoint(230, 140));
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(typeid(*forward), shape.kind);
    const CPQMarker* backward = makeNote(shape.command, QPoint(230, 140), QPoint(60, 50));
    ASSERT_NE(backward, forward);
    EXPECT_EQ(typeid(*backward), shape.kind);
    EXPECT_TRUE(samePoint(forward->boxMin, backward->boxMin)) << shape.kind.name();
    EXPECT_TRUE(samePoint(forward->boxMax, backward->boxMax)) << shape.kind.name();
    EXPECT_TRUE(samePoint(forward->markPoint, backward->markPoint)) << shape.kind.name();
    EXPECT_TRUE(samePoint(forward->textMinPoint, backward->textMinPoint)) << shape.kind.name();
    EXPECT_EQ(windowPoint(forward->boxMin), QPoint(60, 140));
    EXPECT_EQ(windowPoint(forward->boxMax), QPoint(230, 50));
    // The mode stays, but a further drag makes no note until the command comes again.
    const std::size_t count = notes().size();
    drag(control(), QPoint(300, 300), QPoint(350, 330));
    EXPECT_EQ(notes().size(), count);
  }
}

TEST_F(MarkupNotesTest, NewNotesTakeTheirDefaultsTitlesAndTodaysDate)
{
  const QDate today = QDateTime::currentDateTimeUtc().date();
  char date[32];
  std::snprintf(date, sizeof date, "%d/%d/%d/", today.year(), today.month(), today.day());
  for (int i = 0; i < 3; ++i) {
    const CPQMarker* note = makeNote(CMainFrame::kEllipseMarkup, QPoint(50 + 90 * i, 60), QPoint(120 + 90 * i, 120));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->title, "Marker " + std::to_string(i));
    EXPECT_EQ(note->timeText, date);
    EXPECT_EQ(note->layoutName(), control().layoutName());
    EXPECT_TRUE(note->content.empty() || note->content == " ");
    const MarkupStyleSettings& defaults = control().settings().markup;
    EXPECT_EQ(note->textHeightPixels, defaults.textHeight);
    EXPECT_NEAR(note->textHeight, pixelsToDrawingUnits(defaults.textHeight), 1e-9);
    EXPECT_EQ(note->lineColor, defaults.outlineColor);
    EXPECT_EQ(note->fillColor, defaults.backColor);
    EXPECT_EQ(note->textColor, defaults.textColor);
  }
  EXPECT_TRUE(control().markups().changed());
}

TEST_F(MarkupNotesTest, ADeletedNoteKeepsItsIdAndTheDeleteKeyDeletesTheSelection)
{
  makeNote(CMainFrame::kRectangleMarkup, QPoint(40, 40), QPoint(140, 100));
  CPQMarker* second = makeNote(CMainFrame::kCloudMarkup, QPoint(200, 40), QPoint(300, 100));
  ASSERT_NE(second, nullptr);
  clickAt(&control(), QPoint(250, 70));
  ASSERT_TRUE(second->isSelected());
  EXPECT_FALSE(notes().front()->isSelected());
  sendKey(&control(), Qt::Key_Delete);
  EXPECT_TRUE(second->isDeleted());
  EXPECT_FALSE(notes().front()->isDeleted());
  const CPQMarker* third = makeNote(CMainFrame::kRectangleMarkup, QPoint(40, 150), QPoint(140, 200));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->getEntityId(), 2);
  EXPECT_EQ(third->title, "Marker 2");
  // Command 32805 does the same.
  clickAt(&control(), QPoint(90, 175));
  ASSERT_TRUE(frame().runCommand(CMainFrame::kDeleteMarkups));
  EXPECT_TRUE(third->isDeleted());
}

TEST_F(MarkupNotesTest, ATextBoxIs220By60PixelsAtAnyZoomAndEndsTheMode)
{
  for (int command : {0, int(CMainFrame::kZoomIn), int(CMainFrame::kZoomOut), int(CMainFrame::kZoomOut)}) {
    if (command)
      ASSERT_TRUE(frame().runCommand(command));
    settle();
    const CPQMarkerText* box = clickTextBox(QPoint(100, 50));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowPoint(box->boxMin), QPoint(100, 110));
    EXPECT_EQ(windowPoint(box->boxMax), QPoint(320, 50));
    EXPECT_EQ(box->isTextMark, 1);
    EXPECT_TRUE(box->author.empty());
    EXPECT_EQ(box->textHeightPixels, control().settings().textMarkup.textHeight);
    EXPECT_EQ(control().markupMode(), PickPointTool::kNone);
    const CInplaceEdit* edit = control().inplaceEdit();
    ASSERT_NE(edit, nullptr);
    const RECT where = box->inplaceEditRect();
    EXPECT_EQ(edit->geometry(), QRect(where.left, where.top, where.right - where.left, where.bottom - where.top));
    EXPECT_TRUE(control().dialogOpen());
    // A second click is no text box: the mode is over.
    const std::size_t count = notes().size();
    clickAt(&control(), QPoint(20, 200));
    EXPECT_EQ(notes().size(), count);
    EXPECT_EQ(control().inplaceEdit(), nullptr);
    EXPECT_FALSE(control().dialogOpen());
  }
}

TEST_F(MarkupNotesTest, TypedTextIsTheNotesAndLeavesTheViewAlone)
{
  CPQMarkerText* box = clickTextBox(QPoint(100, 50));
  ASSERT_NE(box, nullptr);
  const QvGePoint3d centre = centrePoint();
  const double width = viewWidth();
  // A and W are the window's zoom keys everywhere else.
  typeAtFocus(QStringLiteral("A Wall"));
  settle();
  EXPECT_LT(centre.distance(centrePoint()), 1e-9);
  EXPECT_DOUBLE_EQ(viewWidth(), width);
  EXPECT_EQ(control().pendingOperation(), -1);
  // A click elsewhere commits it with one blank after it.
  clickAt(&control(), QPoint(20, 220));
  settle();
  EXPECT_EQ(box->content, "A Wall ");

  // A double click on the text edits it again, shown without the blank the note keeps, so
  // that typing runs on from the text; Esc puts the old text back.
  const QPoint inside = windowPoint(box->textMinPoint) + QPoint(10, -10);
  sendMouse(&control(), QEvent::MouseButtonDblClick, inside);
  CInplaceEdit* edit = control().inplaceEdit();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  typeAtFocus(QStringLiteral("xyz"));
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("A Wallxyz"));
  sendKey(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("A Wall"));
  EXPECT_EQ(box->content, "A Wall ");

  // The edit keeps the keys while it has the focus, whatever the dialog flag says.
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  control().setDialogOpen(false);
  typeAtFocus(QStringLiteral("W"));
  EXPECT_EQ(control().pendingOperation(), -1);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("A WallW"));
  sendKey(QApplication::focusWidget(), Qt::Key_Escape);

  // Edited again and again without a change, the text keeps its one blank.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sendMouse(&control(), QEvent::MouseButtonDblClick, inside);
    ASSERT_NE(control().inplaceEdit(), nullptr);
    clickAt(&control(), QPoint(20, 220));
    settle();
    EXPECT_EQ(box->content, "A Wall ");
  }
}

TEST_F(MarkupNotesTest, ClicksSelectOnlyStrictlyInsideTheBox)
{
  CPQMarker* note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  POINT first{};
  POINT second{};
  note->getScreenBox(first, second);
  const int middleY = (first.y + second.y) / 2;
  const int middleX = (first.x + second.x) / 2;
  const struct
  {
    QPoint at;
    bool selected;
  } clicks[] = {{{first.x, middleY}, false},     {{first.x + 1, middleY}, true},  {{second.x, middleY}, false},
                {{second.x - 1, middleY}, true}, {{middleX, second.y}, false},    {{middleX, first.y}, false},
                {{middleX, second.y + 1}, true}, {{first.x - 20, middleY}, false}};
  for (const auto& click : clicks) {
    clickAt(&control(), click.at);
    EXPECT_EQ(note->isSelected(), click.selected) << click.at.x() << "," << click.at.y();
  }
}

TEST_F(MarkupNotesTest, AClickedNoteOfEveryKindShowsItsGripsAtOnce)
{
  std::vector<int> commands;
  for (const ShapeCommand& shape : kShapeCommands)
    commands.push_back(shape.command);
  commands.push_back(CMainFrame::kTextBoxMarkup);
  for (int command : commands) {
    SCOPED_TRACE(command);
    control().markups().clear();
    const CPQMarker* note = command == CMainFrame::kTextBoxMarkup ? clickTextBox(QPoint(60, 50))
                                                                  : makeNote(command, QPoint(60, 50), QPoint(230, 140));
    ASSERT_NE(note, nullptr);
    // Empty canvas first: the click closes a text edit and selects nothing; Escape ends
    // the note's mode, as any view command does.
    clickAt(&control(), QPoint(20, 300));
    sendKey(&control(), Qt::Key_Escape);
    settle();
    ASSERT_EQ(control().markupMode(), PickPointTool::kNone);
    ASSERT_FALSE(note->isSelected());
    // The surface is what the window shows until something asks for a repaint.
    const Picture before = surfacePicture(control());
    clickAt(&control(), QPoint(120, 80));
    settle();
    EXPECT_TRUE(note->isSelected());
    EXPECT_GT(surfacePicture(control()).differences(before), 0);
  }
}

TEST_F(MarkupNotesTest, RestingOnANoteShowsItsTitleTipAndAClickStillReachesTheDrawing)
{
  CPQMarker* note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  note->content = "first line\nsecond";
  QApplication::setActiveWindow(&frame());
  POINT first{};
  POINT second{};
  note->getScreenBox(first, second);
  const QPoint centre((first.x + second.x) / 2, (first.y + second.y) / 2);
  sendMouse(&control(), QEvent::MouseMove, centre, Qt::NoButton);
  const CPQTitleTip& tip = control().titleTip();
  ASSERT_TRUE(tip.isVisible());
  EXPECT_EQ(tip.lines(), (QStringList{QStringLiteral("first line"), QStringLiteral("second")}));
  EXPECT_EQ(tip.pos(), control().mapToGlobal(centre + QPoint(5, 0)));

  clickAt(&control(), centre);
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(note->isSelected());
}

// The pointer rests on a note and moves on onto its tip: input there is the drawing's, as
// the window system gives it to the window under the pointer.
TEST_F(MarkupNotesTest, TheNoteUnderItsTitleTipIsClickedDraggedAndZoomedAsWithoutTheTip)
{
  CPQMarker* note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  clickAt(&control(), QPoint(20, 20));
  ASSERT_FALSE(note->isSelected());
  const QPoint centre = (windowPoint(note->boxMin) + windowPoint(note->boxMax)) / 2;
  const QPoint onTip = centre + QPoint(10, 10);
  const QPoint global = control().mapToGlobal(onTip);
  const CPQTitleTip& tip = control().titleTip();
  const auto restOnTheNote = [&] {
    QApplication::setActiveWindow(&frame());
    sendMouse(&control(), QEvent::MouseMove, centre, Qt::NoButton);
    ASSERT_TRUE(tip.isVisible());
    ASSERT_EQ(QGuiApplication::topLevelAt(global), tip.windowHandle());
    mouseAtScreen(QTest::MouseMove, global);
    EXPECT_TRUE(tip.isVisible());
  };

  // A click selects the note; the Delete key then deletes it.
  restOnTheNote();
  mouseAtScreen(QTest::MousePress, global);
  mouseAtScreen(QTest::MouseRelease, global);
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(note->isSelected());
  sendKey(&control(), Qt::Key_Delete);
  EXPECT_TRUE(note->isDeleted());

  // A drag on the selected note moves it by the pixels dragged.
  note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  clickAt(&control(), centre);
  ASSERT_TRUE(note->isSelected());
  settle();
  const QPoint min = windowPoint(note->boxMin);
  restOnTheNote();
  mouseAtScreen(QTest::MousePress, global);
  mouseAtScreen(QTest::MouseMove, global + QPoint(8, -4));
  mouseAtScreen(QTest::MouseMove, global + QPoint(15, -7));
  mouseAtScreen(QTest::MouseRelease, global + QPoint(15, -7));
  EXPECT_EQ(windowPoint(note->boxMin), min + QPoint(15, -7));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

  // The wheel zooms once about the pointer, as over the drawing.
  restOnTheNote();
  const double before = viewWidth();
  const QvGePoint3d underPointer = control().windowToWorld(onTip.x(), onTip.y());
  QWheelEvent wheel(QPointF(tip.mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  wheel.setTimestamp(1);
  EventSpy wheels(QEvent::Wheel);
  control().installEventFilter(&wheels);
  QWidget* underPointerWidget = QApplication::widgetAt(global);
  ASSERT_EQ(underPointerWidget, &tip);
  QApplication::sendEvent(underPointerWidget, &wheel);
  settle();
  EXPECT_EQ(wheels.count, 1);
  EXPECT_NEAR(viewWidth(), before / 1.333, before * 1e-6);
  const POINT stays = control().worldToWindow(underPointer);
  EXPECT_NEAR(stays.x, onTip.x(), 1);
  EXPECT_NEAR(stays.y, onTip.y(), 1);
}

TEST_F(MarkupNotesTest, GripsMoveAndReshapeASelectedNote)
{
  CPQMarker* note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  clickAt(&control(), QPoint(140, 90));
  ASSERT_TRUE(note->isSelected());
  settle();
  ASSERT_GE(note->grips.size(), 5u);
  // Inside the box shrunk by 2 pixels the move grip is under the pointer.
  sendMouse(&control(), QEvent::MouseMove, QPoint(140, 90), Qt::NoButton);
  EXPECT_EQ(control().hoveredGrip(), 4);
  const QPoint min = windowPoint(note->boxMin);
  const QPoint max = windowPoint(note->boxMax);
  const QPoint mark = windowPoint(note->markPoint);
  drag(control(), QPoint(140, 90), QPoint(155, 83));
  EXPECT_EQ(control().markupMode(), PickPointTool::kNone);
  EXPECT_EQ(windowPoint(note->boxMin), min + QPoint(15, -7));
  EXPECT_EQ(windowPoint(note->boxMax), max + QPoint(15, -7));
  EXPECT_EQ(windowPoint(note->markPoint), mark + QPoint(15, -7));

  // The top-right grip takes the corner to where it is dropped.
  clickAt(&control(), QPoint(150, 90));
  settle();
  ASSERT_TRUE(note->isSelected());
  ASSERT_GE(note->grips.size(), 3u);
  const QPoint topRight = windowPoint(note->grips[2].position());
  drag(control(), topRight, topRight + QPoint(30, -20));
  EXPECT_EQ(windowPoint(note->boxMax), max + QPoint(15 + 30, -7 - 20));
  EXPECT_EQ(windowPoint(note->boxMin), min + QPoint(15, -7));
}

TEST_F(MarkupNotesTest, ANoteOfLayout1IsNotDrawnPickedOrTippedOnModel)
{
  const QString model = control().layoutName();
  control().switchLayout(QStringLiteral("Layout1"));
  settle();
  ASSERT_EQ(control().layoutName(), QStringLiteral("Layout1"));
  CPQMarker* note = makeNote(CMainFrame::kRectangleMarkup, QPoint(80, 60), QPoint(200, 120));
  ASSERT_NE(note, nullptr);
  ASSERT_EQ(note->layoutName(), QStringLiteral("Layout1"));
  control().switchLayout(model);
  settle();
  // Paper units are tiny on Model: the note is put where Model shows it large.
  note->initFromWindowRect(80, 60, 200, 120);
  control().update();
  settle();
  const QImage withNote = control().grab().toImage();
  note->setShowStyle(0);
  control().update();
  settle();
  EXPECT_EQ(control().grab().toImage(), withNote);
  note->setShowStyle(1);
  const QPoint centre = (windowPoint(note->boxMin) + windowPoint(note->boxMax)) / 2;
  clickAt(&control(), centre);
  EXPECT_FALSE(note->isSelected());
  sendMouse(&control(), QEvent::MouseButtonDblClick, centre);
  EXPECT_EQ(control().inplaceEdit(), nullptr);
  QString title;
  QString body;
  EXPECT_FALSE(control().markupTipAt(centre.x(), centre.y(), title, body));
  control().switchLayout(QStringLiteral("Layout1"));
  settle();
  note->initFromWindowRect(80, 60, 200, 120);
  ASSERT_TRUE(control().markupTipAt(centre.x(), centre.y(), title, body));
  EXPECT_EQ(title, QStringLiteral(" Title :  Marker 0 "));
}

// A markup command chosen on one layout ends when another layout is shown: a drag there
// makes nothing.
TEST_F(MarkupNotesTest, ALayoutSwitchEndsTheMarkupCommand)
{
  const QString model = control().layoutName();
  for (const int command : {int(CMainFrame::kRectangleMarkup), int(CMainFrame::kRedLine),
                            int(CMainFrame::kTextBoxMarkup)}) {
    SCOPED_TRACE(command);
    const std::size_t before = control().markups().items().size();
    ASSERT_TRUE(frame().runCommand(command));
    control().showChosenLayout(QStringLiteral("Layout1"));
    settle();
    EXPECT_EQ(control().markupMode(), PickPointTool::kNone);
    EXPECT_FALSE(control().drawingRedLine());
    drag(control(), QPoint(80, 60), QPoint(200, 120));
    control().finishInplaceEdit();
    settle();
    EXPECT_EQ(control().markups().items().size(), before);
    control().switchLayout(model);
    settle();
  }
}

TEST_F(MarkupNotesTest, CollapsingTurnsEveryNoteIntoItsIconAndBack)
{
  CPQMarker* first = makeNote(CMainFrame::kEllipseMarkup, QPoint(80, 60), QPoint(200, 120));
  CPQMarker* second = makeNote(CMainFrame::kRectangleMarkup, QPoint(220, 60), QPoint(300, 120));
  ASSERT_TRUE(first && second);
  second->setDeleted(true);
  EXPECT_TRUE(frame().commandAction(CMainFrame::kShowMarkups)->isChecked());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kShowMarkups));
  EXPECT_TRUE(control().markersCollapsed());
  EXPECT_EQ(first->collapsed, 1);
  EXPECT_EQ(second->collapsed, 1);
  EXPECT_FALSE(frame().commandAction(CMainFrame::kShowMarkups)->isChecked());
  EXPECT_FALSE(frame().commandAction(CMainFrame::kRectangleMarkup)->isEnabled());
  EXPECT_TRUE(frame().commandAction(CMainFrame::kTextBoxMarkup)->isEnabled());
  // Collapsed notes open no edit.
  const QPoint inside = windowPoint(first->textMinPoint) + QPoint(5, -5);
  EXPECT_EQ(control().editTextAt(inside.x(), inside.y()), 0);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kShowMarkups));
  EXPECT_EQ(first->collapsed, 0);
  EXPECT_EQ(second->collapsed, 0);
  EXPECT_EQ(control().editTextAt(inside.x(), inside.y()), 1);
}

TEST_F(MarkupNotesTest, TheMarkupToolBarHoldsTheNoteCommandsAndKeepsItsRectangle)
{
  const CDropDownToolBar* bar = frame().markupToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->windowTitle(), QStringLiteral("Quovel Markup"));
  std::vector<int> commands;
  for (const QAction* action : bar->actions())
    commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
  const std::vector<int> expected{32838, 32844, 0, 32860, 0, 32804, 32834, 0, 32798, 32799, 32800, 32801, 32840, 32803};
  EXPECT_EQ(commands, expected);
  // Its window rectangle goes to "Markbar" when the window goes.
  const QRect where = bar->frameGeometry();
  m_app.reset();
  const std::u16string markBar = u"Software\\Local AppWizard-Generated Applications\\Quovel\\Markbar";
  char expectedLeft[32];
  std::snprintf(expectedLeft, sizeof expectedLeft, "dword:%08x", unsigned(where.left()));
  char expectedBottom[32];
  std::snprintf(expectedBottom, sizeof expectedBottom, "dword:%08x", unsigned(where.bottom() + 1));
  const std::u16string left = readSettingsString(QvSettingsRoot::User, markBar, u"Left").value_or(u"");
  const std::u16string bottom = readSettingsString(QvSettingsRoot::User, markBar, u"Bottom").value_or(u"");
  EXPECT_EQ(std::string(left.begin(), left.end()), expectedLeft);
  EXPECT_EQ(std::string(bottom.begin(), bottom.end()), expectedBottom);
}

} // namespace
