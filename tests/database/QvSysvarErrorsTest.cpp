#include "database/variables/QvSysvarErrors.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

namespace {

class QvSysvarErrorsTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    QvResBuf::registerClass();
  }
  void TearDown() override
  {
    QvResBuf::unregisterClass();
    RuntimeTest::TearDown();
  }
};

}

TEST_F(QvSysvarErrorsTest, InvalidValueNamesTheRange)
{
  struct Case
  {
    QvError_InvalidSysvarValue error;
    const char16_t* text;
  };
  const Case cases[] = {
      {{QvString(u"DIMASO"), 0, 1}, u"Requires 0 or 1 only."},
      {{QvString(u"LUNITS"), 0, 2}, u"Requires an integer between 0 and 2."},
      {{QvString(u"X"), 5, 5}, u"Requires an integer between 5 and 5."},
      {{QvString(u"X"), INT32_MAX, INT32_MIN}, u"Requires an integer between 2147483647 and -2147483648."},
      {{QvString(u"TEXTSIZE"), 0.0, 1.0}, u"Requires a real between 0 and 1."},
      {{QvString(u"X"), 0.25, 1e20}, u"Requires a real between 0.25 and 1e+20."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.resultCode(), eInvalidInput);
    EXPECT_EQ(c.error.messageText(), c.text);
  }

  const QvError_InvalidSysvarValue& integers = cases[1].error;
  EXPECT_EQ(integers.name(), u"LUNITS");
  EXPECT_EQ(integers.lowerBound()->restype(), 5010);
  EXPECT_EQ(integers.upperBound()->getInt32(), 2);
  const QvError_InvalidSysvarValue& reals = cases[4].error;
  EXPECT_EQ(reals.lowerBound()->restype(), 5001);
  EXPECT_EQ(reals.upperBound()->getDouble(), 1.0);

  // Another value type reads as plain invalid input.
  cases[0].error.lowerBound()->setRestype(5005);
  EXPECT_EQ(cases[0].error.messageText(), u"Invalid input");
}

// Copies share the context; the bounds go with the last copy.
TEST_F(QvSysvarErrorsTest, CopiesShareTheBounds)
{
  QvResBuf* lower = nullptr;
  {
    const QvError_InvalidSysvarValue error(QvString(u"DIMASO"), 0, 1);
    lower = error.lowerBound().get();
    EXPECT_EQ(lower->referenceCount(), 1);
    const QvError copy = error;
    EXPECT_EQ(copy.context(), error.context());
    EXPECT_EQ(error.context()->referenceCount(), 2);
    try {
      throw error;
    }
    catch (const QvError_InvalidSysvarValue& caught) {
      EXPECT_EQ(caught.lowerBound().get(), lower);
    }
  }
}

TEST_F(QvSysvarErrorsTest, UnknownSysvar)
{
  const QvError_UnknownSysvar error(QvString(u"$NOSUCHVAR"));
  EXPECT_EQ(error.resultCode(), eInvalidInput);
  EXPECT_EQ(error.name(), u"$NOSUCHVAR");
  EXPECT_EQ(error.messageText(), u"Invalid input <$NOSUCHVAR>");
  EXPECT_EQ(error.context()->referenceCount(), 1);
}
