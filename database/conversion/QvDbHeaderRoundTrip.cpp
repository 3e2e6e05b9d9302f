#include "database/conversion/QvDbHeaderRoundTrip.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbUCSTable.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/aux/QvDbSummaryInfo.h"

namespace {

constexpr int kRoundTripWarning = 44;
constexpr int kDimStyleWarning = 140;

constexpr int kInt32Code = 90;
constexpr int kInt16Code = 70;
constexpr int kTextCode = 1;
constexpr int kRealCode = 40;
constexpr int kPointCode = 10;
constexpr int kHandleCode = 340;
constexpr int kItemTextCode = 1000;
constexpr int kItemControlCode = 1002;
constexpr int kItemInt16Code = 1070;

using Database = QvDbDatabase;

QvSmartPtr<QvDbDictionary> openNamedEntry(Database* database, const QvString& name)
{
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().fetchObject(kForWrite).get());
  const QvSmartPtr<QvDbObject> entry = named ? named->openEntry(name, kForWrite) : nullptr;
  return entry ? QvSmartPtr<QvDbDictionary>(entry.get()) : QvSmartPtr<QvDbDictionary>();
}

// The object a stored handle names when it is of the class: null for an unknown handle,
// an erased object or one of another class. No stub is made for a handle nobody uses.
template <class Wanted> QvDbObjectId idOfClass(Database* database, const QvResBuf* item)
{
  const QvDbObjectId id = database->idFromHandle(item->getHandle(), false);
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  return object && Wanted::cast(object.get()) ? id : QvDbObjectId();
}

// One header value of the round-trip dictionary: its entry name, the group code of its
// first item, and what takes the item.
struct HeaderEntry
{
  const char16_t* name;
  int code;
  void (*take)(Database*, const QvResBuf*);
};

#define QV_TAKE(Setter, getter) [](Database* db, const QvResBuf* item) { db->Setter(item->getter()); }
#define QV_TAKE_POINT(Name)                                                                                            \
  {                                                                                                                    \
    u"" #Name, kPointCode, QV_TAKE(update##Name, getPoint)                                                             \
  }

void takeLineweightBits(Database* database, const QvResBuf* item)
{
  const auto bits = std::uint32_t(item->getInt32());
  database->updateCELWEIGHT(indexToLineweight(std::uint8_t(bits & 0x1F)));
  database->updateENDCAPS(std::int32_t(bits >> 5 & 3));
  database->updateJOINSTYLE(std::int32_t(bits >> 7 & 3));
  database->updateLWDISPLAY(!(bits >> 9 & 1));
  database->updateXEDIT(!(bits >> 10 & 1));
  database->updateEXTNAMES((bits >> 11 & 1) != 0);
  database->databaseImpl()->header().PSTYLEMODE = std::int8_t(bits >> 13 & 1);
  database->updateOLESTARTUP((bits >> 14 & 1) != 0);
}

// "DSTYLE", "{", pairs of a 1070 group code and its value, "}". A chain that ends
// early or an empty pair breaks the pass.
void takeDimStyleData(Database* database, const QvResBuf* item)
{
  if (item->restype() != kItemTextCode || item->getString() != u"DSTYLE")
    throw QvError(eInvalidDrawing);
  item = item->nextInChain();
  if (!item || item->restype() != kItemControlCode || item->getString() != u"{")
    throw QvError(eInvalidDrawing);
  for (item = item->nextInChain(); item && item->restype() != kItemControlCode; item = item->nextInChain()) {
    const QvResBuf* value = item->nextInChain();
    if (item->restype() != kItemInt16Code || !value)
      throw QvError(eInvalidDrawing);
    try {
      database->databaseImpl()->setVarByDxfCode(item->getInt16(), value, database);
    } catch (const QvError& error) {
      if (error.resultCode() != eInvalidResBuf)
        throw;
      warnHostForCode(database, kDimStyleWarning, QvDbObjectId());
    }
    item = value;
  }
  if (!item || item->getString() != u"}")
    throw QvError(eInvalidDrawing);
}

const HeaderEntry kHeaderEntries[] = {
    {u"TSTACKALIGN", kInt32Code,
     [](Database* db, const QvResBuf* item) { db->updateTSTACKALIGN(std::int16_t(item->getInt32())); }},
    {u"TSTACKSIZE", kInt32Code,
     [](Database* db, const QvResBuf* item) { db->updateTSTACKSIZE(std::int16_t(item->getInt32())); }},
    {u"HYPERLINKBASE", kTextCode, QV_TAKE(updateHYPERLINKBASE, getString)},
    {u"STYLESHEET", kTextCode, QV_TAKE(updateSTYLESHEET, getString)},
    {u"LAYOUTDICT", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbDictionary>(db, item); !id.isNullId())
         db->databaseImpl()->layoutDictionaryId = id;
     }},
    {u"PLOTSETDICT", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbDictionary>(db, item); !id.isNullId())
         db->databaseImpl()->plotSettingsDictionaryId = id;
     }},
    {u"PLOTSTYLNAMDICT", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbDictionary>(db, item); !id.isNullId())
         db->databaseImpl()->plotStyleNameDictionaryId = id;
     }},
    {u"LWETCUNION", kInt32Code, &takeLineweightBits},
    {u"INSUNITS", kInt32Code, QV_TAKE(updateINSUNITS, getInt32)},
    {u"CEPSNTYPE", kInt32Code, QV_TAKE(updateCEPSNTYPE, getInt32)},
    {u"FINGERPRINTGUID", kTextCode, QV_TAKE(updateFINGERPRINTGUID, getString)},
    {u"VERSIONGUID", kTextCode, QV_TAKE(updateVERSIONGUID, getString)},
    {u"PSVPSCALE", kRealCode, QV_TAKE(updatePSVPSCALE, getDouble)},
    {u"PUCSORTHOVIEW", kInt16Code, QV_TAKE(updatePUCSORTHOVIEW, getInt16)},
    {u"PUCSORTHOREF", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbUCSTableRecord>(db, item); !id.isNullId())
         db->databaseImpl()->paperUcsOrthoRefId = id;
     }},
    {u"PUCSBASE", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbUCSTableRecord>(db, item); !id.isNullId())
         db->updatePUCSBASE(id);
     }},
    {u"UCSORTHOREF", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbUCSTableRecord>(db, item); !id.isNullId())
         db->databaseImpl()->ucsOrthoRefId = id;
     }},
    {u"UCSBASE", kHandleCode,
     [](Database* db, const QvResBuf* item) {
       if (const QvDbObjectId id = idOfClass<QvDbUCSTableRecord>(db, item); !id.isNullId())
         db->updateUCSBASE(id);
     }},
    QV_TAKE_POINT(PUCSORGTOP),
    QV_TAKE_POINT(PUCSORGBOTTOM),
    QV_TAKE_POINT(PUCSORGLEFT),
    QV_TAKE_POINT(PUCSORGRIGHT),
    QV_TAKE_POINT(PUCSORGFRONT),
    QV_TAKE_POINT(PUCSORGBACK),
    QV_TAKE_POINT(UCSORGTOP),
    QV_TAKE_POINT(UCSORGBOTTOM),
    QV_TAKE_POINT(UCSORGLEFT),
    QV_TAKE_POINT(UCSORGRIGHT),
    QV_TAKE_POINT(UCSORGFRONT),
    // Stored between the front and the back origin.
    {u"UCSORTHOVIEW", kInt16Code, QV_TAKE(updateUCSORTHOVIEW, getInt16)},
    QV_TAKE_POINT(UCSORGBACK),
    {u"DIMSTYLEDATA", kItemTextCode, &takeDimStyleData},
};

#undef QV_TAKE
#undef QV_TAKE_POINT

// A variable of the variable dictionary: how its text reads, whether it goes.
enum class Reading
{
  Integer,
  Boolean,
  Text,
  Point,
};

struct VariableEntry
{
  const char16_t* name;
  Reading reading;
  bool erased;
  void (*take)(Database*, std::int32_t, const QvString&);
};

const VariableEntry kVariableEntries[] = {
    {u"DBCSTATE", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateDBCSTATE(std::int16_t(v)); }},
    {u"INTERSECTIONCOLOR", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateINTERSECTIONCOLOR(std::int16_t(v)); }},
    {u"INTERSECTIONDISPLAY", Reading::Boolean, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateINTERSECTIONDISPLAY(v != 0); }},
    {u"HALOGAP", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateHALOGAP(std::int16_t(v)); }},
    {u"OBSCOLOR", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateOBSCUREDCOLOR(std::int16_t(v)); }},
    {u"OBSLTYPE", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateOBSCUREDLTYPE(std::int16_t(v)); }},
    {u"PROJECTNAME", Reading::Text, true,
     [](Database* db, std::int32_t, const QvString& text) { db->updatePROJECTNAME(text); }},
    {u"SORTENTS", Reading::Integer, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateSORTENTS(std::int16_t(v)); }},
    {u"XCLIPFRAME", Reading::Boolean, true,
     [](Database* db, std::int32_t v, const QvString&) { db->updateXCLIPFRAME(v != 0); }},
    {u"DIMASSOC", Reading::Integer, false,
     [](Database* db, std::int32_t v, const QvString&) { db->updateDIMASSOC(std::int16_t(v)); }},
    {u"HIDETEXT", Reading::Boolean, false,
     [](Database* db, std::int32_t v, const QvString&) { db->updateHIDETEXT(v != 0); }},
    {u"DRAWORDERCTL", Reading::Integer, false,
     [](Database* db, std::int32_t v, const QvString&) { db->updateDRAWORDERCTL(std::int8_t(v)); }},
    {u"HPINHERIT", Reading::Boolean, false,
     [](Database* db, std::int32_t v, const QvString&) { db->updateHPINHERIT(v != 0); }},
    {u"HPORIGIN", Reading::Point, false, nullptr},
    {u"INDEXCTL", Reading::Integer, false,
     [](Database* db, std::int32_t v, const QvString&) { db->updateINDEXCTL(std::int16_t(v & 3)); }},
};

// Reads the variable as its row says and sets it when the text reads.
void takeVariable(Database* database, QvDbDictionaryVar* variable, const VariableEntry& entry)
{
  std::int32_t number = 0;
  bool flag = false;
  QvGePoint2d point;
  switch (entry.reading) {
  case Reading::Integer:
    if (variable->getValueAsInt(number))
      entry.take(database, number, QvString());
    break;
  case Reading::Boolean:
    if (variable->getValueAsBool(flag))
      entry.take(database, flag ? 1 : 0, QvString());
    break;
  case Reading::Text:
    entry.take(database, 0, variable->value());
    break;
  case Reading::Point:
    if (variable->getValueAsPoint(point))
      database->updateHPORIGIN(point);
    break;
  }
}

QvSmartPtr<QvDbDictionaryVar> openVariable(QvDbDictionary* variables, const QvString& name)
{
  const QvSmartPtr<QvDbObject> entry = variables->openEntry(name, kForWrite);
  return QvSmartPtr<QvDbDictionaryVar>(kQvNoCheck, entry.get());
}

// A dictionary of the named objects that a drawing of 2000 or older names by its handle
// alone: made with that handle when the drawing lacks it and no object holds the handle
// (a reference may have left an empty id there).
void restoreNamedDictionary(Database* database, QvDbDictionary* named, QvDbDictionary* store, const QvString& name,
                            const QvString& entry)
{
  if (named->hasEntryNamed(name))
    return;
  const QvSmartPtr<QvDbObject> object = store->openEntry(entry, kForWrite);
  const QvSmartPtr<QvDbXrecord> xrecord(kQvNoCheck, object.get());
  if (!xrecord)
    return;
  const QvSmartPtr<QvResBuf> data = xrecord->dataChain();
  if (!data || data->restype() != kHandleCode)
    throw QvError_InvalidResBuf();
  const QvDbHandleValue handle = data->getHandle();
  const QvDbObjectId held = database->idFromHandle(handle, false);
  if (handle.isNull() || held.fetchObject(kForRead, true)) {
    warnHostForCode(database, kRoundTripWarning, QvDbObjectId());
    return;
  }
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::makeObject();
  if (held.isNullId()) {
    database->addObject(dictionary.get(), named->selfId(), handle);
  } else {
    database->bindLoadedObject(dictionary.get(), held);
    dictionary->objectImpl()->setOwnerId(named->selfId());
  }
  named->putEntry(name, dictionary.get());
  xrecord->setErased(true);
}

} // namespace

bool takeRoundTripEntry(QvDbDictionary* store, QvSmartPtr<QvResBuf>& data, const QvString& name, int code)
{
  const QvDbObjectId id = store->dropEntryByName(name);
  const QvSmartPtr<QvDbXrecord> xrecord(kQvNoCheck, id.fetchObject(kForWrite).get());
  if (!xrecord)
    return false;
  data = xrecord->dataChain();
  if (!data || data->restype() != code)
    throw QvError_InvalidResBuf();
  xrecord->setErased(true);
  return true;
}

void upgradeHeaderFromR14Data(QvDbDatabase* database)
{
  const QvSmartPtr<QvDbDictionary> store = openNamedEntry(database, kHeaderRoundTripKey);
  if (!store)
    return;
  try {
    for (const HeaderEntry& entry : kHeaderEntries) {
      QvSmartPtr<QvResBuf> data;
      if (takeRoundTripEntry(store.get(), data, entry.name, entry.code))
        entry.take(database, data.get());
    }
  } catch (const QvError&) {
    warnHostForCode(database, kRoundTripWarning, QvDbObjectId());
  }
}

void upgradeHeaderFromR15Data(QvDbDatabase* database)
{
  if (const QvSmartPtr<QvDbDictionary> variables = openNamedEntry(database, kVariableDictionaryKey)) {
    for (const VariableEntry& entry : kVariableEntries) {
      const QvSmartPtr<QvDbDictionaryVar> variable = openVariable(variables.get(), entry.name);
      if (!variable)
        continue;
      takeVariable(database, variable.get(), entry);
      if (entry.erased) {
        variables->dropEntryByName(entry.name);
        variable->setErased(true);
      }
    }
  }
  if (const QvSmartPtr<QvDbDictionary> store = openNamedEntry(database, kHeaderRoundTripKey)) {
    const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
    restoreNamedDictionary(database, named.get(), store.get(), u"ACAD_COLOR", u"COLORDICT");
    restoreNamedDictionary(database, named.get(), store.get(), u"ACAD_MATERIAL", u"MATERIALDICT");
    named->dropEntryByName(kHeaderRoundTripKey);
    store->setErased(true);
  }
  readDwgPropsXrecord(database);
}

void takeVariableDictionaryHeaderValues(QvDbDatabase* database)
{
  const QvSmartPtr<QvDbDictionary> variables = openNamedEntry(database, kVariableDictionaryKey);
  if (!variables)
    return;
  if (const QvSmartPtr<QvDbDictionaryVar> order = openVariable(variables.get(), u"DRAWORDERCTL")) {
    std::int32_t value = 0;
    if (order->getValueAsInt(value))
      database->updateDRAWORDERCTL(std::int8_t(value));
  }
  if (const QvSmartPtr<QvDbDictionaryVar> inherit = openVariable(variables.get(), u"HPINHERIT")) {
    bool value = false;
    inherit->getValueAsBool(value);
    database->updateHPINHERIT(value);
  }
  if (const QvSmartPtr<QvDbDictionaryVar> origin = openVariable(variables.get(), u"HPORIGIN")) {
    // A number missing from the text counts as 0.
    QvGePoint2d point;
    origin->getValueAsPoint(point);
    database->updateHPORIGIN(point);
  }
}
