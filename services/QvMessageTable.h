#pragma once

// The message text of every result code, or null for a code outside the table.
const char16_t* messageTableText(int resultCode);
inline constexpr int kMessageTableSize = 474;
