#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <string>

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
  void closeKey();
  void close() { closeKey(); }
  bool isOpen() const { return m_root != 0; }

private:
  HKEY m_root = 0;
  std::u16string m_path;
};
