#include "database/core/QvDbFilerController.h"
#include "database/core/QvIdFiler.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "DwgFileTestSupport.h"
#include "DxfGroupsSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr std::uint64_t kBitsPerByte = 8;

class QvDbDwgHeaderSectionTest : public SymbolTableTest
{
protected:
  // A database with tables, a few records of each kind and the standard dictionaries.
  // Two databases made by it give their objects the same handles.
  static QvSmartPtr<QvDbDatabase> makePopulatedDatabase()
  {
    QvSmartPtr<QvDbDatabase> database = makeDatabaseWithTables();
    QvDbDatabaseImpl* data = database->databaseImpl();
    addRecord<QvDbLayerTableRecord>(data->layerTableId, u"Walls");
    addRecord<QvDbLinetypeTableRecord>(data->linetypeTableId, u"Dashed");
    addRecord<QvDbTextStyleTableRecord>(data->textStyleTableId, u"Notes");
    addRecord<QvDbUCSTableRecord>(data->ucsTableId, u"Tilted");
    addRecord<QvDbBlockTableRecord>(data->blockTableId, u"*Paper_Space");
    addRecord<QvDbBlockTableRecord>(data->blockTableId, u"_Dot");
    addRecord<QvDbRegAppTableRecord>(data->regAppTableId, u"ACAD");
    QvSmartPtr<QvDbDictionary> named(data->namedObjectsDictionaryId.openObjectOrThrow(kForWrite));
    for (const char16_t* name : {u"ACAD_MLINESTYLE", u"ACAD_LAYOUT", u"ACAD_PLOTSETTINGS", u"ACAD_PLOTSTYLENAME",
                                 u"ACAD_MATERIAL", u"ACAD_COLOR", u"ACAD_VISUALSTYLE"})
      named->putEntry(name, QvDbDictionary::makeObject().get());
    return database;
  }

  // A file filer of the version over the database.
  struct FileFiler
  {
    FileFiler(int version, QvDbDatabase* database)
        : controller(QvRxObjectImpl<QvDbFilerController>::createObject())
        , filer(QvRxObjectImpl<QvDwgFileStream>::createObject())
    {
      controller->setDatabase(database);
      controller->setFileVersion(version, 0);
      filer->setController(controller.get());
    }
    void openOn(const QvDwgStream& written)
    {
      std::vector<std::uint8_t> bytes = written.buffer();
      filer->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), controller.get());
      filer->bits().setBitLength(written.bitLength());
    }

    QvSmartPtr<QvDbFilerController> controller;
    QvSmartPtr<QvDwgFileStream> filer;
  };

  static QvDwgStream writtenHeader(const QvDbDatabase* database, int version)
  {
    FileFiler out(version, const_cast<QvDbDatabase*>(database));
    database->writeDwgData(out.filer.get());
    return out.filer->bits();
  }

  // The header written at the version and read into the other database; the arrowhead
  // names read go to names.
  static void readWrittenHeader(const QvDbDatabase* source, QvDbDatabase* target, int version,
                                QvString (&names)[3])
  {
    FileFiler in(version, target);
    in.openOn(writtenHeader(source, version));
    target->databaseImpl()->readDwgHeader(in.filer.get(), names[0], names[1], names[2]);
    EXPECT_TRUE(in.filer->bits().isExhausted());
  }
};

// Gives every variable a value unlike its default and unlike the others: a counter
// walks through the variables and shapes each value.
class DistinctValues
{
public:
  explicit DistinctValues(std::vector<QvDbObjectId> ids)
      : m_ids(std::move(ids))
  {
  }

  void set(bool& value) { value = !value, ++m_count; }
  template <std::integral T>
  void set(T& value)
  {
    value = T(value + 1 + m_count++ % 50);
  }
  void set(double& value) { value += 1.25 + m_count++; }
  void set(QvGePoint2d& value) { value = QvGePoint2d(value.x + 0.5 + m_count, value.y - m_count), ++m_count; }
  void set(QvGePoint3d& value) { value = QvGePoint3d(value.x + m_count, 0.75, -0.5 * m_count), ++m_count; }
  void set(QvGeVector3d& value) { value = QvGeVector3d(value.y, value.x + 0.25, m_count), ++m_count; }
  void set(QvString& value) { value = QvString::format(u"V%d", m_count++); }
  void set(QvDbObjectId& id) { id = m_ids[m_count++ % m_ids.size()]; }
  void set(QvCmColor& value) { value.setColorIndex(std::int16_t(1 + m_count++ % 250)); }
  void set(QvDbDate& value) { value.set(2450000 + m_count, 1000 * m_count), ++m_count; }

private:
  std::vector<QvDbObjectId> m_ids;
  std::uint32_t m_count = 0;
};

// Every variable set apart from its default; ids name objects of the database. DIMBLK,
// DIMBLK1 and DIMBLK2 stay null up to R14, where they travel as block names.
void fillHeader(QvDbDatabase* database, int version)
{
  QvDbDatabaseImpl* data = database->databaseImpl();
  QvDbHeaderVariables& header = data->header();
  DistinctValues values({data->layerTableId, symbolTableRecordId(data->layerTableId, u"Walls"),
                         symbolTableRecordId(data->linetypeTableId, u"Dashed"),
                         symbolTableRecordId(data->textStyleTableId, u"Notes"),
                         symbolTableRecordId(data->ucsTableId, u"Tilted")});
  const std::int32_t codePage = header.DWGCODEPAGE;
#define QV_SET_FIELD(Field, ...) values.set(header.Field);
#define QV_SET_VALUE(Name, ...) values.set(header.Name);
#define QV_SET_DIMENSION(Name, ...) values.set(data->Name);
  QV_HEADER_VARIABLES(QV_SET_FIELD, QV_SET_VALUE)
  QV_DIMENSION_VARIABLES(QV_SET_DIMENSION)
#undef QV_SET_FIELD
#undef QV_SET_VALUE
#undef QV_SET_DIMENSION
  for (double& real : data->reservedReals)
    values.set(real);
  for (QvString& text : data->reservedTexts)
    values.set(text);
  for (std::int32_t& word : data->reservedLongs)
    values.set(word);
  values.set(data->reservedShort);
  values.set(data->vxHeaderId);
  values.set(data->ucsOrthoRefId);
  values.set(data->paperUcsOrthoRefId);
  header.DWGCODEPAGE = codePage;
  header.CEPSNTYPE = 3;
  if (version <= kDwgR14) {
    data->DIMBLK = QvDbObjectId();
    data->DIMBLK1 = QvDbObjectId();
    data->DIMBLK2 = QvDbObjectId();
  }
}

TEST_F(QvDbDwgHeaderSectionTest, WrittenAndReadBackThroughTheFileFilerTheHeaderIsTheSame)
{
  for (int version : {19, 21, 23, 25, 27}) {
    SCOPED_TRACE(version);
    QvSmartPtr<QvDbDatabase> source = makePopulatedDatabase();
    fillHeader(source.get(), version);
    QvSmartPtr<QvDbDatabase> target = makePopulatedDatabase();
    QvString names[3];
    readWrittenHeader(source.get(), target.get(), version, names);

    const QvDwgStream first = writtenHeader(source.get(), version);
    const QvDwgStream second = writtenHeader(target.get(), version);
    EXPECT_EQ(first.bitLength(), second.bitLength());
    EXPECT_EQ(first.buffer(), second.buffer());
    // A few values by name, beside the whole section.
    const QvDbHeaderVariables& read = target->databaseImpl()->header();
    const QvDbHeaderVariables& written = source->databaseImpl()->header();
    EXPECT_EQ(read.LTSCALE, written.LTSCALE);
    EXPECT_EQ(read.CLAYER.handleOf(), written.CLAYER.handleOf());
    EXPECT_EQ(read.EXTMAX.x, written.EXTMAX.x);
    EXPECT_EQ(read.TDINDWG.milliseconds(), written.TDINDWG.milliseconds());
    EXPECT_EQ(target->databaseImpl()->DIMGAP, source->databaseImpl()->DIMGAP);
    EXPECT_EQ(target->databaseImpl()->handseedFloor(), source->handseed());
  }
}

TEST_F(QvDbDwgHeaderSectionTest, CopiedThroughTheCopyFilerTheHeaderIsTheSame)
{
  for (int version : {23, 27}) {
    SCOPED_TRACE(version);
    QvSmartPtr<QvDbDatabase> source = makePopulatedDatabase();
    fillHeader(source.get(), version);
    QvSmartPtr<QvDbDatabase> target = makePopulatedDatabase();
    QvDbDwgCopyFiler copy(source.get());
    copy.setDwgVersion(version, 0);
    source->writeDwgData(&copy);
    copy.rewind();
    EXPECT_EQ(target->readDwgData(&copy), eOk);
    EXPECT_EQ(writtenHeader(target.get(), version).buffer(), writtenHeader(source.get(), version).buffer());
  }
}

TEST_F(QvDbDwgHeaderSectionTest, LegacyFormsReadBackAsTheirNewerVariables)
{
  struct Legacy
  {
    const char* name;
    int version;
    std::function<void(QvDbDatabaseImpl*)> set;
    std::function<void(const QvDbDatabaseImpl*)> check;
  };
  const Legacy cases[] = {
      {"DIMFIT of a fit", 21, [](QvDbDatabaseImpl* d) { d->DIMATFIT = 2, d->DIMTMOVE = 0; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMATFIT, 2); EXPECT_EQ(d->DIMTMOVE, 0); }},
      {"DIMFIT of a text move", 21, [](QvDbDatabaseImpl* d) { d->DIMATFIT = 1, d->DIMTMOVE = 1; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMATFIT, 3); EXPECT_EQ(d->DIMTMOVE, 1); }},
      {"DIMFIT out of range", 21, [](QvDbDatabaseImpl* d) { d->DIMATFIT = 5, d->DIMTMOVE = 2; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMATFIT, 3); EXPECT_EQ(d->DIMTMOVE, 0); }},
      {"DIMUNIT stacked", 21, [](QvDbDatabaseImpl* d) { d->DIMLUNIT = 4, d->DIMFRAC = 2; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMLUNIT, 4); EXPECT_EQ(d->DIMFRAC, 2); }},
      {"DIMUNIT windows desktop", 21, [](QvDbDatabaseImpl* d) { d->DIMLUNIT = 6, d->DIMFRAC = 1; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMLUNIT, 6); EXPECT_EQ(d->DIMFRAC, 0); }},
      {"DIMUNIT out of range", 19, [](QvDbDatabaseImpl* d) { d->DIMLUNIT = 7, d->DIMFRAC = 0; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->DIMLUNIT, 2); EXPECT_EQ(d->DIMFRAC, 0); }},
      {"unlisted lineweight", 23, [](QvDbDatabaseImpl* d) { d->header().CELWEIGHT = 7; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->header().CELWEIGHT, -3); }},
      {"listed lineweight", 23, [](QvDbDatabaseImpl* d) { d->header().CELWEIGHT = 211; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->header().CELWEIGHT, 211); }},
      {"property switches", 23,
       [](QvDbDatabaseImpl* d) {
         d->header().LWDISPLAY = true, d->header().XEDIT = false, d->header().ENDCAPS = 2;
         d->header().JOINSTYLE = 3, d->header().PSTYLEMODE = 0, d->header().OLESTARTUP = true;
       },
       [](const QvDbDatabaseImpl* d) {
         EXPECT_TRUE(d->header().LWDISPLAY); EXPECT_FALSE(d->header().XEDIT); EXPECT_EQ(d->header().ENDCAPS, 2);
         EXPECT_EQ(d->header().JOINSTYLE, 3); EXPECT_EQ(d->header().PSTYLEMODE, 0);
         EXPECT_TRUE(d->header().OLESTARTUP);
       }},
      {"OBSCUREDLTYPE as a switch", 25, [](QvDbDatabaseImpl* d) { d->header().OBSCUREDLTYPE = 5; },
       [](const QvDbDatabaseImpl* d) { EXPECT_EQ(d->header().OBSCUREDLTYPE, 1); }},
  };
  for (const Legacy& entry : cases) {
    SCOPED_TRACE(entry.name);
    QvSmartPtr<QvDbDatabase> source = makePopulatedDatabase();
    entry.set(source->databaseImpl());
    QvSmartPtr<QvDbDatabase> target = makePopulatedDatabase();
    QvString names[3];
    readWrittenHeader(source.get(), target.get(), entry.version, names);
    entry.check(target->databaseImpl());
  }
}

TEST_F(QvDbDwgHeaderSectionTest, ArrowheadsTravelAsBlockNamesUpToR14)
{
  QvSmartPtr<QvDbDatabase> source = makePopulatedDatabase();
  QvDbDatabaseImpl* data = source->databaseImpl();
  data->DIMBLK = symbolTableRecordId(data->blockTableId, u"_Dot");
  QvSmartPtr<QvDbDatabase> target = makePopulatedDatabase();
  QvString names[3] = {u"stale", u"stale", u"stale"};
  readWrittenHeader(source.get(), target.get(), kDwgR14, names);
  EXPECT_EQ(names[0], QvString(u"_Dot"));
  EXPECT_TRUE(names[1].isEmpty());
  EXPECT_TRUE(names[2].isEmpty());
  EXPECT_TRUE(target->databaseImpl()->DIMBLK.isNullId());

  readWrittenHeader(source.get(), target.get(), kDwgR2000, names);
  EXPECT_EQ(target->databaseImpl()->DIMBLK.handleOf(), data->DIMBLK.handleOf());
  EXPECT_TRUE(names[0].isEmpty());
}

// An id filer that keeps what the header gives it.
class RecordingFiler : public QvIdFiler
{
public:
  explicit RecordingFiler(int kind)
      : m_kind(kind)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int filerKind() const override { return m_kind; }
  void writeSoftOwnerId(const QvDbObjectId& id) override { owners.push_back(id), references.push_back(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { owners.push_back(id), references.push_back(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override { references.push_back(id); }
  void writeHardPointerId(const QvDbObjectId& id) override { references.push_back(id); }
  void writeDouble(double) override { ++doubles; }
  void addReference(const QvDbObjectId& id, int referenceType) override { added.push_back({id, referenceType}); }

  std::vector<QvDbObjectId> references;
  std::vector<QvDbObjectId> owners;
  std::vector<QvDbTypedId> added;
  int doubles = 0;

private:
  int m_kind;
};

TEST_F(QvDbDwgHeaderSectionTest, IdFilersReceiveTheReferencesOnly)
{
  QvSmartPtr<QvDbDatabase> database = makePopulatedDatabase();
  fillHeader(database.get(), kDwgR2007);
  const QvDbDatabaseImpl* data = database->databaseImpl();

  RecordingFiler ids(kIdFiler);
  database->writeDwgData(&ids);
  // Current objects 6, paper and model UCS 3 each, dimensions 8, tables 11 with the font
  // and viewport-entity-header tables, dictionaries 9, CEPSNID, standard records 5 and
  // the three visual-style ids of the 2007 format.
  EXPECT_EQ(ids.references.size(), 6u + 6 + 8 + 11 + 9 + 1 + 5 + 3);
  EXPECT_EQ(ids.owners.size(), 12u);
  EXPECT_EQ(ids.references.front(), data->header().CLAYER);
  EXPECT_NE(std::find(ids.owners.begin(), ids.owners.end(), data->fontTableId), ids.owners.end());
  EXPECT_NE(std::find(ids.owners.begin(), ids.owners.end(), data->vxTableId), ids.owners.end());
  // The values of the 2007 format travel to every filer: sixteen of them are reals.
  EXPECT_EQ(ids.doubles, 16);
  EXPECT_TRUE(ids.added.empty());

  RecordingFiler wblock(kWblockCloneFiler);
  database->writeDwgData(&wblock);
  ASSERT_EQ(wblock.added.size(), 1u);
  EXPECT_EQ(wblock.added[0].id, symbolTableRecordId(data->regAppTableId, u"ACAD"));
  EXPECT_EQ(wblock.added[0].referenceType, kHardPointerRef);
  EXPECT_EQ(std::find(wblock.owners.begin(), wblock.owners.end(), data->fontTableId), wblock.owners.end());
  EXPECT_GT(wblock.doubles, 16);
}

// A filer of a version whose 16-bit reads give the numbers 1, 2, ... and fail with the
// code given at the third.
class TrailerFiler : public QvIdFiler
{
public:
  TrailerFiler(int version, int failure)
      : m_version(version), m_failure(failure)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override { return m_version; }
  std::int16_t readInt16() override
  {
    if (++reads == 3 && m_failure != eOk)
      throw QvError(m_failure);
    return std::int16_t(reads);
  }
  void writeSoftOwnerId(const QvDbObjectId&) override {}
  void writeHardOwnerId(const QvDbObjectId&) override {}
  void writeSoftPointerId(const QvDbObjectId&) override {}
  void writeHardPointerId(const QvDbObjectId&) override {}

  int reads = 0;

private:
  int m_version;
  int m_failure;
};

TEST_F(QvDbDwgHeaderSectionTest, TheTrailerKeepsWhatItReadUntilAnImproperRead)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  QvDbDatabaseImpl* data = database->databaseImpl();

  TrailerFiler r13(kDwgAC1012, eOk);
  data->readHeaderTrailer(&r13);
  EXPECT_EQ(r13.reads, 0);
  EXPECT_EQ(data->fileOriginMarker[0], 0);

  TrailerFiler r14(kDwgR14, eOk);
  data->readHeaderTrailer(&r14);
  EXPECT_EQ(data->fileOriginMarker[3], 4);

  std::fill(std::begin(data->fileOriginMarker), std::end(data->fileOriginMarker), 0);
  TrailerFiler improper(kDwgR2000, eDwgObjectImproperlyRead);
  EXPECT_NO_THROW(data->readHeaderTrailer(&improper));
  EXPECT_EQ(data->fileOriginMarker[0], 1);
  EXPECT_EQ(data->fileOriginMarker[1], 2);
  EXPECT_EQ(data->fileOriginMarker[2], 0);

  TrailerFiler shortData(kDwgR2000, eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { data->readHeaderTrailer(&shortData); }), eEndOfFile);
}

// ---- Real files ----

// The HEADER variables of a DXF file by name, each with its groups, and the handles of
// its tables by table name.
struct DxfHeader
{
  explicit DxfHeader(const std::string& name)
  {
    const std::vector<std::uint8_t> bytes = fileBytes(sampleFile(name));
    const std::vector<FileRecord> records = recordsOf(std::string(bytes.begin(), bytes.end()));
    std::vector<Group>* current = nullptr;
    for (const Group& group : records.at(0).groups) {
      if (group.code == 9)
        current = &variables[group.value];
      else if (current)
        current->push_back(group);
    }
    for (const FileRecord& record : records) {
      if (record.type == "TABLE")
        tableHandles[record.text(2)] = record.text(5);
    }
  }

  const std::vector<Group>* find(const std::string& name) const
  {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : &it->second;
  }

  std::map<std::string, std::vector<Group>> variables;
  std::map<std::string, std::string> tableHandles;
};

using Data = QvDbDatabaseImpl;

// A variable of the DXF header and the database's value of it, compared as numbers (every
// group in order: one for a number, two or three for a point), or as a text.
struct NumberCheck
{
  const char* name;
  std::function<std::vector<double>(const Data&)> values;
};

struct TextCheck
{
  const char* name;
  std::function<QvString(const Data&)> value;
};

std::vector<double> coordinates(const QvGePoint2d& p)
{
  return {p.x, p.y};
}

std::vector<double> coordinates(const QvGePoint3d& p)
{
  return {p.x, p.y, p.z};
}

std::vector<double> coordinates(const QvGeVector3d& v)
{
  return {v.x, v.y, v.z};
}

#define HEADER_NUMBER(Name) {"$" #Name, [](const Data& d) { return std::vector<double>{double(d.header().Name)}; }}
#define HEADER_POINT(Name) {"$" #Name, [](const Data& d) { return coordinates(d.header().Name); }}
#define DIMENSION_NUMBER(Name) {"$" #Name, [](const Data& d) { return std::vector<double>{double(d.Name)}; }}
#define DIMENSION_COLOR(Name) {"$" #Name, [](const Data& d) { return std::vector<double>{double(d.Name.colorIndex())}; }}

const NumberCheck kNumberChecks[] = {
    HEADER_NUMBER(LTSCALE),    HEADER_NUMBER(TEXTSIZE),     HEADER_NUMBER(TRACEWID),    HEADER_NUMBER(SKETCHINC),
    HEADER_NUMBER(FILLETRAD),  HEADER_NUMBER(THICKNESS),    HEADER_NUMBER(PDSIZE),      HEADER_NUMBER(PLINEWID),
    HEADER_NUMBER(CHAMFERA),   HEADER_NUMBER(CHAMFERB),     HEADER_NUMBER(CHAMFERC),    HEADER_NUMBER(FACETRES),
    HEADER_NUMBER(CMLSCALE),   HEADER_NUMBER(CELTSCALE),    HEADER_NUMBER(ELEVATION),   HEADER_NUMBER(PELEVATION),
    HEADER_NUMBER(USERR1),     HEADER_NUMBER(USERR5),       HEADER_NUMBER(PSVPSCALE),   HEADER_NUMBER(LUNITS),
    HEADER_NUMBER(LUPREC),     HEADER_NUMBER(AUNITS),       HEADER_NUMBER(AUPREC),      HEADER_NUMBER(ATTMODE),
    HEADER_NUMBER(PDMODE),     HEADER_NUMBER(SPLINESEGS),   HEADER_NUMBER(SPLINETYPE),  HEADER_NUMBER(SURFU),
    HEADER_NUMBER(SURFV),      HEADER_NUMBER(SURFTYPE),     HEADER_NUMBER(SURFTAB1),    HEADER_NUMBER(SURFTAB2),
    HEADER_NUMBER(SHADEDGE),   HEADER_NUMBER(SHADEDIF),     HEADER_NUMBER(UNITMODE),    HEADER_NUMBER(MAXACTVP),
    HEADER_NUMBER(ISOLINES),   HEADER_NUMBER(CMLJUST),      HEADER_NUMBER(TEXTQLTY),    HEADER_NUMBER(TREEDEPTH),
    HEADER_NUMBER(PROXYGRAPHICS), HEADER_NUMBER(USERI1),    HEADER_NUMBER(USERI5),      HEADER_NUMBER(ORTHOMODE),
    HEADER_NUMBER(REGENMODE),  HEADER_NUMBER(FILLMODE),     HEADER_NUMBER(QTEXTMODE),   HEADER_NUMBER(MIRRTEXT),
    HEADER_NUMBER(LIMCHECK),   HEADER_NUMBER(TILEMODE),     HEADER_NUMBER(PLINEGEN),    HEADER_NUMBER(PSLTSCALE),
    HEADER_NUMBER(SPLFRAME),   HEADER_NUMBER(USRTIMER),     HEADER_NUMBER(WORLDVIEW),   HEADER_NUMBER(VISRETAIN),
    HEADER_NUMBER(DISPSILH),   HEADER_NUMBER(SKPOLY),       HEADER_NUMBER(ANGDIR),      HEADER_NUMBER(PLIMCHECK),
    HEADER_NUMBER(DIMASO),     HEADER_NUMBER(DIMSHO),       HEADER_NUMBER(PELLIPSE),    HEADER_NUMBER(INSUNITS),
    HEADER_NUMBER(CELWEIGHT),  HEADER_NUMBER(ENDCAPS),      HEADER_NUMBER(JOINSTYLE),   HEADER_NUMBER(LWDISPLAY),
    HEADER_NUMBER(XEDIT),      HEADER_NUMBER(EXTNAMES),     HEADER_NUMBER(PSTYLEMODE),  HEADER_NUMBER(OLESTARTUP),
    HEADER_NUMBER(CEPSNTYPE),  HEADER_NUMBER(UCSORTHOVIEW), HEADER_NUMBER(PUCSORTHOVIEW),
    {"$CECOLOR", [](const Data& d) { return std::vector<double>{double(d.header().CECOLOR.colorIndex())}; }},
    {"$TDINDWG", [](const Data& d) { return std::vector<double>{d.header().TDINDWG.asJulianDate()}; }},
    {"$TDUSRTIMER", [](const Data& d) { return std::vector<double>{d.header().TDUSRTIMER.asJulianDate()}; }},
    {"$TDUCREATE", [](const Data& d) { return std::vector<double>{d.header().TDUCREATE.asJulianDate()}; }},
    HEADER_POINT(INSBASE),     HEADER_POINT(EXTMIN),        HEADER_POINT(EXTMAX),       HEADER_POINT(LIMMIN),
    HEADER_POINT(LIMMAX),      HEADER_POINT(PINSBASE),      HEADER_POINT(PEXTMIN),      HEADER_POINT(PEXTMAX),
    HEADER_POINT(PLIMMIN),     HEADER_POINT(PLIMMAX),       HEADER_POINT(UCSORG),       HEADER_POINT(UCSXDIR),
    HEADER_POINT(UCSYDIR),     HEADER_POINT(PUCSORG),       HEADER_POINT(PUCSXDIR),     HEADER_POINT(PUCSYDIR),
    HEADER_POINT(UCSORGTOP),   HEADER_POINT(UCSORGBACK),    HEADER_POINT(PUCSORGLEFT),
    DIMENSION_NUMBER(DIMSCALE), DIMENSION_NUMBER(DIMASZ),   DIMENSION_NUMBER(DIMEXO),   DIMENSION_NUMBER(DIMDLI),
    DIMENSION_NUMBER(DIMEXE),  DIMENSION_NUMBER(DIMRND),    DIMENSION_NUMBER(DIMDLE),   DIMENSION_NUMBER(DIMTP),
    DIMENSION_NUMBER(DIMTM),   DIMENSION_NUMBER(DIMTXT),    DIMENSION_NUMBER(DIMCEN),   DIMENSION_NUMBER(DIMTSZ),
    DIMENSION_NUMBER(DIMALTF), DIMENSION_NUMBER(DIMLFAC),   DIMENSION_NUMBER(DIMTVP),   DIMENSION_NUMBER(DIMTFAC),
    DIMENSION_NUMBER(DIMGAP),  DIMENSION_NUMBER(DIMALTRND), DIMENSION_NUMBER(DIMTOL),   DIMENSION_NUMBER(DIMLIM),
    DIMENSION_NUMBER(DIMTIH),  DIMENSION_NUMBER(DIMTOH),    DIMENSION_NUMBER(DIMSE1),   DIMENSION_NUMBER(DIMSE2),
    DIMENSION_NUMBER(DIMALT),  DIMENSION_NUMBER(DIMTOFL),   DIMENSION_NUMBER(DIMSAH),   DIMENSION_NUMBER(DIMTIX),
    DIMENSION_NUMBER(DIMSOXD), DIMENSION_NUMBER(DIMALTD),   DIMENSION_NUMBER(DIMZIN),   DIMENSION_NUMBER(DIMSD1),
    DIMENSION_NUMBER(DIMSD2),  DIMENSION_NUMBER(DIMTOLJ),   DIMENSION_NUMBER(DIMJUST),  DIMENSION_NUMBER(DIMUPT),
    DIMENSION_NUMBER(DIMTZIN), DIMENSION_NUMBER(DIMALTZ),   DIMENSION_NUMBER(DIMALTTZ), DIMENSION_NUMBER(DIMTAD),
    DIMENSION_NUMBER(DIMAUNIT), DIMENSION_NUMBER(DIMDEC),   DIMENSION_NUMBER(DIMTDEC),  DIMENSION_NUMBER(DIMALTU),
    DIMENSION_NUMBER(DIMALTTD), DIMENSION_NUMBER(DIMADEC),  DIMENSION_NUMBER(DIMFRAC),  DIMENSION_NUMBER(DIMLUNIT),
    DIMENSION_NUMBER(DIMDSEP), DIMENSION_NUMBER(DIMTMOVE),  DIMENSION_NUMBER(DIMATFIT), DIMENSION_NUMBER(DIMAZIN),
    DIMENSION_NUMBER(DIMLWD),  DIMENSION_NUMBER(DIMLWE),    DIMENSION_COLOR(DIMCLRD),   DIMENSION_COLOR(DIMCLRE),
    DIMENSION_COLOR(DIMCLRT),
};

const TextCheck kTextChecks[] = {
    {"$MENU", [](const Data& d) { return d.header().MENUNAME; }},
    {"$DIMPOST", [](const Data& d) { return d.DIMPOST; }},
    {"$DIMAPOST", [](const Data& d) { return d.DIMAPOST; }},
    {"$FINGERPRINTGUID", [](const Data& d) { return d.header().FINGERPRINTGUID; }},
    {"$VERSIONGUID", [](const Data& d) { return d.header().VERSIONGUID; }},
    {"$HYPERLINKBASE", [](const Data& d) { return d.header().HYPERLINKBASE; }},
    {"$STYLESHEET", [](const Data& d) { return d.header().STYLESHEET; }},
};

// The tables by the names their DXF form gives them.
const std::pair<const char*, QvDbObjectId Data::*> kTables[] = {
    {"BLOCK_RECORD", &Data::blockTableId}, {"LAYER", &Data::layerTableId},
    {"STYLE", &Data::textStyleTableId},    {"LTYPE", &Data::linetypeTableId},
    {"VIEW", &Data::viewTableId},          {"UCS", &Data::ucsTableId},
    {"VPORT", &Data::viewportTableId},     {"APPID", &Data::regAppTableId},
    {"DIMSTYLE", &Data::dimStyleTableId},
};

// The 2000 twin was saved again after its drawing ($TDUPDATE is months later): it
// carries more editing time and extents worked out anew. There the drawing's own values,
// decoded by hand from its bytes, stand in.
const std::map<std::string, std::set<std::string>> kResavedInTwin = {
    {"example_2000.dwg", {"$TDINDWG", "$TDUSRTIMER", "$EXTMIN", "$EXTMAX"}}};

void checkResavedValues(const Data& data)
{
  EXPECT_EQ(data.header().TDINDWG.milliseconds(), 6261376u);
  EXPECT_EQ(data.header().TDUSRTIMER.milliseconds(), 6261251u);
  EXPECT_EQ(data.header().EXTMIN.x, -2680430.068109198);
  EXPECT_EQ(data.header().EXTMIN.z, -218.76759886216254);
  EXPECT_EQ(data.header().EXTMAX.y, 1053820.5150690218);
  EXPECT_EQ(data.header().EXTMAX.z, 218.76759886216254);
}

TEST_F(QvDbDwgHeaderSectionTest, HeaderSectionsOfRealFilesMatchTheirDxfTwins)
{
  for (const char* name : kSampleDwgFiles) {
    SCOPED_TRACE(name);
    const DwgSampleFile file(name);
    ASSERT_EQ(file.locators.at(0).number, 0);
    EXPECT_EQ(file.bytesAt(file.headerSection, 16), kHeaderSentinel);
    EXPECT_EQ(file.bytesAt(file.headerDataEnd() + 2, 16), kHeaderEndSentinel);
    // Sentinels, size, CRC: 38 bytes around the data.
    EXPECT_EQ(file.headerDataSize + 38, file.locators.at(0).size);

    QvSmartPtr<QvDbDatabase> database = makeDatabase();
    QvDbDatabaseImpl* data = database->databaseImpl();
    data->header().DWGCODEPAGE = file.codePage;
    const int version = dwgVersionFromName(file.releaseText.c_str());
    FileFiler in(version, database.get());
    in.filer->openOnBuffer(file.bytes.data(), std::uint32_t(file.bytes.size()), in.controller.get());
    QvDwgStream& bits = in.filer->bits();
    bits.seekBits(file.headerDataEnd() * kBitsPerByte);
    EXPECT_NO_THROW(bits.checkCrc(kDwgSectionCrcSeed, file.headerSection + 16));
    bits.setBitLength(file.headerDataEnd() * kBitsPerByte);
    bits.seekBits(file.headerDataStart() * kBitsPerByte);

    QvString arrowNames[3];
    data->readDwgHeader(in.filer.get(), arrowNames[0], arrowNames[1], arrowNames[2]);
    const std::uint64_t afterVariables = bits.tellBits();
    data->readHeaderTrailer(in.filer.get());
    if (version == kDwgAC1012) {
      EXPECT_EQ(bits.tellBits(), afterVariables);
    }
    else {
      // The trailer ends the data, up to the padding of its last byte.
      EXPECT_LT(bits.bitsRemaining(), kBitsPerByte);
    }
    // The control objects wait in the controller's list to be loaded.
    EXPECT_GE(in.controller->pendingReferences().length(), 10u);

    std::string dxfName = name;
    dxfName.replace(dxfName.find(".dwg"), 4, ".dxf");
    const DxfHeader dxf(dxfName);
    const auto resaved = kResavedInTwin.find(name);
    if (resaved != kResavedInTwin.end())
      checkResavedValues(*data);
    int compared = 0;
    for (const NumberCheck& check : kNumberChecks) {
      const std::vector<Group>* groups = dxf.find(check.name);
      if (!groups || (resaved != kResavedInTwin.end() && resaved->second.count(check.name)))
        continue;
      SCOPED_TRACE(check.name);
      const std::vector<double> values = check.values(*data);
      ASSERT_GE(groups->size(), values.size());
      for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(near(values[i], std::stod(groups->at(i).value))) << values[i] << " " << groups->at(i).value;
      ++compared;
    }
    for (const TextCheck& check : kTextChecks) {
      if (const std::vector<Group>* groups = dxf.find(check.name)) {
        EXPECT_EQ(check.value(*data), wide(groups->at(0).value)) << check.name;
        ++compared;
      }
    }
    if (version <= kDwgR14) {
      // The R13 and R14 forms of pairs that newer releases keep apart.
      static const int kFitAtfit[] = {0, 1, 2, 3, 3, 3};
      static const int kFitTmove[] = {0, 0, 0, 0, 1, 2};
      static const int kUnitLunit[] = {1, 2, 3, 4, 5, 4, 5, 6};
      static const int kUnitFrac[] = {0, 0, 0, 0, 0, 2, 2, 0};
      const int dimfit = std::stoi(dxf.find("$DIMFIT")->at(0).value);
      const int dimunit = std::stoi(dxf.find("$DIMUNIT")->at(0).value);
      EXPECT_EQ(data->DIMATFIT, kFitAtfit[dimfit]);
      EXPECT_EQ(data->DIMTMOVE, kFitTmove[dimfit]);
      EXPECT_EQ(data->DIMLUNIT, kUnitLunit[dimunit - 1]);
      EXPECT_EQ(data->DIMFRAC, kUnitFrac[dimunit - 1]);
      const char* arrowVariables[] = {"$DIMBLK", "$DIMBLK1", "$DIMBLK2"};
      for (int i = 0; i < 3; ++i) {
        ASSERT_NE(dxf.find(arrowVariables[i]), nullptr);
        EXPECT_EQ(arrowNames[i], wide(dxf.find(arrowVariables[i])->at(0).value));
      }
    }
    for (const auto& [table, field] : kTables) {
      SCOPED_TRACE(table);
      EXPECT_EQ((data->*field).handleOf().toText(), wide(dxf.tableHandles.at(table)));
      ++compared;
    }
    EXPECT_GT(compared, 120);
  }
}

// Damaged sections end in the toolkit's error or read through, nothing read outside the
// data: a section cut short in eEndOfFile, changed bits in eEndOfFile or
// eDwgNeedsRecovery when they break a code or a count.
TEST_F(QvDbDwgHeaderSectionTest, DamagedSectionsFailCleanly)
{
  const DwgSampleFile file("example_2000.dwg");
  const std::uint64_t start = file.headerDataStart() * kBitsPerByte;
  const std::uint64_t end = file.headerDataEnd() * kBitsPerByte;
  const auto read = [&](std::vector<std::uint8_t> bytes, std::uint64_t endBit) {
    QvSmartPtr<QvDbDatabase> database = makeDatabase();
    QvDbDatabaseImpl* data = database->databaseImpl();
    FileFiler in(kDwgR2000, database.get());
    in.filer->openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), in.controller.get());
    QvDwgStream& bits = in.filer->bits();
    bits.setBitLength(endBit);
    bits.seekBits(start);
    QvString arrowNames[3];
    try {
      data->readDwgHeader(in.filer.get(), arrowNames[0], arrowNames[1], arrowNames[2]);
      data->readHeaderTrailer(in.filer.get());
    }
    catch (const QvError& error) {
      return error.resultCode();
    }
    return 0;
  };

  EXPECT_EQ(read(file.bytes, end), eOk);
  for (std::uint64_t cut = start; cut < end; cut += 97)
    EXPECT_EQ(read(file.bytes, cut), eEndOfFile) << cut;

  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> bytes = file.bytes;
    for (int flip = 0; flip < 4; ++flip) {
      seed = seed * 1103515245u + 12345u;
      const std::uint64_t bit = start + (seed >> 8) % (end - start);
      bytes[bit / kBitsPerByte] ^= std::uint8_t(0x80 >> (bit % kBitsPerByte));
    }
    const int result = read(bytes, end);
    EXPECT_TRUE(result == eOk || result == eEndOfFile || result == eDwgNeedsRecovery) << round << " " << result;
  }
}

}
