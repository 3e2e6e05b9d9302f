#pragma once
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvRxIterator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxIterator);

  virtual bool atEnd() const = 0;
  // Moves to the next entry; false when that leaves the iterator at its end.
  virtual bool advance() = 0;
  virtual QvRxObjectPtr currentObject() const = 0;
};

class QvRxDictionaryIterator : public QvRxIterator
{
  QV_DECLARE_MEMBERS(QvRxDictionaryIterator);

  virtual QvString currentName() const = 0;
  virtual std::uint32_t currentId() const = 0;
};
