#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeTolerance.h"
#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <vector>

// The result code a call fails with through the default geometry error hook, or 0.
template <class F>
int failureCode(F&& call)
{
  try
  {
    call();
  }
  catch (const QvError& error)
  {
    return error.resultCode();
  }
  return 0;
}

// Replaces the error hook with one that records the codes and returns, so that the
// fallback results become visible; restores the default on destruction.
class ReturningErrorHook
{
public:
  ReturningErrorHook()
  {
    s_codes.clear();
    geErrorHook = [](int code) { s_codes.push_back(code); };
  }
  ~ReturningErrorHook() { geErrorHook = geThrowError; }
  const std::vector<int>& codes() const { return s_codes; }

private:
  static inline std::vector<int> s_codes;
};

inline void expectNear(const QvGePoint3d& actual, const QvGePoint3d& expected, double bound = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, bound);
  EXPECT_NEAR(actual.y, expected.y, bound);
  EXPECT_NEAR(actual.z, expected.z, bound);
}

inline void expectNear(const QvGeVector3d& actual, const QvGeVector3d& expected, double bound = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, bound);
  EXPECT_NEAR(actual.y, expected.y, bound);
  EXPECT_NEAR(actual.z, expected.z, bound);
}

inline void expectNear(const QvGePoint2d& actual, const QvGePoint2d& expected, double bound = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, bound);
  EXPECT_NEAR(actual.y, expected.y, bound);
}
