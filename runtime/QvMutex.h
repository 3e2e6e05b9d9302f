#pragma once
#include <mutex>

// A critical section: the thread that holds it may enter it again.
class QvMutex
{
public:
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }

private:
  std::recursive_mutex m_mutex;
};

// The lock of objects that belong to one thread at a time.
class QvMutexDummy
{
public:
  void lock() {}
  void unlock() {}
};
