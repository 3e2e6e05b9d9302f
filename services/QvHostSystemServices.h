#pragma once
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>

// The host's system services: the runtime's defaults over the host's static module
// table, which making the object installs (before the runtime starts), and the file
// services that the database calls.
class QvHostSystemServices : public QvDbSystemServices
{
public:
  QvHostSystemServices();

  // Whether the file exists as a regular file that can be opened with the access
  // (a mask of GENERIC_READ and GENERIC_WRITE).
  virtual bool canAccessFile(const QvString& name, std::uint32_t access) const;
  // A new stream on the file (FileStreamBase.h): read-only access maps the file, any
  // other is buffered. Never null: failures throw.
  virtual QvSmartPtr<QvStreamBuf> openFileStream(const QvString& name, std::uint32_t access,
                                                  int shareMode, std::uint32_t creation) const;
  // The file's size in bytes, -1 when there is no such file.
  virtual std::int64_t fileSize(const QvString& name) const;
  // The file's last modification in seconds since 1970 (universal), -1 when unreadable.
  virtual std::int64_t modificationTime(const QvString& name) const;
  // The drawing code-page id of the system's ANSI code page: what a new drawing's
  // DWGCODEPAGE and classic extended-data strings take.
  virtual int systemCodePage() const;

  // The system's ANSI code page as a Windows code-page number; 1252 unless the
  // program's settings name another.
  int ansiCodePage() const { return m_ansiCodePage; }
  void setAnsiCodePage(int windowsCodePage) { m_ansiCodePage = windowsCodePage; }

private:
  int m_ansiCodePage = 1252;
};

// The system services of the running toolkit: throws eNotInitializedYet while the
// runtime is down and eNotThatKindOfClass when it runs on services of another kind.
QvHostSystemServices* databaseSystemServices();
