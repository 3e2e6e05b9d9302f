#pragma once
#include "runtime/QvString.h"

#include <mutex>
#include <string>
#include <vector>

// One typeface a TrueType or OpenType file carries.
struct QvFontFaceInfo
{
  // The family name the system's font lists give (name 1 of the file's naming table).
  QvString family;
  bool bold = false;
  bool italic = false;
};

class QvStreamBuf;

// The faces of a TrueType or OpenType file or collection, one per font; empty when the
// stream holds no font. A damaged font is left out.
std::vector<QvFontFaceInfo> readFontFaces(QvStreamBuf& stream);

// The font files below a list of folders, indexed by file name and by typeface. Built on
// first use and kept; safe to share between threads.
class QvFontFileIndex
{
public:
  explicit QvFontFileIndex(std::vector<std::string> folders);

  // The full path of the file of that name (letter case ignored), empty when none.
  QvString findFile(const QvString& fileName);
  // The full path of the file that carries the face (letter case ignored): the file of
  // the asked weight and slant, else the family's regular file, else any of its files.
  // Empty when no file carries the family.
  QvString findFace(const QvString& family, bool bold, bool italic);

  // The index of the system's font folders (the user's and the data folders' "fonts").
  static QvFontFileIndex& systemFonts();

private:
  struct FileEntry
  {
    QvString lowerName;
    QvString path;
  };
  struct FaceEntry
  {
    QvString lowerFamily;
    bool bold;
    bool italic;
    QvString path;
  };

  void ensureFiles();
  void ensureFaces();

  std::vector<std::string> m_folders;
  std::mutex m_mutex;
  bool m_filesRead = false;
  bool m_facesRead = false;
  std::vector<FileEntry> m_files;
  std::vector<FaceEntry> m_faces;
};

// The folders the system keeps fonts in: $XDG_DATA_HOME/fonts (or ~/.local/share/fonts),
// ~/.fonts and "fonts" and "hershey-fonts" (stroke fonts) in each of $XDG_DATA_DIRS (or
// /usr/local/share and /usr/share).
std::vector<std::string> systemFontFolders();
