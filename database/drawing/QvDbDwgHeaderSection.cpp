#include "database/drawing/QvDbDatabase.h"

#include "database/core/QvDbDate.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvXDataBlock.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbStandardRecords.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionFields.h"

#include <array>
#include <type_traits>

// The header section is declared once, as the template below that visits its items in
// file order; the reader runs it with QvDwgIn, the writer with QvDwgOut. Items that are
// not fields of the database (the dictionaries looked up by name, the handle seed, the
// R13 and R14 arrowhead names and host settings, the paper-space block) travel through
// the pass: the writer fills them before the visit, the reader takes them after it.

namespace {

// The five-bit index of the current lineweight, and the other switches, in the property
// flags word of AC1500 and later.
constexpr std::uint32_t kLineweightBits = 0x1F;
constexpr int kEndCapsShift = 5;
constexpr int kJoinStyleShift = 7;
constexpr std::uint32_t kLineweightDisplayOff = 0x200;
constexpr std::uint32_t kXrefEditOff = 0x400;
constexpr std::uint32_t kExtendedNames = 0x800;
constexpr std::uint32_t kNamedPlotStyles = 0x2000;
constexpr std::uint32_t kOleStartup = 0x4000;
constexpr std::int32_t kNamedPlotStyleType = 3;

// The values of R13 and R14 headers that drawings no longer keep: the host's settings.
struct LegacySettings
{
  bool blipmode = false;
  bool attreq = false;
  bool attdia = false;
  bool delobj = false;
  std::int16_t dragmode = 0;
  std::int16_t osmode = 0;
  std::int16_t coords = 0;
  std::int16_t pickstyle = 0;
};

// The standard dictionaries the header names: their entries in the named-objects
// dictionary and the database's fields.
enum StandardDictionary : int
{
  kGroupDictionary,
  kMlineStyleDictionary,
  kLayoutDictionary,
  kPlotSettingsDictionary,
  kPlotStyleNameDictionary,
  kMaterialDictionary,
  kColorDictionary,
  kVisualStyleDictionary,
  kStandardDictionaryCount,
};

struct StandardDictionaryEntry
{
  const char16_t* name;
  QvDbObjectId QvDbDatabaseImpl::*field;
};

constexpr StandardDictionaryEntry kStandardDictionaries[kStandardDictionaryCount] = {
    {u"ACAD_GROUP", &QvDbDatabaseImpl::groupDictionaryId},
    {u"ACAD_MLINESTYLE", &QvDbDatabaseImpl::mlineStyleDictionaryId},
    {u"ACAD_LAYOUT", &QvDbDatabaseImpl::layoutDictionaryId},
    {u"ACAD_PLOTSETTINGS", &QvDbDatabaseImpl::plotSettingsDictionaryId},
    {u"ACAD_PLOTSTYLENAME", &QvDbDatabaseImpl::plotStyleNameDictionaryId},
    {u"ACAD_MATERIAL", &QvDbDatabaseImpl::materialDictionaryId},
    {u"ACAD_COLOR", &QvDbDatabaseImpl::colorDictionaryId},
    {u"ACAD_VISUALSTYLE", &QvDbDatabaseImpl::visualStyleDictionaryId},
};

using StandardDictionaries = std::array<QvDbObjectId, kStandardDictionaryCount>;

template <class Io>
using DataOf = std::conditional_t<Io::kReading, QvDbDatabaseImpl, const QvDbDatabaseImpl>;

template <class Io>
struct HeaderPass
{
  HeaderPass(Io& filing, DataOf<Io>& database, int filerVersion, int filerKind, bool onlyReferences)
      : io(filing), data(database), version(filerVersion), kind(filerKind), referencesOnly(onlyReferences)
  {
  }

  Io& io;
  DataOf<Io>& data;
  int version;
  int kind;
  // Reference-collecting writers (kinds 7 and 8) file the references only.
  bool referencesOnly;
  QvDbHandleValue handseed;
  LegacySettings legacy;
  QvString arrowBlockNames[3];
  QvDbObjectId paperSpaceId;
  StandardDictionaries dictionaries;
};

// Items the database does not keep: the writer files the value given, the reader reads
// one and drops it.
template <class Io>
void unkept(Io& io, bool value)
{
  io.boolean(value);
}

template <class Io>
void unkept(Io& io, std::int16_t value)
{
  io.int16(value);
}

template <class Io>
void unkept(Io& io, std::int32_t value)
{
  io.int32(value);
}

template <class Io>
void unkept(Io& io, double value)
{
  io.real(value);
}

// RC signed into a field of any integer type.
template <class Io, class T>
void int8As(Io& io, T& value)
{
  if constexpr (Io::kReading)
    value = T(io.filer()->readInt8());
  else
    io.filer()->writeInt8(std::int8_t(value));
}

// RC holding 1 for any value but 0, both ways.
template <class Io, class T>
void switchByte(Io& io, T& value)
{
  if constexpr (Io::kReading)
    value = io.filer()->readUInt8() != 0 ? 1 : 0;
  else
    io.filer()->writeUInt8(value != 0 ? 1 : 0);
}

template <class Io, class Date>
void date(Io& io, Date& value)
{
  if constexpr (Io::kReading)
    static_cast<JulianTimeStamp&>(value) = readJulianPair(io.filer());
  else
    writeJulianPair(io.filer(), value);
}

// R13 and R14 headers keep the creation and update times in local time: they are read
// into the universal stamps through the zone, as files without universal times are,
// and written back the same way. A stamp the zone cannot convert stays as it is.
template <class Io, class Date>
void localDate(Io& io, Date& value)
{
  JulianTimeStamp stamp;
  if constexpr (!Io::kReading)
    stamp = value;
  else
    stamp = readJulianPair(io.filer());
  try {
    if constexpr (Io::kReading)
      stamp.localToUtc();
    else
      stamp.utcToLocal();
  }
  catch (const QvError&) {
  }
  if constexpr (Io::kReading)
    static_cast<JulianTimeStamp&>(value) = stamp;
  else
    writeJulianPair(io.filer(), stamp);
}

template <class Io>
void bareHandle(Io& io, QvDbHandleValue& value)
{
  if constexpr (Io::kReading)
    value = io.filer()->readHandle();
  else
    io.filer()->writeHandle(value);
}

template <class Io, class Header>
void propertyFlags(Io& io, Header& header)
{
  if constexpr (Io::kReading) {
    const auto flags = std::uint32_t(io.filer()->readInt32());
    header.CELWEIGHT = lineWeightFromIndex(std::int16_t(flags & kLineweightBits));
    header.ENDCAPS = std::int32_t((flags >> kEndCapsShift) & 3);
    header.JOINSTYLE = std::int32_t((flags >> kJoinStyleShift) & 3);
    header.LWDISPLAY = (flags & kLineweightDisplayOff) == 0;
    header.XEDIT = (flags & kXrefEditOff) == 0;
    header.EXTNAMES = (flags & kExtendedNames) != 0;
    header.PSTYLEMODE = (flags & kNamedPlotStyles) ? 1 : 0;
    header.OLESTARTUP = (flags & kOleStartup) != 0;
  }
  else {
    // Five bits: a lineweight outside the table is written as Default.
    std::uint32_t flags = std::uint32_t(lineWeightToIndex(header.CELWEIGHT)) & kLineweightBits;
    flags |= std::uint32_t(header.ENDCAPS & 3) << kEndCapsShift;
    flags |= std::uint32_t(header.JOINSTYLE & 3) << kJoinStyleShift;
    if (!header.LWDISPLAY)
      flags |= kLineweightDisplayOff;
    if (!header.XEDIT)
      flags |= kXrefEditOff;
    if (header.EXTNAMES)
      flags |= kExtendedNames;
    if (header.PSTYLEMODE)
      flags |= kNamedPlotStyles;
    if (header.OLESTARTUP)
      flags |= kOleStartup;
    io.filer()->writeInt32(std::int32_t(flags));
  }
}

// The items paper space and model space each file, in the same order: base point,
// extents, limits, elevation and the space's UCS with its origins per orthographic view.
struct SpaceItems
{
  using H = QvDbHeaderVariables;
  QvGePoint3d H::*insertionBase;
  QvGePoint3d H::*extentsMin;
  QvGePoint3d H::*extentsMax;
  QvGePoint2d H::*limitsMin;
  QvGePoint2d H::*limitsMax;
  double H::*elevation;
  QvGePoint3d H::*ucsOrigin;
  QvGeVector3d H::*ucsXDir;
  QvGeVector3d H::*ucsYDir;
  QvDbObjectId H::*ucsName;
  QvDbObjectId QvDbDatabaseImpl::*ucsOrthoRef;
  std::int16_t H::*ucsOrthoView;
  QvDbObjectId H::*ucsBase;
  // Top, bottom, left, right, front, back.
  QvGePoint3d H::*orthoOrigins[6];
};

constexpr SpaceItems kPaperSpaceItems = {
    &QvDbHeaderVariables::PINSBASE,      &QvDbHeaderVariables::PEXTMIN,       &QvDbHeaderVariables::PEXTMAX,
    &QvDbHeaderVariables::PLIMMIN,       &QvDbHeaderVariables::PLIMMAX,       &QvDbHeaderVariables::PELEVATION,
    &QvDbHeaderVariables::PUCSORG,       &QvDbHeaderVariables::PUCSXDIR,      &QvDbHeaderVariables::PUCSYDIR,
    &QvDbHeaderVariables::PUCSNAME,      &QvDbDatabaseImpl::paperUcsOrthoRefId, &QvDbHeaderVariables::PUCSORTHOVIEW,
    &QvDbHeaderVariables::PUCSBASE,
    {&QvDbHeaderVariables::PUCSORGTOP, &QvDbHeaderVariables::PUCSORGBOTTOM, &QvDbHeaderVariables::PUCSORGLEFT,
     &QvDbHeaderVariables::PUCSORGRIGHT, &QvDbHeaderVariables::PUCSORGFRONT, &QvDbHeaderVariables::PUCSORGBACK},
};

constexpr SpaceItems kModelSpaceItems = {
    &QvDbHeaderVariables::INSBASE,       &QvDbHeaderVariables::EXTMIN,        &QvDbHeaderVariables::EXTMAX,
    &QvDbHeaderVariables::LIMMIN,        &QvDbHeaderVariables::LIMMAX,        &QvDbHeaderVariables::ELEVATION,
    &QvDbHeaderVariables::UCSORG,        &QvDbHeaderVariables::UCSXDIR,       &QvDbHeaderVariables::UCSYDIR,
    &QvDbHeaderVariables::UCSNAME,       &QvDbDatabaseImpl::ucsOrthoRefId,    &QvDbHeaderVariables::UCSORTHOVIEW,
    &QvDbHeaderVariables::UCSBASE,
    {&QvDbHeaderVariables::UCSORGTOP, &QvDbHeaderVariables::UCSORGBOTTOM, &QvDbHeaderVariables::UCSORGLEFT,
     &QvDbHeaderVariables::UCSORGRIGHT, &QvDbHeaderVariables::UCSORGFRONT, &QvDbHeaderVariables::UCSORGBACK},
};

template <class Io>
void fileSpace(HeaderPass<Io>& pass, const SpaceItems& items)
{
  Io& io = pass.io;
  auto& header = pass.data.header();
  const bool values = !pass.referencesOnly;
  if (values) {
    io.point3d(header.*items.insertionBase);
    io.point3d(header.*items.extentsMin);
    io.point3d(header.*items.extentsMax);
    io.point2d(header.*items.limitsMin);
    io.point2d(header.*items.limitsMax);
    io.real(header.*items.elevation);
    io.point3d(header.*items.ucsOrigin);
    io.vector3d(header.*items.ucsXDir);
    io.vector3d(header.*items.ucsYDir);
  }
  io.hardPointer(header.*items.ucsName);
  if (pass.version <= kDwgR14)
    return;
  io.hardPointer(pass.data.*items.ucsOrthoRef);
  if (values)
    io.int16(header.*items.ucsOrthoView);
  io.hardPointer(header.*items.ucsBase);
  if (values)
    for (QvGePoint3d QvDbHeaderVariables::*origin : items.orthoOrigins)
      io.point3d(header.*origin);
}

template <class Io>
void fileHeaderSection(HeaderPass<Io>& pass)
{
  Io& io = pass.io;
  auto& data = pass.data;
  auto& header = data.header();
  const int v = pass.version;
  const bool values = !pass.referencesOnly;
  const bool fileFiler = pass.kind == kFileFiler;

  // Prologue.
  if (values) {
    for (auto& real : data.reservedReals)
      io.real(real);
    for (auto& text : data.reservedTexts)
      io.string(text);
    for (auto& word : data.reservedLongs)
      io.int32(word);
    if (v <= kDwgR14)
      io.int16(data.reservedShort);
  }
  if (v <= kDwgR2000)
    io.hardPointer(data.vxHeaderId);

  // Flags and small integers.
  if (values) {
    io.boolean(header.DIMASO);
    io.boolean(header.DIMSHO);
    if (v <= kDwgR14)
      unkept(io, false);
    io.boolean(header.PLINEGEN);
    io.boolean(header.ORTHOMODE);
    io.boolean(header.REGENMODE);
    io.boolean(header.FILLMODE);
    io.boolean(header.QTEXTMODE);
    io.boolean(header.PSLTSCALE);
    io.boolean(header.LIMCHECK);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.blipmode);
    if (v > kDwgR2000)
      unkept(io, false);
    io.boolean(header.USRTIMER);
    io.boolean(header.SKPOLY);
    io.boolean(header.ANGDIR);
    io.boolean(header.SPLFRAME);
    if (v <= kDwgR14) {
      unkept(io, pass.legacy.attreq);
      unkept(io, pass.legacy.attdia);
    }
    io.boolean(header.MIRRTEXT);
    io.boolean(header.WORLDVIEW);
    if (v <= kDwgR14)
      unkept(io, false);
    io.boolean(header.TILEMODE);
    io.boolean(header.PLIMCHECK);
    io.boolean(header.VISRETAIN);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.delobj);
    io.boolean(header.DISPSILH);
    io.boolean(header.PELLIPSE);
    io.int16(header.PROXYGRAPHICS);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.dragmode);
    io.int16(header.TREEDEPTH);
    io.int16(header.LUNITS);
    io.int16(header.LUPREC);
    io.int16(header.AUNITS);
    io.int16(header.AUPREC);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.osmode);
    io.int16(header.ATTMODE);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.coords);
    io.int16(header.PDMODE);
    if (v <= kDwgR14)
      unkept(io, pass.legacy.pickstyle);
    if (v > kDwgR2000) {
      for (int i = 0; i < 3; ++i)
        unkept(io, std::int32_t(0));
    }
    io.int16(header.USERI1);
    io.int16(header.USERI2);
    io.int16(header.USERI3);
    io.int16(header.USERI4);
    io.int16(header.USERI5);
    io.int16(header.SPLINESEGS);
    io.int16(header.SURFU);
    io.int16(header.SURFV);
    io.int16(header.SURFTYPE);
    io.int16(header.SURFTAB1);
    io.int16(header.SURFTAB2);
    io.int16(header.SPLINETYPE);
    io.int16(header.SHADEDGE);
    io.int16(header.SHADEDIF);
    io.int16(header.UNITMODE);
    io.int16(header.MAXACTVP);
    io.int16(header.ISOLINES);
    io.int16(header.CMLJUST);
    io.int16(header.TEXTQLTY);

    // Reals, names and dates.
    io.real(header.LTSCALE);
    io.real(header.TEXTSIZE);
    io.real(header.TRACEWID);
    io.real(header.SKETCHINC);
    io.real(header.FILLETRAD);
    io.real(header.THICKNESS);
    io.real(header.ANGBASE);
    io.real(header.PDSIZE);
    io.real(header.PLINEWID);
    io.real(header.USERR1);
    io.real(header.USERR2);
    io.real(header.USERR3);
    io.real(header.USERR4);
    io.real(header.USERR5);
    io.real(header.CHAMFERA);
    io.real(header.CHAMFERB);
    io.real(header.CHAMFERC);
    io.real(header.CHAMFERD);
    io.real(header.FACETRES);
    io.real(header.CMLSCALE);
    io.real(header.CELTSCALE);
    io.string(header.MENUNAME);
    if (v <= kDwgR14) {
      localDate(io, header.TDUCREATE);
      localDate(io, header.TDUUPDATE);
    }
    else {
      date(io, header.TDUCREATE);
      date(io, header.TDUUPDATE);
    }
    if (v > kDwgR2000) {
      for (int i = 0; i < 3; ++i)
        unkept(io, std::int32_t(0));
    }
    date(io, header.TDINDWG);
    date(io, header.TDUSRTIMER);
    io.color(header.CECOLOR);
    if (fileFiler)
      bareHandle(io, pass.handseed);
  }

  // Current objects.
  io.hardPointer(header.CLAYER);
  io.hardPointer(header.TEXTSTYLE);
  io.hardPointer(header.CELTYPE);
  if (v > kDwgR2004)
    io.hardPointer(header.CMATERIAL);
  io.hardPointer(header.DIMSTYLE);
  io.hardPointer(header.CMLSTYLE);

  // Paper space, then model space.
  if (values && v > kDwgR14)
    io.real(header.PSVPSCALE);
  fileSpace(pass, kPaperSpaceItems);
  fileSpace(pass, kModelSpaceItems);
  if (values && v > kDwgR14) {
    io.string(data.DIMPOST);
    io.string(data.DIMAPOST);
  }

  // Dimension variables.
  if (v <= kDwgR14) {
    if (values)
      fileDimensionSwitchesR14(io, data);
    fileDimensionIds(io, data);
  }
  if (values)
    fileDimensionValues(io, data, pass.arrowBlockNames);
  if (v > kDwgR14) {
    if (values)
      fileDimensionIntegers(io, data);
    fileDimensionIds(io, data);
    if (values) {
      io.int16As(data.DIMLWD);
      io.int16As(data.DIMLWE);
    }
  }

  // Symbol-table control objects.
  io.hardOwner(data.blockTableId);
  io.hardOwner(data.layerTableId);
  io.hardOwner(data.textStyleTableId);
  if (pass.referencesOnly)
    io.hardOwner(data.fontTableId);
  io.hardOwner(data.linetypeTableId);
  io.hardOwner(data.viewTableId);
  io.hardOwner(data.ucsTableId);
  io.hardOwner(data.viewportTableId);
  io.hardOwner(data.regAppTableId);
  io.hardOwner(data.dimStyleTableId);
  if (pass.referencesOnly || (v <= kDwgR2000 && fileFiler))
    io.hardOwner(data.vxTableId);

  // Standard dictionaries.
  StandardDictionaries& dictionaries = pass.dictionaries;
  io.hardPointer(dictionaries[kGroupDictionary]);
  io.hardPointer(dictionaries[kMlineStyleDictionary]);
  io.hardOwner(data.namedObjectsDictionaryId);
  if (v > kDwgR14) {
    if (values) {
      io.int16(header.TSTACKALIGN);
      io.int16(header.TSTACKSIZE);
      io.string(header.HYPERLINKBASE);
      io.string(header.STYLESHEET);
    }
    io.hardPointer(dictionaries[kLayoutDictionary]);
    io.hardPointer(dictionaries[kPlotSettingsDictionary]);
    io.hardPointer(dictionaries[kPlotStyleNameDictionary]);
  }
  if (v > kDwgR2000) {
    io.hardPointer(dictionaries[kMaterialDictionary]);
    io.hardPointer(dictionaries[kColorDictionary]);
  }
  if (v > kDwgR2004)
    io.hardPointer(dictionaries[kVisualStyleDictionary]);

  // Properties of AC1500 and later.
  if (v > kDwgR14) {
    if (values) {
      propertyFlags(io, header);
      io.int16As(header.INSUNITS);
      io.int16As(header.CEPSNTYPE);
    }
    if (header.CEPSNTYPE == kNamedPlotStyleType)
      io.hardPointer(header.CEPSNID);
    if (values) {
      io.string(header.FINGERPRINTGUID);
      io.string(header.VERSIONGUID);
      if (v > kDwgR2000) {
        io.uint8As(header.SORTENTS);
        io.uint8As(header.INDEXCTL);
        switchByte(io, header.HIDETEXT);
        switchByte(io, header.XCLIPFRAME);
        io.uint8As(header.DIMASSOC);
        io.uint8As(header.HALOGAP);
        io.int16(header.OBSCUREDCOLOR);
        io.int16(header.INTERSECTIONCOLOR);
        switchByte(io, header.OBSCUREDLTYPE);
        switchByte(io, header.INTERSECTIONDISPLAY);
        io.string(header.PROJECTNAME);
      }
    }
  }

  // Standard records.
  io.hardPointer(pass.paperSpaceId);
  io.hardPointer(data.modelSpaceId);
  io.hardPointer(data.linetypeByLayerId);
  io.hardPointer(data.linetypeByBlockId);
  io.hardPointer(data.linetypeContinuousId);

  // Variables of AC701a and later, for every filer kind.
  if (v > kDwgR2004) {
    io.boolean(header.CAMERADISPLAY);
    unkept(io, std::int32_t(0));
    unkept(io, std::int32_t(10));
    unkept(io, 1.0);
    io.real(header.STEPSPERSEC);
    io.real(header.STEPSIZE);
    io.real(header.DWFPREC3D);
    io.real(header.LENSLENGTH);
    io.real(header.CAMERAHEIGHT);
    int8As(io, header.SOLIDHIST);
    int8As(io, header.SHOWHIST);
    io.real(header.PSOLWIDTH);
    io.real(header.PSOLHEIGHT);
    io.real(header.LOFTANG1);
    io.real(header.LOFTANG2);
    io.real(header.LOFTMAG1);
    io.real(header.LOFTMAG2);
    io.int16As(header.LOFTPARAM);
    int8As(io, header.LOFTNORMALS);
    io.real(header.LATITUDE);
    io.real(header.LONGITUDE);
    io.real(header.NORTHDIRECTION);
    io.int32(header.TIMEZONE);
    int8As(io, header.LIGHTGLYPHDISPLAY);
    int8As(io, header.TILEMODELIGHTSYNCH);
    int8As(io, header.DWFFRAME);
    int8As(io, header.DGNFRAME);
    unkept(io, true);
    io.color(header.INTERFERECOLOR);
    io.hardPointer(header.INTERFEREOBJVS);
    io.hardPointer(header.INTERFEREVPVS);
    io.hardPointer(header.DRAGVS);
    int8As(io, header.CSHADOW);
    io.real(header.SHADOWPLANELOCATION);
  }
}

LegacySettings legacySettingsOf(const QvDbHostAppServices& services)
{
  LegacySettings settings;
  settings.blipmode = services.getBLIPMODE();
  settings.attreq = services.getATTREQ();
  settings.attdia = services.getATTDIA();
  settings.delobj = services.getDELOBJ();
  settings.dragmode = services.getDRAGMODE();
  settings.osmode = services.getOSMODE();
  settings.coords = services.getCOORDS();
  settings.pickstyle = services.getPICKSTYLE();
  return settings;
}

// The host's settings, or those a new services object holds when the database has no host.
LegacySettings legacySettingsOf(const QvDbDatabase& database)
{
  if (const QvDbHostAppServices* services = database.hostServices())
    return legacySettingsOf(*services);
  return legacySettingsOf(*QvRxObjectImpl<QvDbHostAppServices>::createObject());
}

StandardDictionaries dictionariesByName(const QvDbDatabaseImpl& data)
{
  const QvSmartPtr<QvDbDictionary> named(data.namedObjectsDictionaryId.openObjectOrThrow(kForRead));
  StandardDictionaries found;
  for (int i = 0; i < kStandardDictionaryCount; ++i)
    found[i] = named->findEntryId(kStandardDictionaries[i].name);
  return found;
}

StandardDictionaries dictionaryFieldsOf(const QvDbDatabaseImpl& data)
{
  StandardDictionaries fields;
  for (int i = 0; i < kStandardDictionaryCount; ++i)
    fields[i] = data.*kStandardDictionaries[i].field;
  return fields;
}

void storeDictionaryFields(QvDbDatabaseImpl& data, const StandardDictionaries& dictionaries)
{
  for (int i = 0; i < kStandardDictionaryCount; ++i)
    data.*kStandardDictionaries[i].field = dictionaries[i];
}

// The "ACAD" application: the cached id while it stands, else the record of the table.
QvDbObjectId acadApplicationId(const QvDbDatabase& database)
{
  const QvDbObjectId cached = database.databaseImpl()->acadRegAppId;
  return cached.wasErased() ? registeredAppId(&database, u"ACAD") : cached;
}

}

void enterStandardDictionaries(const QvDbDatabaseImpl& data, QvDbDictionary* named)
{
  for (const StandardDictionaryEntry& entry : kStandardDictionaries) {
    const QvDbObjectId id = data.*entry.field;
    if (id.wasErased() || named->hasEntryNamed(entry.name))
      continue;
    if (const QvSmartPtr<QvDbObject> dictionary = id.fetchObject(kForWrite))
      named->putEntry(entry.name, dictionary.get());
  }
}

void QvDbDatabase::writeDwgData(QvDbDwgFiler* filer) const
{
  const int version = filer->dwgVersion();
  const int kind = filer->filerKind();
  const QvDbDatabaseImpl& data = *m_data;
  QvDwgOut io(filer);
  HeaderPass<QvDwgOut> pass(io, data, version, kind, kind == kIdFiler || kind == kPurgeFiler);
  pass.handseed = handseed();
  pass.paperSpaceId = ::paperSpaceRecordId(this);
  pass.dictionaries = dictionariesByName(data);
  if (version <= kDwgR14) {
    pass.legacy = legacySettingsOf(*this);
    pass.arrowBlockNames[0] = recordNameFromId(data.DIMBLK);
    pass.arrowBlockNames[1] = recordNameFromId(data.DIMBLK1);
    pass.arrowBlockNames[2] = recordNameFromId(data.DIMBLK2);
  }
  fileHeaderSection(pass);
  if (kind == kWblockCloneFiler)
    filer->addReference(acadApplicationId(*this), kHardPointerRef);
}

int QvDbDatabase::readDwgData(QvDbDwgFiler* filer)
{
  QvString arrowBlockNames[3];
  m_data->readDwgHeader(filer, arrowBlockNames[0], arrowBlockNames[1], arrowBlockNames[2]);
  return eOk;
}

void QvDbDatabaseImpl::readDwgHeader(QvDbDwgFiler* filer, QvString& dimblkName, QvString& dimblk1Name,
                                     QvString& dimblk2Name)
{
  QvDwgIn io(filer);
  HeaderPass<QvDwgIn> pass(io, *this, filer->dwgVersion(), filer->filerKind(), false);
  pass.handseed = handseedFloor();
  pass.dictionaries = dictionaryFieldsOf(*this);
  fileHeaderSection(pass);
  setHandseedFloor(pass.handseed);
  storeDictionaryFields(*this, pass.dictionaries);
  dimblkName = pass.arrowBlockNames[0];
  dimblk1Name = pass.arrowBlockNames[1];
  dimblk2Name = pass.arrowBlockNames[2];
}

void QvDbDatabaseImpl::readHeaderTrailer(QvDbDwgFiler* filer)
{
  // No checksum service is looked for: the four marker words are always read. The
  // 2007 format's data part ends with the header's last variable.
  const int version = filer->dwgVersion();
  if (version <= kDwgAC1012 || version >= kDwgR2007)
    return;
  try {
    for (std::uint16_t& word : fileOriginMarker)
      word = std::uint16_t(filer->readInt16());
    if (version > kDwgR2000) {
      filer->readInt32();
      filer->readInt32();
      filer->readBool();
    }
  }
  catch (const QvError& error) {
    if (error.resultCode() != eDwgObjectImproperlyRead)
      throw;
  }
}
