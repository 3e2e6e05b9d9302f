#include "runtime/QvError.h"
#include "runtime/QvMessageTable.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

namespace {

TEST(QvErrorTest, DescriptionComesFromTheMessageTable)
{
  const struct
  {
    int code;
    const char16_t* text;
  } cases[] = {
      {eNotApplicable, u"Not Applicable"},
      {eInvalidInput, u"Invalid input"},
      {eOutOfMemory, u"Out of memory"},
      {eEndOfFile, u"Unexpected end of file"},
      {eNotInitializedYet, u"Not initialized yet"},
      {eExtendedError, u"Extended error"},
  };
  for (const auto& c : cases) {
    QvError error(c.code);
    EXPECT_EQ(error.resultCode(), c.code);
    EXPECT_EQ(error.messageText(), QvString(c.text)) << c.code;
  }
  // A code past the table's texts.
  EXPECT_EQ(QvError(kMessageTableSize).messageText(),
            QvString::format(u"Unknown message (code: %d)", kMessageTableSize));
}

TEST(QvErrorTest, ChainedErrorsListEveryPreviousDescription)
{
  QvError outer(eInvalidInput);
  QvError middle(eNotApplicable);
  QvError inner(eOutOfMemory);
  middle.setPreviousError(inner);
  outer.setPreviousError(middle);
  EXPECT_EQ(outer.messageText(),
            QvString(u"Invalid input\n Previous error: Not Applicable\n Previous error: Out of memory"));
  EXPECT_EQ(inner.messageText(), QvString(u"Out of memory"));

  inner.setPreviousError(outer); // would close a loop: refused
  inner.setPreviousError(inner);
  EXPECT_EQ(inner.messageText(), QvString(u"Out of memory"));
}

TEST(QvErrorTest, FileNotFoundEndsWithTheName)
{
  QvError_FileNotFound error(QvString(u"WinGDI"));
  EXPECT_EQ(error.resultCode(), eFileNotFound);
  EXPECT_EQ(error.messageText(), QvString(u"File not found WinGDI"));
  QvError_FileException failure(eEndOfFile, QvString(u"a.dwg"));
  EXPECT_EQ(failure.messageText(), QvString(u"Unexpected end of file a.dwg"));
}

TEST(QvErrorTest, CopiesShareOneContext)
{
  QvErrorContext* context = nullptr;
  {
    QvError original(eInvalidIndex);
    context = original.context();
    context->retain();
    {
      QvError copy = original;
      QvError assigned(eInvalidKey);
      assigned = copy;
      EXPECT_EQ(copy.context(), context);
      EXPECT_EQ(assigned.resultCode(), eInvalidIndex);
      EXPECT_EQ(context->referenceCount(), 4);
    }
    EXPECT_EQ(context->referenceCount(), 2);
  }
  EXPECT_EQ(context->referenceCount(), 1);
  context->releaseRef();
}

TEST(QvErrorTest, TypedErrorsCarryTheirCodes)
{
  EXPECT_EQ(QvError_InvalidIndex().resultCode(), eInvalidIndex);
  EXPECT_EQ(QvError_InvalidKey().resultCode(), eInvalidKey);
  try {
    raiseError(eOutOfRange);
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eOutOfRange);
  }
}

}
