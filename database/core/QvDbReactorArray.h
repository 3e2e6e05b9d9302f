#pragma once
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

// The listeners of an object, a database or its transactions, in the order they were
// added; a listener may be listed more than once. Element is a plain pointer (the
// list holds no reference) or a smart pointer (it holds one).
//
// A notification walks a snapshot that shares the list's buffer (a change during the
// walk copies the live list, not the snapshot) and tells a listener only while it is
// still listed at its turn: one removed during the walk is skipped, one added is not
// told.
template <class Reactor, class Element = Reactor*>
class QvDbReactorArray
{
public:
  void append(Reactor* reactor) { m_items.append(Element(reactor)); }

  // Removes the first entry of the reactor, keeping the order of the others.
  void removeFirst(const Reactor* reactor)
  {
    for (std::uint32_t i = 0; i < m_items.length(); ++i) {
      if (pointerOf(m_items[i]) == reactor) {
        m_items.removeAt(i);
        return;
      }
    }
  }

  bool contains(const Reactor* reactor) const
  {
    for (const Element& item : m_items)
      if (pointerOf(item) == reactor)
        return true;
    return false;
  }

  std::uint32_t length() const { return m_items.length(); }
  bool isEmpty() const { return m_items.isEmpty(); }

  template <class Tell>
  void notify(Tell tell) const
  {
    const QvArray<Element> snapshot = m_items;
    for (const Element& item : snapshot)
      if (contains(pointerOf(item)))
        tell(pointerOf(item));
  }

private:
  static Reactor* pointerOf(Reactor* item) { return item; }
  static Reactor* pointerOf(const QvSmartPtr<Reactor>& item) { return item.get(); }

  QvArray<Element> m_items;
};
