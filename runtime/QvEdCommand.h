#pragma once
#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvRxModule;

// Option of the prompts: an empty answer throws QvEdEmptyInput instead of being asked
// again.
inline constexpr std::uint32_t kInputAcceptsEmpty = 0x80000000;

// The user input of commands. The host supplies the answers, one line each, and shows
// the messages; the prompts read and check the answers. An answer that does not fit is
// told with the text of eInvalidInput and asked again; the host cancels a prompt by
// throwing QvEdCancel.
class QvEdUserIO : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdUserIO);

  // The line typed in answer to the prompt.
  virtual QvString readInput(const QvString& prompt) = 0;
  virtual void putMessage(const QvString& text) = 0;

  // The index of the keyword in the list (keywords separated by blanks) that the answer
  // names without regard to case, in full or by a prefix that only that keyword has.
  virtual int getKeyword(const QvString& prompt, const QvString& keywords, std::uint32_t options);
  // A base-10 integer that fits 32 bits.
  virtual std::int32_t getInteger(const QvString& prompt, std::uint32_t options);
  // A finite number.
  virtual double getReal(const QvString& prompt, std::uint32_t options);
  // The answer as typed, without its leading and trailing blanks.
  virtual QvString getString(const QvString& prompt, std::uint32_t options);

private:
  // The next answer that is not empty, without its blanks.
  QvString readAnswer(const QvString& prompt, std::uint32_t options);
  void tellInvalid();
};

// What a command runs with; its operations belong to the host that runs commands.
class QvEdCommandContext : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdCommandContext);

  // The user input the context offers (not counted), or null.
  virtual QvEdUserIO* userIO() const = 0;
};

// A named command of a group. Its global key is its language-independent name, its
// local key its name in the user's language.
class QvEdCommand : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdCommand);

  virtual QvString groupKey() const = 0;
  virtual QvString globalKey() const = 0;
  virtual QvString localKey() const { return globalKey(); }
  virtual void run(QvEdCommandContext* context) = 0;
  // The module that defined the command (not counted), or null.
  virtual QvRxModule* ownerModule() const = 0;
  // Sets or clears kCommandAuxFlag, leaving the other flags.
  virtual void setAuxFlag(bool on) = 0;
  virtual std::uint32_t commandFlags() const = 0;
};

inline constexpr std::uint32_t kCommandAuxFlag = 0x200;

using QvCommandRoutine = void (*)(QvEdCommandContext* context);

// User-input exceptions that commands raise. A handler of QvEdCancel also takes an
// empty input.
class QvEdException : public QvError
{
public:
  using QvError::QvError;
};

class QvEdCancel : public QvEdException
{
public:
  using QvEdException::QvEdException;
};

// Result code eExtendedError, described as "Exception: QvEdEmptyInput()".
class QvEdEmptyInput : public QvEdCancel
{
public:
  QvEdEmptyInput();
};
