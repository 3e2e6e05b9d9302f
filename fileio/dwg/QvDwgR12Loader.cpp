#include "fileio/dwg/QvDwgR12Loader.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"
#include "database/text/QvCodePageNames.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvRuntime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <set>

QV_DEFINE_MEMBERS(QvDwgR12Loader, QvDbDxfLoader, u"QvDwgR12Loader")

std::string QvR12DwgFiler::readFixedName(std::uint32_t size)
{
  std::string bytes(size, '\0');
  readBytes(bytes.data(), size);
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

std::string QvR12DwgFiler::readCountedBytes()
{
  const std::int16_t length = readInt16();
  if (length < 0)
    throw QvError(eDwgObjectImproperlyRead);
  std::string bytes(std::size_t(length), '\0');
  readBytes(bytes.data(), std::uint32_t(length));
  return bytes;
}

namespace {

// Where the header variables of the newest releases end and their check value starts.
constexpr std::uint32_t kHeaderEnd = 0x6BD;
constexpr std::uint16_t kHeaderCrcMask = 0x6718;
constexpr int kMaxDashes = 12;
constexpr std::uint8_t kDroppable = 0x80;
constexpr std::uint8_t kXrefDependent = 0x10;
constexpr std::int16_t kByBlockLinetype = 0x7FFE;
constexpr std::int16_t kByLayerLinetype = 0x7FFF;
constexpr int kDuplicateNameMessage = 295;
constexpr int kRepairedMessage = 209;

// The tables by the loader's index, with their DXF names (BLOCK and VX records have
// none: blocks are written as BLOCK entries, VX records are not kept by DXF).
enum TableIndex : int
{
  kBlockTable = 1,
  kLinetypeTable,
  kLayerTable,
  kStyleTable,
  kViewTable,
  kUcsTable,
  kViewportTable,
  kAppIdTable,
  kDimStyleTable,
  kVxTable,
  kTableCount
};
constexpr const char* kTableNames[kTableCount] = {"",     "BLOCK", "LTYPE", "LAYER",  "STYLE",   "VIEW",
                                                  "UCS", "VPORT", "APPID", "DIMSTYLE", "VX"};

// Entity type numbers of the file.
enum EntityType : int
{
  kLine = 1,
  kPoint = 2,
  kCircle = 3,
  kShape = 4,
  kText = 7,
  kArc = 8,
  kTrace = 9,
  kSolid = 11,
  kBlockBegin = 12,
  kBlockEnd = 13,
  kInsert = 14,
  kAttDef = 15,
  kAttrib = 16,
  kSeqEnd = 17,
  kJump = 18,
  kPolyline = 19,
  kVertex = 20,
  kLine3d = 21,
  kFace = 22,
  kDimension = 23,
  kViewport = 24,
};

// One record of a table: what the file gives and whether something refers to it.
struct TableRecord
{
  std::string name;
  std::uint8_t flags = 0;
  bool used = false;
  std::string groups;
};

struct Locator
{
  std::int16_t size = 0;
  std::int32_t count = 0;
  std::int32_t offset = 0;
};

double degrees(double radians)
{
  return radians * 180.0 / std::numbers::pi;
}

// R12 DXF text: groups as code and value lines.
class GroupWriter
{
public:
  explicit GroupWriter(std::string& out)
      : m_out(out)
  {
  }
  void text(int code, const std::string& value)
  {
    char line[16];
    std::snprintf(line, sizeof line, "%d\n", code);
    m_out += line;
    for (char c : value)
      m_out += (c == '\n' || c == '\r') ? ' ' : c;
    m_out += '\n';
  }
  void integer(int code, long long value) { text(code, std::to_string(value)); }
  // The shortest text that reads back as the same double, whatever the process locale.
  void real(int code, double value)
  {
    char number[40];
    const auto end = std::to_chars(number, number + sizeof number, value).ptr;
    text(code, std::string(number, end));
  }
  void point(int code, double x, double y, double z)
  {
    real(code, x);
    real(code + 10, y);
    real(code + 20, z);
  }

private:
  std::string& m_out;
};

// One pass over the bytes of a drawing, writing its DXF text.
class R12Reader
{
public:
  R12Reader(const std::vector<std::uint8_t>& bytes, const QvDbDatabase* database)
      : m_bytes(bytes)
      , m_database(database)
  {
  }

  std::string run()
  {
    readFileHeader();
    readHeaderVariables();
    for (int index : {kBlockTable, kLinetypeTable, kLayerTable, kViewportTable, kUcsTable, kAppIdTable,
                      kViewTable, kStyleTable, kDimStyleTable, kVxTable})
      readTable(index);
    std::string blocks = readBlocks();
    std::string entities;
    readEntityList(m_entityStart, m_entityEnd, false, entities, nullptr);
    std::string out = m_header;
    writeTables(out);
    out += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    out += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
    return out;
  }

private:
  // A filer over the bytes from begin to end, which must lie inside the file.
  QvStaticRxObject<QvR12DwgFiler>& filerOver(std::uint32_t begin, std::uint32_t end)
  {
    if (begin > end || end > m_bytes.size())
      throw QvError(eInvalidInput);
    m_streams.push_back(QvFlatMemStream::makeStream(const_cast<std::uint8_t*>(m_bytes.data()), end - begin, begin));
    m_filers.emplace_back(std::make_unique<QvStaticRxObject<QvR12DwgFiler>>());
    m_filers.back()->setStream(m_streams.back().get());
    return *m_filers.back();
  }

  std::uint32_t fileSize() const { return std::uint32_t(m_bytes.size()); }

  void readFileHeader()
  {
    auto& in = filerOver(0, fileSize());
    char name[7] = {};
    in.readBytes(name, 6);
    m_versionName = name;
    m_version = dwgVersionFromName(name);
    if (std::strncmp(name, "AC10", 4) != 0 || m_version == kDwgVersionUnknown || m_version > kDwgVersionAC1009)
      throw QvError(eBadDwgFile);
    in.seekBits(0x11 * 8, kSeekFromStart);
    m_maintenance = in.readInt16();
    if ((m_version == kDwgVersionAC1005 || m_version == kDwgVersionAC1006) && m_maintenance < 160)
      m_maintenance = 160;
    in.readUInt8();
    m_entityStart = std::uint32_t(in.readInt32());
    m_entityEnd = std::uint32_t(in.readInt32());
    m_blocksStart = std::uint32_t(in.readInt32());
    m_blocksSize = std::uint32_t(in.readInt32()) & 0x3FFFFFFF;
    m_extrasStart = std::uint32_t(in.readInt32());
    m_extrasSize = std::uint32_t(in.readInt32()) & 0x3FFFFFFF;
    if (m_extrasStart == 0)
      m_extrasStart = m_blocksStart + m_blocksSize;
    for (int index : {kBlockTable, kLayerTable, kStyleTable, kLinetypeTable, kViewTable}) {
      m_locators[index] = readLocator(in);
      if (m_version <= kDwgVersionAC1003)
        m_locators[index].count &= 0xFFFF;
    }
    clampSection(m_entityStart, m_entityEnd);
    std::uint32_t blocksEnd = m_blocksStart + m_blocksSize;
    clampSection(m_blocksStart, blocksEnd);
    m_blocksSize = blocksEnd - m_blocksStart;
    std::uint32_t extrasEnd = m_extrasStart + m_extrasSize;
    clampSection(m_extrasStart, extrasEnd);
    m_extrasSize = extrasEnd - m_extrasStart;
  }

  // A section that lies past the file or ends before it starts is taken as empty at
  // its start, cut to the file.
  void clampSection(std::uint32_t& start, std::uint32_t& end) const
  {
    start = std::min(start, fileSize());
    end = std::clamp(end, start, fileSize());
  }

  static Locator readLocator(QvR12DwgFiler& in)
  {
    Locator locator;
    locator.size = in.readInt16();
    locator.count = in.readInt32();
    locator.offset = in.readInt32();
    return locator;
  }

  // ---- Header variables ----

  void readHeaderVariables()
  {
    auto& in = filerOver(0x5E, fileSize());
    GroupWriter out(m_header);
    m_header = "0\nSECTION\n2\nHEADER\n";
    auto var = [&](const char* name) { out.text(9, name); };
    auto point3 = [&](const char* name) {
      const QvGePoint3d p = in.readPoint3d();
      var(name);
      out.point(10, p.x, p.y, p.z);
    };
    auto point2 = [&](const char* name) {
      const QvGePoint2d p = in.readPoint2d();
      var(name);
      out.real(10, p.x);
      out.real(20, p.y);
    };
    auto real = [&](const char* name, int code = 40) {
      const double value = in.readDouble();
      if (name) {
        var(name);
        out.real(code, value);
      }
    };
    auto angle = [&](const char* name) {
      const double value = in.readDouble();
      var(name);
      out.real(50, degrees(value));
    };
    auto shortValue = [&](const char* name) {
      const std::int16_t value = in.readInt16();
      if (name) {
        var(name);
        out.integer(70, value);
      }
      return value;
    };
    auto flag = [&](const char* name) {
      const std::int16_t value = in.readInt16();
      var(name);
      out.integer(70, value != 0 ? 1 : 0);
    };
    auto byteValue = [&](const char* name) {
      const std::uint8_t value = in.readUInt8();
      var(name);
      out.integer(70, value);
    };
    auto skip = [&](std::uint32_t count) {
      std::string ignored(count, '\0');
      in.readBytes(ignored.data(), count);
    };
    auto date = [&](const char* name) {
      const std::int32_t day = in.readInt32();
      const std::int32_t milliseconds = std::min<std::int32_t>(in.readInt32(), 86399999);
      var(name);
      out.real(40, day + milliseconds / 86400000.0);
    };

    var("$ACADVER");
    out.text(1, m_versionName);
    point3("$INSBASE");
    if (m_version > kDwgVersionAC1006)
      flag("$PLINEGEN");
    else
      skip(2);
    point3("$EXTMIN");
    point3("$EXTMAX");
    point2("$LIMMIN");
    point2("$LIMMAX");
    point2("$VIEWCTR");
    real(nullptr);
    real("$VIEWSIZE");
    shortValue("$SNAPMODE");
    point2("$SNAPUNIT");
    point2("$SNAPBASE");
    angle("$SNAPANG");
    shortValue("$SNAPSTYLE");
    shortValue("$SNAPISOPAIR");
    shortValue("$GRIDMODE");
    point2("$GRIDUNIT");
    flag("$ORTHOMODE");
    flag("$REGENMODE");
    flag("$FILLMODE");
    flag("$QTEXTMODE");
    shortValue(nullptr);
    real("$LTSCALE");
    real("$TEXTSIZE");
    real("$TRACEWID");
    m_currentLayer = shortValue(nullptr);
    skip(10);
    const bool psltscale = in.readBool();
    in.readUInt8();
    const std::int16_t treeDepth = in.readInt16();
    var("$PSLTSCALE");
    out.integer(70, m_version == kDwgVersionAC1009 && psltscale ? 1 : 0);
    var("$TREEDEPTH");
    out.integer(70, m_version == kDwgVersionAC1009 && treeDepth != 0 ? treeDepth : 3020);
    skip(10);
    shortValue("$LUNITS");
    shortValue("$LUPREC");
    shortValue(nullptr);
    in.readPoint2d();
    real("$SKETCHINC");
    real("$FILLETRAD");
    shortValue("$AUNITS");
    shortValue("$AUPREC");
    m_currentStyle = shortValue(nullptr);
    shortValue(nullptr);
    shortValue("$ATTMODE");
    std::string menu = in.readFixedName(15);
    for (const char* name : {"$DIMSCALE", "$DIMASZ", "$DIMEXO", "$DIMDLI", "$DIMEXE", "$DIMTP", "$DIMTM", "$DIMTXT",
                             "$DIMCEN", "$DIMTSZ"})
      real(name);
    for (const char* name : {"$DIMTOL", "$DIMLIM", "$DIMTIH", "$DIMTOH", "$DIMSE1", "$DIMSE2", "$DIMTAD"})
      byteValue(name);
    flag("$LIMCHECK");
    menu += in.readFixedName(45);
    var("$MENU");
    out.text(1, menu);
    real("$ELEVATION");
    real("$THICKNESS");
    const QvGePoint3d viewDirection = in.readPoint3d();
    var("$VIEWDIR");
    out.point(10, viewDirection.x, viewDirection.y, viewDirection.z);
    skip(146 + 2);
    byteValue("$DIMZIN");
    real("$DIMRND");
    real("$DIMDLE");
    m_arrowheads[0] = in.readFixedName(31);
    skip(4 + 2);
    const std::int16_t color = in.readInt16();
    var("$CECOLOR");
    out.integer(62, color);
    m_currentLinetype = in.readInt16();
    date("$TDCREATE");
    date("$TDUPDATE");
    date("$TDINDWG");
    date("$TDUSRTIMER");
    flag("$USRTIMER");
    shortValue("$FASTZOOM");
    flag("$SKPOLY");
    skip(14);
    angle("$ANGBASE");
    flag("$ANGDIR");
    shortValue("$PDMODE");
    real("$PDSIZE");
    real("$PLINEWID");
    if (m_version > kDwgVersionAC1002 || m_maintenance > 104) {
      for (const char* name : {"$USERI1", "$USERI2", "$USERI3", "$USERI4", "$USERI5"})
        shortValue(name);
      for (const char* name : {"$USERR1", "$USERR2", "$USERR3", "$USERR4", "$USERR5"})
        real(name);
    }
    else {
      skip(50);
    }
    if (m_version <= kDwgVersionAC1002) {
      skip(52);
      return endHeader();
    }
    for (const char* name : {"$DIMALT", "$DIMALTD", "$DIMASO", "$DIMSHO"})
      byteValue(name);
    var("$DIMPOST");
    out.text(1, in.readFixedName(16));
    var("$DIMAPOST");
    out.text(1, in.readFixedName(16));
    real("$DIMALTF");
    real("$DIMLFAC");
    if (m_version <= kDwgVersionAC1003)
      return endHeader();
    shortValue("$SPLINESEGS");
    flag("$SPLFRAME");
    skip(4);
    real("$CHAMFERA");
    real("$CHAMFERB");
    const std::int16_t mirror = in.readInt16();
    if (m_maintenance >= 81) {
      var("$MIRRTEXT");
      out.integer(70, mirror != 0 ? 1 : 0);
    }
    if (m_version <= kDwgVersionAC1004)
      return endHeader();
    m_locators[kUcsTable] = readLocator(in);
    m_codePage = in.readInt16();
    point3("$UCSORG");
    point3("$UCSXDIR");
    point3("$UCSYDIR");
    point3("$TARGET");
    real(nullptr);
    real(nullptr);
    real(nullptr);
    real(nullptr);
    skip(2);
    byteValue("$DIMTOFL");
    m_arrowheads[1] = in.readFixedName(32);
    in.readUInt8();
    m_arrowheads[2] = in.readFixedName(32);
    in.readUInt8();
    for (const char* name : {"$DIMSAH", "$DIMTIX", "$DIMSOXD"})
      byteValue(name);
    real("$DIMTVP");
    skip(32 + 1);
    const std::int16_t handling = in.readInt16();
    const QvDbHandleValue seed = in.readHandle();
    var("$HANDLING");
    out.integer(70, handling);
    var("$HANDSEED");
    out.text(5, handling != 0 ? seed.toText().toUtf8() : "0");
    for (const char* name : {"$SURFU", "$SURFV", "$SURFTYPE", "$SURFTAB1", "$SURFTAB2"})
      shortValue(name);
    m_locators[kViewportTable] = readLocator(in);
    skip(2);
    shortValue("$SPLINETYPE");
    shortValue(nullptr);
    m_ucsName = in.readInt16();
    const Locator appIds = readLocator(in);
    if (m_version > kDwgVersionAC1006 && m_maintenance > 159)
      m_locators[kAppIdTable] = appIds;
    skip(2);
    if (m_version <= kDwgVersionAC1006)
      return endHeader();
    skip(4);
    m_locators[kDimStyleTable] = readLocator(in);
    m_currentDimStyle = in.readInt16();
    skip(3);
    var("$DIMCLRD");
    out.integer(70, in.readInt16());
    var("$DIMCLRE");
    out.integer(70, in.readInt16());
    var("$DIMCLRT");
    out.integer(70, in.readInt16());
    shortValue("$SHADEDGE");
    shortValue("$SHADEDIF");
    shortValue("$UNITMODE");
    skip(2 + 32 + 128);
    real("$DIMTFAC");
    point3("$PUCSORG");
    point3("$PUCSXDIR");
    point3("$PUCSYDIR");
    m_paperUcsName = in.readInt16();
    flag("$TILEMODE");
    flag("$PLIMCHECK");
    in.readInt16();
    point3("$PEXTMIN");
    point3("$PEXTMAX");
    point2("$PLIMMIN");
    point2("$PLIMMAX");
    point3("$PINSBASE");
    m_locators[kVxTable] = readLocator(in);
    shortValue("$MAXACTVP");
    real("$DIMGAP");
    real("$PELEVATION");
    const std::int16_t visretain = in.readInt16();
    if (m_maintenance > 204) {
      var("$VISRETAIN");
      out.integer(70, visretain != 0 ? 1 : 0);
    }
    m_visretain = m_maintenance > 204 && visretain != 0;
    in.readInt16();
    if (m_maintenance == 205) {
      const std::uint16_t crc = dwgCrc8(0, m_bytes.data(), kHeaderEnd) ^ kHeaderCrcMask;
      if (dwgCrc8(crc, m_bytes.data() + kHeaderEnd, 2) != 0)
        throw QvError(eDwgCrcDoesNotMatch);
    }
    endHeader();
  }

  // The header's names of records are known only after the tables; they are added
  // when the tables are written.
  void endHeader() {}

  // ---- Tables ----

  void readTable(int index)
  {
    const Locator& locator = m_locators[index];
    if (locator.count <= 0)
      return;
    const std::uint32_t headerSize = 1 + 32 + (m_version > kDwgVersionAC1006 ? 2 : 0);
    if (locator.size < std::int16_t(headerSize) || locator.offset < 0 ||
        std::uint64_t(locator.offset) + std::uint64_t(locator.size) * std::uint32_t(locator.count) > fileSize())
      throw QvError(eInvalidInput);
    std::vector<TableRecord>& records = m_tables[index];
    for (std::int32_t i = 0; i < locator.count; ++i) {
      const std::uint32_t start = std::uint32_t(locator.offset) + std::uint32_t(i) * std::uint32_t(locator.size);
      auto& in = filerOver(start, start + std::uint32_t(locator.size));
      records.push_back(readTableRecord(index, in, i));
    }
  }

  TableRecord readTableRecord(int index, QvR12DwgFiler& in, std::int32_t i)
  {
    TableRecord record;
    record.flags = in.readUInt8() & ~0x20;
    record.name = in.readFixedName(32);
    if (m_version > kDwgVersionAC1006) {
      const std::int16_t dependency = in.readInt16();
      if (dependency >= 0 && record.name.find('|', 1) != std::string::npos &&
          std::size_t(dependency) < m_tables[kBlockTable].size()) {
        m_tables[kBlockTable][std::size_t(dependency)].used = true;
        record.flags |= kXrefDependent;
      }
    }
    if (index == kBlockTable) {
      if (record.name.empty()) {
        record.name = "*U" + std::to_string(i);
        record.flags |= 0x1;
      }
      else if (record.name[0] != '*') {
        resolveDuplicateName(index, record, i);
      }
      else if (record.name.size() == 2) {
        // Older releases leave anonymous blocks unnumbered.
        record.name += std::to_string(i);
      }
    }
    else if (index != kVxTable) {
      if (record.name.empty())
        record.name = "$TEMP_REC" + std::to_string(i);
      else if (index != kViewportTable)
        resolveDuplicateName(index, record, i);
    }
    readTableBody(index, in, record);
    return record;
  }

  // One of two records of the same name takes the name with "_" and the record's
  // position appended until it is free: the droppable one when there is one, else
  // the new one, and the repair is reported.
  void resolveDuplicateName(int index, TableRecord& record, std::int32_t i)
  {
    std::vector<TableRecord>& records = m_tables[index];
    auto sameName = [&](const std::string& name) {
      for (const TableRecord& other : records)
        if (QvString::fromUtf8(other.name).compareNoCase(QvString::fromUtf8(name)) == 0)
          return &other - records.data();
      return std::ptrdiff_t(-1);
    };
    const std::ptrdiff_t existing = sameName(record.name);
    if (existing < 0)
      return;
    std::string candidate = record.name;
    do
      candidate += "_" + std::to_string(i);
    while (sameName(candidate) >= 0);
    TableRecord& other = records[std::size_t(existing)];
    const std::string read = record.name;
    if (other.flags & kDroppable)
      other.name = candidate;
    else
      record.name = candidate;
    if ((other.flags & kDroppable) || (record.flags & kDroppable))
      return;
    const QvString description = QvString::fromUtf8(std::string(kTableNames[index]) + " " + read);
    const QvDbSystemServices* system = databaseSystemServices();
    QvString duplicate = QvString::fromUtf8(read);
    const QvString message =
        system ? system->messageText(kDuplicateNameMessage, duplicate.text()) : QvString(u"Duplicate record name");
    const QvString repaired = system ? system->messageText(kRepairedMessage) : QvString(u"Repaired");
    warnHost(m_database, description + u": " + message + u" - " + repaired);
  }

  void readTableBody(int index, QvR12DwgFiler& in, TableRecord& record)
  {
    GroupWriter out(record.groups);
    switch (index) {
    case kBlockTable:
      m_blockOffsets.push_back(std::uint32_t(in.readInt32()) & 0x3FFFFFF);
      break;
    case kLinetypeTable: {
      out.text(3, in.readFixedName(48));
      out.integer(72, in.readUInt8());
      const int dashes = std::min<int>(in.readUInt8(), kMaxDashes);
      out.integer(73, dashes);
      out.real(40, in.readDouble());
      for (int dash = 0; dash < dashes; ++dash)
        out.real(49, in.readDouble());
      break;
    }
    case kLayerTable: {
      std::int16_t color = in.readInt16();
      const bool off = color < 0;
      color = std::int16_t(std::abs(color));
      if ((record.flags & kDroppable) || color < 1 || color > 255)
        color = 7;
      out.integer(62, off ? -color : color);
      const std::int16_t linetype = in.readInt16();
      const bool usable = linetype >= 0 && (m_visretain || record.name.find('|', 1) == std::string::npos);
      std::string name = "CONTINUOUS";
      if (usable && linetype == kByBlockLinetype)
        name = "BYBLOCK";
      else if (usable && linetype != kByLayerLinetype)
        name = recordName(kLinetypeTable, linetype, "CONTINUOUS");
      out.text(6, name);
      break;
    }
    case kStyleTable:
      out.real(40, in.readDouble());
      out.real(41, in.readDouble());
      out.real(50, degrees(in.readDouble()));
      out.integer(71, in.readUInt8() & 0x6);
      out.real(42, in.readDouble());
      out.text(3, in.readFixedName(64));
      if (!(record.flags & 0x1))
        out.text(4, in.readFixedName(64));
      break;
    case kViewTable: {
      out.real(40, in.readDouble());
      const QvGePoint2d center = in.readPoint2d();
      out.real(10, center.x);
      out.real(20, center.y);
      out.real(41, in.readDouble());
      const QvGeVector3d direction = in.readVector3d();
      out.point(11, direction.x, direction.y, direction.z);
      if (m_version >= kDwgVersionAC1005) {
        out.integer(71, in.readInt16() ^ 0x10);
        const QvGePoint3d target = in.readPoint3d();
        out.point(12, target.x, target.y, target.z);
        out.real(42, in.readDouble());
        out.real(50, degrees(in.readDouble()));
        out.real(43, in.readDouble());
        out.real(44, in.readDouble());
      }
      break;
    }
    case kUcsTable:
      for (int code : {10, 11, 12}) {
        const QvGePoint3d value = in.readPoint3d();
        out.point(code, value.x, value.y, value.z);
      }
      break;
    case kViewportTable: {
      for (int code : {10, 11}) {
        const QvGePoint2d corner = in.readPoint2d();
        out.real(code, corner.x);
        out.real(code + 10, corner.y);
      }
      const QvGePoint3d target = in.readPoint3d();
      out.point(17, target.x, target.y, target.z);
      const QvGeVector3d direction = in.readVector3d();
      out.point(16, direction.x, direction.y, direction.z);
      out.real(51, degrees(in.readDouble()));
      out.real(40, in.readDouble());
      const QvGePoint2d center = in.readPoint2d();
      out.real(12, center.x);
      out.real(22, center.y);
      out.real(41, in.readDouble());
      out.real(42, in.readDouble());
      out.real(43, in.readDouble());
      out.real(44, in.readDouble());
      out.integer(71, in.readInt16() ^ 0x10);
      for (int code : {72, 73, 74, 75, 76, 77, 78})
        out.integer(code, in.readInt16());
      out.real(50, degrees(in.readDouble()));
      for (int code : {13, 14, 15}) {
        const QvGePoint2d value = in.readPoint2d();
        out.real(code, value.x);
        out.real(code + 10, value.y);
      }
      break;
    }
    case kAppIdTable:
      record.flags &= ~(0x10 | 0x20);
      break;
    case kDimStyleTable: {
      for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 140, 141, 142, 143, 144, 145})
        out.real(code, in.readDouble());
      for (int code : {71, 72, 73, 74, 75, 76, 77, 78, 170, 171, 172, 173, 174, 175})
        out.integer(code, in.readUInt8());
      out.text(3, in.readFixedName(16));
      out.text(4, in.readFixedName(16));
      for (int code : {5, 6, 7})
        out.text(code, in.readFixedName(33));
      for (int code : {176, 177, 178})
        out.integer(code, in.readInt16());
      out.real(146, in.readDouble());
      out.real(147, in.readDouble());
      break;
    }
    case kVxTable:
      in.readInt32();
      in.readInt16();
      break;
    }
  }

  // The name of the record at the index of the table, marked used; the fallback when
  // the table has no such record.
  std::string recordName(int table, int index, const std::string& fallback)
  {
    std::vector<TableRecord>& records = m_tables[table];
    if (index < 0 || std::size_t(index) >= records.size())
      return fallback;
    records[std::size_t(index)].used = true;
    return records[std::size_t(index)].name;
  }

  // The record name an entity refers to: an index past the records of a table that
  // has records throws eInvalidIndex.
  std::string referredName(int table, int index, const std::string& fallback)
  {
    if (index >= 0 && std::size_t(index) >= m_tables[table].size() && !m_tables[table].empty())
      throw QvError(eInvalidIndex);
    return recordName(table, index, fallback);
  }

  void writeTables(std::string& out)
  {
    GroupWriter header(m_header);
    auto name = [&](const char* variable, int table, int index) {
      if (index < 0 || std::size_t(index) >= m_tables[table].size())
        return;
      header.text(9, variable);
      header.text(table == kUcsTable ? 2 : 7, recordName(table, index, ""));
    };
    name("$CLAYER", kLayerTable, m_currentLayer);
    name("$TEXTSTYLE", kStyleTable, m_currentStyle);
    name("$DIMSTYLE", kDimStyleTable, m_currentDimStyle);
    name("$UCSNAME", kUcsTable, m_ucsName);
    name("$PUCSNAME", kUcsTable, m_paperUcsName);
    const bool byBlock = m_currentLinetype == kByBlockLinetype ||
                         (m_version <= kDwgVersionAC1006 && m_currentLinetype == 0xFF);
    const bool byLayer = m_currentLinetype == kByLayerLinetype ||
                         (m_version <= kDwgVersionAC1006 && m_currentLinetype == 0x100) || m_currentLinetype < 0;
    if (byBlock || (!byLayer && std::size_t(m_currentLinetype) < m_tables[kLinetypeTable].size())) {
      header.text(9, "$CELTYPE");
      header.text(6, byBlock ? "BYBLOCK" : recordName(kLinetypeTable, m_currentLinetype, ""));
    }
    const char* arrowheads[] = {"$DIMBLK", "$DIMBLK1", "$DIMBLK2"};
    for (int i = 0; i < 3; ++i) {
      header.text(9, arrowheads[i]);
      header.text(1, m_arrowheads[i]);
    }
    if (m_version > kDwgVersionAC1006 && m_codePage >= 1 && m_codePage <= 44) {
      header.text(9, "$DWGCODEPAGE");
      header.text(3, codePageName(m_codePage).toUtf8());
    }
    out += m_header + "0\nENDSEC\n0\nSECTION\n2\nTABLES\n";
    for (int index : {kViewportTable, kLinetypeTable, kLayerTable, kStyleTable, kViewTable, kUcsTable, kAppIdTable,
                      kDimStyleTable}) {
      std::string records;
      int count = 0;
      for (const TableRecord& record : m_tables[index]) {
        if (!kept(record))
          continue;
        GroupWriter line(records);
        line.text(0, kTableNames[index]);
        line.text(2, record.name);
        line.integer(70, record.flags & ~kDroppable);
        records += record.groups;
        ++count;
      }
      out += std::string("0\nTABLE\n2\n") + kTableNames[index] + "\n70\n" + std::to_string(count) + "\n" + records +
             "0\nENDTAB\n";
    }
    out += "0\nENDSEC\n";
  }

  // Whether a record stays after loading: a droppable one only when something refers
  // to it; an externally dependent one only when VISRETAIN is on or it is used.
  bool kept(const TableRecord& record) const
  {
    if ((record.flags & kDroppable) && !record.used)
      return false;
    return m_visretain || !(record.flags & kXrefDependent) || record.used;
  }

  // ---- Entities ----

  std::string readBlocks()
  {
    std::string out;
    std::vector<std::string> lists(m_tables[kBlockTable].size());
    std::vector<QvGePoint3d> bases(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if ((m_tables[kBlockTable][i].flags & kDroppable) || i >= m_blockOffsets.size())
        continue;
      const std::uint64_t start = std::uint64_t(m_blocksStart) + m_blockOffsets[i];
      if (start >= std::uint64_t(m_blocksStart) + m_blocksSize)
        continue;
      readEntityList(std::uint32_t(start), m_blocksStart + m_blocksSize, true, lists[i], &bases[i]);
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const TableRecord& record = m_tables[kBlockTable][i];
      if (!kept(record))
        continue;
      GroupWriter line(out);
      line.text(0, "BLOCK");
      line.text(8, "0");
      line.text(2, record.name);
      line.integer(70, record.flags & ~kDroppable);
      line.point(10, bases[i].x, bases[i].y, bases[i].z);
      line.text(3, record.name);
      out += lists[i];
      line.text(0, "ENDBLK");
      line.text(8, "0");
    }
    return out;
  }

  // The records from start up to the list's end, written as DXF entities. Jumps move
  // the list; a jump to a place the list has been is not followed.
  void readEntityList(std::uint32_t start, std::uint32_t end, bool inBlock, std::string& out, QvGePoint3d* base)
  {
    std::set<std::uint32_t> visited;
    std::uint32_t position = start;
    while (position < end) {
      const std::uint32_t recordStart = position;
      auto& frame = filerOver(position, end);
      const std::uint8_t typeByte = frame.readUInt8();
      if (typeByte == 0xFF)
        return;
      const bool deleted = typeByte & 0x80;
      const int type = typeByte & 0x7F;
      if (type < 1 || type > 24 || type == 5 || type == 6 || type == 10)
        throw QvError(eIllegalEntityType);
      const std::uint8_t flags = frame.readUInt8();
      const std::uint16_t length = std::uint16_t(frame.readInt16());
      if (type == kJump) {
        const std::uint32_t target = std::uint32_t(frame.readInt32());
        const std::uint32_t offset = target & 0x3FFFFFF;
        const bool toExtras = target & 0x80000000u;
        const std::uint32_t extrasEnd = m_extrasStart + m_extrasSize;
        if (inBlock) {
          position = m_blocksStart + offset;
          end = toExtras && m_blocksStart + m_blocksSize == m_extrasStart ? extrasEnd : m_blocksStart + m_blocksSize;
        }
        else if (toExtras) {
          position = m_extrasStart + offset;
          end = extrasEnd;
        }
        else {
          position = offset;
          end = m_entityEnd;
        }
        if (!visited.insert(position).second)
          return;
        continue;
      }
      const std::uint32_t checkSize = m_version > kDwgVersionAC1006 ? 2 : 0;
      if (length < 8 + checkSize || std::uint64_t(recordStart) + length > end)
        throw QvError(eInvalidInput);
      position = recordStart + length;
      if (checkSize && dwgCrc8(kDwgSectionCrcSeed, m_bytes.data() + recordStart, length) != 0)
        throw QvError(eDwgCrcDoesNotMatch);
      if (deleted)
        continue;
      auto& in = filerOver(recordStart + 4, position - checkSize);
      if (!readEntity(type, flags, in, out, base))
        return;
    }
  }

  // One entity's groups: false at a block's end.
  bool readEntity(int type, std::uint8_t flags, QvR12DwgFiler& in, std::string& entity, QvGePoint3d* base)
  {
    std::string out;
    GroupWriter line(out);
    const std::int16_t layer = in.readInt16();
    const std::uint16_t opts = std::uint16_t(in.readInt16());
    auto has = [&](int bit) { return (opts >> bit) & 1; };
    std::uint8_t extended = 0;
    std::string xdata;
    if (flags & 0x40) {
      extended = in.readUInt8();
      if (extended & 0x2) {
        const std::int16_t size = in.readInt16();
        if (size < 0)
          throw QvError(eInvalidInput);
        xdata.resize(std::size_t(size));
        in.readBytes(xdata.data(), std::uint32_t(size));
      }
    }
    const bool r12 = m_version > kDwgVersionAC1004;
    const bool r13 = m_version > kDwgVersionAC1006;
    const bool zFlag = r12 && (type == kLine || type == kPoint || type == kLine3d || type == kFace);
    int color = -1;
    std::string linetype;
    double elevation = 0.0;
    double thickness = 0.0;
    std::string handle;
    bool paper = false;
    if (flags & 0x1)
      color = in.readUInt8();
    if (flags & 0x2) {
      const int index = r13 ? in.readInt16() : in.readUInt8();
      if (r13 ? index == kByBlockLinetype : index == 0xFF)
        linetype = "BYBLOCK";
      else if (!(r13 && index == kByLayerLinetype))
        linetype = referredName(kLinetypeTable, index, "");
    }
    if ((flags & 0x4) && !zFlag)
      elevation = in.readDouble();
    if (flags & 0x8)
      thickness = in.readDouble();
    if ((flags & 0x20) && r12) {
      const std::uint8_t size = in.readUInt8();
      std::string bytes(size, '\0');
      in.readBytes(bytes.data(), size);
      std::uint64_t value = 0;
      for (unsigned char c : bytes)
        value = (value << 8) | c;
      char hex[20];
      std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(value));
      if (value != 0)
        handle = hex;
    }
    if (r13 && (extended & 0x4))
      paper = in.readInt16() & 1;
    const bool noZ = zFlag && (flags & 0x4);

    auto xy = [&](int code, double z) {
      const double x = in.readDouble();
      const double y = in.readDouble();
      line.point(code, x, y, z);
    };
    auto xyz = [&](int code) {
      const QvGePoint3d p = in.readPoint3d();
      line.point(code, p.x, p.y, p.z);
    };
    auto extrusion = [&](bool present) {
      if (present)
        xyz(210);
    };
    auto text = [&](int code) { line.text(code, in.readCountedBytes()); };
    auto pointWithZ = [&](int code, bool readZ, double fallback) {
      const double x = in.readDouble();
      const double y = in.readDouble();
      line.point(code, x, y, readZ ? in.readDouble() : fallback);
    };
    auto textOptions = [&](int b, int verticalCode) {
      if (has(b))
        line.real(50, degrees(in.readDouble()));
      if (has(b + 1))
        line.real(41, in.readDouble());
      if (has(b + 2))
        line.real(51, degrees(in.readDouble()));
      if (has(b + 3))
        line.text(7, referredName(kStyleTable, in.readUInt8(), "STANDARD"));
      if (has(b + 4))
        line.integer(71, in.readUInt8() & 0x6);
      if (has(b + 5))
        line.integer(72, in.readUInt8());
      if (has(b + 6))
        xy(11, elevation);
      if (r12 && has(b + 7))
        xyz(210);
      if (r13 && has(b + 8))
        line.integer(verticalCode, in.readUInt8());
    };

    const char* name = nullptr;
    switch (type) {
    case kLine:
      name = "LINE";
      pointWithZ(10, r12 && !noZ, elevation);
      pointWithZ(11, r12 && !noZ, elevation);
      extrusion(r12 && has(0));
      break;
    case kPoint:
      name = "POINT";
      pointWithZ(10, r12 && !noZ, elevation);
      extrusion(r12 && has(0));
      if (r12 && has(1))
        line.real(50, degrees(in.readDouble()));
      break;
    case kCircle:
    case kArc:
      name = type == kCircle ? "CIRCLE" : "ARC";
      xy(10, elevation);
      line.real(40, std::max(0.0, in.readDouble()));
      if (type == kArc) {
        line.real(50, degrees(in.readDouble()));
        line.real(51, degrees(in.readDouble()));
      }
      extrusion(r12 && has(0));
      break;
    case kShape:
      name = "SHAPE";
      xy(10, elevation);
      line.real(40, in.readDouble());
      in.readUInt8();
      if (has(0))
        line.real(50, degrees(in.readDouble()));
      referredName(kStyleTable, in.readUInt8(), "");
      if (has(2))
        line.real(41, in.readDouble());
      if (has(3))
        line.real(51, degrees(in.readDouble()));
      extrusion(r12 && has(4));
      break;
    case kText:
      name = "TEXT";
      xy(10, elevation);
      line.real(40, in.readDouble());
      text(1);
      textOptions(0, 73);
      break;
    case kTrace:
    case kSolid:
      name = type == kTrace ? "TRACE" : "SOLID";
      for (int code : {10, 11, 12, 13})
        xy(code, elevation);
      extrusion(r12 && has(0));
      break;
    case kBlockBegin: {
      const double x = in.readDouble();
      const double y = in.readDouble();
      if (base)
        *base = QvGePoint3d(x, y, elevation);
      return true;
    }
    case kBlockEnd:
      return !base;
    case kInsert: {
      name = "INSERT";
      if (flags & 0x80)
        line.integer(66, 1);
      line.text(2, referredName(kBlockTable, in.readInt16(), "*U"));
      xy(10, elevation);
      auto scale = [&](int code) {
        const double value = in.readDouble();
        line.real(code, std::abs(value) <= 1e-15 ? 1.0 : value);
      };
      if (has(0))
        scale(41);
      if (has(1))
        scale(42);
      if (has(2))
        line.real(50, degrees(in.readDouble()));
      if (has(3))
        scale(43);
      if ((opts & 0xFF) >= 16) {
        if (has(4))
          line.integer(70, std::max<std::int16_t>(in.readInt16(), 1));
        if (has(5))
          line.integer(71, std::max<std::int16_t>(in.readInt16(), 1));
        if (has(6))
          line.real(44, in.readDouble());
        if (has(7))
          line.real(45, in.readDouble());
      }
      extrusion(r12 && has(8));
      break;
    }
    case kAttDef:
    case kAttrib:
      name = type == kAttDef ? "ATTDEF" : "ATTRIB";
      xy(10, elevation);
      line.real(40, in.readDouble());
      text(1);
      if (type == kAttDef)
        text(3);
      text(2);
      line.integer(70, in.readUInt8());
      if (has(0))
        line.integer(73, in.readUInt8());
      textOptions(1, 74);
      break;
    case kSeqEnd:
      name = "SEQEND";
      break;
    case kPolyline:
      name = "POLYLINE";
      line.integer(66, 1);
      line.point(10, 0.0, 0.0, elevation);
      m_polylineFlags = has(0) ? in.readUInt8() : 0;
      line.integer(70, m_polylineFlags);
      if (has(1))
        line.real(40, in.readDouble());
      if (has(2))
        line.real(41, in.readDouble());
      if (r12) {
        extrusion(has(3));
        for (int bit = 4; bit <= 8; ++bit)
          if (has(bit))
            line.integer(67 + bit, in.readInt16());
      }
      break;
    case kVertex: {
      name = "VERTEX";
      const bool face = m_version == kDwgVersionAC1009 && has(14);
      if (face)
        line.point(10, 0.0, 0.0, 0.0);
      else
        xy(10, elevation);
      if (has(0))
        line.real(40, in.readDouble());
      if (has(1))
        line.real(41, in.readDouble());
      if (has(2))
        line.real(42, in.readDouble());
      int vertexFlags = has(3) ? in.readUInt8() & 0x1F : 0;
      if (has(4))
        line.real(50, degrees(in.readDouble()));
      if ((m_version == kDwgVersionAC1005 || m_version == kDwgVersionAC1006) && has(5))
        in.readVector3d();
      if (r13 && has(14))
        for (int i = 0; i < 4; ++i)
          line.integer(71 + i, has(5 + i) ? in.readInt16() : 0);
      if (m_polylineFlags & 0x40)
        vertexFlags |= has(14) ? 0x80 : 0xC0;
      else if (m_polylineFlags & 0x10)
        vertexFlags |= 0x40;
      else if (m_polylineFlags & 0x8)
        vertexFlags |= 0x20;
      line.integer(70, vertexFlags);
      break;
    }
    case kLine3d:
      name = "3DLINE";
      if (r12) {
        pointWithZ(10, !noZ, 0.0);
        pointWithZ(11, !noZ, 0.0);
        extrusion(has(0));
      }
      else if (m_version >= kDwgVersionAC1003) {
        pointWithZ(10, has(0), 0.0);
        pointWithZ(11, has(1), 0.0);
      }
      break;
    case kFace:
      name = "3DFACE";
      if (m_version >= kDwgVersionAC1006) {
        for (int code : {10, 11, 12, 13})
          pointWithZ(code, !(flags & 0x4), 0.0);
        if (has(0))
          line.integer(70, in.readInt16());
      }
      else if (m_version >= kDwgVersionAC1003) {
        for (int corner = 0; corner < 4; ++corner)
          pointWithZ(10 + corner, has(corner), 0.0);
      }
      break;
    case kDimension:
      name = "DIMENSION";
      readDimension(in, line, has, elevation, r12, r13);
      break;
    case kViewport:
      name = "VIEWPORT";
      xyz(10);
      line.real(40, in.readDouble());
      line.real(41, in.readDouble());
      line.integer(68, 1);
      line.integer(69, in.readInt16());
      break;
    }

    GroupWriter common(entity);
    common.text(0, name);
    if (!handle.empty())
      common.text(5, handle);
    common.text(8, layer >= 0 ? referredName(kLayerTable, layer, "0") : "0");
    if (!linetype.empty())
      common.text(6, linetype);
    if (color >= 0)
      common.integer(62, color);
    if (thickness != 0.0)
      common.real(39, thickness);
    if (paper && !base)
      common.integer(67, 1);
    entity += out;
    if (!xdata.empty())
      convertExtendedData(xdata, entity);
    return true;
  }

  template <typename Has>
  void readDimension(QvR12DwgFiler& in, GroupWriter& line, const Has& has, double elevation, bool r12, bool r13)
  {
    line.text(2, referredName(kBlockTable, in.readInt16(), "*D"));
    auto point = [&](bool readZ, double fallback) {
      const double x = in.readDouble();
      const double y = in.readDouble();
      return QvGePoint3d(x, y, readZ ? in.readDouble() : fallback);
    };
    const QvGePoint3d definition = point(r12, 0.0);
    line.point(10, definition.x, definition.y, definition.z);
    const QvGePoint3d textPosition = point(false, elevation);
    line.point(11, textPosition.x, textPosition.y, textPosition.z);
    if (has(0)) {
      const QvGePoint3d clone = point(false, 0.0);
      line.point(12, clone.x, clone.y, 0.0);
    }
    const int typeByte = has(1) ? in.readUInt8() : 0;
    const int kind = typeByte & 0x1F;
    if (kind > 6)
      throw QvError(eInvalidIndex);
    line.integer(70, typeByte);
    if (has(2))
      line.text(1, in.readCountedBytes());
    QvGePoint3d points[4];
    bool given[4] = {};
    for (int i = 0; i < 3; ++i)
      if ((given[i] = has(3 + i)))
        points[i] = point(r12, 0.0);
    if ((given[3] = has(6)))
      points[3] = point(false, r12 ? elevation : 0.0);
    double leader = 0.0;
    if (has(7))
      leader = in.readDouble();
    double rotation = 0.0;
    if (has(8))
      rotation = in.readDouble();
    double oblique = 0.0;
    if (r12 && !r13) {
      if (has(13))
        line.real(51, degrees(in.readDouble()));
      if (has(14))
        line.point(210, in.readDouble(), in.readDouble(), in.readDouble());
    }
    else if (r13) {
      if (has(9))
        oblique = in.readDouble();
      if (has(10))
        line.real(53, degrees(in.readDouble()));
      if (has(11))
        in.readDouble();
      if (has(12))
        line.real(54, in.readDouble());
      if (has(13))
        line.real(51, degrees(in.readDouble()));
      if (has(14)) {
        const QvGeVector3d normal = in.readVector3d();
        line.point(210, normal.x, normal.y, normal.z);
      }
      if (has(15))
        line.text(3, referredName(kDimStyleTable, in.readInt16(), "STANDARD"));
    }
    auto put = [&](int code, int i) { line.point(code, points[i].x, points[i].y, points[i].z); };
    switch (kind) {
    case 0:
    case 1:
      put(13, 0);
      put(14, 1);
      if (kind == 0)
        line.real(50, degrees(rotation));
      line.real(52, degrees(oblique));
      break;
    case 2:
      put(13, 0);
      put(14, 1);
      put(15, 2);
      put(16, 3);
      break;
    case 3:
    case 4:
      put(15, 2);
      line.real(40, leader);
      break;
    case 5:
      put(13, 0);
      put(14, 1);
      put(15, 2);
      break;
    case 6:
      put(13, 0);
      put(14, 1);
      break;
    }
  }

  // The entity's extended data of the file as DXF groups: items before the first
  // application are left out, applications and layers come by their index.
  void convertExtendedData(const std::string& bytes, std::string& entity)
  {
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(data.data(), std::uint32_t(data.size()));
    QvStaticRxObject<QvR12DwgFiler> in;
    in.setStream(stream.get());
    std::string converted;
    GroupWriter out(converted);
    bool inApplication = false;
    std::string group;
    GroupWriter items(group);
    auto flush = [&](std::string application) {
      if (!application.empty() && !group.empty())
        converted += application + group;
      group.clear();
    };
    std::string application;
    while (stream->position() < data.size()) {
      const int code = 1000 + in.readUInt8();
      switch (code) {
      case 1000:
      case 1004: {
        const std::uint8_t size = in.readUInt8();
        std::string value(size, '\0');
        in.readBytes(value.data(), size);
        if (code == 1004) {
          std::string hex;
          char digits[3];
          for (unsigned char c : value) {
            std::snprintf(digits, sizeof digits, "%02X", c);
            hex += digits;
          }
          value = hex;
        }
        items.text(code, value);
        break;
      }
      case 1001: {
        flush(application);
        const std::int16_t index = in.readInt16();
        std::string name = referredName(kAppIdTable, index, "");
        if (index >= 0 && std::size_t(index) < m_tables[kAppIdTable].size())
          m_tables[kAppIdTable][std::size_t(index)].flags &= ~kDroppable;
        if (name.empty())
          throw QvError(eInvalidInput);
        application = "1001\n" + name + "\n";
        inApplication = true;
        break;
      }
      case 1002:
        items.text(code, in.readUInt8() == 0 ? "{" : "}");
        break;
      case 1003:
        items.text(code, recordName(kLayerTable, in.readInt16(), "0"));
        break;
      case 1005: {
        const QvDbHandleValue handle = in.readHandle();
        items.text(code, handle.toText().toUtf8());
        break;
      }
      case 1010:
      case 1011:
      case 1012:
      case 1013: {
        const QvGePoint3d p = in.readPoint3d();
        items.point(code, p.x, p.y, p.z);
        break;
      }
      case 1020:
      case 1021:
      case 1022:
      case 1023:
      case 1030:
      case 1031:
      case 1032:
      case 1033:
      case 1040:
      case 1041:
      case 1042:
        items.real(code, in.readDouble());
        break;
      case 1070:
        items.integer(code, in.readInt16());
        break;
      case 1071:
        items.integer(code, in.readInt32());
        break;
      default:
        throw QvError(eInvalidGroupCode);
      }
      if (!inApplication)
        group.clear();
    }
    flush(application);
    entity += converted;
  }

  const std::vector<std::uint8_t>& m_bytes;
  const QvDbDatabase* m_database;
  std::vector<QvSmartPtr<QvStreamBuf>> m_streams;
  std::vector<std::unique_ptr<QvStaticRxObject<QvR12DwgFiler>>> m_filers;
  std::string m_versionName;
  int m_version = 0;
  int m_maintenance = 0;
  std::uint32_t m_entityStart = 0;
  std::uint32_t m_entityEnd = 0;
  std::uint32_t m_blocksStart = 0;
  std::uint32_t m_blocksSize = 0;
  std::uint32_t m_extrasStart = 0;
  std::uint32_t m_extrasSize = 0;
  Locator m_locators[kTableCount];
  std::vector<TableRecord> m_tables[kTableCount];
  std::vector<std::uint32_t> m_blockOffsets;
  std::string m_header;
  std::string m_arrowheads[3];
  std::int16_t m_currentLayer = -1;
  std::int16_t m_currentStyle = -1;
  std::int16_t m_currentLinetype = -1;
  std::int16_t m_currentDimStyle = -1;
  std::int16_t m_ucsName = -1;
  std::int16_t m_paperUcsName = -1;
  std::int16_t m_codePage = 0;
  bool m_visretain = false;
  int m_polylineFlags = 0;
};

}

std::string QvDwgR12Loader::dxfTextOf(const std::vector<std::uint8_t>& bytes, const QvDbDatabase* database)
{
  return R12Reader(bytes, database).run();
}

void QvDwgR12Loader::setStream(QvStreamBuf* stream)
{
  m_drawing = stream;
  QvDbFilerController::setStream(stream);
}

void QvDwgR12Loader::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  if (!m_drawing)
    throw QvError(eNullObjectPointer);
  char name[7] = {};
  m_drawing->toStart();
  if (m_drawing->size() < 6)
    throw QvError(eBadDwgFile);
  m_drawing->readBlock(name, 6);
  const int version = dwgVersionFromName(name);
  if (std::strncmp(name, "AC10", 4) != 0 || version == kDwgVersionUnknown || version > kDwgVersionAC1009)
    throw QvError(eBadDwgFile);
  QvDbDxfLoader::attachDatabase(database, meter);
}

void QvDwgR12Loader::finish()
{
  if (!m_drawing || !database())
    throw QvError(eNoDatabase);
  std::vector<std::uint8_t> bytes(m_drawing->size());
  m_drawing->toStart();
  m_drawing->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  m_groups = dxfTextOf(bytes, database());
  const QvSmartPtr<QvStreamBuf> groups =
      QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(m_groups.data()), std::uint32_t(m_groups.size()));
  QvDbDxfLoader::setStream(groups.get());
  QvDbDxfLoader::finish();
}
