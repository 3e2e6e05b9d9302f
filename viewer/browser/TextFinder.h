#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QvDbHostAppServices;
class QvString;

// Finds the drawings of a folder, and of its subfolders when asked, whose texts hold a
// text: first every DWG and DXF file is collected, then each drawing is read through the
// host services and the texts, attributes and multiline texts that lie directly in its
// layouts are tested. All of it runs on the caller's thread.
class TextFinder
{
public:
  QString searchText;
  // A text matches only when it equals the search text without regard to case; else
  // when it contains the search text, letter case counting.
  bool wholeText = false;
  bool includeSubfolders = false;
  // Full paths and file names: after the collection every drawing found, after the
  // search the matches, also when it was stopped.
  QStringList foundPaths;
  QStringList foundNames;
  // Called with a status line before each folder and each drawing; false stops the work.
  std::function<bool(const QString& status)> progress;

  // Adds the drawings of the folder: those of its subfolders first, depth first and each
  // real folder once however links lead back to it, then its own DWG and its own DXF
  // files, each by name. False when progress stopped it.
  bool collectFolder(const QString& folder);
  // Collects the folder and searches what it holds; false when progress stopped either,
  // with the matches found before (none when the collection was stopped).
  bool run(const QString& folder, QvDbHostAppServices& host);
  // Reads every collected drawing and keeps the matching ones; false when progress
  // stopped it, with the matches found before.
  bool searchFiles(QvDbHostAppServices& host);
  // Whether the drawing holds a matching text; a drawing that cannot be read does not.
  bool searchDrawing(QvDbHostAppServices& host, const QString& path) const;
  bool matches(const QvString& text) const;

private:
  bool collectFolder(const QString& folder, QStringList& visited);
  bool keepGoing(const QString& status) const { return !progress || progress(status); }
};
