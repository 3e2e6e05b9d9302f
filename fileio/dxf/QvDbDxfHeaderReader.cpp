#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDate.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/text/QvCodePageNames.h"
#include "database/variables/QvDbHeaderVariableList.h"
#include "entities/QvDimArrowheads.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "runtime/QvError.h"
#include "fileio/dxf/QvDbDxfLoader.h"
#include "fileio/dxf/QvDxfLoaderShared.h"

#include <limits>
#include <map>
#include <string>
#include <type_traits>

// The HEADER section: each variable is a 9 group with its name, then its value groups.
// The readers of the variables come from the catalogue of header and dimension
// variables; a few variables that name records or the active viewport's view are held
// until the tables are read.

using namespace QvDxfLoaderShared;

namespace {


// Newer releases whose DXF groups read as the latest form the system knows.
constexpr const char* kNewerDxfReleases[] = {"AC1024", "AC1027", "AC1032"};

struct HeaderContext
{
  QvDbDxfLoader& loader;
  QvDbDxfFiler* filer;
  QvDbDatabase* database;
  QvDbDxfLoader::PendingHeader& pending;
  // The key of the custom drawing properties that follow, until the next tag.
  QvString customPropertyKey;
  // The name of the variable being read as the file holds it.
  QvString nameAsRead;
};

using HeaderReader = void (*)(HeaderContext& context, const QvString& name);

// The value group just reached, whatever its code, as a buffer of its code's type.
QvSmartPtr<QvResBuf> valueItem(QvDbDxfFiler* filer)
{
  filer->pushBackItem();
  return filer->readItem();
}

double numberOf(const QvResBuf* item)
{
  switch (groupCodeValueType(item->restype())) {
  case kDxfBool: return item->getBool() ? 1.0 : 0.0;
  case kDxfInt8:
  case kDxfInt16: return item->getInt16();
  case kDxfInt32: return item->getInt32();
  case kDxfReal:
  case kDxfAngle: return item->getDouble();
  default: throw QvError(eInvalidGroupCode);
  }
}

// Whether the number, its fraction cut off, is one the type holds: it is checked as
// read, before it is converted.
template <class T>
bool fitsType(double value)
{
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
    return value > double(std::numeric_limits<T>::lowest()) - 1.0 &&
           value < double(std::numeric_limits<T>::max()) + 1.0;
  else
    return true;
}

// The number as the type; one the type cannot hold is a value of the wrong kind.
template <class T>
T numberAs(double value)
{
  if constexpr (std::is_same_v<T, bool>) {
    return value != 0.0;
  }
  else {
    if (!fitsType<T>(value))
      throw QvError(eInvalidInput);
    return T(value);
  }
}

template <class T>
T valueOf(HeaderContext& context)
{
  const QvSmartPtr<QvResBuf> item = valueItem(context.filer);
  if constexpr (std::is_arithmetic_v<T>)
    return numberAs<T>(numberOf(item.get()));
  else if constexpr (std::is_same_v<T, QvString>)
    return item->getString();
  else if constexpr (std::is_same_v<T, QvGePoint3d>)
    return item->getPoint();
  else if constexpr (std::is_same_v<T, QvGePoint2d>)
    return QvGePoint2d(item->getPoint().x, item->getPoint().y);
  else if constexpr (std::is_same_v<T, QvGeVector3d>)
    return QvGeVector3d(item->getPoint().x, item->getPoint().y, item->getPoint().z);
  else if constexpr (std::is_same_v<T, QvCmColor>) {
    QvCmColor color;
    color.setColorIndex(numberAs<std::int16_t>(numberOf(item.get())));
    return color;
  }
  else if constexpr (std::is_same_v<T, QvDbDate>) {
    QvDbDate date;
    date.setFromJulianDate(numberOf(item.get()));
    return date;
  }
  else {
    static_assert(std::is_same_v<T, QvDbObjectId>);
    const QvDbHandleValue handle = item->getHandle();
    return handle.isNull() ? QvDbObjectId() : context.database->idFromHandle(handle, true);
  }
}

// A finding of the header: with an audit record counted, found and fixed, and printed
// under "Database header"; without one the warning goes to the host.
void reportHeader(HeaderContext& context, const QvString& value, const QvString& validation,
                  const QvString& warning)
{
  const QvDbDatabase* database = context.database;
  const QvString section = auditMessage(database, kMessageDatabaseHeader);
  if (QvDbAuditInfo* audit = context.loader.auditInfo()) {
    audit->addErrorsFound(1);
    audit->addErrorsFixed(1);
    audit->printError(section, value, validation, auditMessage(database, kMessageIgnored));
  }
  else {
    warnHost(database, section + u": " + warning);
  }
}

// A value the variable (its name with "$") cannot take: it keeps its value.
void reportRejected(HeaderContext& context, const QvString& name, const QvString& validation)
{
  const QvString variable = auditMessage(context.database, kMessageSystemVariable, name.text() + 1);
  reportHeader(context, variable, validation, variable + u" - " + auditMessage(context.database, kMessageInvalid));
}

// Why a number is outside the range: its limits as the field's type gives them.
template <class T>
QvString rangeText(const QvDbDatabase* database, const QvSysVarRange& range)
{
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (range.limited)
      return auditMessage(database, kMessageNotInRange, int(range.minimum), int(range.maximum));
  }
  else if constexpr (std::is_floating_point_v<T>) {
    if (range.limited)
      return auditMessage(database, kMessageNotInRealRange, range.minimum, range.maximum);
  }
  return auditMessage(database, kMessageInvalid);
}

// Stores the value as read; a number outside the variable's range, or one its type
// cannot hold, keeps the default. Numbers are checked as read, then converted.
template <class T>
void store(HeaderContext& context, const QvString& name, T& field, const QvSysVarRange& range)
{
  if constexpr (std::is_arithmetic_v<T>) {
    const double value = numberOf(valueItem(context.filer).get());
    if ((range.limited && !(value >= range.minimum && value <= range.maximum)) || !fitsType<T>(value)) {
      reportRejected(context, name, rangeText<T>(context.database, range));
      return;
    }
    field = numberAs<T>(value);
  }
  else {
    field = valueOf<T>(context);
  }
}

// Variables of the host's settings and of older releases: their values are passed over.
constexpr const char16_t* kDroppedVariables[] = {
    u"ATTDIA", u"ATTREQ", u"AXISMODE", u"BLIPMODE", u"COORDS", u"DELOBJ", u"DRAGMODE", u"HANDLING", u"OSMODE",
    u"PICKSTYLE", u"SAVEIMAGES",
};

// Variables whose value names a record: held until the tables are read.
constexpr const char16_t* kPendingNames[] = {
    u"CLAYER",  u"CELTYPE",  u"CMLSTYLE", u"DIMBLK",   u"DIMBLK1",     u"DIMBLK2",  u"DIMLDRBLK",
    u"DIMSTYLE", u"DIMTXSTY", u"TEXTSTYLE", u"UCSNAME", u"UCSBASE",    u"UCSORTHOREF", u"PUCSNAME",
    u"PUCSBASE", u"PUCSORTHOREF", u"DIMLTYPE", u"DIMLTEX1", u"DIMLTEX2",
};

void holdName(HeaderContext& context, const QvString& name)
{
  const QvString value = valueOf<QvString>(context);
  context.pending.names[std::u16string(name.text() + 1, std::size_t(name.length() - 1))] = value;
}

void skipValue(HeaderContext&, const QvString&) {}

// Whether the group just reached, where a variable's value was expected, is the section's
// end or the name of the next variable: the variable has no value. A 9 group of another
// text is a value whose group code is damaged.
bool endsValuelessVariable(QvDbDxfFiler* filer, int code)
{
  if (code == 0)
    return true;
  if (code != kVariableNameCode)
    return false;
  const QvString text = filer->readString();
  return !text.isEmpty() && text[0] == u'$';
}

// A date the file keeps in local time, in universal time. One that is not set stays
// unset, and one the zone cannot convert stays as read.
QvDbDate universalDate(QvDbDate date)
{
  if (date.julianDay() == 0)
    return date;
  try {
    date.localToUtc();
  }
  catch (const QvError& error) {
    if (error.resultCode() != eOutOfRange)
      throw;
  }
  return date;
}

// A colour by its index, 0 ByBlock to 256 ByLayer; another index keeps the colour, and
// is reported when asked.
void readIndexColor(HeaderContext& context, QvCmColor& field, bool reported)
{
  const std::int16_t index = valueOf<std::int16_t>(context);
  if (index >= 0 && index <= 256) {
    QvCmColor color;
    color.setColorIndex(index);
    field = color;
  }
  else if (reported) {
    const QvDbDatabase* database = context.database;
    const QvString variable = auditMessage(database, kMessageSystemVariable, context.nameAsRead.text());
    reportHeader(context, variable, auditMessage(database, kMessageNotInRange, 0, 256),
                 variable + u" = " + auditMessage(database, kMessageNotValue, int(index)) + u" - " +
                     auditMessage(database, kMessageInvalid));
  }
}

// The maintenance version goes to the three version records of the drawing and to the
// version the load reports.
void readMaintenanceVersion(HeaderContext& context, const QvString&)
{
  const std::int32_t maintenance = valueOf<std::int16_t>(context);
  QvDbDatabaseImpl* data = context.database->databaseImpl();
  data->setVersionRead(data->fileVersionRead(), maintenance);
  data->databaseMaintenanceVersion = maintenance;
  data->secondMaintenanceVersion = maintenance;
  context.loader.setFileVersion(context.loader.dwgVersion(), maintenance);
}

// A text of the drawing's properties.
template <void (QvDbDatabaseSummaryInfo::*Set)(const QvString&)>
void readProperty(HeaderContext& context, const QvString&)
{
  (databaseSummaryInfo(context.database)->*Set)(valueOf<QvString>(context));
}

struct SpecialRow
{
  const char16_t* name;
  HeaderReader read;
};

#define QV_VIEW_VALUE(Name, Field, Type) \
  {u"$" Name, [](HeaderContext& c, const QvString&) { c.pending.view.Field = valueOf<Type>(c); }}

// The variables that are not stored as the catalogue declares them.
const SpecialRow kSpecialRows[] = {
    {u"$ACADVER", &skipValue},
    {u"$ACADMAINTVER", &readMaintenanceVersion},
    // The seed is taken as the version is scanned; a value that is no handle is dropped.
    {u"$HANDSEED", [](HeaderContext& c, const QvString&) {
       if (groupCodeValueType(valueItem(c.filer)->restype()) != kDxfHandleText)
         throw QvError(eInvalidGroupCode);
     }},
    // The local creation and update dates of older files; the universal ones of newer
    // files take their place when they follow.
    {u"$TDCREATE", [](HeaderContext& c, const QvString&) {
       c.database->databaseImpl()->header().TDUCREATE = universalDate(valueOf<QvDbDate>(c));
     }},
    {u"$TDUPDATE", [](HeaderContext& c, const QvString&) {
       c.database->databaseImpl()->header().TDUUPDATE = universalDate(valueOf<QvDbDate>(c));
     }},
    {u"$CECOLOR", [](HeaderContext& c, const QvString&) {
       readIndexColor(c, c.database->databaseImpl()->header().CECOLOR, true);
     }},
    {u"$INTERFERECOLOR", [](HeaderContext& c, const QvString&) {
       readIndexColor(c, c.database->databaseImpl()->header().INTERFERECOLOR, false);
     }},
    // The combined dimension variables of R14 and older.
    {u"$DIMFIT", [](HeaderContext& c, const QvString&) { c.database->setDimfit(valueOf<std::int16_t>(c)); }},
    {u"$DIMUNIT", [](HeaderContext& c, const QvString&) { c.database->setDimunit(valueOf<std::int16_t>(c)); }},
    {u"$MENU", [](HeaderContext& c, const QvString&) { c.database->databaseImpl()->header().MENUNAME = valueOf<QvString>(c); }},
    {u"$OBSCOLOR", [](HeaderContext& c, const QvString& name) {
       store(c, name, c.database->databaseImpl()->header().OBSCUREDCOLOR, QV_RANGE(0, 257));
     }},
    {u"$OBSLTYPE", [](HeaderContext& c, const QvString& name) {
       store(c, name, c.database->databaseImpl()->header().OBSCUREDLTYPE, QV_RANGE(0, 11));
     }},
    {u"$DWGCODEPAGE", [](HeaderContext& c, const QvString&) {
       const int codePage = codePageFromName(valueOf<QvString>(c));
       if (codePage >= 0)
         c.database->databaseImpl()->header().DWGCODEPAGE = codePage;
     }},
    // The drawing's properties; the hyperlink base is a header variable as well.
    {u"$TITLE", &readProperty<&QvDbDatabaseSummaryInfo::setTitle>},
    {u"$SUBJECT", &readProperty<&QvDbDatabaseSummaryInfo::setSubject>},
    {u"$AUTHOR", &readProperty<&QvDbDatabaseSummaryInfo::setAuthor>},
    {u"$KEYWORDS", &readProperty<&QvDbDatabaseSummaryInfo::setKeywords>},
    {u"$COMMENTS", &readProperty<&QvDbDatabaseSummaryInfo::setComments>},
    {u"$LASTSAVEDBY", &readProperty<&QvDbDatabaseSummaryInfo::setLastSavedBy>},
    {u"$REVISIONNUMBER", &readProperty<&QvDbDatabaseSummaryInfo::setRevisionNumber>},
    {u"$CUSTOMPROPERTYTAG", [](HeaderContext& c, const QvString&) { c.customPropertyKey = valueOf<QvString>(c); }},
    {u"$CUSTOMPROPERTY", [](HeaderContext& c, const QvString&) {
       databaseSummaryInfo(c.database)->addCustomSummaryInfo(c.customPropertyKey, valueOf<QvString>(c));
     }},
    {u"$HYPERLINKBASE", [](HeaderContext& c, const QvString& name) {
       QvString& base = c.database->databaseImpl()->header().HYPERLINKBASE;
       store(c, name, base, QvSysVarRange{});
       databaseSummaryInfo(c.database)->setHyperlinkBase(base);
     }},
    QV_VIEW_VALUE(u"VIEWCTR", viewCenter, QvGePoint2d),
    QV_VIEW_VALUE(u"VIEWSIZE", viewHeight, double),
    QV_VIEW_VALUE(u"VIEWDIR", viewDirection, QvGeVector3d),
    QV_VIEW_VALUE(u"SNAPMODE", snapMode, std::int16_t),
    {u"$SNAPUNIT", [](HeaderContext& c, const QvString&) {
       const QvGePoint2d unit = valueOf<QvGePoint2d>(c);
       c.pending.view.snapUnit = QvGeVector2d(unit.x, unit.y);
       c.pending.view.snapUnitGiven = true;
     }},
    QV_VIEW_VALUE(u"SNAPBASE", snapBase, QvGePoint2d),
    QV_VIEW_VALUE(u"SNAPANG", snapAngle, double),
    // Each to its own value: the style given to the iso pair as well, and the file's pair
    // dropped, would lose the pair and take a style for an isometric plane.
    {u"$SNAPSTYLE", [](HeaderContext& c, const QvString&) { c.pending.view.snapStyle = valueOf<std::int16_t>(c); }},
    QV_VIEW_VALUE(u"SNAPISOPAIR", snapIsoPair, std::int16_t),
    QV_VIEW_VALUE(u"GRIDMODE", gridMode, std::int16_t),
    {u"$GRIDUNIT", [](HeaderContext& c, const QvString&) {
       const QvGePoint2d unit = valueOf<QvGePoint2d>(c);
       c.pending.view.gridUnit = QvGeVector2d(unit.x, unit.y);
     }},
    QV_VIEW_VALUE(u"FASTZOOM", fastZoom, std::int16_t),
};

#undef QV_VIEW_VALUE

// The readers by upper-case name: the catalogue's rows, then the special ones.
const std::map<std::u16string, HeaderReader>& headerReaders()
{
  static const std::map<std::u16string, HeaderReader> readers = [] {
    std::map<std::u16string, HeaderReader> rows;
#define QV_HEADER_ROW(Field, Name, Type, Undo, Form, Range, Default)                              \
  rows[u"$" #Name] = [](HeaderContext& c, const QvString& name) {                                  \
    store(c, name, c.database->databaseImpl()->header().Field, Range);                             \
  };
#define QV_HEADER_VALUE_ROW(Name, Type, Form, Default)                                            \
  rows[u"$" #Name] = [](HeaderContext& c, const QvString& name) {                                  \
    store(c, name, c.database->databaseImpl()->header().Name, QvSysVarRange{});                    \
  };
#define QV_DIMENSION_ROW(Name, Text, Type, Form, Range, DxfCode, Default)                        \
  rows[u"$" #Name] = [](HeaderContext& c, const QvString& name) {                                  \
    store(c, name, static_cast<QvDimensionInfo*>(c.database->databaseImpl())->Name, Range);        \
  };
    // Every row of the catalogue is stored, the origins of the paper-space orthographic
    // UCSs ($PUCSORGTOP to $PUCSORGBACK) among them: a DWG file's header keeps them, and
    // dropping them would lose the origins those UCSs take in the drawing.
    QV_HEADER_VARIABLES(QV_HEADER_ROW, QV_HEADER_VALUE_ROW)
    QV_DIMENSION_VARIABLES(QV_DIMENSION_ROW)
#undef QV_HEADER_ROW
#undef QV_HEADER_VALUE_ROW
#undef QV_DIMENSION_ROW
    // The catalogue's field name of 3DDWFPREC is not the variable's.
    rows.erase(u"$DWFPREC3D");
    rows[u"$3DDWFPREC"] = [](HeaderContext& c, const QvString& name) {
      store(c, name, c.database->databaseImpl()->header().DWFPREC3D, QV_RANGE(1, 6));
    };
    // These dimension flags are true by the low byte of their value alone.
#define QV_LOW_BYTE_FLAG(Name)                                                                    \
  rows[u"$" #Name] = [](HeaderContext& c, const QvString&) {                                      \
    static_cast<QvDimensionInfo*>(c.database->databaseImpl())->Name = (valueOf<std::int16_t>(c) & 0xFF) != 0; \
  };
    QV_LOW_BYTE_FLAG(DIMALT)
    QV_LOW_BYTE_FLAG(DIMLIM)
    QV_LOW_BYTE_FLAG(DIMSAH)
    QV_LOW_BYTE_FLAG(DIMSD1)
    QV_LOW_BYTE_FLAG(DIMSD2)
    QV_LOW_BYTE_FLAG(DIMSE1)
    QV_LOW_BYTE_FLAG(DIMSE2)
    QV_LOW_BYTE_FLAG(DIMSOXD)
    QV_LOW_BYTE_FLAG(DIMTIH)
    QV_LOW_BYTE_FLAG(DIMTIX)
    QV_LOW_BYTE_FLAG(DIMTOFL)
    QV_LOW_BYTE_FLAG(DIMTOH)
    QV_LOW_BYTE_FLAG(DIMTOL)
    QV_LOW_BYTE_FLAG(DIMUPT)
#undef QV_LOW_BYTE_FLAG
    for (const char16_t* name : kPendingNames)
      rows[std::u16string(u"$") + name] = &holdName;
    for (const char16_t* name : kDroppedVariables)
      rows[std::u16string(u"$") + name] = &skipValue;
    rows[u"$AXISUNIT"] = [](HeaderContext& c, const QvString&) { valueOf<QvGePoint2d>(c); };
    for (const SpecialRow& row : kSpecialRows)
      rows[row.name] = row.read;
    return rows;
  }();
  return readers;
}

}

std::int32_t QvDbDxfLoader::scanHeaderVersion(int& version, QvDbHandleValue& handseed)
{
  std::int32_t position = 0;
  m_damagedHeaderName.reset();
  m_leadingEofPlace = QvString();
  // An EOF before the first section with groups after it is stray: the drawing follows.
  const std::int32_t start = m_filer->tell();
  if (m_filer->nextCode() == 0 && m_filer->readString().compareNoCase(u"EOF") == 0) {
    const QvString place = lastGroupPlace();
    if (!endsFile())
      m_leadingEofPlace = place;
  }
  if (m_leadingEofPlace.isEmpty())
    m_filer->seek(start, kSeekFromStart);
  for (bool first = true;; first = false) {
    const int code = m_filer->nextCode();
    if (code == 0) {
      const QvString keyword = m_filer->readString();
      if (keyword.compareNoCase(u"SECTION") != 0) {
        // A first record right before the HEADER's name stands in place of its SECTION;
        // a file's closing EOF has nothing after it.
        if (!first || keyword.compareNoCase(u"EOF") == 0)
          return position;
        const QvString place = lastGroupPlace();
        if (m_filer->nextCode() != kNameCode || m_filer->readString().compareNoCase(u"HEADER") != 0)
          return position;
        m_damagedHeaderName = DamagedName{true, false, QvString(), place, keyword, u"HEADER"};
        position = m_filer->tell();
        continue;
      }
      // The first section is the header when its name says so, or when variables follow
      // a name that is damaged or lost. A SECTION right before another is a stray copy.
      const QvString marker = lastGroupPlace();
      const int nameCode = m_filer->nextCode();
      const QvString name = nameCode == 0 || nameCode == kNameCode ? m_filer->readString() : QvString();
      if (nameCode == 0 && position == 0 && name.compareNoCase(u"SECTION") == 0) {
        m_damagedHeaderName = DamagedName{false, false, QvString(), marker, recordText(name), QvString()};
        m_filer->pushBackItem();
        continue;
      }
      if (nameCode != kNameCode || name.compareNoCase(u"HEADER") != 0) {
        const QvString place = nameCode == kNameCode ? lastGroupPlace() : marker;
        const int next = nameCode == kNameCode ? m_filer->nextCode() : nameCode;
        m_filer->pushBackItem();
        if (next != kVariableNameCode)
          return position;
        // A header whose SECTION came after its name is reported as one without it.
        if (position == 0)
          m_damagedHeaderName =
              DamagedName{false, nameCode == kNameCode, name, place,
                          nameCode == kNameCode ? u"section name \"" + name + u"\"" : groupCodeText(nameCode), u"HEADER"};
      }
      else if (position != 0) {
        return position;
      }
      position = m_filer->tell();
    }
    else if (code == kNameCode && first) {
      // A HEADER section whose SECTION is missing begins with its name.
      if (m_filer->readString().compareNoCase(u"HEADER") == 0)
        position = m_filer->tell();
    }
    else if (code == kVariableNameCode) {
      QvString name = m_filer->readString();
      name.stripTrailingBlanks();
      // A variable without a value leaves the next variable, or the section's end, to
      // be read as it is (a doubled $ACADVER takes its version from the one after it).
      const int valueCode = m_filer->nextCode();
      if (endsValuelessVariable(m_filer.get(), valueCode)) {
        m_filer->pushBackItem();
        continue;
      }
      if (name.compareNoCase(u"$ACADVER") == 0) {
        const QvString text = m_filer->readString();
        version = dwgVersionFromName(text);
        m_newerRelease = false;
        for (const char* newer : kNewerDxfReleases)
          if (text.compareNarrow(newer) == 0) {
            version = kDwgVersionAC1021;
            m_newerRelease = true;
          }
      }
      else if (name.compareNoCase(u"$HANDSEED") == 0 && groupCodeValueType(valueCode) == kDxfHandleText) {
        handseed = m_filer->readHandle();
      }
    }
  }
}

void QvDbDxfLoader::readHeaderSection()
{
  HeaderContext context{*this, m_filer.get(), database(), m_pending, QvString()};
  const auto& readers = headerReaders();
  while (!m_filer->atFieldsEnd()) {
    if (const int code = m_filer->nextCode(); code != kVariableNameCode) {
      // A group that is no variable's: a recovery passes over it to the next variable.
      reportStrayGroup(u"HEADER", code, u"a variable (group code 9)");
      skipToNextVariable();
      continue;
    }
    QvString name = m_filer->readString();
    context.nameAsRead = name;
    if (const int valueCode = m_filer->nextCode(); endsValuelessVariable(m_filer.get(), valueCode)) {
      // A variable without a value: a recovery reads on from the group that follows.
      if (!auditInfo())
        throwMisplaced(eInvalidGroupCode, groupCodeText(valueCode), u"the value of " + context.nameAsRead);
      report(u"HEADER", lastGroupPlace(), u"Value of " + context.nameAsRead + u" missing", u"Ignored");
      m_filer->pushBackItem();
      continue;
    }
    name.stripTrailingBlanks();
    name.toUpperInPlace();
    const auto reader = readers.find(std::u16string(name.text(), std::size_t(name.length())));
    if (reader != readers.end()) {
      try {
        reader->second(context, name);
        continue;
      }
      catch (const QvError& error) {
        // A value of the wrong kind, or one its type cannot hold (a date that is no
        // number or lies past the calendar), is damage the rest of the header survives:
        // the variable keeps its default.
        if (error.resultCode() != eInvalidGroupCode && error.resultCode() != eNotThatKindOfClass &&
            error.resultCode() != eInvalidInput && error.resultCode() != eOutOfRange)
          throw;
        reportRejected(context, name, auditMessage(database(), kMessageInvalid));
      }
    }
    else if (!m_newerRelease) {
      // A newer release has variables of its own: they are passed over unreported.
      const QvString unknown = auditMessage(database(), kMessageUnknownSystemVariable, context.nameAsRead.text());
      reportHeader(context, unknown, auditMessage(database(), kMessageInvalid), unknown);
    }
    skipToNextVariable();
  }
}

void QvDbDxfLoader::skipToNextVariable()
{
  int code = m_filer->nextCode();
  while (code != 0 && code != kVariableNameCode)
    code = m_filer->nextCode();
  m_filer->pushBackItem();
}

// ---- Completion ----

namespace {

QvString pendingName(const QvDbDxfLoader::PendingHeader& pending, const char16_t* name)
{
  const auto found = pending.names.find(name);
  return found == pending.names.end() ? QvString() : found->second;
}

// The record of the name, else the table's first live record.
QvDbObjectId recordOrFirst(const QvDbObjectId& tableId, const QvString& name)
{
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  if (!name.isEmpty()) {
    const QvDbObjectId id = table->getAt(name);
    if (!id.isNullId())
      return id;
  }
  const QvArray<QvDbObjectId> ids = table->recordIds();
  for (std::uint32_t i = 0; i < ids.length(); ++i)
    if (!ids[i].wasErased())
      return ids[i];
  return QvDbObjectId();
}

// A held name and the setter of the variable its id goes to.
struct IdSetter
{
  const char16_t* name;
  void (QvDbDatabase::*update)(QvDbObjectId);
};

QvDbObjectId recordNamed(const QvDbObjectId& tableId, const QvString& name)
{
  return name.isEmpty() ? QvDbObjectId() : symbolTableRecordId(tableId, name);
}

}

void QvDbDxfLoader::applyPendingHeaderValues()
{
  QvDbDatabase* drawing = database();
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  const PendingHeader& p = m_pending;

  drawing->updateCLAYER(recordOrFirst(data->layerTableId, pendingName(p, u"CLAYER")));
  drawing->updateCELTYPE(recordOrFirst(data->linetypeTableId, pendingName(p, u"CELTYPE")));

  if (const QvString style = pendingName(p, u"CMLSTYLE"); !style.isEmpty()) {
    const QvSmartPtr<QvDbDictionary> styles(kQvNoCheck, drawing->mlineStyleDictionaryId(true).fetchObject(kForRead).get());
    const QvDbObjectId id = styles ? styles->findEntryId(style) : QvDbObjectId();
    if (!id.isNullId())
      drawing->updateCMLSTYLE(id);
  }

  const IdSetter arrowheads[] = {
      {u"DIMBLK", &QvDbDatabase::updateDIMBLK},
      {u"DIMBLK1", &QvDbDatabase::updateDIMBLK1},
      {u"DIMBLK2", &QvDbDatabase::updateDIMBLK2},
      {u"DIMLDRBLK", &QvDbDatabase::updateDIMLDRBLK},
  };
  for (const IdSetter& arrowhead : arrowheads) {
    const QvString name = pendingName(p, arrowhead.name);
    if (!name.isEmpty() && name != u".")
      (drawing->*arrowhead.update)(getArrowheadBlockId(drawing, name));
  }

  if (const QvDbObjectId style = recordNamed(data->dimStyleTableId, pendingName(p, u"DIMSTYLE")); !style.isNullId())
    data->header().DIMSTYLE = style;
  if (const QvString style = pendingName(p, u"TEXTSTYLE"); !style.isEmpty())
    drawing->updateTEXTSTYLE(recordNamed(data->textStyleTableId, style));
  if (const QvString style = pendingName(p, u"DIMTXSTY"); !style.isEmpty())
    drawing->updateDIMTXSTY(recordNamed(data->textStyleTableId, style));

  data->header().UCSNAME = recordNamed(data->ucsTableId, pendingName(p, u"UCSNAME"));
  data->header().PUCSNAME = recordNamed(data->ucsTableId, pendingName(p, u"PUCSNAME"));
  data->header().UCSBASE = recordNamed(data->ucsTableId, pendingName(p, u"UCSBASE"));
  data->header().PUCSBASE = recordNamed(data->ucsTableId, pendingName(p, u"PUCSBASE"));
  data->ucsOrthoRefId = recordNamed(data->ucsTableId, pendingName(p, u"UCSORTHOREF"));
  data->paperUcsOrthoRefId = recordNamed(data->ucsTableId, pendingName(p, u"PUCSORTHOREF"));

  const IdSetter linetypes[] = {
      {u"DIMLTYPE", &QvDbDatabase::updateDIMLTYPE},
      {u"DIMLTEX1", &QvDbDatabase::updateDIMLTEX1},
      {u"DIMLTEX2", &QvDbDatabase::updateDIMLTEX2},
  };
  for (const IdSetter& linetype : linetypes)
    if (const QvDbObjectId id = recordNamed(data->linetypeTableId, pendingName(p, linetype.name)); !id.isNullId())
      (drawing->*linetype.update)(id);
}
