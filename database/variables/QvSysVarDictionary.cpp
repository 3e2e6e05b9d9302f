#include "database/variables/QvSysVarDictionary.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvValueTypeTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionaryImpl.h"

#include <string_view>
#include <type_traits>

namespace {

using Form = QvSysVarForm;

// The registry holds the dictionary's only reference; its entries go in when the
// dictionary is registered.
QvRxDictionary* g_sysVarDictionary = nullptr;

// ---- Stored forms ----

template <Form F, class T>
QvSmartPtr<QvResBuf> storedForm(const T& value)
{
  QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(5000);
  QvResBuf* b = buffer.get();
  if constexpr (F == Form::Switch || F == Form::PlotStyleMode)
    int16ResBuf(value != 0 ? 1 : 0, b);
  else if constexpr (F == Form::Flag)
    boolResBuf(value, b);
  else if constexpr (F == Form::Integer || F == Form::SmallInteger || F == Form::Separator || F == Form::CodePage)
    int16ResBuf(std::int16_t(value), b);
  else if constexpr (F == Form::Byte)
    int8ResBuf(std::int8_t(value), b);
  else if constexpr (F == Form::Long)
    int32ResBuf(value, b);
  else if constexpr (F == Form::Real)
    realResBuf(value, b);
  else if constexpr (F == Form::Angle)
    angleResBuf(value, b);
  else if constexpr (F == Form::Text)
    stringResBuf(value, b);
  else if constexpr (F == Form::Colour)
    colorResBuf(value, b);
  else if constexpr (F == Form::Point)
    pointResBuf(value, b);
  else if constexpr (F == Form::Time)
    dateResBuf(value, b);
  else
    idResBuf(value, b);
  return buffer;
}

// The value a setter takes out of a buffer: the reader of the form converts it to the
// variable's type (an 8-bit reader keeps the low byte).
template <Form F, class T>
T readStored(QvDbDatabase* database, const QvResBuf* value)
{
  if constexpr (F == Form::Switch || F == Form::Flag)
    return value->getBool();
  else if constexpr (F == Form::Integer || F == Form::Separator)
    return T(value->getInt16());
  else if constexpr (F == Form::SmallInteger || F == Form::Byte)
    return T(value->getInt8());
  else if constexpr (F == Form::Long)
    return value->getInt32();
  else if constexpr (F == Form::Real || F == Form::Angle)
    return value->getDouble();
  else if constexpr (F == Form::Text)
    return value->getString();
  else if constexpr (F == Form::Colour)
    return resBufToColor(value);
  else if constexpr (F == Form::Point) {
    const QvGePoint3d& point = value->getPoint();
    return QvGePoint2d(point.x, point.y);
  }
  else
    return value->getObjectId(database);
}

// The getter of a form over a reading of the value; none for a variable without entry.
template <Form F, class Read>
constexpr QvSysVarGetter getterOf(Read)
{
  if constexpr (F == Form::None)
    return nullptr;
  else
    return [](QvDbDatabase* database) { return storedForm<F>(Read{}(database)); };
}

template <Form F, class T, class Write>
constexpr QvSysVarSetter setterOf(Write)
{
  if constexpr (F == Form::None)
    return nullptr;
  else
    return [](QvDbDatabase* database, const QvResBuf* value) { Write{}(database, readStored<F, T>(database, value)); };
}

// The converters of the forms that have one.
struct FormConverter
{
  Form form;
  QvSysvarConverter converter;
};

constexpr FormConverter kConverters[] = {
    {Form::Flag, &convertBoolShort},         {Form::Byte, &convertInt8Short},
    {Form::Colour, &convertColorText},       {Form::CodePage, &convertCodePageName},
    {Form::Separator, &convertSeparatorChar}, {Form::TextStyle, &convertTextStyleName},
    {Form::Layer, &convertLayerName},        {Form::Linetype, &convertLinetypeName},
    {Form::DimStyle, &convertDimStyleName},  {Form::Ucs, &convertUcsName},
    {Form::MlineStyle, &convertMlineStyleName}, {Form::Material, &convertMaterialName},
    {Form::VisualStyle, &convertVisualStyleName}, {Form::Arrowhead, &convertArrowheadName},
};

QvSysvarConverter converterOf(Form form)
{
  for (const FormConverter& entry : kConverters) {
    if (entry.form == form)
      return entry.converter;
  }
  return nullptr;
}

// ---- The entries ----

struct Accessors
{
  QvSysVarGetter get;
  QvSysVarSetter set;
};

// Indexed variables in name-table order.
const Accessors kIndexed[kSysVarIndexedCount] = {
#define QV_HEADER_ACCESSORS(Field, Name, Type, Undo, F, ...)                                          \
  {getterOf<Form::F>([](QvDbDatabase* database) { return database->current##Name(); }),              \
   setterOf<Form::F, Type>([](QvDbDatabase* database, Type value) { database->update##Name(value); })},
#define QV_NO_ACCESSORS(...)
#define QV_DIMENSION_ACCESSORS(Name, Text, Type, F, ...)                                              \
  {getterOf<Form::F>([](QvDbDatabase* database) { return database->current##Name(); }),              \
   setterOf<Form::F, Type>([](QvDbDatabase* database, Type value) { database->update##Name(value); })},
    QV_HEADER_VARIABLES(QV_HEADER_ACCESSORS, QV_NO_ACCESSORS)
    QV_DIMENSION_VARIABLES(QV_DIMENSION_ACCESSORS)
#undef QV_HEADER_ACCESSORS
#undef QV_NO_ACCESSORS
#undef QV_DIMENSION_ACCESSORS
};

QvDbHostAppServices& hostOf(QvDbDatabase* database)
{
  QvDbHostAppServices* services = database->hostServices();
  if (!services)
    throw QvError(eNotApplicable);
  return *services;
}

// The host settings' forms follow their types, but for a bool kept as a bool and two
// 32-bit settings offered as 16-bit values.
template <class T>
constexpr Form hostSettingForm(std::u16string_view name)
{
  if (name == u"SAVEROUNDTRIP")
    return Form::Flag;
  if (name == u"LWDEFAULT" || name == u"PROXYSHOW")
    return Form::Integer;
  if constexpr (std::is_same_v<T, bool>)
    return Form::Switch;
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return Form::Integer;
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return Form::Long;
  else if constexpr (std::is_same_v<T, double>)
    return Form::Real;
  else
    return Form::Text;
}

// An entry in registration order: a header value (an indexed variable takes its
// accessors from kIndexed), a host setting, or one of the local time stamps.
struct NamedEntry
{
  const char16_t* name;
  int index;
  Form form;
  QvSysVarGetter get;
  QvSysVarSetter set;
};

const NamedEntry kHeaderEntries[] = {
#define QV_HEADER_ENTRY(Field, Name, Type, Undo, F, ...) {u"" #Name, kSysVar##Name, Form::F, nullptr, nullptr},
#define QV_VALUE_ENTRY(Name, Type, F, ...) \
  {u"" #Name, -1, Form::F, getterOf<Form::F>([](QvDbDatabase* database) { return database->current##Name(); }), nullptr},
#define QV_HOST_ENTRY(Type, Name, Default)                                                                   \
  {u"" #Name, -1, hostSettingForm<Type>(u"" #Name),                                                         \
   getterOf<hostSettingForm<Type>(u"" #Name)>([](QvDbDatabase* database) { return hostOf(database).get##Name(); }), \
   setterOf<hostSettingForm<Type>(u"" #Name), Type>(                                                         \
       [](QvDbDatabase* database, Type value) { hostOf(database).set##Name(value); })},
    QV_HEADER_VARIABLES(QV_HEADER_ENTRY, QV_VALUE_ENTRY)
    QV_HOST_SETTINGS(QV_HOST_ENTRY)
#undef QV_HEADER_ENTRY
#undef QV_VALUE_ENTRY
#undef QV_HOST_ENTRY
    {u"TDCREATE", -1, Form::Time,
     getterOf<Form::Time>([](QvDbDatabase* database) { return database->currentTDCREATE(); }), nullptr},
    {u"TDUPDATE", -1, Form::Time,
     getterOf<Form::Time>([](QvDbDatabase* database) { return database->currentTDUPDATE(); }), nullptr},
};

// The dictionary's DIMADEC setter takes -1 as "as many places as DIMDEC"; the
// database's own setter stores -1 as it is.
void setDIMADECChecked(QvDbDatabase* database, const QvResBuf* value)
{
  const std::int16_t places = value->getInt16();
  database->updateDIMADEC(places == -1 ? database->currentDIMDEC() : places);
}

void putEntry(const QvString& name, QvSysVarGetter get, QvSysVarSetter set, Form form)
{
  QvSmartPtr<QvSysVarInfo> entry = QvRxObjectImpl<QvSysVarInfo>::createObject();
  entry->getter = get;
  entry->setter = set;
  entry->converter = converterOf(form);
  g_sysVarDictionary->setItem(name, entry.get());
}

// The 73 dimension variables, then the header entries and host settings.
void putEntries()
{
  for (int index = kHeaderVariableCount; index < kSysVarIndexedCount; ++index) {
    QvString name(headerVariableNameTable[index]);
    name.toUpperInPlace();
    const Accessors& accessors = kIndexed[index];
    putEntry(name, accessors.get, index == kSysVarDIMADEC ? &setDIMADECChecked : accessors.set,
             sysVarDescription(index).form);
  }
  registerHeaderSysVars();
}

// The entry of a name, held for the call; 114 outside the dictionary's lifetime, 5
// for a name without entry.
QvRxObjectPtr entryNamed(const QvString& name)
{
  QvRxDictionary* dictionary = sysVarDictionary();
  if (!dictionary)
    throw QvError(eNotInitializedYet);
  QvRxObjectPtr entry = dictionary->itemByName(name);
  if (!entry)
    throw QvError(eInvalidInput);
  return entry;
}

}

void registerDimSysVars()
{
  QvSmartPtr<QvRxDictionary> dictionary = makeCaseInsensitiveLockedDictionary();
  registryRoot()->setItem(kSysVarDictionaryKey, dictionary.get());
  registryRoot()->setItem(kSetVarDictionaryKey, makeCaseInsensitiveLockedDictionary().get());
  g_sysVarDictionary = dictionary.get();
  putEntries();
}

void registerHeaderSysVars()
{
  for (const NamedEntry& entry : kHeaderEntries) {
    if (entry.form == Form::None)
      continue;
    if (entry.index >= 0)
      putEntry(entry.name, kIndexed[entry.index].get, kIndexed[entry.index].set, entry.form);
    else
      putEntry(entry.name, entry.get, entry.set, entry.form);
  }
}

void unregisterSysVarDictionaries()
{
  registryRoot()->removeByName(kSysVarDictionaryKey);
  registryRoot()->removeByName(kSetVarDictionaryKey);
  g_sysVarDictionary = nullptr;
}

QvRxDictionary* sysVarDictionary()
{
  return g_sysVarDictionary;
}

QvSmartPtr<QvResBuf> getSysVar(QvDbDatabase* database, const QvString& name)
{
  const QvRxObjectPtr entry = entryNamed(name);
  return static_cast<QvSysVarInfo*>(entry.get())->getter(database);
}

void setSysVar(QvDbDatabase* database, const QvString& name, const QvResBuf* value)
{
  const QvRxObjectPtr entry = entryNamed(name);
  const QvSysVarSetter setter = static_cast<QvSysVarInfo*>(entry.get())->setter;
  if (!setter)
    throw QvError(eNotApplicable);
  setter(database, value);
}

QvSmartPtr<QvResBuf> sysVarValue(QvDbDatabase* database, int index)
{
  const QvSysVarGetter getter = kIndexed[index].get;
  if (!getter)
    throw QvError(eNotApplicable);
  return getter(database);
}

void setSysVarValue(QvDbDatabase* database, int index, const QvResBuf* value)
{
  const QvSysVarSetter setter = kIndexed[index].set;
  if (!setter)
    throw QvError(eNotApplicable);
  setter(database, value);
}

// A colour buffer, or a colour index in a 16-bit one.
QvCmColor resBufToColor(const QvResBuf* value)
{
  if (valueTypeOfCode(value->restype()).storage == QvValueStorage::Color)
    return value->getColor();
  if (groupCodeValueType(value->restype()) != kDxfInt16)
    throw QvError_InvalidResBuf();
  QvCmColor color;
  color.setColorIndex(value->getInt16());
  return color;
}
