#include "runtime/QvDbSystemServices.h"

#include "platform/win32/WinGuid.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvMessageTable.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"

#include <memory>
#include <string_view>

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

QvSmartPtr<QvStreamBuf> QvDbSystemServices::openFileStream(const QvString& name, std::uint32_t access,
                                                           int shareMode, std::uint32_t creation) const
{
  throw QvError_FileNotFound(name);
}

int QvDbSystemServices::systemCodePage() const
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

const QvDbSystemServices& errorMessageServices()
{
  static QvStaticRxObject<QvDbSystemServices> defaults;
  if (runtimeIsRunning())
    return *databaseSystemServices();
  return defaults;
}
