#include "database/conversion/QvDbHeaderRoundTrip.h"

#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "objects/aux/QvDbDictionaryVar.h"

#include <type_traits>
#include <utility>

namespace {

using Database = QvDbDatabase;
using DictionaryGetter = QvDbObjectId (QvDbDatabase::*)(bool) const;

QvSmartPtr<QvDbDictionary> openNamedObjects(Database* database)
{
  return QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
}

bool opensForRead(const QvDbObjectId& id)
{
  return id.fetchObject(kForRead) != nullptr;
}

QvSmartPtr<QvResBuf> handleItem(int code, const QvDbObjectId& id)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  item->setHandle(id.handleOf());
  return item;
}

// ---- The R14 store ----

void putStoreEntry(QvDbDictionary* store, const char16_t* name, const QvSmartPtr<QvResBuf>& data)
{
  const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
  store->putEntry(name, xrecord.get());
  xrecord->setDataChain(data.get());
}

// The origins of the orthographic views of paper space and of model space.
const std::pair<const char16_t*, QvGePoint3d QvDbHeaderVariables::*> kOrigins[] = {
    {u"PUCSORGTOP", &QvDbHeaderVariables::PUCSORGTOP},     {u"PUCSORGBOTTOM", &QvDbHeaderVariables::PUCSORGBOTTOM},
    {u"PUCSORGLEFT", &QvDbHeaderVariables::PUCSORGLEFT},   {u"PUCSORGRIGHT", &QvDbHeaderVariables::PUCSORGRIGHT},
    {u"PUCSORGFRONT", &QvDbHeaderVariables::PUCSORGFRONT}, {u"PUCSORGBACK", &QvDbHeaderVariables::PUCSORGBACK},
    {u"UCSORGTOP", &QvDbHeaderVariables::UCSORGTOP},       {u"UCSORGBOTTOM", &QvDbHeaderVariables::UCSORGBOTTOM},
    {u"UCSORGLEFT", &QvDbHeaderVariables::UCSORGLEFT},     {u"UCSORGRIGHT", &QvDbHeaderVariables::UCSORGRIGHT},
    {u"UCSORGFRONT", &QvDbHeaderVariables::UCSORGFRONT},   {u"UCSORGBACK", &QvDbHeaderVariables::UCSORGBACK},
};

// CELWEIGHT's index, ENDCAPS, JOINSTYLE, LWDISPLAY and XEDIT inverted, EXTNAMES,
// PSTYLEMODE and OLESTARTUP, lowest bit first.
std::int32_t lineweightBits(const QvDbHeaderVariables& header)
{
  // A lineweight outside the table packs as index 0.
  std::uint32_t bits = lineweightToIndex(header.CELWEIGHT);
  bits |= (std::uint32_t(header.ENDCAPS) & 3u) << 5;
  bits |= (std::uint32_t(header.JOINSTYLE) & 3u) << 7;
  bits |= std::uint32_t(!header.LWDISPLAY) << 9;
  bits |= std::uint32_t(!header.XEDIT) << 10;
  bits |= std::uint32_t(header.EXTNAMES) << 11;
  bits |= (std::uint32_t(header.PSTYLEMODE) & 1u) << 13;
  bits |= std::uint32_t(header.OLESTARTUP) << 14;
  return std::int32_t(bits);
}

// The value item of one dimension variable in the store's form.
template <class T> QvSmartPtr<QvResBuf> dimensionValueItem(const T& value)
{
  if constexpr (std::is_same_v<T, double>)
    return newResBufDouble(40, value);
  else if constexpr (std::is_same_v<T, QvString>)
    return newResBufString(1, value);
  else if constexpr (std::is_same_v<T, QvDbObjectId>)
    return handleItem(340, value);
  else if constexpr (std::is_same_v<T, QvCmColor>)
    return newResBufInt16(70, value.colorIndex());
  else if constexpr (std::is_same_v<T, bool>)
    return newResBufInt16(70, value ? 1 : 0);
  else
    return newResBufInt16(70, std::int16_t(value));
}

// "DSTYLE", "{", a 1070 code and its value for each variable off its default, "}";
// null when every variable has its default.
QvSmartPtr<QvResBuf> dimensionStyleData(Database* database)
{
  const QvDbDatabaseImpl* data = database->databaseImpl();
  QvDimensionInfo defaults;
  defaults.setDefaults(data->header().MEASUREMENT != 0);
  QvResBufChainBuilder chain;
  chain.append(newResBufString(1000, u"DSTYLE"));
  chain.append(newResBufString(1002, u"{"));
  bool any = false;
#define QV_DIMENSION_PAIR(Name, Text, Type, Form, Range, DxfCode, Default)                                             \
  if (!(data->Name == defaults.Name)) {                                                                                \
    chain.append(newResBufInt16(1070, DxfCode));                                                                       \
    chain.append(dimensionValueItem<Type>(data->Name));                                                                \
    any = true;                                                                                                        \
  }
  QV_DIMENSION_VARIABLES(QV_DIMENSION_PAIR)
#undef QV_DIMENSION_PAIR
  if (!any)
    return nullptr;
  chain.append(newResBufString(1002, u"}"));
  return chain.head();
}

// ---- The variable dictionary ----

// The variable of the name; with create it is made, and the variable dictionary with it,
// when missing; else null when missing.
QvSmartPtr<QvDbDictionaryVar> openDictionaryVar(Database* database, const QvString& name, bool create)
{
  const QvSmartPtr<QvDbDictionary> named = openNamedObjects(database);
  QvSmartPtr<QvDbDictionary> variables(kQvNoCheck, named->openEntry(kVariableDictionaryKey, kForWrite).get());
  if (!variables) {
    if (!create)
      return nullptr;
    variables = QvDbDictionary::makeObject();
    named->putEntry(kVariableDictionaryKey, variables.get());
  }
  QvSmartPtr<QvDbDictionaryVar> variable(kQvNoCheck, variables->openEntry(name, kForWrite).get());
  if (!variable && create) {
    variable = QvDbDictionaryVar::makeObject();
    variables->putEntry(name, variable.get());
  }
  return variable;
}

// Written when the value differs from what the variable holds, or from the default
// without a readable variable.
void putChangedInteger(Database* database, const char16_t* name, std::int32_t value, std::int32_t fallback)
{
  std::int32_t held = fallback;
  if (const QvSmartPtr<QvDbDictionaryVar> variable = openDictionaryVar(database, name, false))
    if (!variable->getValueAsInt(held))
      held = fallback;
  if (value != held)
    openDictionaryVar(database, name, true)->setValueInt(value);
}

void putStoredDictionary(QvDbDictionary* store, const char16_t* name, const QvDbObjectId& dictionary)
{
  const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
  store->putEntry(name, xrecord.get());
  const QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(340);
  item->setObjectId(dictionary);
  xrecord->setDataChain(item.get(), store->objectImpl()->database());
}

} // namespace

void writeHeaderRoundTripR14(QvDbDatabase* database)
{
  const QvSmartPtr<QvDbDictionary> store = QvDbDictionary::makeObject();
  openNamedObjects(database)->putEntry(kHeaderRoundTripKey, store.get());
  const QvDbDatabaseImpl* data = database->databaseImpl();
  const QvDbHeaderVariables& header = data->header();
  QvDbDictionary* to = store.get();
  putStoreEntry(to, u"TSTACKALIGN", newResBufInt32(90, std::uint16_t(header.TSTACKALIGN)));
  putStoreEntry(to, u"TSTACKSIZE", newResBufInt32(90, std::uint16_t(header.TSTACKSIZE)));
  putStoreEntry(to, u"HYPERLINKBASE", newResBufString(1, header.HYPERLINKBASE));
  putStoreEntry(to, u"STYLESHEET", newResBufString(1, header.STYLESHEET));
  const std::pair<const char16_t*, DictionaryGetter> dictionaries[] = {
      {u"LAYOUTDICT", &QvDbDatabase::layoutDictionaryId},
      {u"PLOTSETDICT", &QvDbDatabase::plotSettingsDictionaryId},
      {u"PLOTSTYLNAMDICT", &QvDbDatabase::plotStyleNameDictionaryId},
  };
  for (const auto& [name, getter] : dictionaries)
    if (const QvDbObjectId id = (database->*getter)(false); opensForRead(id))
      putStoreEntry(to, name, handleItem(340, id));
  putStoreEntry(to, u"LWETCUNION", newResBufInt32(90, lineweightBits(header)));
  putStoreEntry(to, u"INSUNITS", newResBufInt32(90, header.INSUNITS));
  putStoreEntry(to, u"CEPSNTYPE", newResBufInt32(90, header.CEPSNTYPE));
  putStoreEntry(to, u"FINGERPRINTGUID", newResBufString(1, header.FINGERPRINTGUID));
  putStoreEntry(to, u"VERSIONGUID", newResBufString(1, header.VERSIONGUID));
  putStoreEntry(to, u"PSVPSCALE", newResBufDouble(40, header.PSVPSCALE));
  putStoreEntry(to, u"PUCSORTHOREF", handleItem(340, data->paperUcsOrthoRefId));
  putStoreEntry(to, u"PUCSORTHOVIEW", newResBufInt16(70, header.PUCSORTHOVIEW));
  putStoreEntry(to, u"PUCSBASE", handleItem(340, header.PUCSBASE));
  putStoreEntry(to, u"UCSORTHOREF", handleItem(340, data->ucsOrthoRefId));
  putStoreEntry(to, u"UCSORTHOVIEW", newResBufInt16(70, header.UCSORTHOVIEW));
  putStoreEntry(to, u"UCSBASE", handleItem(340, header.UCSBASE));
  for (const auto& [name, origin] : kOrigins)
    putStoreEntry(to, name, newResBufPoint(10, header.*origin));
  if (const QvSmartPtr<QvResBuf> styleData = dimensionStyleData(database))
    putStoreEntry(to, u"DIMSTYLEDATA", styleData);
}

void writeHeaderRoundTripR15(QvDbDatabase* database)
{
  const QvSmartPtr<QvDbDictionary> named = openNamedObjects(database);
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  const auto putInteger = [&](const char16_t* name, std::int32_t value, bool when) {
    if (when)
      openDictionaryVar(database, name, true)->setValueInt(value);
  };
  const auto putFlag = [&](const char16_t* name, bool on) {
    if (on)
      openDictionaryVar(database, name, true)->setValueBool(true);
  };
  putInteger(u"DBCSTATE", header.DBCSTATE, header.DBCSTATE != 0);
  putInteger(u"INTERSECTIONCOLOR", header.INTERSECTIONCOLOR, header.INTERSECTIONCOLOR != 257);
  putFlag(u"INTERSECTIONDISPLAY", header.INTERSECTIONDISPLAY);
  putInteger(u"HALOGAP", header.HALOGAP, header.HALOGAP != 0);
  putInteger(u"OBSCOLOR", header.OBSCUREDCOLOR, header.OBSCUREDCOLOR != 257);
  putInteger(u"OBSLTYPE", header.OBSCUREDLTYPE, header.OBSCUREDLTYPE != 0);
  putInteger(u"INDEXCTL", header.INDEXCTL, header.INDEXCTL != 0);
  if (!header.PROJECTNAME.isEmpty())
    openDictionaryVar(database, u"PROJECTNAME", true)->setValue(header.PROJECTNAME);
  putInteger(u"SORTENTS", header.SORTENTS, header.SORTENTS != 127);
  putFlag(u"XCLIPFRAME", header.XCLIPFRAME);

  putChangedInteger(database, u"DIMASSOC", header.DIMASSOC, 2);
  putChangedInteger(database, u"HIDETEXT", std::uint8_t(header.HIDETEXT), 1);
  putChangedInteger(database, u"DRAWORDERCTL", header.DRAWORDERCTL, 3);
  {
    bool held = false;
    if (const QvSmartPtr<QvDbDictionaryVar> variable = openDictionaryVar(database, u"HPINHERIT", false))
      if (!variable->getValueAsBool(held))
        held = false;
    if (header.HPINHERIT != held)
      openDictionaryVar(database, u"HPINHERIT", true)->setValueBool(header.HPINHERIT);
  }
  {
    QvGePoint2d held = QvGePoint2d::originPoint;
    if (const QvSmartPtr<QvDbDictionaryVar> variable = openDictionaryVar(database, u"HPORIGIN", false))
      if (!variable->getValueAsPoint(held))
        held = QvGePoint2d::originPoint;
    if (!header.HPORIGIN.coincides(held))
      openDictionaryVar(database, u"HPORIGIN", true)->setValuePoint(header.HPORIGIN);
  }

  const QvDbObjectId colors = database->colorDictionaryId(false);
  const QvDbObjectId materials = database->materialDictionaryId(false);
  const bool hasColors = opensForRead(colors);
  const bool hasMaterials = opensForRead(materials);
  if (!hasColors && !hasMaterials)
    return;
  QvSmartPtr<QvDbDictionary> store;
  if (const QvSmartPtr<QvDbObject> entry = named->openEntry(kHeaderRoundTripKey, kForWrite)) {
    store = QvSmartPtr<QvDbDictionary>(entry.get());
  } else {
    store = QvDbDictionary::makeObject();
    named->putEntry(kHeaderRoundTripKey, store.get());
  }
  if (hasColors)
    putStoredDictionary(store.get(), u"COLORDICT", colors);
  if (hasMaterials)
    putStoredDictionary(store.get(), u"MATERIALDICT", materials);
}
