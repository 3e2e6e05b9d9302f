#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The registry as the program's code reaches it: root keys, access masks, system error
// codes and a key holder. Values live in the settings store (QvSettingsStore.h): the
// machine root in the machine's file, the user root in the user's, the classes root
// under the user's "Software\Classes", as the system merges them for a user.

using LONG = std::int32_t;
using HKEY = std::uint32_t;
using REGSAM = DWORD;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_WRITE_FAULT = 29;

// Holds one open key.
class RegistryKey
{
public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { close(); }

  // Opens the sub-key of a root: on success the key held before is closed and the new
  // one held; on failure the held key stays. A missing key gives ERROR_FILE_NOT_FOUND,
  // write access to a root whose file cannot be written ERROR_ACCESS_DENIED.
  LONG open(HKEY root, const char16_t* subKey, REGSAM access);
  // Reads a string value of the held key into the buffer, zero-terminated; byteCount
  // gives the buffer's size in bytes and receives the bytes the value needs. A value
  // that does not fit gives ERROR_MORE_DATA (the buffer is then undefined); a null
  // buffer asks for the size alone.
  LONG queryValue(char16_t* buffer, const char16_t* valueName, DWORD* byteCount);
  // A 32-bit value of the held key. The store keeps it as text "dword:" and eight
  // hexadecimal digits, as exported registry files do; any other text is
  // ERROR_INVALID_DATA.
  LONG queryDwordValue(const char16_t* valueName, DWORD* value);

  // Opens the sub-key for writing, making it when it is missing (the store holds a key
  // once a value is set in it); ERROR_ACCESS_DENIED when the root's file cannot be written.
  LONG create(HKEY root, const char16_t* subKey);
  // Store a value in the held key, opened for writing or made by create.
  LONG setDwordValue(const char16_t* valueName, DWORD value);
  LONG setStringValue(const char16_t* valueName, const char16_t* value);

  void closeKey();
  void close() { closeKey(); }
  bool isOpen() const { return m_root != 0; }

private:
  LONG readText(const char16_t* valueName, std::u16string& text) const;
  LONG setText(const char16_t* valueName, std::u16string_view text);

  HKEY m_root = 0;
  std::u16string m_path;
};
