#pragma once
#include "database/core/QvCmColor.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"
#include "runtime/QvVariant.h"

#include <cstdint>

// A data format: data type, unit type and format text.
struct QvTableFormat
{
  std::int32_t dataType = 0;
  std::int32_t unitType = 0;
  QvString format;

  friend bool operator==(const QvTableFormat& a, const QvTableFormat& b)
  {
    return a.dataType == b.dataType && a.unitType == b.unitType && a.format == b.format;
  }
};

// The value of one table property: any QvVariant type, or a colour (kind 10), an object
// id (11) or a format (12). Reading it as another kind throws QvError_InvalidVariantType
// and changes nothing.
class QvTableVariant : public QvVariant
{
public:
  enum Kind : int
  {
    // The QvVariant types that table properties use.
    kNone = typeNone,
    kBool = typeBool,
    kInt16 = typeInt16,
    kDouble = typeDouble,
    kColor = 10,
    kObjectId = 11,
    kFormat = 12,
  };

  QvTableVariant() = default;
  // A copy of a plain variant (a table kind only from another table variant).
  explicit QvTableVariant(const QvVariant& other) { assign(other); }
  QvTableVariant(const QvTableVariant& other)
      : QvVariant()
  {
    assign(other);
  }
  explicit QvTableVariant(bool value) { storeBool(value); }
  explicit QvTableVariant(std::int16_t value) { storeInt16(value); }
  explicit QvTableVariant(double value) { storeDouble(value); }
  explicit QvTableVariant(const QvCmColor& value) { setColor(value); }
  explicit QvTableVariant(const QvDbObjectId& value) { setObjectId(value); }
  explicit QvTableVariant(const QvTableFormat& value) { setKind12Value(value); }
  QvTableVariant& operator=(const QvTableVariant& other)
  {
    if (this != &other)
      assign(other);
    return *this;
  }
  ~QvTableVariant() override { changeKind(typeNone); }

  // The factory of a kind: the three above, else QvVariant's.
  static const TypeFactory* factoryOf(int kind);
  // Releases the payload of the current kind and prepares one of the new kind when their
  // factories differ.
  void changeKind(int kind) { changeType(kind); }

  // A table kind is copied by its setter. Any other kind first drops a table payload
  // held here, then is copied by QvVariant; an unknown kind then throws
  // QvError_InvalidVariantType with this variant already changed to it.
  QvTableVariant& assign(const QvVariant& other);

  void setColor(const QvCmColor& value) { storeOwn(kColor, value); }
  void setObjectId(const QvDbObjectId& value) { storeOwn(kObjectId, value); }
  void setKind12Value(const QvTableFormat& value) { storeOwn(kFormat, value); }

  const QvCmColor& getColor() const { return readOwn<QvCmColor>(kColor); }
  const QvDbObjectId& getObjectId() const { return readOwn<QvDbObjectId>(kObjectId); }
  const QvTableFormat& getKind12Value() const { return readOwn<QvTableFormat>(kFormat); }

protected:
  void changeType(int newType) override;
};
