#pragma once
#include "runtime/QvError.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDictionaryImpl.h"
#include "runtime/QvString.h"
#include "runtime/QvVariant.h"

#include <cstdint>

// One named property of a class: reads a field of an object into a new value, or writes
// a value into it. The object is the dispatch dictionary the property was asked of.
class QvRxPropDesc : public QvRxObject
{
public:
  virtual QvString propertyName() const = 0;
  virtual QvRxObjectPtr readValue(QvRxObject* object) const = 0;
  virtual void writeValue(QvRxObject* object, const QvRxObject* value) const = 0;

  // Value helpers of the descriptors: a new variant holding the value, and the value a
  // variant holds (a null value throws eInvalidInput, a variant of another type
  // QvError_InvalidVariantType; integers take bool up to 32-bit variants).
  static QvRxObjectPtr boolValue(bool value);
  static QvRxObjectPtr int32Value(std::int32_t value);
  static bool readBool(const QvRxObject* value);
  static std::int32_t readInt32(const QvRxObject* value);
};

// A descriptor over a getter and a setter of an owner class reached from the object by
// dynamic_cast; a null setter accepts a write and changes nothing.
template <class Owner, class Value>
class QvRxFieldPropDesc : public QvRxPropDesc
{
public:
  using Getter = Value (*)(const Owner&);
  using Setter = void (*)(Owner&, Value);

  QvRxFieldPropDesc(const char16_t* name, Getter getter, Setter setter)
      : m_name(name)
      , m_getter(getter)
      , m_setter(setter)
  {
  }
  QvString propertyName() const override { return QvString(m_name); }
  QvRxObjectPtr readValue(QvRxObject* object) const override
  {
    if constexpr (std::is_same_v<Value, bool>)
      return boolValue(m_getter(owner(object)));
    else
      return int32Value(m_getter(owner(object)));
  }
  void writeValue(QvRxObject* object, const QvRxObject* value) const override
  {
    Owner& target = owner(object);
    Value converted;
    if constexpr (std::is_same_v<Value, bool>)
      converted = readBool(value);
    else
      converted = readInt32(value);
    if (m_setter)
      m_setter(target, converted);
  }

private:
  static Owner& owner(QvRxObject* object)
  {
    auto* found = dynamic_cast<Owner*>(object);
    if (!found)
      throw QvError(eNotThatKindOfClass);
    return *found;
  }

  const char16_t* m_name;
  Getter m_getter;
  Setter m_setter;
};

// Adds a new descriptor under its name; ids follow the order of the calls.
template <class Owner, class Value>
void addFieldProperty(QvRxDictionary& descriptions, const char16_t* name, Value (*getter)(const Owner&),
                      void (*setter)(Owner&, Value))
{
  const QvSmartPtr<QvRxPropDesc> desc(
      QvRxObjectImpl<QvRxFieldPropDesc<Owner, Value>>::createObject(name, getter, setter));
  descriptions.setItem(QvString(name), desc.get());
}

// A dictionary whose entries are not stored values but the properties of the object
// itself: each class keeps one description dictionary of its property descriptors, made
// on first use, and a read or write goes by name to the id and by id to the descriptor.
template <class Base = QvRxDictionary>
class QvRxDispatchImpl : public Base
{
public:
  class Iterator;

  // The class's description dictionary, and its filling.
  virtual QvSmartPtr<QvRxDictionary> propertyDescriptions() const = 0;
  virtual void describeProperties(QvRxDictionary& descriptions) const = 0;

  void reserve(std::uint32_t) override {}
  // An absent id reads as null.
  QvRxObjectPtr itemAt(std::uint32_t id) const override
  {
    const QvSmartPtr<QvRxPropDesc> desc = descriptorAt(id);
    return desc ? desc->readValue(self()) : QvRxObjectPtr();
  }
  QvRxObjectPtr itemByName(const QvString& name) const override
  {
    const std::int32_t id = indexOf(name);
    return id < 0 ? QvRxObjectPtr() : itemAt(std::uint32_t(id));
  }
  // Writes the property and answers the value it had; an id not below the count throws
  // eInvalidInput.
  QvRxObjectPtr setItemAt(std::uint32_t id, QvRxObject* value) override
  {
    const QvSmartPtr<QvRxPropDesc> desc = descriptorAt(id);
    if (!desc)
      throw QvError(eInvalidInput);
    QvRxObjectPtr previous = desc->readValue(self());
    desc->writeValue(self(), value);
    return previous;
  }
  QvRxObjectPtr setItem(const QvString& name, QvRxObject* value, std::uint32_t* id = nullptr) override
  {
    const std::int32_t found = indexOf(name);
    if (found < 0)
      throw QvError(eInvalidInput);
    if (id)
      *id = std::uint32_t(found);
    return setItemAt(std::uint32_t(found), value);
  }
  bool renameAt(std::uint32_t, const QvString&) override { throw QvError(eNotApplicable); }
  QvRxObjectPtr removeAt(std::uint32_t) override { throw QvError(eNotApplicable); }
  QvRxObjectPtr removeByName(const QvString&) override { throw QvError(eNotApplicable); }
  bool hasIndex(std::uint32_t id) const override { return propertyDescriptions()->hasIndex(id); }
  bool hasName(const QvString& name) const override { return propertyDescriptions()->hasName(name); }
  std::int32_t indexOf(const QvString& name) const override { return propertyDescriptions()->indexOf(name); }
  QvString nameAt(std::uint32_t id) const override { return propertyDescriptions()->nameAt(id); }
  std::uint32_t count() const override { return propertyDescriptions()->count(); }
  QvSmartPtr<QvRxDictionaryIterator> makeIterator(int order = 0) const override;
  bool comparesCase() const override { return propertyDescriptions()->comparesCase(); }

protected:
  // The description dictionary of Owner, made and filled by Owner's own registration on
  // the first call and kept until the program ends.
  template <class Owner>
  static QvSmartPtr<QvRxDictionary> descriptionsOf(const Owner& owner)
  {
    static const QvSmartPtr<QvRxDictionary> descriptions = [&owner] {
      QvSmartPtr<QvRxDictionary> made = makePlainDictionary();
      owner.Owner::describeProperties(*made);
      return made;
    }();
    return descriptions;
  }

private:
  QvRxObject* self() const { return const_cast<QvRxObject*>(static_cast<const QvRxObject*>(this)); }
  QvSmartPtr<QvRxPropDesc> descriptorAt(std::uint32_t id) const
  {
    const QvSmartPtr<QvRxDictionary> descriptions = propertyDescriptions();
    if (!descriptions->hasIndex(id))
      return nullptr;
    const QvRxObjectPtr item = descriptions->itemAt(id);
    return QvSmartPtr<QvRxPropDesc>(dynamic_cast<QvRxPropDesc*>(item.get()));
  }
};

// Walks the description dictionary and reads each property of the object.
template <class Base>
class QvRxDispatchImpl<Base>::Iterator : public QvRxDictionaryIterator
{
public:
  Iterator(const QvRxDispatchImpl* owner, QvSmartPtr<QvRxDictionaryIterator> walk)
      : m_owner(owner)
      , m_walk(std::move(walk))
  {
    m_owner->retain();
  }
  ~Iterator() override { m_owner->releaseRef(); }

  bool atEnd() const override { return !m_walk || m_walk->atEnd(); }
  bool advance() override { return m_walk && m_walk->advance(); }
  QvRxObjectPtr currentObject() const override { return m_owner->itemAt(currentId()); }
  QvString currentName() const override { return m_owner->nameAt(currentId()); }
  std::uint32_t currentId() const override { return m_walk->currentId(); }

private:
  const QvRxDispatchImpl* m_owner;
  QvSmartPtr<QvRxDictionaryIterator> m_walk;
};

template <class Base>
QvSmartPtr<QvRxDictionaryIterator> QvRxDispatchImpl<Base>::makeIterator(int order) const
{
  QvSmartPtr<QvRxDictionaryIterator> walk = propertyDescriptions()->makeIterator(order);
  if (!walk)
    return nullptr;
  return QvSmartPtr<QvRxDictionaryIterator>(QvRxObjectImpl<Iterator>::createObject(this, std::move(walk)));
}
