#pragma once

// The message text of a result code, or null for a code that has none: those inside
// the table's range without an entry and those beyond it.
const char16_t* messageTableText(int resultCode);
inline constexpr int kMessageTableSize = 496;
