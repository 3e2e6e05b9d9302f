#pragma once
#include "runtime/QvString.h"

#include <string>

// Paths as drawings name them: slashes and backslashes both separate folders, a leading
// drive letter ("C:") names no folder here, and a name whose exact path is missing is
// matched in its folder without regard to letter case.

// The path in the form the system's file calls take (UTF-8); empty for a path with an
// embedded zero, which names no file.
std::string systemPathOf(const QvString& path);
// The path with slashes only and without a leading drive letter.
QvString nativePath(const QvString& path);
// The last part of the path, after its last slash or backslash.
QvString bareFileName(const QvString& path);
// The path without its last part and separator; empty when it has no folder.
QvString folderOf(const QvString& path);
QvString joinPath(const QvString& folder, const QvString& name);
// Starts at a root: a separator or a drive letter.
bool isAbsolutePath(const QvString& path);

// The existing path that the path names (relative paths from the working folder): the
// exact path when it exists, else the path whose every missing part is the entry of its
// folder equal to it without regard to letter case (the first in byte order when several
// are). The path comes back without "." and ".." parts; empty when there is none.
QvString findPathNoCase(const QvString& path);
// A regular file that this process may read.
bool isReadableFile(const QvString& path);
// findPathNoCase for readable files only; empty when the path names none.
QvString findReadableFile(const QvString& path);
