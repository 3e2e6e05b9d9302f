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

TEST_F(RotateViewTest, AQuarterTurnTurnsTheDrawingAndThePointerAboutTheViewCentreAndKeepsTheFrame)
{
  const QvGePoint3d centre = centrePoint();
  const POINT before = control().worldToWindow(m_note->markPoint.toPoint3d());
  const CPQGePoint markBefore = m_note->markPoint;
  MarkerFrame frameBefore;
  ASSERT_TRUE(m_note->windowFrame(frameBefore));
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
  // The frame turns with the view and keeps its pixels.
  MarkerFrame frameAfter;
  ASSERT_TRUE(m_note->windowFrame(frameAfter));
  EXPECT_EQ(frameAfter.mark.x, after.x);
  EXPECT_EQ(frameAfter.mark.y, after.y);
  for (const auto& [was, is] : {std::pair{frameBefore.left, frameAfter.left}, {frameBefore.top, frameAfter.top},
                                {frameBefore.right, frameAfter.right}, {frameBefore.bottom, frameAfter.bottom}})
    EXPECT_NEAR(is, was, 1);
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
  // The roll turns the drawing and the pointers' tips about the view's centre: in window
  // coordinates (10, 0) from the centre goes to (0, 10), and the point's direction steps
  // through the four axes. The note's frame turns with the view about the camera: its
  // centre (10, 0) from it becomes (0, 10), and it keeps its pixel in the window.
  const QvGePoint3d centre = centrePoint();
  const POINT c = control().worldToWindow(centre);
  m_note->markPoint = markupWindowToWorld(c.x + 10 * 4, c.y);
  const QvGePoint3d camera = dynamic_cast<QvGsBaseVectorizeView&>(*control().activeView()).cameraPosition();
  m_note->boxMin = CPQGePoint(camera.x + 9, camera.y - 1);
  m_note->boxMax = CPQGePoint(camera.x + 11, camera.y + 1);
  const auto frameCentre = [this] {
    return CPQGePoint((m_note->boxMin.x + m_note->boxMax.x) / 2, (m_note->boxMin.y + m_note->boxMax.y) / 2);
  };
  const POINT middle = markupWorldToWindow(frameCentre());
  const struct
  {
    int x; // the pointer's tip from the centre, window pixels
    int y;
    double middleX; // the frame's centre from the camera, drawing units
    double middleY;
    double angle; // the direction of both
  } turns[] = {{0, 40, 0, 10, 0.5 * kGePi}, {-40, 0, -10, 0, kGePi}, {0, -40, 0, -10, 1.5 * kGePi}, {40, 0, 10, 0, 0}};
  const auto axisDistance = [](const PlaneVector& v, double angle) {
    const double off = std::abs(v.angle() - angle);
    return std::min(off, 2 * kGePi - off);
  };
  for (const auto& turn : turns) {
    rotateBy(0);
    const POINT now = control().worldToWindow(centre);
    const POINT at = markupWorldToWindow(m_note->markPoint);
    SCOPED_TRACE(testing::Message() << at.x - now.x << "," << at.y - now.y);
    EXPECT_NEAR(at.x - now.x, turn.x, 1);
    EXPECT_NEAR(at.y - now.y, turn.y, 1);
    EXPECT_NEAR(axisDistance(PlaneVector(at.x - now.x, at.y - now.y), turn.angle), 0.0, 0.05);

    const PlaneVector fromCamera = frameCentre().vectorTo(CPQGePoint(camera.x, camera.y));
    EXPECT_NEAR(fromCamera.x, turn.middleX, 1e-9);
    EXPECT_NEAR(fromCamera.y, turn.middleY, 1e-9);
    EXPECT_NEAR(axisDistance(fromCamera, turn.angle), 0.0, 1e-9);
    EXPECT_NEAR(markupWorldToWindow(frameCentre()).x, middle.x, 1);
    EXPECT_NEAR(markupWorldToWindow(frameCentre()).y, middle.y, 1);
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
  }

  // Both boxes run from their minimum to their maximum, the mark point is the frame's
  // centre, and the note is drawn where it was made.
  void expectWellFormedInPlace(const CPQMarker& note) const
  {
    EXPECT_LT(note.boxMin.x, note.boxMax.x);
    EXPECT_LT(note.boxMin.y, note.boxMax.y);
    EXPECT_LT(note.textMinPoint.x, note.textMaxPoint.x);
    EXPECT_LT(note.textMinPoint.y, note.textMaxPoint.y);
    EXPECT_NEAR(note.markPoint.x, (note.boxMin.x + note.boxMax.x) / 2, 1e-6);
    EXPECT_NEAR(note.markPoint.y, (note.boxMin.y + note.boxMax.y) / 2, 1e-6);
    MarkerFrame frame;
    ASSERT_TRUE(note.windowFrame(frame));
    for (const auto& [was, is] : {std::pair{m_shown.left, frame.left}, {m_shown.top, frame.top},
                                  {m_shown.right, frame.right}, {m_shown.bottom, frame.bottom},
                                  {m_shown.mark.x, frame.mark.x}, {m_shown.mark.y, frame.mark.y}})
      EXPECT_NEAR(is, was, 1);
  }

  // A click inside the frame where it is drawn selects the note, and Delete removes it.
  void expectPickedAndDeleted()
  {
    clickAt(&control(), QPoint(m_shown.left + 30, m_shown.top + 20));
    ASSERT_TRUE(m_box->isSelected());
    sendKey(&control(), Qt::Key_Delete);
    EXPECT_TRUE(m_box->isDeleted());
  }

  CPQMarkerText* m_box = nullptr;
  MarkerFrame m_shown;
};

TEST_F(TurnedTextBoxTest, AQuarterTurnKeepsTheNoteWellFormedPickableAndFiledAsShown)
{
  // A note filed on the layout in other letters turns as well: layouts match without case.
  for (const QString& layout : {control().layoutName(), control().layoutName().toLower()}) {
    SCOPED_TRACE(layout.toStdString());
    m_box->setLayoutName(layout);
    const CPQGePoint markBefore = m_box->markPoint;
    rotateBy(0);
    EXPECT_GT(m_box->markPoint.distanceTo(markBefore), 1e-6);
    expectWellFormedInPlace(*m_box);
    // Written and read back, the note is the same.
    const QImage shown = picture();
    const QString path = QString::fromStdString(m_user.file(layout.toStdString() + ".mrk"));
    ASSERT_TRUE(control().saveMarkupsTo(path));
    ASSERT_TRUE(control().openMarkupsFrom(path));
    const auto* read = dynamic_cast<const CPQMarkerText*>(control().markups().items().back().get());
    ASSERT_NE(read, m_box);
    ASSERT_NE(read, nullptr);
    expectWellFormedInPlace(*read);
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
  expectWellFormedInPlace(*m_box);
  expectPickedAndDeleted();
}

} // namespace
