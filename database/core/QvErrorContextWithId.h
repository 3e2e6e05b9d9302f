#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvError.h"

// The context of an error that names an object: its description is the code's text,
// " object: " and the object's handle.
class QvErrorContextWithId : public QvDefaultErrorContext
{
public:
  QvErrorContextWithId(int code, const QvDbObjectId& id)
      : QvDefaultErrorContext(code), m_id(id), m_handle(id.handleOf())
  {
  }
  QvString description() const override;
  const QvDbObjectId& objectId() const { return m_id; }

private:
  QvDbObjectId m_id;
  QvDbHandleValue m_handle;
};

// An error with a code and the object it concerns.
class QvErrorWithId : public QvError
{
public:
  QvErrorWithId(int code, const QvDbObjectId& id);
};

// A changed object that is still open cannot be written to a DXF file.
class QvError_WasOpenForWrite : public QvErrorWithId
{
public:
  explicit QvError_WasOpenForWrite(const QvDbObjectId& id)
      : QvErrorWithId(eWasOpenForWrite, id)
  {
  }
};

// The extended data of one application outgrew what a section can hold.
class QvError_XdataSizeExceeded : public QvErrorWithId
{
public:
  explicit QvError_XdataSizeExceeded(const QvDbObjectId& id)
      : QvErrorWithId(eXdataSizeExceeded, id)
  {
  }
};
