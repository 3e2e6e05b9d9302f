#include "services/QvHostSystemServices.h"

#include "database/host/FileStreamBase.h"
#include "database/host/QvFileSearch.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statFile(const QvString& name, struct stat& status)
{
  const std::string path = systemPathOf(name);
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}

QvHostSystemServices::QvHostSystemServices(const QvStaticModuleEntry* staticModules)
{
  setStaticModuleMap(staticModules);
}

bool QvHostSystemServices::canAccessFile(const QvString& name, std::uint32_t access) const
{
  struct stat status;
  if (!statFile(name, status))
    return false;
  int mode = 0;
  if (access & GENERIC_READ)
    mode |= R_OK;
  if (access & GENERIC_WRITE)
    mode |= W_OK;
  return ::access(systemPathOf(name).c_str(), mode == 0 ? F_OK : mode) == 0;
}

QvSmartPtr<QvStreamBuf> QvHostSystemServices::openFileStream(const QvString& name, std::uint32_t access,
                                                             int shareMode, std::uint32_t creation) const
{
  return openFileStreamOn(name, access, shareMode, creation);
}

std::int64_t QvHostSystemServices::fileSize(const QvString& name) const
{
  struct stat status;
  return statFile(name, status) ? std::int64_t(status.st_size) : -1;
}

std::int64_t QvHostSystemServices::modificationTime(const QvString& name) const
{
  struct stat status;
  return statFile(name, status) ? std::int64_t(status.st_mtime) : -1;
}
