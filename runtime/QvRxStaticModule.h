#pragma once
#include "runtime/QvRxModule.h"

// Turns a module class into a module linked into the program. Its plain lock count
// tells whether anybody holds the module; releasing never deletes it: the dynamic
// linker does once the count is 0.
template <class T>
class QvRxStaticModule : public T
{
public:
  explicit QvRxStaticModule(const QvString& name)
      : m_name(name)
  {
  }

  int retain() const override { return ++m_lockCount; }
  int releaseRef() const override { return --m_lockCount; }
  int referenceCount() const override { return m_lockCount; }
  void* loadedLibrary() const override { return nullptr; }
  void destroyModule() override { delete this; }
  QvString loadName() const override { return m_name; }

  // The entry routine of a static module table: a new module, not yet started.
  static QvRxModule* create(const QvString& name) { return new QvRxStaticModule<T>(name); }

private:
  mutable int m_lockCount = 0;
  QvString m_name;
};
