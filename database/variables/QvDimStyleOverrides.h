#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"
#include "database/variables/QvDbHeaderVariableCatalog.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbAuditInfo;
class QvDbDatabase;
class QvDbDimStyleTableRecord;
class QvDbObject;

// Per-object dimension-variable overrides, shared by every object that names a
// dimension style (dimensions, leaders, tolerance frames). They live in the object's
// "ACAD" extended data as a section: 1000 "DSTYLE", 1002 "{", then for each variable a
// 1070 item with its group code and its value item (QvDimensionValueKinds.h), then
// 1002 "}". A variable is held at most once; a lookup takes the first pair of a code.

inline constexpr int kApplicationNameItem = 1001;
inline constexpr int kSectionNameItem = 1000;
inline constexpr int kSectionBraceItem = 1002;
inline constexpr const char16_t* kSectionName = u"DSTYLE";
inline constexpr const char16_t* kSectionOpen = u"{";
inline constexpr const char16_t* kSectionClose = u"}";

inline bool isSectionBrace(const QvResBuf* item, const char16_t* brace)
{
  return item->restype() == kSectionBraceItem && item->getString() == brace;
}
// A section without pairs: "DSTYLE", "{", "}".
QvSmartPtr<QvResBuf> emptyDimStyleSection();
// Unlinks the items after the given one through the section's closing brace, or
// through the chain's end when no brace follows.
void unlinkThroughSectionClose(QvResBuf* before);

// The dimension style of the id opened for read: 14 for a null id, 49 for an erased
// one, QvError_NotThatKindOfClass for another object.
QvSmartPtr<QvDbDimStyleTableRecord> openDimStyle(const QvDbObjectId& id);
// The drawing's "Standard" dimension style; null when it has none.
QvDbObjectId standardDimStyleId(const QvDbDatabase* database);

// The section's "{" item of an extended-data chain; null when there is none.
QvResBuf* findDimStyleOverrideStart(QvResBuf* chain);
// The value item of the variable in the section that starts at the item; null when
// the item is no "{" or the section does not hold the code. Pairs that are not led by
// a 1070 item throw eBadDxfSequence.
QvResBuf* findDimStyleOverrideValue(QvResBuf* start, int dxfCode);

// The object's override value item of the code; null when it has none.
QvSmartPtr<QvResBuf> getDimVarOverride(const QvDbObject* object, int dxfCode);
// The value the object draws with: its override, else the value of its style, else of
// the drawing's "Standard" dimension style when the style id opens to no dimension
// style. A malformed section counts as no override.
QvSmartPtr<QvResBuf> effectiveDimVarResBuf(const QvDbObjectId& styleId, int dxfCode, const QvDbObject* object);
// Sets one override (the object open for write): an existing pair takes the new value
// in place, a new pair goes to the front of the section, which is made after the
// application name when missing.
void setDimVarOverride(QvDbObject* object, int dxfCode, const QvResBuf* value);
// Removes the pair of the code; nothing changes when the object has none.
void removeDimVarOverride(QvDbObject* object, int dxfCode);
// Gives the record (open for write) the object's effective values: the style's (the
// "Standard" style for a null id), then every override. A value of the wrong kind is
// reported to the host as warning 140 and skipped.
void fillEffectiveDimVarsRecord(const QvDbObjectId& styleId, const QvDbObject* object,
                                QvDbDimStyleTableRecord* record);
// Rebuilds the object's section from the variables in which the record (open for read)
// differs from the style, in the catalogue's order; an object whose record equals its
// style keeps no section.
void writeDimStyleOverrides(const QvDbObjectId& styleId, QvDbObject* object, const QvDbDimStyleTableRecord* record);
// Checks the section of the object of the id: a value of the wrong kind for its code
// is reported and, when the audit repairs, replaced by the variable's default; a
// section that cannot be read is reported as removed and, when repairing, removed.
void auditDimStyleOverrides(QvDbAuditInfo* info, const QvDbObjectId& objectId);

// The typed family: effective<Name> (style id, object) gives the variable in its
// storage kind; a value of the wrong kind is reported as warning 140 and gives the
// default of the drawing's measurement system. set<Name>Override (object, value) sets
// the override. The three arrowhead getters let a value of the wrong kind through.
#define QV_DECLARE_DIMENSION_OVERRIDE(Name, Text, Type, ...)                  \
  Type effective##Name(const QvDbObjectId& styleId, const QvDbObject* object); \
  void set##Name##Override(QvDbObject* object, const Type& value);
QV_DIMENSION_VARIABLES(QV_DECLARE_DIMENSION_OVERRIDE)
#undef QV_DECLARE_DIMENSION_OVERRIDE
