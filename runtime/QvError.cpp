#include "runtime/QvError.h"

#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

namespace {

constexpr int kNotThatKindOfClassMessage = 462;

class QvDetailErrorContext : public QvDefaultErrorContext
{
public:
  QvDetailErrorContext(int code, const QvString& detail)
      : QvDefaultErrorContext(code), m_detail(detail)
  {
  }
  QvString description() const override
  {
    return QvDefaultErrorContext::description() + u" " + m_detail;
  }

private:
  QvString m_detail;
};

class QvError_NotThatKindOfClassContext : public QvErrorContext
{
public:
  QvError_NotThatKindOfClassContext(const QvString& fromClass, const QvString& toClass)
      : m_fromClass(fromClass), m_toClass(toClass)
  {
  }
  QvString description() const override
  {
    return errorMessageServices().messageText(kNotThatKindOfClassMessage, m_fromClass.text(),
                                              m_toClass.text());
  }
  int resultCode() const override { return eNotThatKindOfClass; }

private:
  QvString m_fromClass;
  QvString m_toClass;
};

QvString classNameOf(const QvRxClass* descriptor)
{
  return descriptor ? descriptor->className() : QvString();
}

}

QvString QvDefaultErrorContext::description() const
{
  return errorMessageServices().messageTextV(m_code, nullptr);
}

QvError::QvError(int resultCode)
    : m_context(QvSmartPtr<QvErrorContext>::attachRaw(
          QvRxObjectImpl<QvDefaultErrorContext>::createRaw(resultCode)))
{
}

QvError::QvError(QvErrorContext* context)
    : m_context(context)
{
}

QvString QvError::messageText() const
{
  QvString text = m_context->description();
  for (const QvErrorContext* previous = m_context->previousContext(); previous;
       previous = previous->previousContext()) {
    text += u"\n Previous error: ";
    text += previous->description();
  }
  return text;
}

void QvError::setPreviousError(const QvError& previous)
{
  // A chain that led back to this error would never end when described.
  for (const QvErrorContext* link = previous.m_context.get(); link; link = link->previousContext())
    if (link == m_context.get())
      return;
  m_context->setPreviousContext(previous.m_context.get());
}

QvError_NotThatKindOfClass::QvError_NotThatKindOfClass(const QvRxClass* objectClass,
                                                       const QvRxClass* wantedClass)
    : QvError(QvRxObjectImpl<QvError_NotThatKindOfClassContext>::createObject(
                  classNameOf(objectClass), classNameOf(wantedClass))
                  .get())
{
}

QvError_WithDetail::QvError_WithDetail(int resultCode, const QvString& detail)
    : QvError(QvRxObjectImpl<QvDetailErrorContext>::createObject(resultCode, detail).get())
{
}

void raiseError(int resultCode)
{
  throw QvError(resultCode);
}
