#pragma once
#include "runtime/QvString.h"

#include <cstdint>

// Names of standard records and dictionary entries that the database code shares (the
// symbol-table names are in QvSymbolNames.h).
inline constexpr const char16_t* kStandardName = u"Standard";
inline constexpr const char16_t* kNormalPlotStyleName = u"Normal";
inline constexpr const char16_t* kDefpointsLayerName = u"Defpoints";
inline constexpr const char16_t* kAcadApplicationName = u"ACAD";

// Keys of the named-objects dictionary.
inline constexpr const char16_t* kGroupDictionaryKey = u"ACAD_GROUP";
inline constexpr const char16_t* kMlineStyleDictionaryKey = u"ACAD_MLINESTYLE";
inline constexpr const char16_t* kLayoutDictionaryKey = u"ACAD_LAYOUT";
inline constexpr const char16_t* kPlotSettingsDictionaryKey = u"ACAD_PLOTSETTINGS";
inline constexpr const char16_t* kColorDictionaryKey = u"ACAD_COLOR";
inline constexpr const char16_t* kMaterialDictionaryKey = u"ACAD_MATERIAL";
inline constexpr const char16_t* kVisualStyleDictionaryKey = u"ACAD_VISUALSTYLE";
inline constexpr const char16_t* kTableStyleDictionaryKey = u"ACAD_TABLESTYLE";
inline constexpr const char16_t* kPlotStyleNameDictionaryKey = u"ACAD_PLOTSTYLENAME";
inline constexpr const char16_t* kSectionManagerKey = u"ACAD_SECTION_MANAGER";
inline constexpr const char16_t* kImageDictionaryKey = u"ACAD_IMAGE_DICT";
inline constexpr const char16_t* kVariableDictionaryKey = u"AcDbVariableDictionary";
inline constexpr const char16_t* kFieldDictionaryKey = u"ACAD_FIELD";
// The key under which the round trip of the header variables is kept.
inline constexpr const char16_t* kHeaderRoundTripKey = u"ACDBHEADERROUNDTRIPXREC";

// The key of an object's extension dictionary under which its round-trip data is kept.
inline constexpr const char16_t* kRoundTripXrecordKey = u"ACAD_XREC_ROUNDTRIP";

// The standard dimension style of a measurement system: "Standard" for 0 (imperial),
// "ISO-25" for any other.
inline QvString dimStyleStandardName(std::int32_t measurement)
{
  return measurement == 0 ? QvString(kStandardName) : QvString(u"ISO-25");
}
