#include "database/host/QvFontFileIndex.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// Bounds of the folder walk.
constexpr int kMaxFolderDepth = 16;
constexpr std::size_t kMaxIndexedFiles = 200000;

QvString lowerCase(const QvString& text)
{
  QvString lower = text;
  lower.toLowerInPlace();
  return lower;
}

void appendFolder(std::vector<std::string>& folders, const char* base, const char* tail)
{
  if (base && *base)
    folders.push_back(std::string(base) + tail);
}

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
