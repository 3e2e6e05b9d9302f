#include "database/host/QvFileSearch.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(char16_t ch)
{
  return ch == u'/' || ch == u'\\';
}

bool hasDriveLetter(const QvString& path)
{
  if (path.length() < 2 || path[1] != u':')
    return false;
  const char16_t letter = path[0];
  return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

int lastSeparator(const QvString& path)
{
  return std::max(path.findLastChar(u'/'), path.findLastChar(u'\\'));
}

}

std::string systemPathOf(const QvString& path)
{
  if (std::u16string_view(path.text(), std::size_t(path.length())).find(u'\0') != std::u16string_view::npos)
    return std::string();
  return path.toUtf8();
}

QvString nativePath(const QvString& path)
{
  QvString native = hasDriveLetter(path) ? path.tailFrom(2) : path;
  native.replaceChar(u'\\', u'/');
  return native;
}

QvString bareFileName(const QvString& path)
{
  const QvString name = hasDriveLetter(path) ? path.tailFrom(2) : path;
  return name.tailFrom(lastSeparator(name) + 1);
}

QvString folderOf(const QvString& path)
{
  const int separator = lastSeparator(path);
  if (separator < 0)
    return QvString();
  // The root keeps its separator.
  return path.firstChars(separator == 0 ? 1 : separator);
}

QvString joinPath(const QvString& folder, const QvString& name)
{
  if (folder.isEmpty())
    return name;
  if (isSeparator(folder[folder.length() - 1]))
    return folder + name;
  return folder + u"/" + name;
}

bool isAbsolutePath(const QvString& path)
{
  return hasDriveLetter(path) || (!path.isEmpty() && isSeparator(path[0]));
}

QvString findPathNoCase(const QvString& path)
{
  namespace fs = std::filesystem;
  const std::string native = systemPathOf(nativePath(path));
  if (native.empty())
    return QvString();
  std::error_code error;
  const fs::path wanted(native);
  if (fs::exists(wanted, error))
    return QvString::fromUtf8(wanted.lexically_normal().string());
  fs::path current = wanted.root_path();
  for (const fs::path& part : wanted.relative_path()) {
    if (part.empty())
      continue;
    fs::path next = current / part;
    if (part == "." || part == ".." || fs::exists(next, error)) {
      current = std::move(next);
      continue;
    }
    const QvString wantedName = QvString::fromUtf8(part.string());
    std::string match;
    fs::directory_iterator entries(current.empty() ? fs::path(".") : current, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const std::string candidate = entries->path().filename().string();
      if ((match.empty() || candidate < match) &&
          QvString::fromUtf8(candidate).compareNoCase(wantedName) == 0)
        match = candidate;
    }
    if (match.empty())
      return QvString();
    current /= match;
  }
  return QvString::fromUtf8(current.lexically_normal().string());
}

bool isReadableFile(const QvString& path)
{
  const std::string native = systemPathOf(path);
  if (native.empty())
    return false;
  struct stat status;
  return ::stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(native.c_str(), R_OK) == 0;
}

QvString findReadableFile(const QvString& path)
{
  const QvString found = findPathNoCase(path);
  return isReadableFile(found) ? found : QvString();
}
