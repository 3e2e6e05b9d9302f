#include "objects/values/QvTableVariant.h"

static_assert(sizeof(QvCmColor) <= 24 && sizeof(QvTableFormat) <= 24 && sizeof(QvDbObjectId) <= 24);

const QvVariant::TypeFactory* QvTableVariant::factoryOf(int kind)
{
  switch (kind) {
  case kColor:
    return &kVariantObjectFactory<QvCmColor>;
  case kObjectId:
    return &kVariantObjectFactory<QvDbObjectId>;
  case kFormat:
    return &kVariantObjectFactory<QvTableFormat>;
  default:
    return variantFactoryFor(kind);
  }
}

void QvTableVariant::changeType(int newType)
{
  switchType(newType, &factoryOf);
}

QvTableVariant& QvTableVariant::assign(const QvVariant& other)
{
  if (other.type() < kColor || other.type() > kFormat) {
    if (type() >= kColor && type() <= kFormat)
      changeKind(other.type());
    QvVariant::assign(other);
    return *this;
  }
  // Kinds 10 to 12 mean other payloads in other derived variants.
  const auto* table = dynamic_cast<const QvTableVariant*>(&other);
  if (!table)
    throw QvError_InvalidVariantType();
  switch (other.type()) {
  case kColor:
    setColor(table->getColor());
    break;
  case kObjectId:
    setObjectId(table->getObjectId());
    break;
  default:
    setKind12Value(table->getKind12Value());
    break;
  }
  return *this;
}
