#pragma once
#include <cstddef>
#include <cstdint>

// The Reed-Solomon codes of 2007-format files: codewords of 255 bytes over GF(256),
// alpha = x, the generator's roots alpha^1 to alpha^p for p parity bytes. The file header
// block and the maps use 16 parity bytes over x^8 + x^6 + x^5 + x^3 + 1 (0x169); data
// pages 4 over x^8 + x^4 + x^3 + x^2 + 1 (0x11D), as their codewords in the samples show.
// Bytes 0 to 254 - p are the data, highest powers of the codeword polynomial from x^p
// up; the last p bytes are the parity, from x^0 up.
inline constexpr std::size_t kDwgCodewordSize = 255;

struct QvDwgReedSolomonCode
{
  unsigned fieldPolynomial;
  std::size_t parityBytes;
};
inline constexpr QvDwgReedSolomonCode kDwgSystemPageCode{0x169, 16};
inline constexpr QvDwgReedSolomonCode kDwgDataPageCode{0x11D, 4};

// What mending a codeword found: intact, mended in place (the count of bytes changed),
// or damaged past what its parity can correct (p / 2 bytes), then left as it was.
struct QvDwgCodewordMend
{
  std::size_t mendedBytes = 0;
  bool beyondRepair = false;
};

// Mends the codeword of 255 bytes of the code from its parity bytes.
QvDwgCodewordMend dwgMendCodeword(std::uint8_t* codeword, const QvDwgReedSolomonCode& code);
