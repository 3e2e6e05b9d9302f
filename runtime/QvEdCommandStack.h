#pragma once
#include "runtime/QvEdCommand.h"
#include "runtime/QvRxDictionary.h"

// Told about every command that is installed, withdrawn, started, finished, cancelled
// or failed. The notifications do nothing unless a reactor replaces them.
class QvEdCommandStackReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdCommandStackReactor);

  virtual void onCommandInstalled(QvEdCommand* command) {}
  virtual void onCommandWithdrawing(QvEdCommand* command) {}
  virtual void onCommandStarting(QvEdCommand* command, QvEdCommandContext* context) {}
  virtual void onCommandFinished(QvEdCommand* command, QvEdCommandContext* context) {}
  virtual void onCommandCancelled(QvEdCommand* command, QvEdCommandContext* context) {}
  virtual void onCommandError(QvEdCommand* command, QvEdCommandContext* context) {}
  // A command for a name that no group holds, or null.
  virtual QvSmartPtr<QvEdCommand> supplyUnknownCommand(const QvString& name,
                                                       QvEdCommandContext* context)
  {
    return QvSmartPtr<QvEdCommand>();
  }
};

// One group of the command stack: its commands by global key and by local key, both
// compared without regard to letter case.
class GroupHolder : public QvRxObject
{
  QV_DECLARE_MEMBERS(GroupHolder);

  GroupHolder();
  QvRxDictionary* commandsByGlobalKey() const { return m_byGlobalKey.get(); }
  QvRxDictionary* commandsByLocalKey() const { return m_byLocalKey.get(); }

private:
  QvSmartPtr<QvRxDictionary> m_byGlobalKey;
  QvSmartPtr<QvRxDictionary> m_byLocalKey;
};

// Bits of a search mode.
inline constexpr int kSearchGlobalKeys = 1;
inline constexpr int kSearchLocalKeys = 2;

// The registry of named commands, in groups. Group names compare exactly, command
// keys without regard to letter case.
class QvEdCommandStack : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvEdCommandStack);

  virtual void attachReactor(QvEdCommandStackReactor* reactor) = 0;
  virtual void detachReactor(QvEdCommandStackReactor* reactor) = 0;
  // A command made from a routine; a null module means the module being started.
  virtual void defineCommand(const QvString& group, const QvString& globalKey,
                             const QvString& localKey, std::uint32_t flags,
                             QvCommandRoutine routine, QvRxModule* module) = 0;
  // A global or local key already taken in the group throws eDuplicateKey.
  virtual void installCommand(QvEdCommand* command) = 0;
  // The commands of a group in the order they were installed; eInvalidKey when there
  // is no such group.
  virtual QvSmartPtr<QvRxIterator> groupCommands(const QvString& group) const = 0;
  // Every command, group by group.
  virtual QvSmartPtr<QvRxIterator> allCommands() const = 0;
  // Each group's commands-by-global-key dictionary.
  virtual QvSmartPtr<QvRxIterator> allGroups() const = 0;
  // An empty group name searches every group in the order they were made. A group
  // name that is given but absent throws eInvalidInput.
  virtual QvSmartPtr<QvEdCommand> findCommand(const QvString& name, int searchMode,
                                              const QvString& group) const = 0;
  // Runs the command found, or one that a reactor supplies; nothing at all otherwise.
  virtual void runByName(const QvString& name, QvEdCommandContext* context, int searchMode,
                         const QvString& group) = 0;
  virtual void runCommand(QvEdCommand* command, QvEdCommandContext* context) = 0;
  virtual void withdrawCommand(QvEdCommand* command) = 0;
  // Absent group, global or local key: eInvalidInput. A group left without commands goes.
  virtual void withdrawByName(const QvString& group, const QvString& globalKey) = 0;
  virtual void withdrawGroup(const QvString& group) = 0;
};

// The system registry's key of the process's command stack.
inline constexpr const char16_t* kRegisteredCommandsKey = u"QVRX_REGISTERED_COMMANDS";

// The command stack in the system registry; null when there is none.
QvSmartPtr<QvEdCommandStack> commandStack();
