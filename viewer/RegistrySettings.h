#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QByteArray>
#include <QStringList>

#include <future>

// The program's own values under the current user's "SOFTWARE\Parlinq\QUOVEL", each a
// 32-bit value, and the association of drawing files with the program. Failures are
// silent: reads give the default, writes are skipped. Only the user's part of the
// registry is ever written.

inline constexpr const char16_t* kProductKey = u"SOFTWARE\\Parlinq\\QUOVEL";
inline constexpr const char16_t* kAssociationName = u"Parlinq.Quovel";

// "Background": the drawing background as a colour value (red in the low byte); black
// when missing or not a colour.
COLORREF loadBackgroundSetting();
void saveBackgroundSetting(COLORREF colour);

// "LanguageMode": 0 English, 1 German, -1 not chosen (also for any other stored value).
int loadLanguageMode();
// Only a chosen mode (0 or 1) is written; -1 leaves the stored value alone.
void saveLanguageMode(int mode);

// "RunMode": 1 when the program starts in browser mode; nothing reads it back.
void saveRunMode(int startWithBrowser);

// The sizes the main window keeps in the framework's profile, under the current user's
// "Software\Local AppWizard-Generated Applications\Quovel": "FileBar" ("CX", "CY"), the
// size of the folder bar, which both resizable bars start with, and "Markbar" ("Left",
// "Top", "Right", "Bottom"), the markup tool bar's window rectangle.
struct BarSize
{
  int cx = 0;
  int cy = 0;
};
// Missing or unusable values give 0; a width of 200 when both are below 1.
BarSize loadFileBarSize();
void saveFileBarSize(BarSize size);
void saveMarkupBarRect(const RECT& rect);

// Associates the program with its drawings: "Parlinq.Quovel\Shell\Open\Command" holds
// the program path and "%1", each quoted; "Parlinq.Quovel\DefaultIcon" the path and icon
// 3; ".dxf" and ".dwg" are pointed at "Parlinq.Quovel" when they have no association.
// A value that already holds the right text is not written again.
void writeFileAssociation(const char16_t* programPath);
// Points the extension's key at "Parlinq.Quovel" when the key is missing or its default
// value is empty or blank; another program's association and a key without a default
// value are left alone.
void associateExtension(const char16_t* extension);

// The column widths of a sortable list as its heading stores them, under the framework's
// profile group "ListCtrls" with the list's control id as the entry; empty when missing
// or unreadable.
QByteArray loadListColumnState(int controlId);
void saveListColumnState(int controlId, const QByteArray& bytes);

// The recent-file list of the framework's profile, "Recent File List" ("File1" to
// "File4"): the drawings last opened, the newest first; empty entries are left out.
inline constexpr int kRecentFileCount = 4;
QStringList loadRecentFiles();
void saveRecentFiles(const QStringList& paths);

// The recent-file list as the program holds it: read at its making; each change is there
// at once and saved on a thread of its own, so that the settings file's sync to disk
// (which may take tenths of a second) keeps off the open that changed it. The saves come
// in the order of the changes; the list waits for the last at its end.
class RecentFileList
{
public:
  RecentFileList();
  ~RecentFileList();
  RecentFileList(const RecentFileList&) = delete;
  RecentFileList& operator=(const RecentFileList&) = delete;

  const QStringList& paths() const { return m_paths; }
  void setPaths(const QStringList& paths);

private:
  QStringList m_paths;
  std::shared_future<void> m_saved;
};
