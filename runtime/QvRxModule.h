#pragma once
#include "runtime/QvRxClass.h"

// A group of classes, services and commands that registers itself when started
// and unregisters when stopped. Every module is linked into the program.
class QvRxModule : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxModule);

  virtual void* loadedLibrary() const { return nullptr; }
  virtual void destroyModule() = 0;
  virtual void startModule() = 0;
  virtual void stopModule() = 0;
  virtual QvString loadName() const = 0;
};
