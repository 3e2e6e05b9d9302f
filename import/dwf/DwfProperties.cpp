#include "import/dwf/DwfProperties.h"

#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvVariant.h"

#include <type_traits>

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

// One field of the properties; a write of the wrong kind throws and keeps the field.
template <class Field> class DwfFieldDesc : public QvRxPropDesc
{
public:
  DwfFieldDesc(const char16_t* name, Field DwfProperties::*field)
      : m_name(name)
      , m_field(field)
  {
  }
  QvString propertyName() const override { return QvString(m_name); }
  QvRxObjectPtr readValue(QvRxObject* object) const override
  {
    const Field& value = owner(object).*m_field;
    if constexpr (std::is_same_v<Field, bool>) {
      return boolValue(value);
    } else if constexpr (std::is_same_v<Field, std::int32_t>) {
      return int32Value(value);
    } else if constexpr (std::is_same_v<Field, QvSmartPtr<QvDbDatabase>>) {
      // The database itself, not wrapped in a value.
      return QvRxObjectPtr(static_cast<QvRxObject*>(value.get()));
    } else {
      QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
      if constexpr (std::is_same_v<Field, double>)
        made->storeDouble(value);
      else
        made->storeString(value);
      return QvRxObjectPtr(static_cast<QvRxObject*>(made.get()));
    }
  }
  void writeValue(QvRxObject* object, const QvRxObject* value) const override
  {
    Field& target = owner(object).*m_field;
    if constexpr (std::is_same_v<Field, bool>) {
      target = readBool(value);
    } else if constexpr (std::is_same_v<Field, std::int32_t>) {
      target = readInt32(value);
    } else if constexpr (std::is_same_v<Field, QvSmartPtr<QvDbDatabase>>) {
      auto* database = dynamic_cast<QvDbDatabase*>(const_cast<QvRxObject*>(value));
      if (value && !database)
        throw QvError_NotThatKindOfClass(value->classOf(), QvDbDatabase::classDescriptor());
      target = database;
    } else if constexpr (std::is_same_v<Field, double>) {
      target = variantOf(value).readDouble();
    } else {
      target = variantOf(value).readString();
    }
  }

private:
  static DwfProperties& owner(QvRxObject* object)
  {
    auto* found = dynamic_cast<DwfProperties*>(object);
    if (!found)
      throw QvError(eNotThatKindOfClass);
    return *found;
  }

  const char16_t* m_name;
  Field DwfProperties::*m_field;
};

template <class Field> void describe(QvRxDictionary& descriptions, const char16_t* name, Field DwfProperties::*field)
{
  const QvSmartPtr<QvRxPropDesc> desc(QvRxObjectImpl<DwfFieldDesc<Field>>::createObject(name, field));
  descriptions.setItem(QvString(name), desc.get());
}

} // namespace

DwfProperties::DwfProperties() = default;
DwfProperties::~DwfProperties() = default;

void DwfProperties::describeProperties(QvRxDictionary& descriptions) const
{
  describe(descriptions, u"DwfPath", &DwfProperties::dwfPath);
  describe(descriptions, u"Password", &DwfProperties::password);
  describe(descriptions, u"PaperWidth", &DwfProperties::paperWidth);
  describe(descriptions, u"PaperHeight", &DwfProperties::paperHeight);
  describe(descriptions, u"Database", &DwfProperties::database);
  describe(descriptions, u"Background", &DwfProperties::background);
  describe(descriptions, u"PreserveColorIndices", &DwfProperties::preserveColorIndices);
  describe(descriptions, u"LayoutNumber", &DwfProperties::layoutNumber);
  describe(descriptions, u"ImportW3d", &DwfProperties::importW3d);
}

QvSmartPtr<DwfProperties> createDwfProperties()
{
  return QvRxObjectImpl<DwfProperties>::createObject();
}
