#pragma once

// Unicode values of the bytes 0x80-0xFF of the single-byte code pages, the fallback of
// the code-page mapper where the platform converter lacks a code page or a byte. Each
// follows the code page's published mapping, with 0 for unassigned bytes, except where
// its definition says otherwise.
extern const char16_t kIso8859_1Bytes[128];
extern const char16_t kIso8859_2Bytes[128];
extern const char16_t kIso8859_3Bytes[128];
extern const char16_t kIso8859_4Bytes[128];
extern const char16_t kIso8859_5Bytes[128];
extern const char16_t kIso8859_6Bytes[128];
extern const char16_t kIso8859_7Bytes[128];
extern const char16_t kIso8859_8Bytes[128];
extern const char16_t kIso8859_9Bytes[128];
extern const char16_t kCodePage437Bytes[128];
extern const char16_t kCodePage850Bytes[128];
extern const char16_t kCodePage852Bytes[128];
extern const char16_t kCodePage855Bytes[128];
extern const char16_t kCodePage857Bytes[128];
extern const char16_t kCodePage860Bytes[128];
extern const char16_t kCodePage861Bytes[128];
extern const char16_t kCodePage863Bytes[128];
extern const char16_t kCodePage864Bytes[128];
extern const char16_t kCodePage865Bytes[128];
extern const char16_t kCodePage869Bytes[128];
extern const char16_t kMacRomanBytes[128];
extern const char16_t kCodePage866Bytes[128];
extern const char16_t kCodePage1250Bytes[128];
extern const char16_t kCodePage1251Bytes[128];
extern const char16_t kCodePage1252Bytes[128];
extern const char16_t kCodePage1253Bytes[128];
extern const char16_t kCodePage1254Bytes[128];
extern const char16_t kCodePage1255Bytes[128];
extern const char16_t kCodePage1256Bytes[128];
extern const char16_t kCodePage1257Bytes[128];
extern const char16_t kCodePage874Bytes[128];
