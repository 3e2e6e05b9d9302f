#pragma once
#include "runtime/QvEdCommand.h"

#include <deque>
#include <string>
#include <vector>

// User input whose answers a test gives in advance; it records the prompts and
// messages, and cancels a prompt once the answers are used up.
class ScriptedUserIO : public QvStaticRxObject<QvEdUserIO>
{
public:
  explicit ScriptedUserIO(std::vector<std::string> answers = {})
      : answers(answers.begin(), answers.end())
  {
  }

  QvString readInput(const QvString& prompt) override
  {
    prompts.push_back(prompt.toUtf8());
    if (answers.empty())
      throw QvEdCancel(eNotApplicable);
    const std::string answer = answers.front();
    answers.pop_front();
    return QvString::fromUtf8(answer);
  }
  void putMessage(const QvString& text) override { messages.push_back(text.toUtf8()); }

  std::deque<std::string> answers;
  std::vector<std::string> prompts;
  std::vector<std::string> messages;
};
