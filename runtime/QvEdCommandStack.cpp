#include "runtime/QvEdCommandStack.h"

#include "runtime/QvReactorList.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionaryImpl.h"

namespace {

class QvEdCommandImpl : public QvEdCommand
{
public:
  QvEdCommandImpl(const QvString& group, const QvString& globalKey, const QvString& localKey,
                  std::uint32_t flags, QvCommandRoutine routine, QvRxModule* module)
      : m_groupKey(group), m_globalKey(globalKey), m_localKey(localKey), m_flags(flags),
        m_routine(routine), m_module(module)
  {
  }

  QvString groupKey() const override { return m_groupKey; }
  QvString globalKey() const override { return m_globalKey; }
  QvString localKey() const override { return m_localKey; }
  void run(QvEdCommandContext* context) override
  {
    if (!m_routine)
      throw QvError(eNotApplicable);
    m_routine(context);
  }
  QvRxModule* ownerModule() const override { return m_module; }
  void setAuxFlag(bool on) override
  {
    m_flags = on ? m_flags | kCommandAuxFlag : m_flags & ~kCommandAuxFlag;
  }
  std::uint32_t commandFlags() const override { return m_flags; }

private:
  QvString m_groupKey;
  QvString m_globalKey;
  QvString m_localKey;
  std::uint32_t m_flags;
  QvCommandRoutine m_routine;
  QvRxModule* m_module;
};

QvSmartPtr<QvRxDictionaryIterator> commandsOfGroup(const QvRxObjectPtr& group)
{
  return QvSmartPtr<GroupHolder>(group)->commandsByGlobalKey()->makeIterator(1);
}

// Every command of every group: groups in id order, each group's commands in id order.
class AllCommandsIterator : public QvRxIterator
{
public:
  explicit AllCommandsIterator(const QvRxDictionary* groups)
      : m_groups(groups->makeIterator(1))
  {
    if (!m_groups->atEnd()) {
      m_commands = commandsOfGroup(m_groups->currentObject());
      m_groups->advance();
    }
  }

  bool atEnd() const override { return m_groups->atEnd() && (!m_commands || m_commands->atEnd()); }

  bool advance() override
  {
    if (!m_commands)
      return false;
    if (m_commands->advance())
      return true;
    if (m_groups->atEnd())
      return false;
    m_commands = commandsOfGroup(m_groups->currentObject());
    m_groups->advance();
    return !m_commands->atEnd();
  }

  QvRxObjectPtr currentObject() const override
  {
    if (!m_commands)
      throw QvError_InvalidIndex();
    return m_commands->currentObject();
  }

private:
  QvSmartPtr<QvRxDictionaryIterator> m_groups;
  QvSmartPtr<QvRxDictionaryIterator> m_commands;
};

// The groups in id order, each given as its commands-by-global-key dictionary.
class AllGroupsIterator : public QvRxIterator
{
public:
  explicit AllGroupsIterator(const QvRxDictionary* groups)
      : m_groups(groups->makeIterator(1))
  {
  }

  bool atEnd() const override { return m_groups->atEnd(); }
  bool advance() override { return m_groups->advance(); }
  QvRxObjectPtr currentObject() const override
  {
    return QvRxObjectPtr(QvSmartPtr<GroupHolder>(m_groups->currentObject())->commandsByGlobalKey());
  }

private:
  QvSmartPtr<QvRxDictionaryIterator> m_groups;
};

class QvEdCommandStackImpl : public QvEdCommandStack
{
public:
  void attachReactor(QvEdCommandStackReactor* reactor) override { m_reactors.attach(reactor); }
  void detachReactor(QvEdCommandStackReactor* reactor) override { m_reactors.detach(reactor); }

  void defineCommand(const QvString& group, const QvString& globalKey, const QvString& localKey,
                     std::uint32_t flags, QvCommandRoutine routine, QvRxModule* module) override
  {
    QvSmartPtr<QvEdCommand> command = QvRxObjectImpl<QvEdCommandImpl>::createObject(
        group, globalKey, localKey, flags, routine, module ? module : currentStartingModule());
    installCommand(command.get());
  }

  void installCommand(QvEdCommand* command) override
  {
    const QvString groupName = command->groupKey();
    QvSmartPtr<GroupHolder> group = groupNamed(groupName);
    const QvString globalKey = command->globalKey();
    const QvString localKey = command->localKey();
    // A new group is empty, so no empty group is ever left behind by a refusal.
    if (group && (group->commandsByGlobalKey()->hasName(globalKey) ||
                  group->commandsByLocalKey()->hasName(localKey)))
      throw QvError(eDuplicateKey);
    if (!group) {
      group = QvRxObjectImpl<GroupHolder>::createObject();
      m_groups->setItem(groupName, group.get());
    }
    group->commandsByGlobalKey()->setItem(globalKey, command);
    group->commandsByLocalKey()->setItem(localKey, command);
    m_reactors.notify([&](QvEdCommandStackReactor* reactor) { reactor->onCommandInstalled(command); });
  }

  QvSmartPtr<QvRxIterator> groupCommands(const QvString& group) const override
  {
    const QvRxObjectPtr entry = m_groups->itemByName(group);
    if (!entry)
      throw QvError_InvalidKey();
    return QvSmartPtr<QvRxIterator>(commandsOfGroup(entry));
  }

  QvSmartPtr<QvRxIterator> allCommands() const override
  {
    return QvSmartPtr<QvRxIterator>::attachRaw(
        QvRxObjectImpl<AllCommandsIterator>::createRaw(m_groups.get()));
  }

  QvSmartPtr<QvRxIterator> allGroups() const override
  {
    return QvSmartPtr<QvRxIterator>::attachRaw(
        QvRxObjectImpl<AllGroupsIterator>::createRaw(m_groups.get()));
  }

  QvSmartPtr<QvEdCommand> findCommand(const QvString& name, int searchMode,
                                      const QvString& group) const override
  {
    if (!group.isEmpty()) {
      QvSmartPtr<GroupHolder> holder = groupNamed(group);
      if (!holder)
        throw QvError(eInvalidInput);
      return findInGroup(holder.get(), name, searchMode);
    }
    for (QvSmartPtr<QvRxDictionaryIterator> groups = m_groups->makeIterator(1); !groups->atEnd();
         groups->advance()) {
      QvSmartPtr<GroupHolder> holder(groups->currentObject());
      if (QvSmartPtr<QvEdCommand> command = findInGroup(holder.get(), name, searchMode))
        return command;
    }
    return QvSmartPtr<QvEdCommand>();
  }

  void runByName(const QvString& name, QvEdCommandContext* context, int searchMode,
                 const QvString& group) override
  {
    QvSmartPtr<QvEdCommand> command = findCommand(name, searchMode, group);
    // Asked in list order without a snapshot: each step reads the live list.
    for (std::uint32_t i = 0; !command && i < m_reactors.length(); ++i)
      command = m_reactors.at(i)->supplyUnknownCommand(name, context);
    if (command)
      runCommand(command.get(), context);
  }

  void runCommand(QvEdCommand* command, QvEdCommandContext* context) override
  {
    const QvSmartPtr<QvEdCommand> keep(command);
    m_reactors.notify(
        [&](QvEdCommandStackReactor* reactor) { reactor->onCommandStarting(command, context); });
    try {
      command->run(context);
      m_reactors.notify(
          [&](QvEdCommandStackReactor* reactor) { reactor->onCommandFinished(command, context); });
    }
    catch (QvEdCancel& cancel) {
      notifyFailure(cancel, [&](QvEdCommandStackReactor* reactor) {
        reactor->onCommandCancelled(command, context);
      });
      throw;
    }
    catch (QvError& error) {
      notifyFailure(error, [&](QvEdCommandStackReactor* reactor) {
        reactor->onCommandError(command, context);
      });
      throw;
    }
    catch (...) {
      m_reactors.notify(
          [&](QvEdCommandStackReactor* reactor) { reactor->onCommandError(command, context); });
      throw;
    }
  }

  void withdrawCommand(QvEdCommand* command) override
  {
    withdrawByName(command->groupKey(), command->globalKey());
  }

  void withdrawByName(const QvString& group, const QvString& globalKey) override
  {
    const std::int32_t groupId = m_groups->indexOf(group);
    if (groupId < 0)
      throw QvError(eInvalidInput);
    QvSmartPtr<GroupHolder> holder(m_groups->itemAt(std::uint32_t(groupId)));
    QvRxDictionary* byGlobalKey = holder->commandsByGlobalKey();
    QvRxDictionary* byLocalKey = holder->commandsByLocalKey();
    const std::int32_t globalId = byGlobalKey->indexOf(globalKey);
    if (globalId < 0)
      throw QvError(eInvalidInput);
    QvSmartPtr<QvEdCommand> command(byGlobalKey->itemAt(std::uint32_t(globalId)));
    const std::int32_t localId = byLocalKey->indexOf(command->localKey());
    if (localId < 0)
      throw QvError(eInvalidInput);
    m_reactors.notify(
        [&](QvEdCommandStackReactor* reactor) { reactor->onCommandWithdrawing(command.get()); });
    byGlobalKey->removeAt(std::uint32_t(globalId));
    byLocalKey->removeAt(std::uint32_t(localId));
    if (byGlobalKey->count() == 0)
      m_groups->removeAt(std::uint32_t(groupId));
  }

  void withdrawGroup(const QvString& group) override
  {
    const std::int32_t groupId = m_groups->indexOf(group);
    if (groupId < 0)
      throw QvError(eInvalidInput);
    if (!m_reactors.isEmpty()) {
      QvSmartPtr<GroupHolder> holder(m_groups->itemAt(std::uint32_t(groupId)));
      for (QvSmartPtr<QvRxDictionaryIterator> commands = holder->commandsByGlobalKey()->makeIterator(1);
           !commands->atEnd(); commands->advance()) {
        QvSmartPtr<QvEdCommand> command(commands->currentObject());
        m_reactors.notify(
            [&](QvEdCommandStackReactor* reactor) { reactor->onCommandWithdrawing(command.get()); });
      }
    }
    m_groups->removeAt(std::uint32_t(groupId));
  }

private:
  // Null when absent; an entry that is not a group throws QvError_NotThatKindOfClass.
  QvSmartPtr<GroupHolder> groupNamed(const QvString& name) const
  {
    return QvSmartPtr<GroupHolder>(m_groups->itemByName(name));
  }

  static QvSmartPtr<QvEdCommand> findInGroup(const GroupHolder* group, const QvString& name,
                                             int searchMode)
  {
    if (searchMode & kSearchLocalKeys)
      if (QvRxObjectPtr found = group->commandsByLocalKey()->itemByName(name))
        return QvSmartPtr<QvEdCommand>(found);
    if (searchMode & kSearchGlobalKeys)
      return QvSmartPtr<QvEdCommand>(group->commandsByGlobalKey()->itemByName(name));
    return QvSmartPtr<QvEdCommand>();
  }

  // A reactor's QvError raised while it hears of a failure takes the command's error
  // as its previous error and goes to the caller in its place.
  template <class Notification>
  void notifyFailure(const QvError& failure, Notification tell)
  {
    try {
      m_reactors.notify(tell);
    }
    catch (QvError& reactorError) {
      reactorError.setPreviousError(failure);
      throw;
    }
  }

  // Destroyed in reverse order: the reactors go before the groups.
  QvSmartPtr<QvRxDictionary> m_groups = makePlainDictionary();
  QvReactorList<QvEdCommandStackReactor> m_reactors;
};

// The context of an empty input: nothing but the link to a previous error.
class EdExceptionCtx : public QvErrorContext
{
};

class EmptyInput : public EdExceptionCtx
{
public:
  QvString description() const override { return QvString(u"Exception: QvEdEmptyInput()"); }
  int resultCode() const override { return eExtendedError; }
};

}

QV_DEFINE_RTTI_MEMBERS(QvEdCommandContext, QvRxObject, u"QvEdCommandContext")
QV_DEFINE_RTTI_MEMBERS(QvEdUserIO, QvRxObject, u"QvEdUserIO")
QV_DEFINE_RTTI_MEMBERS(QvEdCommand, QvRxObject, u"QvEdCommand")
QV_DEFINE_RTTI_MEMBERS(QvEdCommandStackReactor, QvRxObject, u"QvEdCommandStackReactor")
QV_DEFINE_RTTI_MEMBERS(GroupHolder, QvRxObject, u"GroupHolder")
QV_DEFINE_MEMBERS_WITH(QvEdCommandStack, QvRxObject, u"QvEdCommandStack",
                       &qvdetail::pseudoConstruct<QvEdCommandStackImpl>, QvClassFilingData{})

GroupHolder::GroupHolder()
    : m_byGlobalKey(makeCaseInsensitiveDictionary()), m_byLocalKey(makeCaseInsensitiveDictionary())
{
}

QvEdEmptyInput::QvEdEmptyInput()
    : QvEdCancel(QvRxObjectImpl<EmptyInput>::createObject().get())
{
}

QvSmartPtr<QvEdCommandStack> commandStack()
{
  return QvSmartPtr<QvEdCommandStack>(kQvNoCheck,
                                      registryRoot()->itemByName(QvString(kRegisteredCommandsKey)).get());
}
