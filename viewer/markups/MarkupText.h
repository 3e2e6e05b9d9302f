#pragma once
#include <string>
#include <string_view>

// The value forms of markup files. Texts in memory are UTF-8; the file holds them in a
// narrow code page (see markupTextToBytes).

// Fixed notation with the given decimals in the C locale ("%.3f" whatever the locale).
std::string formatFixed(double value, int decimals);
// The decimal number at the start of the text after white space, as the C library's
// conversion reads it; 0 when there is none or it is not finite.
double decimalPrefix(std::string_view text);

// The start and the end of the UTF-8 character holding the byte at `at` (within the
// text): a character's continuation bytes follow its lead byte.
std::size_t characterStart(std::string_view text, std::size_t at);
std::size_t characterEnd(std::string_view text, std::size_t at);

// Element names of markup files are matched without regard to (ASCII) letter case.
bool sameElementName(std::string_view name, std::string_view wanted);

// "<tag>content</tag>" with the content as it is (numbers, points, elements).
void appendElement(std::string& out, std::string_view tag, std::string_view content);
// "<tag>text</tag>" with "&", "<" and ">" written as entities and "\" doubled, which the
// reader turns back.
void appendTextElement(std::string& out, std::string_view tag, std::string_view text);

// The file's bytes in the code page (a code-page mapper id); a character the code page
// cannot hold is written as "&#N;"; a zero character, which no file can hold, is left
// out.
std::string markupTextToBytes(std::string_view text, int codePage);
// The text of bytes in the code page, double-byte pairs taken whole (a trail byte may
// be "\" or "<"); a byte or pair that has no character becomes U+FFFD.
std::string markupBytesToText(std::string_view bytes, int codePage);
