#include "fileio/dwg/DwgLoadingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One run of a meter: its text, its limit and the steps taken before it stopped.
struct MeterRun
{
  std::string text;
  int limit = 0;
  int steps = 0;
  bool stopped = false;
};

// Host services whose meter keeps every run it is given.
class RecordingHost : public QvDbHostAppServices
{
public:
  QvDbHostAppProgressMeter* acquireProgressMeter() override { return &m_meter; }
  const std::vector<MeterRun>& runs() const { return m_meter.runs; }

private:
  struct Meter : QvDbHostAppProgressMeter
  {
    void start(const QvString& text) override { runs.push_back(MeterRun{text.toUtf8(), limit, 0, false}); }
    void setLimit(int steps) override
    {
      limit = steps;
      if (!runs.empty() && !runs.back().stopped)
        runs.back().limit = steps;
    }
    void step() override
    {
      if (!runs.empty() && !runs.back().stopped)
        ++runs.back().steps;
    }
    void stop() override
    {
      if (!runs.empty())
        runs.back().stopped = true;
    }
    int limit = 0;
    std::vector<MeterRun> runs;
  } m_meter;
};

class QvDbDatabaseReadingTest : public DwgLoadingTest
{
protected:
  QvStaticRxObject<RecordingHost> m_recording;
};

// The run of the text, or null.
const MeterRun* findRun(const std::vector<MeterRun>& runs, const std::string& text)
{
  for (const MeterRun& run : runs)
    if (run.text == text)
      return &run;
  return nullptr;
}

} // namespace

// After the read's own steps the meter moves through the passes that complete the load:
// a step for each, up to its limit, and the header round trip of 2000 and later drawings
// in three steps of its own.
TEST_F(QvDbDatabaseReadingTest, TheMeterMovesThroughThePassesAfterTheRead)
{
  struct Case
  {
    const char* sample;
    const char* read;
    int completionPasses;
    bool headerRoundTrip;
  };
  const Case cases[] = {
      {"example_2000.dwg", "Loading objects...", 2, true},   {"example_2007.dwg", "Loading objects...", 2, true},
      {"example_r14.dwg", "Loading objects...", 2, true},    {"example_r14.dxf", "Loading DXF file...", 3, false},
      {"example_2018.dxf", "Loading DXF file...", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::size_t before = m_recording.runs().size();
    ASSERT_TRUE(m_recording.readFile(samplePath(c.sample), kShareDenyWrite, false, QvString()));
    const std::vector<MeterRun> runs(m_recording.runs().begin() + std::ptrdiff_t(before), m_recording.runs().end());
    const MeterRun* read = findRun(runs, c.read);
    const MeterRun* completion = findRun(runs, "Completing the load...");
    ASSERT_TRUE(read && completion);
    EXPECT_LT(read, completion);
    EXPECT_EQ(completion->limit, c.completionPasses);
    EXPECT_EQ(completion->steps, c.completionPasses);
    EXPECT_TRUE(completion->stopped);
    const MeterRun* roundTrip = findRun(runs, "Resolving header round trip...");
    ASSERT_EQ(roundTrip != nullptr, c.headerRoundTrip);
    if (roundTrip) {
      EXPECT_EQ(roundTrip, &runs.back());
      EXPECT_EQ(roundTrip->limit, 3);
      EXPECT_EQ(roundTrip->steps, 3);
      EXPECT_TRUE(roundTrip->stopped);
    }
  }
}

// A partial load leaves the objects in the file and has no passes over them to show;
// the header round trip still runs, in its own three steps: the objects it reads from
// the file on demand do not step the meter past its limit.
TEST_F(QvDbDatabaseReadingTest, APartialLoadShowsOnlyTheHeaderRoundTrip)
{
  for (const char* sample : {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg"}) {
    SCOPED_TRACE(sample);
    const std::size_t before = m_recording.runs().size();
    ASSERT_TRUE(m_recording.readFile(samplePath(sample), kShareDenyWrite, true, QvString()));
    const std::vector<MeterRun> runs(m_recording.runs().begin() + std::ptrdiff_t(before), m_recording.runs().end());
    EXPECT_FALSE(findRun(runs, "Completing the load..."));
    const MeterRun* roundTrip = findRun(runs, "Resolving header round trip...");
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(roundTrip->limit, 3);
    EXPECT_EQ(roundTrip->steps, 3);
    EXPECT_TRUE(roundTrip->stopped);
  }
}
