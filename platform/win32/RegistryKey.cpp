#include "platform/win32/RegistryKey.h"

#include "platform/QvSettingsStore.h"

#include <cstring>
#include <optional>

namespace {

struct RootPlace
{
  QvSettingsRoot root;
  std::u16string prefix;
};

std::optional<RootPlace> placeOf(HKEY root)
{
  switch (root) {
  case HKEY_LOCAL_MACHINE:
    return RootPlace{QvSettingsRoot::Machine, u""};
  case HKEY_CURRENT_USER:
    return RootPlace{QvSettingsRoot::User, u""};
  case HKEY_CLASSES_ROOT:
    return RootPlace{QvSettingsRoot::User, u"Software\\Classes\\"};
  default:
    return std::nullopt;
  }
}

}

LONG RegistryKey::open(HKEY root, const char16_t* subKey, REGSAM access)
{
  const std::optional<RootPlace> place = placeOf(root);
  if (!place)
    return ERROR_INVALID_HANDLE;
  const std::u16string path = place->prefix + (subKey ? subKey : u"");
  if (!settingsKeyExists(place->root, path))
    return ERROR_FILE_NOT_FOUND;
  if ((access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0 && !settingsWritable(place->root))
    return ERROR_ACCESS_DENIED;
  closeKey();
  m_root = root;
  m_path = path;
  return ERROR_SUCCESS;
}

LONG RegistryKey::queryValue(char16_t* buffer, const char16_t* valueName, DWORD* byteCount)
{
  if (!isOpen())
    return ERROR_INVALID_HANDLE;
  const std::optional<std::u16string> value =
      readSettingsString(placeOf(m_root)->root, m_path, valueName ? valueName : u"");
  if (!value)
    return ERROR_FILE_NOT_FOUND;
  const std::uint64_t needed = (std::uint64_t(value->size()) + 1) * sizeof(char16_t);
  const DWORD available = byteCount ? *byteCount : 0;
  if (byteCount)
    *byteCount = DWORD(needed);
  // Without a buffer only the size is asked for.
  if (!buffer)
    return ERROR_SUCCESS;
  if (needed > available)
    return ERROR_MORE_DATA;
  std::memcpy(buffer, value->c_str(), needed);
  return ERROR_SUCCESS;
}

void RegistryKey::closeKey()
{
  m_root = 0;
  m_path.clear();
}
