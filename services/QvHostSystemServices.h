#pragma once
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvStreamBuf.h"
#include "services/QvStaticModuleTable.h"

#include <cstdint>

// The host's system services: the runtime's defaults over a static module table, which
// making the object installs (before the runtime starts), and the file services that the
// database calls. The table is the program's choice: a program links the modules of the
// table it names and no others.
class QvHostSystemServices : public QvDbSystemServices
{
public:
  explicit QvHostSystemServices(const QvStaticModuleEntry* staticModules = hostStaticModuleTable());

  bool canAccessFile(const QvString& name, std::uint32_t access) const override;
  // Read-only access maps the file, any other is buffered (FileStreamBase.h).
  QvSmartPtr<QvStreamBuf> openFileStream(const QvString& name, std::uint32_t access, int shareMode,
                                          std::uint32_t creation) const override;
  std::int64_t fileSize(const QvString& name) const override;
  std::int64_t modificationTime(const QvString& name) const override;
};
