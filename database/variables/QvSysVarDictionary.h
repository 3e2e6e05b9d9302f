#pragma once
#include "database/variables/QvSysvarConverters.h"
#include "runtime/QvRxObject.h"

class QvCmColor;
class QvDbDatabase;
class QvResBuf;
class QvRxDictionary;
class QvString;

using QvSysVarGetter = QvSmartPtr<QvResBuf> (*)(QvDbDatabase* database);
using QvSysVarSetter = void (*)(QvDbDatabase* database, const QvResBuf* value);

// One entry of the system-variable dictionary: reads a variable of any database into a
// new result buffer in its stored form, writes it from one through the variable's
// setter (none for a read-only variable), and, for some, converts between the stored
// form and the form users see. No operation of the toolkit calls the converter.
class QvSysVarInfo : public QvRxObject
{
public:
  QvSysVarGetter getter = nullptr;
  QvSysVarSetter setter = nullptr;
  QvSysvarConverter converter = nullptr;
};

inline constexpr const char16_t* kSysVarDictionaryKey = u"QVDB_SYSVARDICT";
inline constexpr const char16_t* kSetVarDictionaryKey = u"QVDB_SETVARDICT";

// Puts both dictionaries into the system registry (the second stays empty) and fills the
// first: the 73 dimension variables, then registerHeaderSysVars. The database module's
// start calls it last.
void registerDimSysVars();
// The 139 header-variable entries and the 31 host settings.
void registerHeaderSysVars();
// Takes both dictionaries out of the registry. The database module's stop calls it first.
void unregisterSysVarDictionaries();
// The dictionary, filled, while it is registered, else null; no reference is added.
QvRxDictionary* sysVarDictionary();

// A variable by name, letter case ignored: a new buffer in its stored form, or set from
// one (the setter's reader and the variable's setter decide what is refused). An
// unknown name throws 5, a read-only variable 4, either outside the dictionary's
// lifetime 114.
QvSmartPtr<QvResBuf> getSysVar(QvDbDatabase* database, const QvString& name);
void setSysVar(QvDbDatabase* database, const QvString& name, const QvResBuf* value);

// The stored form of an indexed variable that has an entry (a named header variable or
// a dimension variable), without the dictionary; setting goes to the variable's own
// setter (for DIMADEC -1 too).
QvSmartPtr<QvResBuf> sysVarValue(QvDbDatabase* database, int index);
void setSysVarValue(QvDbDatabase* database, int index, const QvResBuf* value);

// The reader of colour entries: a colour from a colour buffer, or by index from a
// 16-bit one; other buffers throw 42.
QvCmColor resBufToColor(const QvResBuf* value);
