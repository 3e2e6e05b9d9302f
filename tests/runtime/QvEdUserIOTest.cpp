#include "QvRuntimeFixture.h"
#include "runtime/ScriptedUserIO.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using UserIOTest = RuntimeTest;

const QvString kKeywords(u"View EdgeLength NormalTolerance NurbsParam PointsPerEdge UseFacetRes Finish");

// The answers given until one fits: the value it gives and how many were refused.
struct PromptCase
{
  std::vector<std::string> answers;
  double value;
  std::size_t refused;
};

template <class Prompt> void expectCases(const std::vector<PromptCase>& cases, Prompt prompt)
{
  for (const PromptCase& c : cases) {
    ScriptedUserIO io(c.answers);
    EXPECT_EQ(prompt(io), c.value) << c.answers.front();
    EXPECT_EQ(io.messages, std::vector<std::string>(c.refused, "Invalid input")) << c.answers.front();
    EXPECT_TRUE(io.answers.empty()) << c.answers.front();
  }
}

} // namespace

TEST_F(UserIOTest, KeywordsAreNamedInFullOrByAPrefixOfTheirOwn)
{
  expectCases({{{"view"}, 0, 0},
               {{"  FINISH "}, 6, 0},
               {{"e"}, 1, 0},
               {{"nu"}, 3, 0},
               {{"n", "x", "Normal"}, 2, 2},
               {{"ViewX", "UseFacetRes"}, 5, 1}},
              [](ScriptedUserIO& io) { return io.getKeyword(QvString(u"Choose:"), kKeywords, 0); });
}

TEST_F(UserIOTest, NumbersMustFitTheirTypeAndBeFinite)
{
  expectCases({{{"12"}, 12, 0}, {{"-7"}, -7, 0}, {{"1.5", "2147483648", "x1", "3"}, 3, 3}},
              [](ScriptedUserIO& io) { return io.getInteger(QvString(u"Count"), 0); });
  expectCases({{{"0.5"}, 0.5, 0}, {{"1e300"}, 1e300, 0}, {{"nan", "inf", "-inf", "1e999", "2,5", "0"}, 0.0, 5}},
              [](ScriptedUserIO& io) { return io.getReal(QvString(u"Length"), 0); });
}

TEST_F(UserIOTest, EmptyAnswersEndThePromptOnlyWhenAccepted)
{
  ScriptedUserIO asked({"", "  ", "name.sat"});
  EXPECT_EQ(asked.getString(QvString(u"Enter file name: "), 0), QvString(u"name.sat"));
  EXPECT_EQ(asked.prompts, std::vector<std::string>(3, "Enter file name: "));

  ScriptedUserIO accepted({" "});
  EXPECT_EQ(errorCodeOf([&] { accepted.getReal(QvString(u"Length"), kInputAcceptsEmpty); }), eExtendedError);
  ScriptedUserIO typed({""});
  EXPECT_THROW(typed.getKeyword(QvString(u"Yes?"), QvString(u"NO YES"), kInputAcceptsEmpty), QvEdEmptyInput);

  // The host's cancel leaves the prompt as it is.
  ScriptedUserIO cancelled({"x"});
  EXPECT_THROW(cancelled.getInteger(QvString(u"Count"), 0), QvEdCancel);
  EXPECT_EQ(cancelled.messages.size(), 1u);
}
