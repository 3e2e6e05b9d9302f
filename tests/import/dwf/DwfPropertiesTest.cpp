#include "DwfTestSupport.h"
#include "QvTestSupport.h"
#include "runtime/QvVariant.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The importer's property dictionary: its defaults, the kinds each property takes, and
// the W2D actions' way to their importer.

namespace {

QvSmartPtr<QvRxVariant> variant(const std::function<void(QvVariant&)>& store)
{
  QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
  store(*made);
  return made;
}

// A property as text: "type:value" of its variant, or "object" / "null".
std::string describe(const QvRxObjectPtr& value)
{
  if (!value)
    return "null";
  const auto* held = dynamic_cast<const QvVariant*>(value.get());
  if (!held)
    return "object";
  switch (held->type()) {
  case QvVariant::typeString:
    return "string:" + held->readString().toUtf8();
  case QvVariant::typeBool:
    return std::string("bool:") + (held->readBool() ? "true" : "false");
  case QvVariant::typeInt32:
    return "int32:" + std::to_string(held->readInt32());
  case QvVariant::typeDouble:
    return "double:" + std::to_string(held->readDouble());
  default:
    return "type " + std::to_string(held->type());
  }
}

TEST_F(DwfImportTest, ANewDictionaryHoldsTheDefaultsInItsOrder)
{
  const QvSmartPtr<QvRxDictionary> properties = m_importer->properties();
  const std::pair<const char*, const char*> expected[] = {
      {"DwfPath", "string:"},
      {"Password", "string:"},
      {"PaperWidth", "double:297.000000"},
      {"PaperHeight", "double:210.000000"},
      {"Database", "null"},
      {"Background", "int32:-1"},
      {"PreserveColorIndices", "bool:true"},
      {"LayoutNumber", "int32:-1"},
      {"ImportW3d", "bool:false"},
  };
  ASSERT_EQ(properties->count(), std::size(expected));
  for (std::uint32_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(properties->nameAt(i).toUtf8(), expected[i].first);
    EXPECT_EQ(describe(properties->itemByName(QvString::fromUtf8(expected[i].first))), expected[i].second)
        << expected[i].first;
  }
}

TEST_F(DwfImportTest, EachPropertyTakesItsKindAndKeepsItsValueOtherwise)
{
  const QvSmartPtr<QvRxDictionary> properties = m_importer->properties();
  const int kWrongKind = QvError_InvalidVariantType().resultCode();
  struct Case
  {
    const char* name;
    std::function<void(QvVariant&)> store;
    int error;
    const char* after;
  };
  const Case cases[] = {
      {"PaperWidth", [](QvVariant& v) { v.storeInt32(7); }, kWrongKind, "double:297.000000"},
      {"PaperWidth", [](QvVariant& v) { v.storeString(u"420"); }, kWrongKind, "double:297.000000"},
      {"PaperHeight", [](QvVariant& v) { v.storeDouble(148.5); }, eOk, "double:148.500000"},
      {"LayoutNumber", [](QvVariant& v) { v.storeBool(true); }, eOk, "int32:1"},
      {"LayoutNumber", [](QvVariant& v) { v.storeBool(false); }, eOk, "int32:0"},
      {"LayoutNumber", [](QvVariant& v) { v.storeInt32(7); }, eOk, "int32:7"},
      {"LayoutNumber", [](QvVariant& v) { v.storeDouble(2.0); }, kWrongKind, "int32:7"},
      {"Background", [](QvVariant& v) { v.storeInt16(12); }, eOk, "int32:12"},
      {"PreserveColorIndices", [](QvVariant& v) { v.storeInt32(0); }, kWrongKind, "bool:true"},
      {"ImportW3d", [](QvVariant& v) { v.storeBool(true); }, eOk, "bool:true"},
      {"DwfPath", [](QvVariant& v) { v.storeString(u"a.dwf"); }, eOk, "string:a.dwf"},
      {"Password", [](QvVariant& v) { v.storeInt32(1); }, kWrongKind, "string:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvRxVariant> value = variant(c.store);
    EXPECT_EQ(errorCodeOf([&] { properties->setItem(QvString::fromUtf8(c.name), value.get()); }), c.error);
    EXPECT_EQ(describe(properties->itemByName(QvString::fromUtf8(c.name))), c.after);
  }
  // The database is given and read as itself; another object is refused.
  properties->setItem(u"Database", m_database.get());
  EXPECT_EQ(properties->itemByName(u"Database").get(), static_cast<QvRxObject*>(m_database.get()));
  const QvSmartPtr<QvRxVariant> notADatabase = variant([](QvVariant& v) { v.storeInt32(1); });
  EXPECT_EQ(errorCodeOf([&] { properties->setItem(u"Database", notADatabase.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(properties->itemByName(u"Database").get(), static_cast<QvRxObject*>(m_database.get()));
  // A name without a property.
  EXPECT_EQ(errorCodeOf([&] { properties->setItem(u"Colour", notADatabase.get()); }), eInvalidInput);
}

TEST_F(DwfImportTest, ActionsFailWithoutALiveImporter)
{
  DwfW2dActions actions;
  const std::string bytes = W2dStream(false).polyline({{0, 0}, {10, 10}}).bytes();
  W2dReader reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), actions);
  // The importer made for the test is the current one; once it is gone no action may
  // reach it.
  m_importer = nullptr;
  EXPECT_EQ(DwfImporter::current(), nullptr);
  EXPECT_EQ(errorCodeOf([&] { reader.readAll(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([&] { actions.layer(reader, {1, u"A"}); }), eNotInitializedYet);
}

} // namespace
