#include "viewer/CRotateDlg.h"

#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupRotation.h"

#include <QComboBox>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(CRotateDlgTest, AnglesAreNinetyDegreeSteps)
{
  CRotateDlg dialog;
  EXPECT_EQ(dialog.angle, 0.0);
  ASSERT_EQ(dialog.angleCombo()->count(), 3);
  EXPECT_EQ(dialog.angleCombo()->currentIndex(), 0);
  for (const auto& [index, angle] : {std::pair{0, 90.0}, std::pair{1, 180.0}, std::pair{2, 270.0}}) {
    dialog.angleCombo()->setCurrentIndex(index);
    EXPECT_EQ(dialog.angleCombo()->currentText(), QString::number(angle));
    dialog.accept();
    EXPECT_EQ(dialog.angle, angle);
  }
}

// The rotate command run through its dialog.
class RotateCommandTest : public ViewerAppTest
{
protected:
  // Runs the rotate command, choosing the entry of the dialog.
  void rotateBy(int entry)
  {
    QTimer::singleShot(0, [entry] {
      auto* dialog = dynamic_cast<CRotateDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->angleCombo()->setCurrentIndex(entry);
      dialog->accept();
    });
    ASSERT_TRUE(frame().runCommand(CMainFrame::kRotate));
    settle();
  }

  QImage picture() const
  {
    settle();
    return control().grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

// The rotate command on example_2000.dwg with a note over it.
class RotateViewTest : public RotateCommandTest
{
protected:
  RotateViewTest()
  {
    start(samplePath("example_2000.dwg"));
    auto note = std::make_unique<CPQMarkerRect>();
    note->initFromWindowRect(40, 40, 140, 90);
    note->markPoint = markupWindowToWorld(170, 120);
    note->setLayoutName(control().layoutName());
    m_note = note.get();
    control().markups().append(std::move(note));
  }

  CPQMarkerRect* m_note = nullptr;
};

TEST_F(RotateViewTest, AQuarterTurnTurnsTheDrawingAndTheNoteAboutTheViewCentreAndKeepsTheFrameUpright)
{
  const QvGePoint3d centre = centrePoint();
  const POINT before = control().worldToWindow(m_note->markPoint.toPoint3d());
  const CPQGePoint markBefore = m_note->markPoint;
  MarkerFrame frameBefore;
  ASSERT_TRUE(m_note->windowFrame(frameBefore));
  const QvGePoint3d middle = control().windowToWorld((frameBefore.left + frameBefore.right) / 2.0,
                                                     (frameBefore.top + frameBefore.bottom) / 2.0);
  const QImage first = picture();
  rotateBy(0);
  EXPECT_NE(picture(), first);
  // The drawing turns a quarter about the centre: what lay right of it lies below it
  // (window y grows downward).
  const POINT centreAfter = control().worldToWindow(centre);
  const POINT after = control().worldToWindow(m_note->markPoint.toPoint3d());
  EXPECT_NEAR(after.x - centreAfter.x, centreAfter.y - before.y, 1);
  EXPECT_NEAR(after.y - centreAfter.y, before.x - centreAfter.x, 1);
  // The pointer's tip keeps its drawing point, so it stays on the drawing.
  EXPECT_EQ(m_note->markPoint.x, markBefore.x);
  EXPECT_EQ(m_note->markPoint.y, markBefore.y);
  // The frame stays on the drawing where it was, upright and of its size.
  MarkerFrame frameAfter;
  ASSERT_TRUE(m_note->windowFrame(frameAfter));
  EXPECT_EQ(frameAfter.mark.x, after.x);
  EXPECT_EQ(frameAfter.mark.y, after.y);
  const POINT middleAfter = control().worldToWindow(middle);
  EXPECT_NEAR((frameAfter.left + frameAfter.right) / 2.0, middleAfter.x, 1);
  EXPECT_NEAR((frameAfter.top + frameAfter.bottom) / 2.0, middleAfter.y, 1);
  EXPECT_NEAR(frameAfter.width(), frameBefore.width(), 1);
  EXPECT_NEAR(frameAfter.height(), frameBefore.height(), 1);
}

TEST_F(RotateViewTest, FourQuarterTurnsBringTheDrawingAndTheNoteBack)
{
  const QImage first = picture();
  const POINT mark = markupWorldToWindow(m_note->markPoint);
  for (int turn = 0; turn < 4; ++turn)
    rotateBy(0);
  EXPECT_EQ(picture(), first);
  EXPECT_EQ(markupWorldToWindow(m_note->markPoint).x, mark.x);
  EXPECT_EQ(markupWorldToWindow(m_note->markPoint).y, mark.y);
  // Half a turn and its three quarters make a whole turn as well.
  rotateBy(1);
  rotateBy(2);
  rotateBy(0);
  rotateBy(1);
  EXPECT_EQ(picture(), first);
}

TEST_F(RotateViewTest, EachQuarterTurnTakesAPointAboutTheCentreToTheNextAxis)
{
  // The roll turns the drawing about the view's centre: in window coordinates (10, 0)
  // from the centre goes to (0, 10), and the point's direction steps through the four
  // axes. The pointer's tip and the note's frame, whose centre lies 10 drawing units
  // right of the camera, step with the drawing and keep their drawing points.
  const QvGePoint3d centre = centrePoint();
  const POINT c = control().worldToWindow(centre);
  m_note->markPoint = markupWindowToWorld(c.x + 10 * 4, c.y);
  const QvGePoint3d camera = dynamic_cast<QvGsBaseVectorizeView&>(*control().activeView()).cameraPosition();
  m_note->boxMin = CPQGePoint(camera.x + 9, camera.y - 1);
  m_note->boxMax = CPQGePoint(camera.x + 11, camera.y + 1);
  const auto frameCentre = [this] {
    return CPQGePoint((m_note->boxMin.x + m_note->boxMax.x) / 2, (m_note->boxMin.y + m_note->boxMax.y) / 2);
  };
  const double middleFromCentre = markupWorldToWindow(frameCentre()).x - c.x;
  const struct
  {
    int x; // the direction of both from the centre on the window
    int y;
    double angle;
  } turns[] = {{0, 1, 0.5 * kGePi}, {-1, 0, kGePi}, {0, -1, 1.5 * kGePi}, {1, 0, 0}};
  const auto axisDistance = [](const PlaneVector& v, double angle) {
    const double off = std::abs(v.angle() - angle);
    return std::min(off, 2 * kGePi - off);
  };
  for (const auto& turn : turns) {
    rotateBy(0);
    const POINT now = control().worldToWindow(centre);
    const POINT at = markupWorldToWindow(m_note->markPoint);
    SCOPED_TRACE(testing::Message() << at.x - now.x << "," << at.y - now.y);
    EXPECT_NEAR(at.x - now.x, turn.x * 40, 1);
    EXPECT_NEAR(at.y - now.y, turn.y * 40, 1);
    EXPECT_NEAR(axisDistance(PlaneVector(at.x - now.x, at.y - now.y), turn.angle), 0.0, 0.05);

    EXPECT_NEAR(frameCentre().x, camera.x + 10, 1e-9);
    EXPECT_NEAR(frameCentre().y, camera.y, 1e-9);
    const POINT middle = markupWorldToWindow(frameCentre());
    EXPECT_NEAR(middle.x - now.x, turn.x * middleFromCentre, 1);
    EXPECT_NEAR(middle.y - now.y, turn.y * middleFromCentre, 1);
  }
}

// A text box on 2000/Polygon.dwg turned with the view.
class TurnedTextBoxTest : public RotateCommandTest
{
protected:
  void SetUp() override
  {
    start(samplePath("2000/Polygon.dwg"));
    ASSERT_NE(control().database(), nullptr);
    ASSERT_TRUE(frame().runCommand(CMainFrame::kTextBoxMarkup));
    clickAt(&control(), QPoint(100, 60));
    control().finishInplaceEdit();
    ASSERT_EQ(control().markups().items().size(), 1u);
    m_box = dynamic_cast<CPQMarkerText*>(control().markups().items().back().get());
    ASSERT_NE(m_box, nullptr);
    m_box->content = "A turned note";
    ASSERT_TRUE(m_box->windowFrame(m_shown));
    m_mark = m_box->markPoint;
  }

  // Both boxes run from their minimum to their maximum, the mark point is the frame's
  // centre and keeps its drawing point, and the frame shows there at its size.
  void expectWellFormedOnTheDrawing(const CPQMarker& note) const
  {
    EXPECT_LT(note.boxMin.x, note.boxMax.x);
    EXPECT_LT(note.boxMin.y, note.boxMax.y);
    EXPECT_LT(note.textMinPoint.x, note.textMaxPoint.x);
    EXPECT_LT(note.textMinPoint.y, note.textMaxPoint.y);
    EXPECT_NEAR(note.markPoint.x, (note.boxMin.x + note.boxMax.x) / 2, 1e-6);
    EXPECT_NEAR(note.markPoint.y, (note.boxMin.y + note.boxMax.y) / 2, 1e-6);
    EXPECT_LT(note.markPoint.distanceTo(m_mark), 1e-5);
    MarkerFrame frame;
    ASSERT_TRUE(note.windowFrame(frame));
    const POINT mark = markupWorldToWindow(m_mark);
    for (const auto& [was, is] : {std::pair{m_shown.width(), frame.width()},
                                  {m_shown.height(), frame.height()},
                                  {int(mark.x), (frame.left + frame.right) / 2},
                                  {int(mark.y), (frame.top + frame.bottom) / 2}})
      EXPECT_NEAR(is, was, 1);
  }

  // A click inside the frame where it is drawn selects the note, and Delete removes it.
  void expectPickedAndDeleted()
  {
    MarkerFrame frame;
    ASSERT_TRUE(m_box->windowFrame(frame));
    clickAt(&control(), QPoint(frame.left + 30, frame.top + 20));
    ASSERT_TRUE(m_box->isSelected());
    sendKey(&control(), Qt::Key_Delete);
    EXPECT_TRUE(m_box->isDeleted());
  }

  CPQMarkerText* m_box = nullptr;
  MarkerFrame m_shown;
  CPQGePoint m_mark;
};

TEST_F(TurnedTextBoxTest, AQuarterTurnKeepsTheNoteWellFormedPickableAndFiledAsShown)
{
  // A note filed on the layout in other letters turns as well: layouts match without case.
  for (const QString& layout : {control().layoutName(), control().layoutName().toLower()}) {
    SCOPED_TRACE(layout.toStdString());
    m_box->setLayoutName(layout);
    MarkerFrame before;
    ASSERT_TRUE(m_box->windowFrame(before));
    rotateBy(0);
    MarkerFrame after;
    ASSERT_TRUE(m_box->windowFrame(after));
    EXPECT_NE(after.left, before.left);
    expectWellFormedOnTheDrawing(*m_box);
    // Written and read back, the note is the same.
    const QImage shown = picture();
    const QString path = QString::fromStdString(m_user.file(layout.toStdString() + ".mrk"));
    ASSERT_TRUE(control().saveMarkupsTo(path));
    ASSERT_TRUE(control().openMarkupsFrom(path));
    const auto* read = dynamic_cast<const CPQMarkerText*>(control().markups().items().back().get());
    ASSERT_NE(read, m_box);
    ASSERT_NE(read, nullptr);
    expectWellFormedOnTheDrawing(*read);
    for (const auto& [written, back] : {std::pair{&m_box->boxMin, &read->boxMin}, {&m_box->boxMax, &read->boxMax},
                                        {&m_box->markPoint, &read->markPoint},
                                        {&m_box->textMinPoint, &read->textMinPoint},
                                        {&m_box->textMaxPoint, &read->textMaxPoint}})
      EXPECT_LT(written->distanceTo(*back), 1e-5);
    EXPECT_EQ(picture(), shown);
    control().markups().items().back()->setDeleted(true);
  }
  expectPickedAndDeleted();
}

TEST_F(TurnedTextBoxTest, AQuarterTurnAndThreeQuartersBackRestoreTheNote)
{
  const CPQMarkerText made = *m_box;
  rotateBy(0);
  rotateBy(2);
  for (const auto& [was, is] : {std::pair{&made.boxMin, &m_box->boxMin}, {&made.boxMax, &m_box->boxMax},
                                {&made.markPoint, &m_box->markPoint}, {&made.textMinPoint, &m_box->textMinPoint},
                                {&made.textMaxPoint, &m_box->textMaxPoint}})
    EXPECT_LT(was->distanceTo(*is), 1e-9);
  expectWellFormedOnTheDrawing(*m_box);
  expectPickedAndDeleted();
}

// On 2000/Polygon.dwg, a text box centred on a vertex and a rectangle centred on another
// with its pointer on a third; the vertices are the saving program's.
class NotesOnVerticesTest : public RotateCommandTest
{
protected:
  static constexpr QvGePoint3d kNoted{28.9217, 8.88171, 0.0};
  static constexpr QvGePoint3d kPointed{30.6459, 5.29844, 0.0};
  static constexpr QvGePoint3d kFramed{34.1471, 3.41302, 0.0};

  void SetUp() override
  {
    start(samplePath("2000/Polygon.dwg"));
    ASSERT_NE(control().database(), nullptr);
    const POINT noted = control().worldToWindow(kNoted);
    ASSERT_TRUE(frame().runCommand(CMainFrame::kTextBoxMarkup));
    clickAt(&control(), QPoint(noted.x - 110, noted.y - 30));
    control().finishInplaceEdit();
    ASSERT_EQ(control().markups().items().size(), 1u);
    auto* box = dynamic_cast<CPQMarkerText*>(control().markups().items().back().get());
    ASSERT_NE(box, nullptr);
    box->content = "VERTEX";
    auto rectangle = std::make_unique<CPQMarkerRect>();
    const POINT framed = control().worldToWindow(kFramed);
    rectangle->initFromWindowRect(framed.x - 40, framed.y - 25, framed.x + 40, framed.y + 25);
    rectangle->markPoint = CPQGePoint(kPointed.x, kPointed.y);
    rectangle->setLayoutName(control().layoutName());
    control().markups().append(std::move(rectangle));
    settle();
    ASSERT_TRUE(liveNote<CPQMarkerText>().windowFrame(m_boxShown));
    ASSERT_TRUE(liveNote<CPQMarkerRect>().windowFrame(m_rectangleShown));
    ASSERT_EQ(liveNote<CPQMarkerText>().lines(), std::vector<std::string>{"VERTEX"});
  }

  // The last live note of the kind.
  template <class Note> Note& liveNote() const
  {
    const auto& items = control().markups().items();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (auto* note = dynamic_cast<Note*>(it->get()); note && !note->isDeleted())
        return *note;
    throw std::logic_error("no such note");
  }

  // Each note's frame and pointer stand on their vertices at their sizes, the text on
  // its one row.
  void expectOnTheVertices() const
  {
    MarkerFrame box, rectangle;
    ASSERT_TRUE(liveNote<CPQMarkerText>().windowFrame(box));
    ASSERT_TRUE(liveNote<CPQMarkerRect>().windowFrame(rectangle));
    const struct
    {
      const char* what;
      QvGePoint3d vertex;
      double x; // the markup's window point
      double y;
    } onVertices[] = {
        {"text box's centre", kNoted, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0},
        {"text box's mark", kNoted, double(box.mark.x), double(box.mark.y)},
        {"rectangle's centre", kFramed, (rectangle.left + rectangle.right) / 2.0,
         (rectangle.top + rectangle.bottom) / 2.0},
        {"rectangle's pointer", kPointed, double(rectangle.mark.x), double(rectangle.mark.y)},
    };
    for (const auto& on : onVertices) {
      SCOPED_TRACE(on.what);
      const POINT vertex = control().worldToWindow(on.vertex);
      EXPECT_NEAR(on.x, vertex.x, 1.5);
      EXPECT_NEAR(on.y, vertex.y, 1.5);
    }
    for (const auto& [was, is] : {std::pair{m_boxShown.width(), box.width()},
                                  {m_boxShown.height(), box.height()},
                                  {m_rectangleShown.width(), rectangle.width()},
                                  {m_rectangleShown.height(), rectangle.height()}})
      EXPECT_NEAR(is, was, 1);
    EXPECT_EQ(liveNote<CPQMarkerText>().lines(), std::vector<std::string>{"VERTEX"});
  }

  MarkerFrame m_boxShown;
  MarkerFrame m_rectangleShown;
};

TEST_F(NotesOnVerticesTest, NotesStayOnTheirVerticesThroughTurnsAndAFileAndAWholeTurnRestoresThePicture)
{
  const QImage first = picture();
  rotateBy(0);
  const QImage turned = picture();
  expectOnTheVertices();
  // Saved after the turn and read back in the notes' place, the picture is the same.
  const QString path = QString::fromStdString(m_user.file("turned.mrk"));
  ASSERT_TRUE(control().saveMarkupsTo(path));
  for (const std::unique_ptr<CPQEntity>& markup : control().markups().items())
    markup->setDeleted(true);
  ASSERT_TRUE(control().openMarkupsFrom(path));
  EXPECT_EQ(picture(), turned);
  // A half turn and three quarters more, then another half: two whole turns.
  rotateBy(1);
  expectOnTheVertices();
  rotateBy(2);
  expectOnTheVertices();
  rotateBy(1);
  EXPECT_EQ(picture(), first);
}

} // namespace
