#include "database/host/QvFontFileIndex.h"

#include "database/host/FileStreamBase.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

constexpr std::uint32_t tag(const char (&text)[5])
{
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// Bounds against damaged files: fonts in a collection and the size of a naming table.
constexpr std::uint32_t kMaxCollectionFonts = 256;
constexpr std::uint32_t kMaxNameTableBytes = 1 << 20;
// Bounds of the folder walk.
constexpr int kMaxFolderDepth = 16;
constexpr std::size_t kMaxIndexedFiles = 200000;

constexpr std::uint16_t kNameFamily = 1;
constexpr std::uint16_t kNameSubfamily = 2;

std::uint16_t bigEndian16(const std::uint8_t* bytes)
{
  return std::uint16_t(bytes[0] << 8 | bytes[1]);
}

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
  return std::uint32_t(bigEndian16(bytes)) << 16 | bigEndian16(bytes + 2);
}

// Reads count bytes at an offset; offsets beyond what a stream can reach end as the
// end of the stream does.
std::vector<std::uint8_t> readAt(QvStreamBuf& stream, std::uint64_t offset, std::uint32_t count)
{
  if (offset > std::uint64_t(INT32_MAX))
    raiseError(eEndOfFile);
  stream.moveTo(std::int32_t(offset), kSeekFromStart);
  if (count > stream.size() - stream.position())
    raiseError(eEndOfFile);
  std::vector<std::uint8_t> bytes(count);
  if (count > 0)
    stream.readBlock(bytes.data(), count);
  return bytes;
}

struct TableRecord
{
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  bool present = false;
};

// A name of the naming table: Windows records (UTF-16, US English first) before Unicode
// ones, Macintosh Roman records (read as Latin-1) last.
QvString readName(const std::vector<std::uint8_t>& table, std::uint16_t wantedId)
{
  if (table.size() < 6)
    return QvString();
  const std::uint32_t count = bigEndian16(&table[2]);
  const std::uint32_t stringsStart = bigEndian16(&table[4]);
  int bestScore = 0;
  QvString best;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = 6 + std::size_t(i) * 12;
    if (record + 12 > table.size())
      break;
    const std::uint16_t platform = bigEndian16(&table[record]);
    const std::uint16_t encoding = bigEndian16(&table[record + 2]);
    const std::uint16_t language = bigEndian16(&table[record + 4]);
    const std::uint16_t nameId = bigEndian16(&table[record + 6]);
    const std::size_t length = bigEndian16(&table[record + 8]);
    const std::size_t start = std::size_t(stringsStart) + bigEndian16(&table[record + 10]);
    if (nameId != wantedId || start + length > table.size())
      continue;
    int score = 0;
    bool wide = true;
    if (platform == 3 && (encoding == 1 || encoding == 0))
      score = language == 0x409 ? 4 : 3;
    else if (platform == 0)
      score = 2;
    else if (platform == 1 && encoding == 0) {
      score = 1;
      wide = false;
    }
    if (score <= bestScore)
      continue;
    std::u16string text;
    if (wide) {
      for (std::size_t at = start; at + 1 < start + length; at += 2)
        text.push_back(char16_t(bigEndian16(&table[at])));
    }
    else {
      for (std::size_t at = start; at < start + length; ++at)
        text.push_back(char16_t(table[at]));
    }
    bestScore = score;
    best = QvString(text.data(), int(text.size()));
  }
  return best;
}

bool readFace(QvStreamBuf& stream, std::uint32_t start, QvFontFaceInfo& face)
{
  const std::vector<std::uint8_t> header = readAt(stream, start, 12);
  const std::uint32_t version = bigEndian32(header.data());
  if (version != 0x00010000 && version != tag("OTTO") && version != tag("true"))
    return false;
  const std::uint32_t tableCount = bigEndian16(&header[4]);
  const std::vector<std::uint8_t> directory = readAt(stream, std::uint64_t(start) + 12, tableCount * 16);
  TableRecord name, os2, head;
  for (std::uint32_t i = 0; i < tableCount; ++i) {
    const std::uint8_t* record = &directory[std::size_t(i) * 16];
    TableRecord table{bigEndian32(record + 8), bigEndian32(record + 12), true};
    switch (bigEndian32(record)) {
    case tag("name"):
      name = table;
      break;
    case tag("OS/2"):
      os2 = table;
      break;
    case tag("head"):
      head = table;
      break;
    }
  }
  if (!name.present || name.length > kMaxNameTableBytes)
    return false;
  const std::vector<std::uint8_t> names = readAt(stream, name.offset, name.length);
  face.family = readName(names, kNameFamily);
  if (face.family.isEmpty())
    return false;
  // The style bits: OS/2 selection flags (italic bit 0, bold bit 5), else the header's
  // style (bold bit 0, italic bit 1), else the words of the style name.
  if (os2.present && os2.length >= 64) {
    const std::uint16_t selection = bigEndian16(readAt(stream, std::uint64_t(os2.offset) + 62, 2).data());
    face.italic = (selection & 0x1) != 0;
    face.bold = (selection & 0x20) != 0;
  }
  else if (head.present && head.length >= 46) {
    const std::uint16_t style = bigEndian16(readAt(stream, std::uint64_t(head.offset) + 44, 2).data());
    face.bold = (style & 0x1) != 0;
    face.italic = (style & 0x2) != 0;
  }
  else {
    const QvString subfamily = readName(names, kNameSubfamily);
    face.bold = subfamily.findText(u"Bold") >= 0;
    face.italic = subfamily.findText(u"Italic") >= 0 || subfamily.findText(u"Oblique") >= 0;
  }
  return true;
}

QvString lowerCase(const QvString& text)
{
  QvString lower = text;
  lower.toLowerInPlace();
  return lower;
}

bool isFontFile(const std::filesystem::path& path)
{
  const QvString extension = lowerCase(QvString::fromUtf8(path.extension().string()));
  return extension == u".ttf" || extension == u".ttc" || extension == u".otf" || extension == u".otc";
}

void appendFolder(std::vector<std::string>& folders, const char* base, const char* tail)
{
  if (base && *base)
    folders.push_back(std::string(base) + tail);
}

}

std::vector<QvFontFaceInfo> readFontFaces(QvStreamBuf& stream)
{
  std::vector<QvFontFaceInfo> faces;
  try {
    stream.toStart();
    const std::vector<std::uint8_t> header = readAt(stream, 0, 12);
    std::vector<std::uint32_t> starts;
    if (bigEndian32(header.data()) == tag("ttcf")) {
      const std::uint32_t fontCount = std::min(bigEndian32(&header[8]), kMaxCollectionFonts);
      const std::vector<std::uint8_t> offsets = readAt(stream, 12, fontCount * 4);
      for (std::uint32_t i = 0; i < fontCount; ++i)
        starts.push_back(bigEndian32(&offsets[std::size_t(i) * 4]));
    }
    else {
      starts.push_back(0);
    }
    for (std::uint32_t start : starts) {
      try {
        QvFontFaceInfo face;
        if (readFace(stream, start, face))
          faces.push_back(face);
      }
      catch (const QvError&) {
        // A damaged font of a collection leaves the others readable.
      }
    }
  }
  catch (const QvError&) {
  }
  return faces;
}

QvFontFileIndex::QvFontFileIndex(std::vector<std::string> folders)
    : m_folders(std::move(folders))
{
}

void QvFontFileIndex::ensureFiles()
{
  if (m_filesRead)
    return;
  m_filesRead = true;
  namespace fs = std::filesystem;
  for (const std::string& folder : m_folders) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
      if (walk.depth() >= kMaxFolderDepth)
        walk.disable_recursion_pending();
      std::error_code typeError;
      if (!walk->is_regular_file(typeError) || m_files.size() >= kMaxIndexedFiles)
        continue;
      const QvString name = QvString::fromUtf8(walk->path().filename().string());
      m_files.push_back({lowerCase(name), QvString::fromUtf8(walk->path().string())});
    }
  }
}

void QvFontFileIndex::ensureFaces()
{
  ensureFiles();
  if (m_facesRead)
    return;
  m_facesRead = true;
  for (const FileEntry& file : m_files) {
    if (!isFontFile(std::filesystem::path(file.path.toUtf8())))
      continue;
    try {
      QvSmartPtr<FileStreamBase> stream =
          openFileStreamOn(file.path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
      for (const QvFontFaceInfo& face : readFontFaces(*stream))
        m_faces.push_back({lowerCase(face.family), face.bold, face.italic, file.path});
    }
    catch (const QvError&) {
      // An unreadable file carries no face.
    }
  }
}

QvString QvFontFileIndex::findFile(const QvString& fileName)
{
  std::lock_guard lock(m_mutex);
  ensureFiles();
  const QvString wanted = lowerCase(fileName);
  for (const FileEntry& file : m_files)
    if (file.lowerName == wanted)
      return file.path;
  return QvString();
}

QvString QvFontFileIndex::findFace(const QvString& family, bool bold, bool italic)
{
  std::lock_guard lock(m_mutex);
  ensureFaces();
  const QvString wanted = lowerCase(family);
  const FaceEntry* regular = nullptr;
  const FaceEntry* any = nullptr;
  for (const FaceEntry& face : m_faces) {
    if (face.lowerFamily != wanted)
      continue;
    if (face.bold == bold && face.italic == italic)
      return face.path;
    if (!face.bold && !face.italic && !regular)
      regular = &face;
    if (!any)
      any = &face;
  }
  if (regular)
    return regular->path;
  return any ? any->path : QvString();
}

QvFontFileIndex& QvFontFileIndex::systemFonts()
{
  static QvFontFileIndex index(systemFontFolders());
  return index;
}

std::vector<std::string> systemFontFolders()
{
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome)
    appendFolder(folders, dataHome, "/fonts");
  else
    appendFolder(folders, home, "/.local/share/fonts");
  appendFolder(folders, home, "/.fonts");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    appendFolder(folders, dir.c_str(), "/fonts");
    appendFolder(folders, dir.c_str(), "/hershey-fonts");
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return folders;
}
