#include "solids/acis/AcisError.h"

#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

namespace ACIS {
namespace {

class AcisErrorContext : public QvErrorContext
{
public:
  explicit AcisErrorContext(int code)
      : m_code(code)
  {
  }
  QvString description() const override
  {
    switch (m_code) {
    case kAcisNoObject:
      return u"ACIS object could not be made";
    case kAcisMalformed:
      return u"Malformed ACIS data";
    case kAcisUnsupported:
      return u"Unsupported ACIS version or operation";
    case kAcisInvalidArgument:
      return u"Invalid ACIS argument";
    default:
      return u"Inconsistent ACIS model";
    }
  }
  int resultCode() const override { return m_code; }

private:
  int m_code;
};

} // namespace

ABException::ABException(int code)
    : QvError(QvRxObjectImpl<AcisErrorContext>::createObject(code).get())
{
}

bool isAcisResult(int code)
{
  switch (code) {
  case kAcisNoObject:
  case kAcisMalformed:
  case kAcisUnsupported:
  case kAcisInvalidArgument:
  case kAcisNoOperation:
  case kAcisInconsistent:
    return true;
  default:
    return false;
  }
}

void fail(int code)
{
  throw ABException(code);
}

} // namespace ACIS
