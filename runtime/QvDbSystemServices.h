#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvStreamBuf.h"
#include "runtime/QvString.h"

#include <cstdarg>
#include <cstdint>

class QvRxModule;

// The host's system services as the runtime sees them. The runtime supplies the
// defaults; the host's services derive from this class.
class QvDbSystemServices : public QvRxObject
{
public:
  // The text of a result code; with arguments the text is a format for them.
  // Never fails: codes beyond the table give "Unknown message (code: %d)".
  virtual QvString messageTextV(int resultCode, va_list* arguments) const;
  QvString messageText(int resultCode, ...) const;

  // A new GUID in registry form, braces included (38 characters). A failure of the
  // system's GUID service throws eExtendedError rather than hand out a bad text.
  virtual QvString newGuidText() const;
  // A new module object from the static module table, not yet started. A name that
  // the table lacks gives null when silent, else QvError_FileNotFound.
  virtual QvRxModule* findModuleObject(const QvString& moduleName, bool silent) const;
  virtual void deleteModuleObject(QvRxModule* module) const;
  // The name without its leading and trailing blanks, followed by ".drx".
  virtual QvString moduleNameForApp(const QvString& applicationName) const;
  // Hands a warning to the host; these defaults drop it.
  virtual void warningText(const QvString& text) const {}

  // The file services that the database calls. The runtime has no file system of its
  // own: its defaults find no file, and the host's services supply the real ones.
  //
  // Whether the file exists as a regular file that can be opened with the access
  // (a mask of GENERIC_READ and GENERIC_WRITE).
  virtual bool canAccessFile(const QvString& name, std::uint32_t access) const { return false; }
  // A new stream on the file. Never null: failures throw (the default
  // QvError_FileNotFound).
  virtual QvSmartPtr<QvStreamBuf> openFileStream(const QvString& name, std::uint32_t access,
                                                  int shareMode, std::uint32_t creation) const;
  // The file's size in bytes, -1 when there is no such file.
  virtual std::int64_t fileSize(const QvString& name) const { return -1; }
  // The file's last modification in seconds since 1970 (universal), -1 when unreadable.
  virtual std::int64_t modificationTime(const QvString& name) const { return -1; }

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

// The services that describe errors: the running runtime's, else the defaults, so
// that an error can always be described.
const QvDbSystemServices& errorMessageServices();
