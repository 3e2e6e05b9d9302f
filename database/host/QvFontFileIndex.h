#pragma once
#include "runtime/QvString.h"

#include <mutex>
#include <string>
#include <vector>

// The font files below a list of folders, indexed by file name. Built on first use and
// kept; safe to share between threads. Typefaces are found through fontconfig instead.
class QvFontFileIndex
{
public:
  explicit QvFontFileIndex(std::vector<std::string> folders);

  // The full path of the file of that name (letter case ignored), empty when none.
  QvString findFile(const QvString& fileName);

  // The index of the system's font folders (the user's and the data folders' "fonts").
  static QvFontFileIndex& systemFonts();

private:
  struct FileEntry
  {
    QvString lowerName;
    QvString path;
  };

  void ensureFiles();

  std::vector<std::string> m_folders;
  std::mutex m_mutex;
  bool m_filesRead = false;
  std::vector<FileEntry> m_files;
};

// The folders the system keeps fonts in: $XDG_DATA_HOME/fonts (or ~/.local/share/fonts),
// ~/.fonts and "fonts" and "hershey-fonts" (stroke fonts) in each of $XDG_DATA_DIRS (or
// /usr/local/share and /usr/share).
std::vector<std::string> systemFontFolders();
