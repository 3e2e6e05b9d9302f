#pragma once
#include "runtime/QvCodePageMapper.h"

#include <QString>

#include <string>
#include <string_view>

// Markup files ".mrk" on disk: one line of tag text in a narrow code page, the system's
// default narrow one unless another is named. Both operations give the reason of a
// failure in words, empty on success.

// A larger file is not read: no drawing's markups come near it.
constexpr qint64 kMaxMarkupFileSize = qint64(16) << 20;

// Writes the text (UTF-8) through a save file: a save that fails leaves the old file
// byte for byte.
QString saveMarkupFile(const QString& path, std::string_view text, int codePage = kDefaultNarrowCodePage);
// Reads the whole file's text (UTF-8), refusing a file over the size cap.
QString loadMarkupFile(const QString& path, std::string& text, int codePage = kDefaultNarrowCodePage);
// The path as a markup file's: ".mrk" added unless the name ends in it (in any case).
QString withMarkupExtension(const QString& path);
// The drawing path with its file name's extension, if any, replaced by ".mrk".
QString proposedMarkupPath(const QString& drawingPath);
// The markup file the mail command attaches: the drawing path with its file name's
// extension, if any, replaced by "Mail.mrk"; never the drawing itself.
QString mailMarkupPath(const QString& drawingPath);
