#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// An encoder of the 2007 format's Reed-Solomon codewords, apart from the reader's
// decoder: GF(256) on the field polynomial by shifts, the generator the product of
// (x - alpha^i) for i = 1 ... p, the parity the remainder of the data times x^p. A
// codeword is the data bytes followed by the parity bytes (from x^0 up), the data from
// x^p up. The maps' code: 16 parity bytes over 0x169; data pages': 4 over 0x11D.

inline std::uint8_t gfMultiplyBitwise(std::uint8_t a, std::uint8_t b, unsigned polynomial)
{
  unsigned product = 0;
  unsigned x = a;
  for (unsigned y = b; y; y >>= 1) {
    if (y & 1)
      product ^= x;
    x <<= 1;
    if (x & 0x100)
      x ^= polynomial;
  }
  return std::uint8_t(product);
}

// The generator's coefficients from x^0 up (p + 1 of them).
inline std::vector<std::uint8_t> rsGenerator(std::size_t parityBytes, unsigned polynomial)
{
  std::vector<std::uint8_t> g{1};
  std::uint8_t root = 1;
  for (std::size_t i = 1; i <= parityBytes; ++i) {
    root = gfMultiplyBitwise(root, 2, polynomial);
    std::vector<std::uint8_t> next(g.size() + 1, 0);
    for (std::size_t j = 0; j < g.size(); ++j) {
      next[j + 1] ^= g[j];
      next[j] ^= gfMultiplyBitwise(g[j], root, polynomial);
    }
    g = next;
  }
  return g;
}

// The codeword of 255 bytes for the data (255 - parityBytes bytes).
inline std::array<std::uint8_t, 255> rsEncode(const std::uint8_t* data, std::size_t parityBytes, unsigned polynomial)
{
  const std::vector<std::uint8_t> g = rsGenerator(parityBytes, polynomial);
  const std::size_t dataBytes = 255 - parityBytes;
  std::vector<std::uint8_t> remainder(parityBytes, 0);
  for (std::size_t m = dataBytes; m-- > 0;) {
    const std::uint8_t feedback = data[m] ^ remainder[parityBytes - 1];
    for (std::size_t j = parityBytes - 1; j > 0; --j)
      remainder[j] = remainder[j - 1] ^ gfMultiplyBitwise(feedback, g[j], polynomial);
    remainder[0] = gfMultiplyBitwise(feedback, g[0], polynomial);
  }
  std::array<std::uint8_t, 255> codeword{};
  std::copy(data, data + dataBytes, codeword.begin());
  std::copy(remainder.begin(), remainder.end(), codeword.begin() + dataBytes);
  return codeword;
}

// The polynomial of the code of the parity bytes (16: the maps', 4: data pages').
inline unsigned rsFieldOf(std::size_t parityBytes)
{
  return parityBytes == 16 ? 0x169 : 0x11D;
}
