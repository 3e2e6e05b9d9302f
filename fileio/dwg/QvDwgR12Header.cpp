#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <type_traits>

// The file header and the header variables of a drawing of R12 and older: the section
// bounds and table locators into the loader, most values straight into the database's
// header, the records named by index and the active view kept for the tables.

namespace {

constexpr std::uint16_t kHeaderCrcMask = 0x6718;
// The header variables follow the file header.
constexpr std::uint32_t kFileHeaderSize = 0x5E;
// Where the file header gives the start of the entities.
constexpr std::uint32_t kEntitiesStartField = 0x14;
// The maintenance number below which files of two releases count as 160.
constexpr int kFirstFullMaintenance = 160;

template <class Field, class Value>
void store(Field& field, Value value)
{
  field = static_cast<Field>(value);
}

}

void QvDwgR12FileLoader::readLocator(QvR12DwgFiler& in, TableEntry& entry)
{
  entry.recordSize = in.readInt16();
  entry.recordCount = in.readInt32();
  entry.offset = in.readInt32();
}

void QvDwgR12FileLoader::readHeader()
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  data->setDefaults(false);
  QvStaticRxObject<QvR12DwgFiler> in;
  in.open(stream(), this);
  // Everything from the version string on runs through the check value.
  seekTo(6, u"Header");
  try {
    readFileHeader(in);
    readHeaderVariables(in);
  }
  catch (const QvError& error) {
    if (error.resultCode() != eEndOfFile)
      throw;
    throwDwgDamage(kFileEndsInFileHeaderMessage, m_fileSize, eEndOfFile);
  }
  // The entities lie after the file header: one that puts them inside it (one of zeros)
  // is damaged.
  if (entitiesStart < kFileHeaderSize)
    throwDwgDamage(kFileHeaderDamagedMessage, kEntitiesStartField);
}

void QvDwgR12FileLoader::readFileHeader(QvR12DwgFiler& in)
{
  std::uint8_t unused[11];
  in.readBytes(unused, sizeof unused);
  m_maintenance = in.readInt16();
  if ((m_version == kDwgVersionAC1005 || m_version == kDwgVersionAC1006) && m_maintenance < kFirstFullMaintenance)
    m_maintenance = kFirstFullMaintenance;
  setFileVersion(m_version, m_maintenance);
  database()->databaseImpl()->setVersionRead(m_version, m_maintenance);
  in.readUInt8();
  entitiesStart = std::uint32_t(in.readInt32());
  entitiesEnd = std::uint32_t(in.readInt32());
  blocksStart = std::uint32_t(in.readInt32());
  blocksSize = std::uint32_t(in.readInt32()) & 0x3FFFFFFF;
  extrasStart = std::uint32_t(in.readInt32());
  extrasSize = std::uint32_t(in.readInt32()) & 0x3FFFFFFF;
  if (extrasStart == 0)
    extrasStart = blocksStart + blocksSize;
  for (int table : {kR12BlockTable, kR12LayerTable, kR12StyleTable, kR12LinetypeTable, kR12ViewTable}) {
    readLocator(in, tables[table]);
    if (m_version <= kDwgVersionAC1003)
      tables[table].recordCount &= 0xFFFF;
  }
  clampSections();
}

void QvDwgR12FileLoader::clampSections()
{
  m_statedSections = *this;
  // The size of a section from its start and end, each cut to the file.
  auto clamp = [&](std::uint32_t& start, std::uint64_t end) {
    start = std::min(start, m_fileSize);
    return std::uint32_t(std::clamp<std::uint64_t>(end, start, m_fileSize) - start);
  };
  const std::uint32_t entitiesSize = clamp(entitiesStart, entitiesEnd);
  entitiesEnd = entitiesStart + entitiesSize;
  blocksSize = clamp(blocksStart, std::uint64_t(blocksStart) + blocksSize);
  extrasSize = clamp(extrasStart, std::uint64_t(extrasStart) + extrasSize);
}

void QvDwgR12FileLoader::checkSectionsInFile()
{
  const QvDwgFileSectionsInfo& stated = m_statedSections;
  const struct
  {
    const char* name;
    std::uint64_t start;
    std::uint64_t end;
  } sections[] = {
      {"ENTITIES", stated.entitiesStart, stated.entitiesEnd},
      {"BLOCKS", stated.blocksStart, std::uint64_t(stated.blocksStart) + stated.blocksSize},
      {"EXTRAS", stated.extrasStart, std::uint64_t(stated.extrasStart) + stated.extrasSize},
  };
  // An empty section loses nothing wherever it is placed.
  for (const auto& section : sections) {
    if (section.end <= section.start)
      continue;
    if (section.start > m_fileSize)
      sectionBeyondEnd(section.name, std::uint32_t(section.start), true);
    else if (section.end > m_fileSize)
      sectionBeyondEnd(section.name, std::uint32_t(std::min<std::uint64_t>(section.end, 0xFFFFFFFF)), false);
  }
}

void QvDwgR12FileLoader::sectionBeyondEnd(const char* section, std::uint32_t offset, bool)
{
  throwDwgDamage(sectionBeyondEndReason(section, offset), eDwgNeedsRecovery);
}

void QvDwgR12FileLoader::readHeaderVariables(QvR12DwgFiler& in)
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  QvDbHeaderVariables& h = data->header();
  QvDimensionInfo& dim = *data;
  auto point2 = [&] { return in.readPoint2d(); };
  auto point3 = [&] { return in.readPoint3d(); };
  auto vector3 = [&] { return in.readVector3d(); };
  auto real = [&] { return in.readDouble(); };
  auto shortValue = [&] { return in.readInt16(); };
  auto flag = [&] { return in.readInt16() != 0; };
  auto byteValue = [&] { return in.readUInt8(); };
  auto skip = [&](std::uint32_t count) {
    std::vector<std::uint8_t> ignored(count);
    in.readBytes(ignored.data(), count);
  };
  auto date = [&](QvDbDate& field) {
    const std::int32_t day = in.readInt32();
    const std::int32_t milliseconds = std::clamp<std::int32_t>(in.readInt32(), 0, 86399999);
    if (day >= 0)
      field.set(std::uint32_t(day), std::uint32_t(milliseconds));
    return day >= 0;
  };
  // The file keeps the creation and update dates in local time, the database in
  // universal time; a date past the conversion's range stays as read.
  auto localDate = [&](QvDbDate& field) {
    if (!date(field))
      return;
    try {
      field.localToUtc();
    }
    catch (const QvError&) {
    }
  };
  auto color = [&](QvCmColor& field) { field.setColorIndex(in.readInt16()); };

  h.INSBASE = point3();
  const bool plinegen = flag();
  if (m_version > kDwgVersionAC1006)
    h.PLINEGEN = plinegen;
  h.EXTMIN = point3();
  h.EXTMAX = point3();
  h.LIMMIN = point2();
  h.LIMMAX = point2();
  view.viewCenter = point2();
  real();
  view.viewHeight = real();
  view.snapMode = shortValue();
  const QvGePoint2d snapUnit = point2();
  view.snapUnit = QvGeVector2d(snapUnit.x, snapUnit.y);
  view.snapUnitGiven = true;
  view.snapBase = point2();
  view.snapAngle = real();
  view.snapStyle = shortValue();
  view.snapIsoPair = shortValue();
  view.gridMode = shortValue();
  const QvGePoint2d gridUnit = point2();
  view.gridUnit = QvGeVector2d(gridUnit.x, gridUnit.y);
  h.ORTHOMODE = flag();
  h.REGENMODE = flag();
  h.FILLMODE = flag();
  h.QTEXTMODE = flag();
  shortValue();
  h.LTSCALE = real();
  h.TEXTSIZE = real();
  h.TRACEWID = real();
  currentLayer = shortValue();
  skip(10);
  const bool psltscale = in.readBool();
  in.readUInt8();
  const std::int16_t treeDepth = shortValue();
  h.PSLTSCALE = m_version == kDwgVersionAC1009 && psltscale;
  h.TREEDEPTH = m_version == kDwgVersionAC1009 && treeDepth != 0 ? treeDepth : std::int16_t(3020);
  skip(10);
  h.LUNITS = shortValue();
  h.LUPREC = shortValue();
  shortValue();
  point2();
  h.SKETCHINC = real();
  h.FILLETRAD = real();
  h.AUNITS = shortValue();
  h.AUPREC = shortValue();
  currentStyle = shortValue();
  shortValue();
  h.ATTMODE = shortValue();
  std::string menu = in.readFixedName(15);
  for (double* field : {&dim.DIMSCALE, &dim.DIMASZ, &dim.DIMEXO, &dim.DIMDLI, &dim.DIMEXE, &dim.DIMTP, &dim.DIMTM,
                        &dim.DIMTXT, &dim.DIMCEN, &dim.DIMTSZ})
    *field = real();
  for (bool* field : {&dim.DIMTOL, &dim.DIMLIM, &dim.DIMTIH, &dim.DIMTOH, &dim.DIMSE1, &dim.DIMSE2})
    *field = byteValue() != 0;
  store(dim.DIMTAD, byteValue());
  h.LIMCHECK = flag();
  menu += in.readFixedName(45);
  h.MENUNAME = textOf(menu);
  h.ELEVATION = real();
  h.THICKNESS = real();
  view.viewDirection = vector3();
  skip(146 + 2);
  store(dim.DIMZIN, byteValue());
  dim.DIMRND = real();
  dim.DIMDLE = real();
  arrowheads[0] = in.readFixedName(31);
  skip(4 + 2);
  color(h.CECOLOR);
  currentLinetype = shortValue();
  localDate(h.TDUCREATE);
  localDate(h.TDUUPDATE);
  date(h.TDINDWG);
  date(h.TDUSRTIMER);
  h.USRTIMER = flag();
  view.fastZoom = shortValue();
  h.SKPOLY = flag();
  skip(14);
  h.ANGBASE = real();
  h.ANGDIR = flag();
  h.PDMODE = shortValue();
  h.PDSIZE = real();
  h.PLINEWID = real();
  if (m_version > kDwgVersionAC1002 || m_maintenance > 104) {
    for (std::int16_t* field : {&h.USERI1, &h.USERI2, &h.USERI3, &h.USERI4, &h.USERI5})
      *field = shortValue();
    for (double* field : {&h.USERR1, &h.USERR2, &h.USERR3, &h.USERR4, &h.USERR5})
      *field = real();
  }
  else {
    skip(50);
    for (std::int16_t* field : {&h.USERI1, &h.USERI2, &h.USERI3, &h.USERI4, &h.USERI5})
      *field = 0;
    for (double* field : {&h.USERR1, &h.USERR2, &h.USERR3, &h.USERR4, &h.USERR5})
      *field = 0.0;
  }
  if (m_version <= kDwgVersionAC1002) {
    skip(52);
    return;
  }
  dim.DIMALT = byteValue() != 0;
  store(dim.DIMALTD, byteValue());
  h.DIMASO = byteValue() != 0;
  h.DIMSHO = byteValue() != 0;
  dim.DIMPOST = textOf(in.readFixedName(16));
  dim.DIMAPOST = textOf(in.readFixedName(16));
  dim.DIMALTF = real();
  dim.DIMLFAC = real();
  if (m_version <= kDwgVersionAC1003)
    return;
  h.SPLINESEGS = shortValue();
  h.SPLFRAME = flag();
  skip(4);
  h.CHAMFERA = real();
  h.CHAMFERB = real();
  const bool mirror = flag();
  if (m_maintenance >= 81)
    h.MIRRTEXT = mirror;
  if (m_version <= kDwgVersionAC1004)
    return;
  readLocator(in, tables[kR12UcsTable]);
  m_codePage = shortValue();
  if (m_version > kDwgVersionAC1006 && m_codePage >= 1 && m_codePage <= 44)
    h.DWGCODEPAGE = m_codePage;
  h.UCSORG = point3();
  h.UCSXDIR = vector3();
  h.UCSYDIR = vector3();
  viewTarget = point3();
  lensLength = real();
  viewTwist = real();
  frontClip = real();
  backClip = real();
  skip(2);
  dim.DIMTOFL = byteValue() != 0;
  arrowheads[1] = in.readFixedName(32);
  in.readUInt8();
  arrowheads[2] = in.readFixedName(32);
  in.readUInt8();
  dim.DIMSAH = byteValue() != 0;
  dim.DIMTIX = byteValue() != 0;
  dim.DIMSOXD = byteValue() != 0;
  dim.DIMTVP = real();
  skip(32 + 1);
  const std::int16_t handling = shortValue();
  const QvDbHandleValue seed = in.readHandle();
  if (handling != 0)
    data->setHandseedFloor(seed);
  for (std::int16_t* field : {&h.SURFU, &h.SURFV, &h.SURFTYPE, &h.SURFTAB1, &h.SURFTAB2})
    *field = shortValue();
  readLocator(in, tables[kR12ViewportTable]);
  skip(2);
  h.SPLINETYPE = shortValue();
  ucsIcon = shortValue();
  ucsName = shortValue();
  TableEntry appIds;
  readLocator(in, appIds);
  if (m_version > kDwgVersionAC1006 && m_maintenance > 159)
    tables[kR12AppIdTable] = appIds;
  skip(2);
  if (m_version <= kDwgVersionAC1006)
    return;
  skip(4);
  readLocator(in, tables[kR12DimStyleTable]);
  currentDimStyle = shortValue();
  skip(3);
  color(dim.DIMCLRD);
  color(dim.DIMCLRE);
  color(dim.DIMCLRT);
  h.SHADEDGE = shortValue();
  h.SHADEDIF = shortValue();
  h.UNITMODE = shortValue();
  skip(2);
  for (double& spare : data->reservedReals)
    spare = real();
  for (QvString& spare : data->reservedTexts)
    spare = textOf(in.readFixedName(32));
  dim.DIMTFAC = real();
  h.PUCSORG = point3();
  h.PUCSXDIR = vector3();
  h.PUCSYDIR = vector3();
  paperUcsName = shortValue();
  h.TILEMODE = flag();
  h.PLIMCHECK = flag();
  currentViewportNumber = shortValue();
  h.PEXTMIN = point3();
  h.PEXTMAX = point3();
  h.PLIMMIN = point2();
  h.PLIMMAX = point2();
  h.PINSBASE = point3();
  readLocator(in, tables[kR12VxTable]);
  h.MAXACTVP = shortValue();
  dim.DIMGAP = real();
  h.PELEVATION = real();
  const bool visretain = flag();
  if (m_maintenance > 204)
    h.VISRETAIN = visretain;
  crcStream()->setCrc(crcStream()->crc() ^ kHeaderCrcMask);
  shortValue();
  if (m_maintenance == 205)
    checkCrc(u"Header");
}
