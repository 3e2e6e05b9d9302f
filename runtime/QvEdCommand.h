#pragma once
#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvRxModule;

// What a command runs with; its operations belong to the host that runs commands.
class QvEdCommandContext : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdCommandContext);
};

// The user-input interface of commands: registered, not implemented in this system.
class QvEdUserIO : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdUserIO);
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
