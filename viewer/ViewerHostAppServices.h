#pragma once
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvArray.h"
#include "services/QvHostSystemServices.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// While false, the toolkit's progress steps leave the program's progress display alone;
// find text clears it for its search.
extern std::atomic<bool> progressMeterEnabled;

// The program's progress meter: each step shows the whole percent reached through the
// display routine the main window installs, while progressMeterEnabled is set; stop
// shows 0. A step also runs the pump the window installs, at the first step after start
// and then no more often than every kPumpInterval, so that a long read still lets the
// window paint, also while progressMeterEnabled is clear (find text's dialog).
// Work on another thread than the meter's own (a drawing read ahead) only counts its
// steps; the meter's own thread shows them through keepUp while it waits.
class ViewerProgressMeter : public QvDbHostAppProgressMeter
{
public:
  static constexpr std::chrono::milliseconds kPumpInterval{50};

  void start(const QvString& displayText) override;
  void stop() override;
  void step() override;
  void setLimit(int stepCount) override;
  // On the meter's own thread: shows the percent the steps reached and runs the pump
  // when due.
  void keepUp();

  // Receives the percent to show; none installed shows nothing.
  void setDisplay(std::function<void(int percent)> display) { m_display = std::move(display); }
  // Lets pending events through; never run from inside itself.
  void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
  bool onOwnThread() const { return std::this_thread::get_id() == m_ownThread; }
  void show(int percent);
  void pumpWhenDue();

  const std::thread::id m_ownThread = std::this_thread::get_id();
  std::function<void(int)> m_display;
  std::function<void()> m_pump;
  // The time of the last pump; the epoch after start, so the first step pumps.
  std::chrono::steady_clock::time_point m_pumped;
  bool m_pumping = false;
  std::atomic<int> m_limit = 0;
  std::atomic<int> m_done = 0;
  int m_shown = -1;
};

// The program's host services, with the system services they own: warnings are dropped,
// loaders check CRCs, fonts are also looked for in the font folders the user configured,
// TrueType faces are found among the system's font files, and progress goes to the
// program's meter.
class ViewerHostAppServices : public QvDbHostAppServices
{
public:
  // Reads the double-buffer switch of the profile and the font folders.
  ViewerHostAppServices();

  // The system services these services own: the toolkit is to be started on them.
  QvHostSystemServices* systemServices() const override;
  void warningText(const QvString& text) const override {}
  bool wantsCrcCheck() const override { return true; }
  // The base search first; then, for fonts, shapes, TrueType, patterns and font maps,
  // the configured font folders with the base search's extension rule.
  QvString locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const override;
  QvDbHostAppProgressMeter* acquireProgressMeter() override { return &m_progressMeter; }
  ViewerProgressMeter& progressMeter() { return m_progressMeter; }

  // The profile's "Enable Double Buffer" (1 unless it says otherwise).
  bool doubleBufferEnabled() const { return m_doubleBuffer; }

  // The folders (each ending in a backslash) searched for shape and big fonts.
  QvArray<QvString>& fontFolders() { return m_fontFolders; }
  const QvArray<QvString>& fontFolders() const { return m_fontFolders; }
  // Fills the array from the "FontPath" value of "SOFTWARE\Quovel", of any length (the
  // user's, else the machine's when the user has none or an empty one): the pieces
  // between ";", and a non-empty rest after the last one.
  static void readFontFolders(QvArray<QvString>& folders);
  // Stores the folders as the user's "FontPath", each followed by ";"; false when the
  // user's settings cannot be written.
  static bool writeFontFolders(const QvArray<QvString>& folders);

private:
  QvStaticRxObject<QvHostSystemServices> m_systemServices;
  ViewerProgressMeter m_progressMeter;
  QvArray<QvString> m_fontFolders;
  bool m_doubleBuffer = true;
};
