#include "viewer/DrawingReadAhead.h"

#include "DamagedSamples.h"
#include "DwgCtrlTestSupport.h"
#include "viewer/ViewerHostAppServices.h"

#include <optional>

// The drawing named at the window program's launch, read on a thread of its own: the
// control's open of its path takes it and shows what an open on the control's own thread
// shows, a damaged one recovered with the same report and a missing one with the same
// error; an open of another path reads that one itself.

namespace {

// What an open of the path leaves in a control: the picture, the recovery report and the
// error, with the drawing read ahead or not; and whether a read ahead was left untaken.
struct Opened
{
  int result = 0;
  Picture shown;
  QStringList report;
  QString error;
  bool aheadLeft = false;
};

// Whether a read ahead of the path was there to take (it is taken now).
bool takeLeftOver(CPQDwgCtrl& control, const QString& path)
{
  RecoveryReport report;
  try {
    return bool(DrawingReadAhead::take(path, control.services().hostServices().progressMeter(), report));
  }
  catch (const QvError&) {
    return true;
  }
}

class DrawingReadAheadTest : public DwgCtrlTest
{
protected:
  static Opened open(const QString& path, const QString& readAheadPath)
  {
    CPQDwgCtrl control;
    place(control);
    std::optional<DrawingReadAhead> ahead;
    if (!readAheadPath.isEmpty())
      ahead.emplace(control.services().hostServices(), readAheadPath);
    Opened opened;
    opened.result = control.OpenDwg(path);
    if (opened.result)
      opened.shown = shownPicture(control);
    opened.report = control.recoveryReport();
    opened.error = control.lastOpenError();
    opened.aheadLeft = !readAheadPath.isEmpty() && takeLeftOver(control, readAheadPath);
    return opened;
  }

  static void expectSame(const Opened& ahead, const Opened& plain)
  {
    EXPECT_EQ(ahead.result, plain.result);
    EXPECT_EQ(ahead.shown.pixels, plain.shown.pixels);
    EXPECT_EQ(ahead.report, plain.report);
    EXPECT_EQ(ahead.error, plain.error);
  }
};

TEST_F(DrawingReadAheadTest, TheOpenOfItsPathShowsWhatAPlainOpenShows)
{
  TempFolder folder;
  const QString cut = QString::fromStdString(cutSampleCopy(folder, "example_2000.dwg", 90));
  const QString missing = QString::fromStdString(folder.file("missing.dwg"));
  for (const QString& path : {samplePath("example_2007.dwg"), samplePath("example_2018.dxf"), cut, missing}) {
    SCOPED_TRACE(path.toStdString());
    const Opened plain = open(path, QString());
    const Opened ahead = open(path, path);
    expectSame(ahead, plain);
    EXPECT_FALSE(ahead.aheadLeft);
  }
  EXPECT_FALSE(open(cut, cut).report.isEmpty());
  EXPECT_FALSE(open(missing, missing).error.isEmpty());
}

TEST_F(DrawingReadAheadTest, AnOpenOfAnotherPathLeavesItAlone)
{
  const QString shown = samplePath("example_2000.dwg");
  const Opened beside = open(shown, samplePath("example_2007.dwg"));
  expectSame(beside, open(shown, QString()));
  EXPECT_TRUE(beside.aheadLeft);
}

}
