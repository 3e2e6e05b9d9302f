#pragma once
#include "runtime/QvRxIterator.h"

#include <cstdint>

// Name-to-object dictionary whose entries keep stable numeric ids.
class QvRxDictionary : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxDictionary);

  // A new empty plain, case-sensitive dictionary made through the class
  // (eNotInitializedYet before the class is registered).
  static QvSmartPtr<QvRxDictionary> makeDictionary() { return makeThroughClass(); }

  virtual void reserve(std::uint32_t size) = 0;
  virtual QvRxObjectPtr itemAt(std::uint32_t id) const = 0;
  virtual QvRxObjectPtr itemByName(const QvString& name) const = 0;
  virtual QvRxObjectPtr setItemAt(std::uint32_t id, QvRxObject* object) = 0;
  // Inserts or replaces by name; returns the previous object of the name.
  virtual QvRxObjectPtr setItem(const QvString& name, QvRxObject* object,
                                std::uint32_t* id = nullptr) = 0;
  virtual bool renameAt(std::uint32_t id, const QvString& name) = 0;
  virtual QvRxObjectPtr removeAt(std::uint32_t id) = 0;
  virtual QvRxObjectPtr removeByName(const QvString& name) = 0;
  virtual bool hasIndex(std::uint32_t id) const = 0;
  virtual bool hasName(const QvString& name) const = 0;
  virtual std::int32_t indexOf(const QvString& name) const = 0;
  virtual QvString nameAt(std::uint32_t id) const = 0;
  virtual std::uint32_t count() const = 0;
  // 0 name order, 1 id order, 2 reverse id order; null for any other value.
  virtual QvSmartPtr<QvRxDictionaryIterator> makeIterator(int order = 0) const = 0;
  virtual bool comparesCase() const = 0;
};
