#pragma once
#include "runtime/QvCodePageMapper.h"

class QvString;

// The names of the drawing code pages 0 to 45 as the DXF header and DWGCODEPAGE by
// name give them ("ansi_1252", "macintosh", ..., "cnt"), all in lower case.
inline constexpr int kCodePageNameCount = 46;

// The name of a code-page number; a number outside 0 to 45 throws eInvalidInput.
QvString codePageName(int number);
// The number of a name, compared without regard to case and otherwise exactly (no
// trimming, no aliases); 0 for a name that is not listed.
int codePageFromName(const QvString& name);
// Code pages whose text may hold lead bytes: 22, 24, 26, 31 and 38 to 42 (not 25).
bool isDoubleByteCodePage(int number);
// The double-byte code pages that the "\M+" escape names: 22 and 38 to 42.
bool isEscapeCodePage(int number);
