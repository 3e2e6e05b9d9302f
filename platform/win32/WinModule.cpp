#include "platform/win32/WinModule.h"

#include "platform/win32/WinGdi.h"

#include <QString>

#include <iterator>

namespace {

struct ModuleEntry
{
  const char* library;
  const char* name;
  FARPROC entry;
};

const ModuleEntry kEntries[] = {
    {"msimg32", "GradientFill", reinterpret_cast<FARPROC>(&GradientFill)},
};

// Modules are the 1-based indexes of their first entry.
HMODULE moduleOf(QString name)
{
  if (name.endsWith(u".dll", Qt::CaseInsensitive))
    name.chop(4);
  for (std::size_t i = 0; i < std::size(kEntries); ++i)
    if (name.compare(QLatin1StringView(kEntries[i].library), Qt::CaseInsensitive) == 0)
      return HMODULE(i + 1);
  return 0;
}

}

HMODULE LoadLibraryA(const char* name) { return name ? moduleOf(QString::fromLatin1(name)) : 0; }

HMODULE LoadLibraryW(const char16_t* name) { return name ? moduleOf(QString::fromUtf16(name)) : 0; }

FARPROC GetProcAddress(HMODULE module, const char* name)
{
  if (module == 0 || module > std::size(kEntries) || !name)
    return nullptr;
  const char* library = kEntries[module - 1].library;
  for (const ModuleEntry& entry : kEntries)
    if (QLatin1StringView(entry.library) == QLatin1StringView(library) && QLatin1StringView(entry.name) == QLatin1StringView(name))
      return entry.entry;
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module != 0 && module <= std::size(kEntries) ? 1 : 0; }
