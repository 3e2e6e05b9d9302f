#pragma once
#include "platform/win32/WinGdiTypes.h"

// System libraries loaded by name at run time, as the drawing code asks for the
// gradient fill: only the libraries and entries of the stand-in itself are found.

using HMODULE = std::uint32_t;
using FARPROC = void (*)();

// Names match without regard to case, with or without ".dll"; 0 for an unknown library.
HMODULE LoadLibraryA(const char* name);
HMODULE LoadLibraryW(const char16_t* name);
// The entry, to be cast back to its own type; null for an unknown name.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
