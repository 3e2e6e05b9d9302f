#pragma once
#include <cstddef>

// Zero-terminated UTF-16 text helpers. Comparisons work on unsigned code units, and
// letter case follows fixed tables (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic),
// never the process locale.

std::size_t qvStrLen(const char16_t* text);
// Length up to the first zero, at most limit.
std::size_t qvStrNLen(const char16_t* text, std::size_t limit);
int qvStrCmp(const char16_t* a, const char16_t* b);
// The same order for texts whose lengths are known (each zero-terminated at its length),
// four units at a time.
int qvStrCmpCounted(const char16_t* a, std::size_t lengthA, const char16_t* b, std::size_t lengthB);
// Compares the lower-case forms of both texts.
int qvStrICmp(const char16_t* a, const char16_t* b);
// First occurrence of ch; searching for 0 finds the terminator.
const char16_t* qvStrChr(const char16_t* text, char16_t ch);
// First occurrence of pattern; an empty pattern matches at the start.
const char16_t* qvStrStr(const char16_t* text, const char16_t* pattern);
// First character of text that belongs to set, or null.
const char16_t* qvStrPBrk(const char16_t* text, const char16_t* set);
// Length of the leading run of text that holds no character of set.
std::size_t qvStrCSpn(const char16_t* text, const char16_t* set);

char16_t qvToUpper(char16_t ch);
char16_t qvToLower(char16_t ch);
