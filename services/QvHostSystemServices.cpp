#include "services/QvHostSystemServices.h"

#include "fonts/QvCodePageMapper.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "services/FileStreamBase.h"
#include "services/QvFileSearch.h"
#include "services/QvStaticModuleTable.h"

#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool statFile(const QvString& name, struct stat& status)
{
  const std::string path = systemPathOf(name);
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}

QvHostSystemServices::QvHostSystemServices()
{
  setStaticModuleMap(hostStaticModuleTable());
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

int QvHostSystemServices::systemCodePage() const
{
  // The "ansi_" entries: other names share some numbers (dos932 and ansi_932).
  for (unsigned id = 0; id < QvCodePageRegistry::kCodePageCount; ++id) {
    const QvCodePageDescriptor& descriptor = QvCodePageRegistry::codePageDescriptor(id);
    if (descriptor.systemCodePage == m_ansiCodePage &&
        std::u16string_view(descriptor.name).starts_with(u"ansi_"))
      return descriptor.id;
  }
  return 0;
}

QvHostSystemServices* databaseSystemServices()
{
  auto* services = dynamic_cast<QvHostSystemServices*>(hostSystemServices());
  if (!services)
    raiseError(eNotThatKindOfClass);
  return services;
}
