#include "fileio/dwg/QvDwgReedSolomon.h"

#include <array>
#include <vector>

namespace {

constexpr std::size_t kOrder = 255;

// Powers of alpha (twice over, so that sums of two logarithms need no reduction) and
// their logarithms.
struct GaloisTables
{
  std::array<std::uint8_t, 2 * kOrder> power{};
  std::array<std::uint8_t, 256> log{};
};

constexpr GaloisTables makeTables(unsigned polynomial)
{
  GaloisTables t;
  unsigned x = 1;
  for (std::size_t i = 0; i < kOrder; ++i) {
    t.power[i] = t.power[i + kOrder] = std::uint8_t(x);
    t.log[x] = std::uint8_t(i);
    x <<= 1;
    if (x & 0x100)
      x ^= polynomial;
  }
  return t;
}

constexpr GaloisTables kSystemField = makeTables(kDwgSystemPageCode.fieldPolynomial);
constexpr GaloisTables kDataField = makeTables(kDwgDataPageCode.fieldPolynomial);

// Arithmetic in the field of a code.
class Field
{
public:
  explicit Field(unsigned polynomial)
      : m_gf(polynomial == kDwgDataPageCode.fieldPolynomial ? kDataField : kSystemField)
  {
  }

  std::uint8_t multiply(std::uint8_t a, std::uint8_t b) const
  {
    return a && b ? m_gf.power[m_gf.log[a] + m_gf.log[b]] : 0;
  }
  std::uint8_t divide(std::uint8_t a, std::uint8_t b) const
  {
    return a ? m_gf.power[m_gf.log[a] + kOrder - m_gf.log[b]] : 0;
  }
  // alpha to the power e, any e >= 0.
  std::uint8_t alphaTo(std::size_t e) const { return m_gf.power[e % kOrder]; }
  // a times alpha to the power e, e below kOrder.
  std::uint8_t timesAlphaTo(std::uint8_t a, std::size_t e) const { return a ? m_gf.power[m_gf.log[a] + e] : 0; }
  // The value of the polynomial (coefficients from x^0 up) at x.
  std::uint8_t evaluate(const std::vector<std::uint8_t>& polynomial, std::uint8_t x) const
  {
    std::uint8_t value = 0;
    for (std::size_t i = polynomial.size(); i-- > 0;)
      value = multiply(value, x) ^ polynomial[i];
    return value;
  }

private:
  const GaloisTables& m_gf;
};

// S_i = c(alpha^i) for i = 1 ... p, by Horner's rule from the highest power (the last
// data byte) down to x^0 (the first parity byte). True when every one is zero.
bool syndromes(const Field& field, const std::uint8_t* codeword, std::size_t parityBytes, std::vector<std::uint8_t>& s)
{
  const std::size_t dataBytes = kDwgCodewordSize - parityBytes;
  bool zero = true;
  s.assign(parityBytes, 0);
  for (std::size_t i = 0; i < parityBytes; ++i) {
    const std::size_t step = i + 1;
    std::uint8_t value = 0;
    const auto take = [&](std::uint8_t byte) { value = field.timesAlphaTo(value, step) ^ byte; };
    for (std::size_t b = dataBytes; b-- > 0;)
      take(codeword[b]);
    for (std::size_t b = kDwgCodewordSize; b-- > dataBytes;)
      take(codeword[b]);
    s[i] = value;
    zero = zero && value == 0;
  }
  return zero;
}

// The error locator of the syndromes (Berlekamp-Massey): coefficients from x^0 up, its
// degree the count of errors it stands for.
std::vector<std::uint8_t> errorLocator(const Field& field, const std::vector<std::uint8_t>& s)
{
  std::vector<std::uint8_t> locator{1};
  std::vector<std::uint8_t> previous{1};
  std::size_t errors = 0;
  std::size_t shift = 1;
  std::uint8_t previousDiscrepancy = 1;
  for (std::size_t n = 0; n < s.size(); ++n) {
    std::uint8_t discrepancy = s[n];
    for (std::size_t i = 1; i <= errors && i < locator.size(); ++i)
      discrepancy ^= field.multiply(locator[i], s[n - i]);
    if (discrepancy == 0) {
      ++shift;
      continue;
    }
    const std::uint8_t factor = field.divide(discrepancy, previousDiscrepancy);
    std::vector<std::uint8_t> updated = locator;
    if (updated.size() < previous.size() + shift)
      updated.resize(previous.size() + shift, 0);
    for (std::size_t i = 0; i < previous.size(); ++i)
      updated[i + shift] ^= field.multiply(factor, previous[i]);
    if (2 * errors <= n) {
      previous = locator;
      errors = n + 1 - errors;
      previousDiscrepancy = discrepancy;
      shift = 1;
    }
    else {
      ++shift;
    }
    locator = std::move(updated);
  }
  locator.resize(errors + 1);
  return locator;
}

}

QvDwgCodewordMend dwgMendCodeword(std::uint8_t* codeword, const QvDwgReedSolomonCode& code)
{
  const Field field(code.fieldPolynomial);
  const std::size_t parityBytes = code.parityBytes;
  QvDwgCodewordMend mend;
  std::vector<std::uint8_t> s;
  if (syndromes(field, codeword, parityBytes, s))
    return mend;
  mend.beyondRepair = true;
  const std::vector<std::uint8_t> locator = errorLocator(field, s);
  const std::size_t errors = locator.size() - 1;
  if (errors == 0 || 2 * errors > parityBytes || locator[errors] == 0)
    return mend;
  // The evaluator: S(x) times the locator, modulo x^p.
  std::vector<std::uint8_t> evaluator(parityBytes, 0);
  for (std::size_t i = 0; i < locator.size(); ++i)
    for (std::size_t j = 0; i + j < parityBytes; ++j)
      evaluator[i + j] ^= field.multiply(locator[i], s[j]);
  // The formal derivative keeps the odd powers.
  std::vector<std::uint8_t> derivative(errors, 0);
  for (std::size_t i = 1; i <= errors; i += 2)
    derivative[i - 1] = locator[i];

  // Chien search over every power e of the codeword (an error at x^e makes alpha^-e a
  // root), Forney's values for the roots.
  const std::size_t dataBytes = kDwgCodewordSize - parityBytes;
  std::array<std::uint8_t, kDwgCodewordSize> mended{};
  std::copy(codeword, codeword + kDwgCodewordSize, mended.begin());
  std::size_t found = 0;
  for (std::size_t e = 0; e < kOrder; ++e) {
    const std::uint8_t inverse = field.alphaTo(kOrder - e);
    if (field.evaluate(locator, inverse) != 0)
      continue;
    const std::uint8_t slope = field.evaluate(derivative, inverse);
    if (slope == 0)
      return mend;
    const std::size_t byte = e >= parityBytes ? e - parityBytes : dataBytes + e;
    mended[byte] ^= field.divide(field.evaluate(evaluator, inverse), slope);
    ++found;
  }
  if (found != errors || !syndromes(field, mended.data(), parityBytes, s))
    return mend;
  std::copy(mended.begin(), mended.end(), codeword);
  mend.mendedBytes = errors;
  mend.beyondRepair = false;
  return mend;
}
