#pragma once
#include <cstdint>

// The capacity a growable store of the length takes to hold the request: with a step
// above 0 the request rounded up to a multiple of it; with a step of 0 or below the
// length grown by minus that many percent, at least the request.
std::uint64_t arrayGrowthFor(int growBy, std::uint64_t length, std::uint64_t request);
