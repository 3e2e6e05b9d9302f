#pragma once
#include "runtime/QvRxClass.h"

// Reactors attached to a runtime class. A class has at most one manager, kept as the
// class's protocol extension for QvRxProtocolReactorManager; the manager keeps one
// list of reactors per reactor class. Reactors are stored, never called, and held
// without a reference: a reactor leaves every list before it dies.

// The class that reactors support; no behaviour of its own.
class QvRxProtocolReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactor);
};

// Walks the reactors of one list; it must not outlive the list.
class QvRxProtocolReactorIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactorIterator);

  virtual QvRxClass* reactorClass() const = 0;
  virtual void start() = 0;
  virtual bool next() = 0;
  virtual bool done() const = 0;
  // The current reactor, or null past the last.
  virtual QvRxObject* object() const = 0;
};

class QvRxProtocolReactorList : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactorList);

  virtual QvRxClass* reactorClass() const = 0;
  // Appends the object when it answers for the list's reactor class; the same object
  // may be listed more than once.
  virtual bool addReactor(QvRxObject* reactor) = 0;
  // Removes the first occurrence, if any.
  virtual void removeReactor(QvRxObject* reactor) = 0;
  virtual QvSmartPtr<QvRxProtocolReactorIterator> newIterator() const = 0;
};

// Walks the lists of one manager in ascending order of their reactor classes'
// addresses; it must not outlive the manager.
class QvRxProtocolReactorListIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactorListIterator);

  virtual void start() = 0;
  virtual bool next() = 0;
  virtual bool done() const = 0;
  virtual QvRxProtocolReactorList* object() const = 0;
};

class QvRxProtocolReactorManager : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactorManager);

  // The list of the reactor class, made when absent; the manager holds it.
  virtual QvRxProtocolReactorList* createReactorList(QvRxClass* reactorClass) = 0;
  virtual QvSmartPtr<QvRxProtocolReactorListIterator> newReactorListIterator() const = 0;
};

// Published in the service dictionary under "ProtocolReactorManager".
class QvRxProtocolReactorManagerFactory : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxProtocolReactorManagerFactory);

  // The manager of a class, made and attached when the class has none; the class
  // holds it. An extension that is not a manager throws QvError_NotThatKindOfClass.
  virtual QvRxProtocolReactorManager* createManager(QvRxClass* observedClass) const = 0;
};

inline constexpr const char16_t* kProtocolReactorManagerService = u"ProtocolReactorManager";

QvSmartPtr<QvRxProtocolReactorManagerFactory> makeProtocolReactorManagerFactory();
