#include "runtime/QvDbSystemServices.h"

#include "platform/win32/WinGuid.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "services/QvMessageTable.h"

#include <memory>

QvString QvDbSystemServices::messageTextV(int resultCode, va_list* arguments) const
{
  const char16_t* text = messageTableText(resultCode);
  if (!text)
    return QvString::format(u"Unknown message (code: %d)", resultCode);
  if (!arguments)
    return QvString(text);
  QvString result;
  va_list copy;
  va_copy(copy, *arguments);
  result.formatV(text, copy);
  va_end(copy);
  return result;
}

QvString QvDbSystemServices::messageText(int resultCode, ...) const
{
  va_list arguments;
  va_start(arguments, resultCode);
  QvString text = messageTextV(resultCode, &arguments);
  va_end(arguments);
  return text;
}

QvString QvDbSystemServices::newGuidText() const
{
  GUID guid;
  if (FAILED(CoCreateGuid(&guid)))
    throw QvError(eExtendedError);
  char16_t* text = nullptr;
  if (FAILED(StringFromCLSID(guid, &text)) || !text)
    throw QvError(eExtendedError);
  const std::unique_ptr<char16_t, void (*)(void*)> systemCopy(text, &CoTaskMemFree);
  return QvString(systemCopy.get());
}

QvRxModule* QvDbSystemServices::findModuleObject(const QvString& moduleName, bool silent) const
{
  QvRxModule* module = findStaticModule(moduleName);
  if (!module && !silent)
    throw QvError_FileNotFound(moduleName);
  return module;
}

void QvDbSystemServices::deleteModuleObject(QvRxModule* module) const
{
  if (module)
    module->destroyModule();
}

QvString QvDbSystemServices::moduleNameForApp(const QvString& applicationName) const
{
  QvString name = applicationName;
  name.stripLeadingBlanks();
  name.stripTrailingBlanks();
  return name + u".drx";
}

const QvDbSystemServices& errorMessageServices()
{
  static QvStaticRxObject<QvDbSystemServices> defaults;
  if (runtimeIsRunning())
    return *hostSystemServices();
  return defaults;
}
