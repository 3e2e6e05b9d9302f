#include "objects/values/QvFieldVariant.h"

static_assert(sizeof(QvGePoint3d) <= 24 && sizeof(QvBinaryData) <= 24 && sizeof(QvDbObjectId) <= 24);

const QvVariant::TypeFactory* QvFieldVariant::factoryOf(int kind)
{
  switch (kind) {
  case kObjectId:
    return &kVariantObjectFactory<QvDbObjectId>;
  case kPoint2d:
    return &kVariantObjectFactory<QvGePoint2d>;
  case kPoint3d:
    return &kVariantObjectFactory<QvGePoint3d>;
  case kBinary:
    return &kVariantObjectFactory<QvBinaryData>;
  default:
    return variantFactoryFor(kind);
  }
}

void QvFieldVariant::changeType(int newType)
{
  switchType(newType, &factoryOf);
}

QvFieldVariant& QvFieldVariant::assign(const QvVariant& other)
{
  if (other.type() < kObjectId || other.type() > kBinary) {
    QvVariant::assign(other);
    return *this;
  }
  // Kinds 10 to 13 mean other payloads in other derived variants.
  const auto* field = dynamic_cast<const QvFieldVariant*>(&other);
  if (!field)
    throw QvError_InvalidVariantType();
  switch (other.type()) {
  case kObjectId:
    setObjectId(field->getObjectId());
    break;
  case kPoint2d:
    setPoint2d(field->getPoint2d());
    break;
  case kPoint3d:
    setPoint3d(field->getPoint3d());
    break;
  default:
    setBinary(field->getBinary());
    break;
  }
  return *this;
}
