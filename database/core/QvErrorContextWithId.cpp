#include "database/core/QvErrorContextWithId.h"

#include "runtime/QvString.h"

QvString QvErrorContextWithId::description() const
{
  return QvDefaultErrorContext::description() + u" object: " + m_handle.toText();
}

QvErrorWithId::QvErrorWithId(int code, const QvDbObjectId& id)
    : QvError(QvRxObjectImpl<QvErrorContextWithId>::createObject(code, id).get())
{
}
