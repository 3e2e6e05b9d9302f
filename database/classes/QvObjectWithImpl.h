#pragma once
#include "database/core/QvDbObject.h"

// The concrete type of every object that a class block makes: the public class with
// its implementation record in the same allocation. The record is built after the
// public part and owned by it; the destructor detaches it before the public part's
// destructor runs, so that it is destroyed once, with the block.
template <class T, class TImpl>
class QvObjectWithImpl final : public T
{
public:
  QvObjectWithImpl()
      : T(nullptr)
  {
    this->attachImplementation(&m_record);
  }
  ~QvObjectWithImpl() override { this->detachImplementation(); }

  // A new object holding its only reference. An unregistered class throws 114.
  static QvSmartPtr<T> makeObject()
  {
    QvRxClass* wanted = qvdetail::requireDescriptor(T::classDescriptor());
    auto* object = new QvObjectWithImpl();
    QvRxObject* cast = object->queryProtocol(wanted);
    if (!cast) {
      QvRxClass* objectClass = object->classOf();
      object->releaseRef();
      throw QvError_NotThatKindOfClass(objectClass, wanted);
    }
    object->releaseRef();
    return QvSmartPtr<T>::attachRaw(static_cast<T*>(cast));
  }

  // The constructor routine that the class descriptor calls.
  static void createInstance(QvRxObjectPtr* result) { *result = makeObject(); }

private:
  TImpl m_record;
};

// The factory members of a concrete database class: makeObject gives a new object
// holding its only reference, createInstance is the routine its descriptor calls.
#define QV_DECLARE_DB_FACTORY(ClassName)                                    \
public:                                                                     \
  static QvSmartPtr<ClassName> makeObject();                                \
  static void createInstance(QvRxObjectPtr* result);

#define QV_DEFINE_DB_FACTORY(ClassName, ImplName)                           \
  QvSmartPtr<ClassName> ClassName::makeObject()                             \
  {                                                                         \
    return QvObjectWithImpl<ClassName, ImplName>::makeObject();             \
  }                                                                         \
  void ClassName::createInstance(QvRxObjectPtr* result)                     \
  {                                                                         \
    QvObjectWithImpl<ClassName, ImplName>::createInstance(result);          \
  }
