#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <vector>

class QvDbDatabase;
class QvDbIdMapping;

// Told of drawing-level events by the process-wide event source: a DWG file opened and
// its objects loaded, databases made and destroyed, DXF input, steps of binding and
// attaching external references, a partial load beginning. Every notification does nothing unless a
// reactor overrides it; those of saving, inserting, block writing, deep cloning and DXF
// output are offered to reactors written elsewhere and nothing here raises them.
class QvRxEventReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxEventReactor);

  virtual void dwgFileOpened(QvDbDatabase* database, const QvString& fileName) {}
  virtual void initialDwgLoadComplete(QvDbDatabase* database) {}
  virtual void databaseConstructed(QvDbDatabase* database) {}
  virtual void databaseToBeDestroyed(QvDbDatabase* database) {}
  virtual void beginDwgOpen(const QvString& fileName) {}
  virtual void endDwgOpen(const QvString& fileName) {}
  virtual void dwgFileClosed(QvDbDatabase* database) {}
  virtual void dxfInStarted(QvDbDatabase* database) {}
  virtual void dxfInAborted(QvDbDatabase* database) {}
  virtual void dxfInCompleted(QvDbDatabase* database) {}
  virtual void beginSave(QvDbDatabase* database, const QvString& fileName) {}
  virtual void saveComplete(QvDbDatabase* database, const QvString& fileName) {}
  virtual void abortSave(QvDbDatabase* database) {}
  virtual void beginInsert(QvDbDatabase* to, QvDbDatabase* from) {}
  virtual void otherInsert(QvDbDatabase* to, QvDbDatabase* from) {}
  virtual void endInsert(QvDbDatabase* to) {}
  virtual void abortInsert(QvDbDatabase* to) {}
  virtual void beginWblock(QvDbDatabase* to, QvDbDatabase* from) {}
  virtual void otherWblock(QvDbDatabase* to, QvDbDatabase* from) {}
  virtual void endWblock(QvDbDatabase* to) {}
  virtual void abortWblock(QvDbDatabase* to) {}
  virtual void beginDeepClone(QvDbDatabase* to) {}
  virtual void beginDeepCloneTranslation(QvDbDatabase* to) {}
  virtual void endDeepClone(QvDbDatabase* to) {}
  virtual void abortDeepClone(QvDbDatabase* to) {}
  virtual void dxfOutStarted(QvDbDatabase* database) {}
  virtual void dxfOutCompleted(QvDbDatabase* database) {}
  virtual void xrefBindStarted(QvDbDatabase* database) {}
  virtual void xrefBindCompleted(QvDbDatabase* database) {}
  virtual void xrefBindAborted(QvDbDatabase* database) {}
  virtual void partialLoadBegins(QvDbDatabase* database) {}
  // Attaching an external reference's drawing to its host: begun once the drawing is
  // read, its ids about to be translated, its records merged, ended; on failure the
  // translation and the attach are told aborted (the mapping null when none was made).
  virtual void beginAttach(QvDbDatabase* host, const QvString& path, QvDbDatabase* referenced) {}
  virtual void beginIdTranslation(QvDbIdMapping* mapping) {}
  virtual void otherAttach(QvDbDatabase* host, QvDbDatabase* referenced) {}
  virtual void endAttach(QvDbDatabase* host) {}
  virtual void abortIdTranslation(QvDbIdMapping* mapping) {}
  virtual void abortAttach(QvDbDatabase* host) {}
};

// A reactor that binding external references also tells of the steps within one bind.
// The name is registered without a pseudo-constructor: reactors derive from it.
class QvEditorReactor : public QvRxEventReactor
{
  QV_DECLARE_MEMBERS(QvEditorReactor);

  virtual void xrefBindBegins(QvDbDatabase* host, QvDbDatabase* xref) {}
  virtual void xrefBlockBinding(QvDbDatabase* host, const QvDbObjectId& blockId) {}
  virtual void xrefBlockBound(QvDbDatabase* host, const QvDbObjectId& blockId) {}
  virtual void xrefBindEnds(QvDbDatabase* host) {}
};

// An event source: reactors are added once and told in the order they were added.
class QvRxEvent : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxEvent);

  // A reactor already added is not added again; the source holds a reference.
  virtual void addEventReactor(QvRxEventReactor* reactor) = 0;
  // A reactor that was not added is ignored.
  virtual void removeEventReactor(QvRxEventReactor* reactor) = 0;
};

class QvEditor : public QvRxEvent
{
  QV_DECLARE_MEMBERS(QvEditor);
};

// The source's reactor list and the raising of an event over it.
class QvRxEventImpl : public QvEditor
{
  QV_DECLARE_MEMBERS(QvRxEventImpl);

  // Releases the reactors, the last added first.
  ~QvRxEventImpl() override;

  void addEventReactor(QvRxEventReactor* reactor) override;
  void removeEventReactor(QvRxEventReactor* reactor) override;
  bool hasReactor(const QvRxEventReactor* reactor) const;

  // Tells each reactor of the list as it was when the event began that is still in the
  // list: one removed by an earlier reactor is not told, one added is told from the
  // next event on.
  template <class Notify>
  void raise(Notify notify)
  {
    const std::vector<QvSmartPtr<QvRxEventReactor>> reactors = m_reactors;
    for (const QvSmartPtr<QvRxEventReactor>& reactor : reactors)
      if (hasReactor(reactor.get()))
        notify(reactor.get());
  }

protected:
  QvRxEventImpl() = default;

private:
  std::vector<QvSmartPtr<QvRxEventReactor>> m_reactors;
};

// The source the database module makes at its start and enters in the system registry.
class QvEditorImpl : public QvRxEventImpl
{
  QV_DECLARE_MEMBERS(QvEditorImpl);
};

// The registry's names of the source.
inline constexpr const char16_t* kEditorRegistryKey = u"QvEditor";
inline constexpr const char16_t* kRxEventRegistryKey = u"QvRxEvent";

// The event source of the system registry; null when there is none or the entry is no
// event source.
QvSmartPtr<QvRxEvent> rxEventInstance();

// Raises an event: nothing without a source; a source that is not a QvRxEventImpl
// throws eNotThatKindOfClass.
template <class Notify>
void raiseRxEvent(Notify notify)
{
  const QvSmartPtr<QvRxEvent> source = rxEventInstance();
  if (!source)
    return;
  const QvSmartPtr<QvRxEventImpl> impl = QvRxEventImpl::cast(source.get());
  if (!impl)
    throw QvError(eNotThatKindOfClass);
  impl->raise(notify);
}

// Raises an event of the editor reactors among the source's reactors.
template <class Notify>
void raiseEditorEvent(Notify notify)
{
  raiseRxEvent([&](QvRxEventReactor* reactor) {
    if (const QvSmartPtr<QvEditorReactor> editor = QvEditorReactor::cast(reactor))
      notify(editor.get());
  });
}

// The module's start and stop: the source made through its class and entered under
// both names, and both entries removed again.
void publishRxEventSource();
void withdrawRxEventSource();
