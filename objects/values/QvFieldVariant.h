#pragma once
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvVariant.h"

// The datum of a typed value or a data cell: any QvVariant type, or an object id (kind 10),
// a 2D point (11), a 3D point (12) or bytes (13). Setting a datum changes the kind; reading
// it as another kind throws QvError_InvalidVariantType and changes nothing. Bytes are
// shared with the array they came from until either is written.
class QvFieldVariant : public QvVariant
{
public:
  enum Kind : int
  {
    kObjectId = 10,
    kPoint2d = 11,
    kPoint3d = 12,
    kBinary = 13,
  };

  QvFieldVariant() = default;
  QvFieldVariant(const QvFieldVariant& other)
      : QvVariant()
  {
    assign(other);
  }
  QvFieldVariant& operator=(const QvFieldVariant& other)
  {
    if (this != &other)
      assign(other);
    return *this;
  }
  ~QvFieldVariant() override { changeKind(typeNone); }

  // The factory of a kind: the four above, else QvVariant's.
  static const TypeFactory* factoryOf(int kind);
  // Releases the payload of the current kind and prepares one of the new kind when their
  // factories differ.
  void changeKind(int kind) { changeType(kind); }

  // Copies a variant by its kind; the kinds above only from another field variant.
  QvFieldVariant& assign(const QvVariant& other);

  void setObjectId(const QvDbObjectId& value) { storeOwn(kObjectId, value); }
  void setPoint2d(const QvGePoint2d& value) { storeOwn(kPoint2d, value); }
  void setPoint3d(const QvGePoint3d& value) { storeOwn(kPoint3d, value); }
  void setBinary(const QvBinaryData& value) { storeOwn(kBinary, value); }

  const QvDbObjectId& getObjectId() const { return readOwn<QvDbObjectId>(kObjectId); }
  const QvGePoint2d& getPoint2d() const { return readOwn<QvGePoint2d>(kPoint2d); }
  const QvGePoint3d& getPoint3d() const { return readOwn<QvGePoint3d>(kPoint3d); }
  const QvBinaryData& getBinary() const { return readOwn<QvBinaryData>(kBinary); }

protected:
  void changeType(int newType) override;
};
