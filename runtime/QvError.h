#pragma once
#include "runtime/QvResult.h"
#include "runtime/QvRxObject.h"

class QvString;

// What an error describes: its result code, its own text, and the context of the
// error that caused it. Contexts are counted and shared by every copy of an error.
class QvErrorContext : public QvRxObject
{
public:
  virtual QvString description() const = 0;
  virtual int resultCode() const = 0;

  QvErrorContext* previousContext() const { return m_previous.get(); }
  void setPreviousContext(QvErrorContext* previous) { m_previous.assignObject(previous); }

private:
  QvSmartPtr<QvErrorContext> m_previous;
};

class QvDefaultErrorContext : public QvErrorContext
{
public:
  explicit QvDefaultErrorContext(int code = 0)
      : m_code(code)
  {
  }
  QvString description() const override;
  int resultCode() const override { return m_code; }
  void setCode(int code) { m_code = code; }

private:
  int m_code;
};

// Every toolkit failure: small, copied freely, sharing one counted context.
class QvError
{
public:
  explicit QvError(int resultCode);
  explicit QvError(QvErrorContext* context);
  QvError(const QvError& other) = default;
  QvError& operator=(const QvError& other) = default;
  virtual ~QvError() = default;

  int resultCode() const { return m_context->resultCode(); }
  // The context's description followed by those of the errors that caused it.
  QvString messageText() const;
  void setPreviousError(const QvError& previous);
  QvErrorContext* context() const { return m_context.get(); }

private:
  QvSmartPtr<QvErrorContext> m_context;
};

class QvError_NotThatKindOfClass : public QvError
{
public:
  QvError_NotThatKindOfClass(const QvRxClass* objectClass, const QvRxClass* wantedClass);
};

class QvError_InvalidIndex : public QvError
{
public:
  QvError_InvalidIndex()
      : QvError(eInvalidIndex)
  {
  }
};

class QvError_InvalidKey : public QvError
{
public:
  QvError_InvalidKey()
      : QvError(eInvalidKey)
  {
  }
};

// An error whose description ends with a detail of where it arose: a file's name, a
// line of a file.
class QvError_WithDetail : public QvError
{
public:
  QvError_WithDetail(int resultCode, const QvString& detail);
};

class QvError_FileException : public QvError_WithDetail
{
public:
  QvError_FileException(int resultCode, const QvString& fileName)
      : QvError_WithDetail(resultCode, fileName)
  {
  }
};

class QvError_FileNotFound : public QvError_FileException
{
public:
  explicit QvError_FileNotFound(const QvString& fileName)
      : QvError_FileException(eFileNotFound, fileName)
  {
  }
};

// Throws a plain QvError with the code.
[[noreturn]] void raiseError(int resultCode);
