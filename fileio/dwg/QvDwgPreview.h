#pragma once
#include "runtime/QvStreamBuf.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QvDwgPagedContainer;

// The preview block of a drawing file of R13 to the 2007 format, read on its own: its
// entries are the header data, a device-independent bitmap (information header, colour
// table and bits, without a file header) and a metafile, each empty when absent.
struct QvDwgPreviewImage
{
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> bitmap;
  std::vector<std::uint8_t> metafile;

  // The bitmap's size in pixels from its information header; 0, 0 without a bitmap.
  int width() const;
  int height() const;
};

// Reads the preview block whose address the file header holds at byte 13: its sentinels,
// its entry list and the entries, each checked to lie within the file. A block that is
// not there or not whole throws eDwgNeedsRecovery, a file too short eEndOfFile.
QvDwgPreviewImage readDwgPreviewImage(QvStreamBuf* stream);

// The drawing properties of a 2004 or 2007-format file: its texts (in the drawing's code
// page in 2004, UTF-16 in 2007), the times as Julian day and milliseconds, and the
// custom properties.
struct QvDwgSummaryInfo
{
  QvString title;
  QvString subject;
  QvString author;
  QvString keywords;
  QvString comments;
  QvString lastSavedBy;
  QvString revisionNumber;
  QvString hyperlinkBase;
  struct Time
  {
    std::uint32_t day = 0;
    std::uint32_t milliseconds = 0;
  };
  Time totalEditingTime;
  Time created;
  Time updated;
  std::vector<std::pair<QvString, QvString>> customProperties;
};

// Reads the drawing properties of a 2004 or 2007-format file from its SummaryInfo
// section, through the container's maps only; a file without the section gives empty
// properties. Another release throws eInvalidDwgVersion; faults of the container throw
// as it does; a section shorter than its texts throws eDwgNeedsRecovery.
QvDwgSummaryInfo readDwgSummaryInfo(QvStreamBuf* stream);
// The same from a container already open, as a loader holds it.
QvDwgSummaryInfo readContainerSummaryInfo(const QvDwgPagedContainer& container);

// The application information of a 2004-format file: the name of its list and the texts
// of the program that wrote the file (its version, a comment, its product information).
struct QvDwgAppInfo
{
  QvString listName;
  std::vector<QvString> texts;
};

// Reads the AppInfo section of a 2004-format file through the container's maps only: a
// format word, the list name, a count of texts and each text after its 16-byte checksum,
// the texts in UTF-16. A file without the section gives empty information; a section of
// another format or shorter than its texts throws eDwgNeedsRecovery.
QvDwgAppInfo readDwgAppInfo(QvStreamBuf* stream);
