#include "database/variables/QvSysvarErrors.h"

#include "database/core/QvValueTypeTable.h"
#include "database/variables/QvSysvarConverters.h"
#include "runtime/QvDbSystemServices.h"

namespace {

// The messages that name a range.
constexpr int kRequiresIntegerBetween = 469;
constexpr int kRequiresRealBetween = 470;
constexpr int kRequiresOneOfTwo = 471;

}

QvString QvErrorContextWithName::description() const
{
  return errorMessageServices().messageTextV(m_code, nullptr) + u" <" + m_name + u">";
}

QvString QvInvalidSysvarValueErrCtx::description() const
{
  const QvDbSystemServices& services = errorMessageServices();
  const QvNumberKind number = valueTypeOfCode(m_lowerBound->restype()).number;
  if (number == QvNumberKind::Integer) {
    const std::int32_t lower = m_lowerBound->getInt32();
    const std::int32_t upper = m_upperBound->getInt32();
    const bool twoValues = std::int64_t{lower} == std::int64_t{upper} - 1;
    return services.messageText(twoValues ? kRequiresOneOfTwo : kRequiresIntegerBetween, lower, upper);
  }
  if (number == QvNumberKind::Real)
    return services.messageText(kRequiresRealBetween, m_lowerBound->getDouble(), m_upperBound->getDouble());
  return services.messageTextV(eInvalidInput, nullptr);
}

QvError_InvalidSysvarValue::QvError_InvalidSysvarValue(const QvString& name, std::int32_t lowerBound,
                                                       std::int32_t upperBound)
    : QvError(QvRxObjectImpl<QvInvalidSysvarValueErrCtx>::createObject(
                  name, newResBufInt32(kSysvarInt32, lowerBound), newResBufInt32(kSysvarInt32, upperBound))
                  .get())
{
}

QvError_InvalidSysvarValue::QvError_InvalidSysvarValue(const QvString& name, double lowerBound, double upperBound)
    : QvError(QvRxObjectImpl<QvInvalidSysvarValueErrCtx>::createObject(
                  name, newResBufDouble(kSysvarReal, lowerBound), newResBufDouble(kSysvarReal, upperBound))
                  .get())
{
}

const QvInvalidSysvarValueErrCtx* QvError_InvalidSysvarValue::valueContext() const
{
  return static_cast<const QvInvalidSysvarValueErrCtx*>(context());
}

QvString QvError_InvalidSysvarValue::name() const
{
  return valueContext()->name();
}

QvSmartPtr<QvResBuf> QvError_InvalidSysvarValue::lowerBound() const
{
  return valueContext()->lowerBound();
}

QvSmartPtr<QvResBuf> QvError_InvalidSysvarValue::upperBound() const
{
  return valueContext()->upperBound();
}

QvError_UnknownSysvar::QvError_UnknownSysvar(const QvString& name)
    : QvError(QvRxObjectImpl<QvErrorContextWithName>::createObject(eInvalidInput, name).get())
{
}

QvString QvError_UnknownSysvar::name() const
{
  return static_cast<const QvErrorContextWithName*>(context())->name();
}
