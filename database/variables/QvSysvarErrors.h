#pragma once
#include "database/core/QvResBuf.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

// An error context that names what the error is about: its text is the message of its
// code followed by " <name>".
class QvErrorContextWithName : public QvErrorContext
{
public:
  QvErrorContextWithName(int code, const QvString& name)
      : m_name(name), m_code(code)
  {
  }
  QvString description() const override;
  int resultCode() const override { return m_code; }
  const QvString& name() const { return m_name; }

private:
  QvString m_name;
  int m_code;
};

// A system variable given a value outside its range: the variable's name and the two
// bounds as result buffers (32-bit integers or reals). Its code is eInvalidInput; its
// text says what the variable requires.
class QvInvalidSysvarValueErrCtx : public QvErrorContext
{
public:
  QvInvalidSysvarValueErrCtx(const QvString& name, QvSmartPtr<QvResBuf> lowerBound, QvSmartPtr<QvResBuf> upperBound)
      : m_name(name), m_lowerBound(std::move(lowerBound)), m_upperBound(std::move(upperBound))
  {
  }
  QvString description() const override;
  int resultCode() const override { return eInvalidInput; }
  const QvString& name() const { return m_name; }
  const QvSmartPtr<QvResBuf>& lowerBound() const { return m_lowerBound; }
  const QvSmartPtr<QvResBuf>& upperBound() const { return m_upperBound; }

private:
  QvString m_name;
  QvSmartPtr<QvResBuf> m_lowerBound;
  QvSmartPtr<QvResBuf> m_upperBound;
};

// Thrown by the setters of header variables and the system-variable converters for a
// value outside the allowed range. Copies share the context, and with it the bounds.
class QvError_InvalidSysvarValue : public QvError
{
public:
  QvError_InvalidSysvarValue(const QvString& name, std::int32_t lowerBound, std::int32_t upperBound);
  QvError_InvalidSysvarValue(const QvString& name, double lowerBound, double upperBound);
  QvString name() const;
  QvSmartPtr<QvResBuf> lowerBound() const;
  QvSmartPtr<QvResBuf> upperBound() const;

private:
  const QvInvalidSysvarValueErrCtx* valueContext() const;
};

// A header variable name that the DXF header reader does not know (eInvalidInput).
class QvError_UnknownSysvar : public QvError
{
public:
  explicit QvError_UnknownSysvar(const QvString& name);
  QvString name() const;
};
