#include "graphics/gs/QvRxDispatchImpl.h"

QvRxObjectPtr QvRxPropDesc::boolValue(bool value)
{
  QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
  made->storeBool(value);
  return QvRxObjectPtr(static_cast<QvRxObject*>(made.get()));
}

QvRxObjectPtr QvRxPropDesc::int32Value(std::int32_t value)
{
  QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
  made->storeInt32(value);
  return QvRxObjectPtr(static_cast<QvRxObject*>(made.get()));
}

namespace {

const QvVariant& variantOf(const QvRxObject* value)
{
  if (!value)
    throw QvError(eInvalidInput);
  const auto* variant = dynamic_cast<const QvVariant*>(value);
  if (!variant)
    throw QvError_InvalidVariantType();
  return *variant;
}

} // namespace

bool QvRxPropDesc::readBool(const QvRxObject* value)
{
  return variantOf(value).readBool();
}

std::int32_t QvRxPropDesc::readInt32(const QvRxObject* value)
{
  return variantOf(value).readInt32();
}
