#pragma once
#include <cstdint>

// COM GUID services as the toolkit calls them, built on libuuid.

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000EU);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057U);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003U);

constexpr bool SUCCEEDED(HRESULT status) { return status >= 0; }
constexpr bool FAILED(HRESULT status) { return status < 0; }

struct GUID
{
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using CLSID = GUID;

// A new random GUID; E_POINTER for a null target.
HRESULT CoCreateGuid(GUID* guid);

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case
// hexadecimal), zero-terminated, in memory the caller frees with CoTaskMemFree.
HRESULT StringFromCLSID(const CLSID& clsid, char16_t** text);

void CoTaskMemFree(void* block);
