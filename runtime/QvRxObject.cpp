#include "runtime/QvRxObject.h"

#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"

QvRxObject* QvRxObject::queryProtocol(const QvRxClass* protocol) const
{
  QvRxClass* root = classDescriptor();
  if (protocol == root) {
    retain();
    return const_cast<QvRxObject*>(this);
  }
  return root->protocolExtension(protocol).detach();
}

QvRxObject* QvRxObject::queryProtocolChecked(const QvRxClass* protocol) const
{
  if (!protocol)
    throw QvError(eInvalidInput);
  QvRxObject* result = queryProtocol(protocol);
  if (!result)
    throw QvError_NotThatKindOfClass(classOf(), protocol);
  return result;
}

QvRxClass* QvRxObject::classOf() const
{
  return classDescriptor();
}

bool QvRxObject::hasProtocol(const QvRxObject* object, const QvRxClass* protocol)
{
  QvRxObject* result = object->queryProtocol(protocol);
  if (!result)
    return false;
  result->releaseRef();
  return true;
}

QvRxObjectPtr QvRxObject::cloneObject() const
{
  QvRxClass* descriptor = classOf();
  if (!descriptor)
    return QvRxObjectPtr();
  QvRxObjectPtr copy = descriptor->instantiate();
  if (copy)
    copy->copyContentsFrom(this);
  return copy;
}

void QvRxObject::copyContentsFrom(const QvRxObject*)
{
  throw QvError(eNotApplicable);
}

namespace qvdetail {

void throwNotThatKindOfClass(const QvRxObject* object, const QvRxClass* wanted)
{
  throw QvError_NotThatKindOfClass(object->classOf(), wanted);
}

QvRxClass* requireDescriptor(QvRxClass* descriptor)
{
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  return descriptor;
}

}
