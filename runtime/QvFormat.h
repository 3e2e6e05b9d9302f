#pragma once
#include <cstdarg>
#include <cstdint>

// The printf-style formatter of the wide and narrow strings: one engine for both
// character types, C locale always.
//
// Directives: %d %i %u %o %x %X %p %c %C %s %S %e %E %f %g %G %n %%, flags "-+ 0#",
// width and precision (digits or '*'), size prefixes h hh l ll I64 I32 I z j t L.
// A string or character of the format's own width is plain %s / %c; 'h' marks a
// narrow one and 'l' (or 'w') a wide one; %S and %C take the other width. Text of the
// other width converts through the default narrow code page. A null string prints as
// "(null)", %p as 16 upper-case hexadecimal digits, and %n consumes its pointer without
// writing through it. An unknown conversion character is written as it stands.

// The upper bound that the strings reserve before they format: per literal character 2
// in a wide format and 1 in a narrow one; per directive the length of a string or
// character argument, max(32, width + precision) for integers and pointers,
// max(128, width + precision) for %e and %g and max(128, precision + 319) for %f. It
// may fall short (wide %f fields, huge precisions, converted text); formatBounded
// reports the true length.
long long estimateFormatLength(const char16_t* format, va_list arguments);
long long estimateFormatLength(const char* format, va_list arguments);

// Formats into out, writing at most capacity characters and no terminator, and returns
// the length of the whole output. The argument list is not consumed.
std::uint64_t formatBounded(char16_t* out, std::uint64_t capacity, const char16_t* format, va_list arguments);
std::uint64_t formatBounded(char* out, std::uint64_t capacity, const char* format, va_list arguments);
