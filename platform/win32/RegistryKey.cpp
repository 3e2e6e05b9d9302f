#include "platform/win32/RegistryKey.h"

#include "platform/QvSettingsStore.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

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

LONG RegistryKey::readText(const char16_t* valueName, std::u16string& text) const
{
  if (!isOpen())
    return ERROR_INVALID_HANDLE;
  std::optional<std::u16string> value = readSettingsString(placeOf(m_root)->root, m_path, valueName ? valueName : u"");
  if (!value)
    return ERROR_FILE_NOT_FOUND;
  text = std::move(*value);
  return ERROR_SUCCESS;
}

LONG RegistryKey::queryValue(char16_t* buffer, const char16_t* valueName, DWORD* byteCount)
{
  std::u16string text;
  if (const LONG status = readText(valueName, text); status != ERROR_SUCCESS)
    return status;
  const std::u16string* value = &text;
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

LONG RegistryKey::queryDwordValue(const char16_t* valueName, DWORD* value)
{
  std::u16string stored;
  if (const LONG status = readText(valueName, stored); status != ERROR_SUCCESS)
    return status;
  const std::u16string* text = &stored;
  static constexpr std::u16string_view kPrefix = u"dword:";
  if (text->size() != kPrefix.size() + 8 || std::u16string_view(*text).substr(0, kPrefix.size()) != kPrefix)
    return ERROR_INVALID_DATA;
  char digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    const char16_t c = (*text)[kPrefix.size() + i];
    digits[i] = c < 0x80 ? char(c) : '?';
  }
  DWORD read = 0;
  const std::from_chars_result result = std::from_chars(digits, digits + 8, read, 16);
  if (result.ec != std::errc() || result.ptr != digits + 8)
    return ERROR_INVALID_DATA;
  if (value)
    *value = read;
  return ERROR_SUCCESS;
}

LONG RegistryKey::create(HKEY root, const char16_t* subKey)
{
  const std::optional<RootPlace> place = placeOf(root);
  if (!place)
    return ERROR_INVALID_HANDLE;
  if (!settingsWritable(place->root))
    return ERROR_ACCESS_DENIED;
  closeKey();
  m_root = root;
  m_path = place->prefix + (subKey ? subKey : u"");
  return ERROR_SUCCESS;
}

LONG RegistryKey::setDwordValue(const char16_t* valueName, DWORD value)
{
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4)
    digits[i] = "0123456789abcdef"[value & 0xF];
  std::u16string text = u"dword:";
  text.append(digits, digits + 8);
  return setText(valueName, text);
}

LONG RegistryKey::setStringValue(const char16_t* valueName, const char16_t* value)
{
  return setText(valueName, value ? value : u"");
}

LONG RegistryKey::setText(const char16_t* valueName, std::u16string_view text)
{
  if (!isOpen())
    return ERROR_INVALID_HANDLE;
  const QvSettingsRoot root = placeOf(m_root)->root;
  if (!settingsWritable(root))
    return ERROR_ACCESS_DENIED;
  return writeSettingsString(root, m_path, valueName ? valueName : u"", text) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

void RegistryKey::closeKey()
{
  m_root = 0;
  m_path.clear();
}
