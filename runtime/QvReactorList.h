#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"

// The reactors of a linker or a command stack: each listed once, with one reference.
// Notifications walk a snapshot and tell only the reactors still listed at their
// turn, so one removed during the walk is skipped and one added is not told.
template <class Reactor>
class QvReactorList
{
public:
  void attach(Reactor* reactor)
  {
    if (reactor && !contains(reactor))
      m_reactors.append(QvSmartPtr<Reactor>(reactor));
  }

  // Later reactors move down one place; a reactor not listed is ignored.
  void detach(const Reactor* reactor)
  {
    for (std::uint32_t i = 0; i < m_reactors.length(); ++i) {
      if (m_reactors[i].get() == reactor) {
        m_reactors.removeAt(i);
        return;
      }
    }
  }

  bool contains(const Reactor* reactor) const
  {
    for (const QvSmartPtr<Reactor>& listed : m_reactors)
      if (listed.get() == reactor)
        return true;
    return false;
  }

  bool isEmpty() const { return m_reactors.isEmpty(); }
  std::uint32_t length() const { return m_reactors.length(); }
  QvSmartPtr<Reactor> at(std::uint32_t index) const { return m_reactors[index]; }

  template <class Notification>
  void notify(Notification tell) const
  {
    const QvArray<QvSmartPtr<Reactor>> snapshot = m_reactors;
    for (const QvSmartPtr<Reactor>& reactor : snapshot)
      if (contains(reactor.get()))
        tell(reactor.get());
  }

private:
  QvArray<QvSmartPtr<Reactor>> m_reactors;
};
