#pragma once
#include "runtime/QvAllocator.h"

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

class QvRxClass;
class QvRxObject;
struct QvRxClassRow;
template <class T> class QvSmartPtr;
using QvRxObjectPtr = QvSmartPtr<QvRxObject>;

// Root of every toolkit class with an identity. It holds no data: counting is
// supplied by the layer that wraps a finished class (QvRxObjectImpl for heap
// objects, QvStaticRxObject for static or embedded ones).
class QvRxObject
{
public:
  virtual ~QvRxObject() = default;

  // Returns an object implementing the protocol with one reference added, or null.
  virtual QvRxObject* queryProtocol(const QvRxClass* protocol) const;
  // Like queryProtocol, but a missing protocol throws QvError_NotThatKindOfClass.
  QvRxObject* queryProtocolChecked(const QvRxClass* protocol) const;
  virtual QvRxClass* classOf() const;

  virtual int retain() const = 0;
  virtual int releaseRef() const = 0;
  virtual int referenceCount() const { return 1; }

  virtual QvRxObjectPtr cloneObject() const;
  virtual void copyContentsFrom(const QvRxObject* source);
  // 2 means no ordering is defined.
  virtual int compareOrder(const QvRxObject* other) const { return 2; }
  virtual bool sameAs(const QvRxObject* other) const { return other == this; }

  static QvRxClass* classDescriptor();
  // No variable holds the root descriptor: a class row names it by a null parent variable.
  static constexpr QvRxClass** descriptorVariable() { return nullptr; }
  static bool hasProtocol(const QvRxObject* object, const QvRxClass* protocol);

protected:
  QvRxObject() = default;
  QvRxObject(const QvRxObject&) = default;
  QvRxObject& operator=(const QvRxObject&) = default;
};

// The object as a T: at once when its class is T itself, else through the search of a
// cast, for the casts made once for every entity of a frame.
template <class T, class Object>
auto* castToClassFirst(Object* object)
{
  using Target = std::conditional_t<std::is_const_v<Object>, const T, T>;
  if (object && object->classOf() == T::classDescriptor())
    return static_cast<Target*>(object);
  return dynamic_cast<Target*>(object);
}

// Counted layer for heap objects: the count lies after all of T's data, starts at 1
// (owned by the creator) and the release that reaches 0 destroys the object.
template <class T>
class QvRxObjectImpl : public T
{
public:
  template <class... Args>
  explicit QvRxObjectImpl(Args&&... args)
      : T(std::forward<Args>(args)...)
  {
    m_count.store(1);
  }

  int retain() const override { return m_count.fetch_add(1) + 1; }
  int releaseRef() const override
  {
    const int left = m_count.fetch_sub(1) - 1;
    if (left == 0)
      delete this;
    return left;
  }
  int referenceCount() const override { return m_count.load(); }

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }

  // A new object with its single creation reference handed to the caller.
  template <class... Args>
  static T* createRaw(Args&&... args)
  {
    return new QvRxObjectImpl<T>(std::forward<Args>(args)...);
  }
  template <class... Args>
  static QvSmartPtr<T> createObject(Args&&... args);

private:
  mutable std::atomic<int> m_count;
};

// Layer for objects in static storage or embedded in another object: never counted,
// destroyed by their owner.
template <class T>
class QvStaticRxObject : public T
{
public:
  using T::T;
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int referenceCount() const override { return 1; }
};

struct QvNoCheckTag
{
};
inline constexpr QvNoCheckTag kQvNoCheck{};

namespace qvdetail {
[[noreturn]] void throwNotThatKindOfClass(const QvRxObject* object, const QvRxClass* wanted);
QvRxClass* requireDescriptor(QvRxClass* descriptor);
}

// Holds one counted reference. Construction or assignment from an object of
// another type converts through queryProtocol and throws QvError_NotThatKindOfClass
// when the object does not implement T.
template <class T>
class QvSmartPtr
{
public:
  QvSmartPtr() = default;
  QvSmartPtr(std::nullptr_t) {}
  template <class U>
  QvSmartPtr(U* object)
  {
    assignObjectOrQuery(object);
  }
  QvSmartPtr(const QvSmartPtr& other) { initAddRef(other.m_object); }
  QvSmartPtr(QvSmartPtr&& other) noexcept
      : m_object(other.m_object)
  {
    other.m_object = nullptr;
  }
  template <class U>
  QvSmartPtr(const QvSmartPtr<U>& other)
  {
    assignObjectOrQuery(other.get());
  }
  // Typed conversion without the check: a missing protocol gives null.
  QvSmartPtr(QvNoCheckTag, const QvRxObject* object) { initQueriedUnchecked(object); }
  ~QvSmartPtr() { release(); }

  QvSmartPtr& operator=(const QvSmartPtr& other)
  {
    assignObject(other.m_object);
    return *this;
  }
  QvSmartPtr& operator=(QvSmartPtr&& other) noexcept
  {
    if (this != &other) {
      release();
      m_object = other.m_object;
      other.m_object = nullptr;
    }
    return *this;
  }
  template <class U>
  QvSmartPtr& operator=(U* object)
  {
    assignObjectOrQuery(object);
    return *this;
  }
  template <class U>
  QvSmartPtr& operator=(const QvSmartPtr<U>& other)
  {
    assignObjectOrQuery(other.get());
    return *this;
  }
  QvSmartPtr& operator=(std::nullptr_t)
  {
    release();
    return *this;
  }

  // Takes over a reference that a factory or queryProtocol already added.
  static QvSmartPtr attachRaw(T* object)
  {
    QvSmartPtr result;
    result.m_object = object;
    return result;
  }
  void attach(T* object)
  {
    release();
    m_object = object;
  }
  // Hands the reference to the caller; the pointer ends null.
  T* detach()
  {
    T* object = m_object;
    m_object = nullptr;
    return object;
  }

  void assignObject(T* object)
  {
    if (object == m_object)
      return;
    if (object)
      object->retain();
    T* old = m_object;
    m_object = object;
    if (old)
      old->releaseRef();
  }
  void assignFromPtr(const QvSmartPtr& other) { assignObject(other.m_object); }

  // Typed conversion: releases what is held, then takes the result of
  // queryProtocol(T); a null object leaves the pointer null.
  void assignQueried(const QvRxObject* object)
  {
    QvSmartPtr keep(*this);
    release();
    if (!object)
      return;
    QvRxClass* wanted = qvdetail::requireDescriptor(T::classDescriptor());
    QvRxObject* result = object->queryProtocol(wanted);
    if (!result)
      qvdetail::throwNotThatKindOfClass(object, wanted);
    m_object = static_cast<T*>(result);
  }
  void initQueriedUnchecked(const QvRxObject* object)
  {
    release();
    if (object && T::classDescriptor())
      m_object = static_cast<T*>(object->queryProtocol(T::classDescriptor()));
  }

  void release()
  {
    if (m_object) {
      T* old = m_object;
      m_object = nullptr;
      old->releaseRef();
    }
  }
  void setNull() { release(); }
  void addRefHeld()
  {
    if (m_object)
      m_object->retain();
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  bool isNull() const { return m_object == nullptr; }
  explicit operator bool() const { return m_object != nullptr; }

  friend bool operator==(const QvSmartPtr& a, const QvSmartPtr& b) { return a.m_object == b.m_object; }
  friend bool operator==(const QvSmartPtr& a, std::nullptr_t) { return a.m_object == nullptr; }

private:
  void initAddRef(T* object)
  {
    m_object = object;
    if (object)
      object->retain();
  }
  template <class U>
  void assignObjectOrQuery(U* object)
  {
    if constexpr (std::is_convertible_v<U*, T*>)
      assignObject(object);
    else
      assignQueried(object);
  }

  T* m_object = nullptr;
};

template <class T>
template <class... Args>
QvSmartPtr<T> QvRxObjectImpl<T>::createObject(Args&&... args)
{
  return QvSmartPtr<T>::attachRaw(createRaw(std::forward<Args>(args)...));
}

// Per-class protocol of a registered class: a static descriptor pointer set by
// registerClass, classOf, and the queryProtocol chain (own class, own descriptor's
// extension, then the base class).
#define QV_DECLARE_MEMBERS(ClassName)                                        \
public:                                                                      \
  static QvRxClass* classDescriptor();                                       \
  QvRxClass* classOf() const override;                                       \
  QvRxObject* queryProtocol(const QvRxClass* protocol) const override;       \
  static QvSmartPtr<ClassName> cast(const QvRxObject* object);               \
  static void registerClass();                                               \
  static void unregisterClass();                                             \
  static QvSmartPtr<ClassName> makeThroughClass();                           \
  /* The pointer itself, for class rows and a module that fills descriptors */ \
  /* it keeps. */                                                            \
  static constexpr QvRxClass** descriptorVariable() { return &s_classDescriptor; } \
  /* The registration data that start-up tables list. */                     \
  static constexpr const QvRxClassRow* classRow() { return &s_classRow; }    \
                                                                             \
private:                                                                     \
  static QvRxClass* s_classDescriptor;                                       \
  static const QvRxClassRow s_classRow;                                      \
                                                                             \
public:
