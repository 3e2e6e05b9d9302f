#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdarg>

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
};

// The services that describe errors: the running runtime's, else the defaults, so
// that an error can always be described.
const QvDbSystemServices& errorMessageServices();
