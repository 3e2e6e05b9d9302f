#include "viewer/CRotateDlg.h"

#include "ViewerAppTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "viewer/markups/CPQMarkerRect.h"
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

// The rotate command on example_2000.dwg with a note over it.
class RotateViewTest : public ViewerAppTest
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

  CPQMarkerRect* m_note = nullptr;
};

TEST_F(RotateViewTest, AQuarterTurnTurnsTheDrawingAndItsNotesAboutTheViewCentre)
{
  const QvGePoint3d centre = centrePoint();
  const POINT before = control().worldToWindow(m_note->markPoint.toPoint3d());
  const CPQGePoint markBefore = m_note->markPoint;
  const QImage first = picture();
  rotateBy(0);
  EXPECT_NE(picture(), first);
  // The drawing turns a quarter about the centre: what lay right of it lies below it
  // (window y grows downward).
  const POINT centreAfter = control().worldToWindow(centre);
  const POINT after = control().worldToWindow(m_note->markPoint.toPoint3d());
  EXPECT_NEAR(after.x - centreAfter.x, centreAfter.y - before.y, 1);
  EXPECT_NEAR(after.y - centreAfter.y, before.x - centreAfter.x, 1);
  // The note keeps its drawing point, so it stays on the drawing.
  EXPECT_EQ(m_note->markPoint.x, markBefore.x);
  EXPECT_EQ(m_note->markPoint.y, markBefore.y);
  EXPECT_EQ(markupWorldToWindow(m_note->markPoint).x, after.x);
  EXPECT_EQ(markupWorldToWindow(m_note->markPoint).y, after.y);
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
  // corner (10, 0) from it becomes (0, 10), and it keeps its pixel in the window.
  const QvGePoint3d centre = centrePoint();
  const POINT c = control().worldToWindow(centre);
  m_note->markPoint = markupWindowToWorld(c.x + 10 * 4, c.y);
  const QvGePoint3d camera = dynamic_cast<QvGsBaseVectorizeView&>(*control().activeView()).cameraPosition();
  m_note->boxMin = CPQGePoint(camera.x + 10, camera.y);
  const POINT corner = markupWorldToWindow(m_note->boxMin);
  const struct
  {
    int x; // the pointer's tip from the centre, window pixels
    int y;
    double cornerX; // the frame's corner from the camera, drawing units
    double cornerY;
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

    const PlaneVector fromCamera = m_note->boxMin.vectorTo(CPQGePoint(camera.x, camera.y));
    EXPECT_NEAR(fromCamera.x, turn.cornerX, 1e-9);
    EXPECT_NEAR(fromCamera.y, turn.cornerY, 1e-9);
    EXPECT_NEAR(axisDistance(fromCamera, turn.angle), 0.0, 1e-9);
    EXPECT_NEAR(markupWorldToWindow(m_note->boxMin).x, corner.x, 1);
    EXPECT_NEAR(markupWorldToWindow(m_note->boxMin).y, corner.y, 1);
  }
}

} // namespace
