#include "database/DxfGroupsSupport.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/host/QvDwgVersion.h"
#include "DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/aux/QvDbSummaryInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kTakenVariables[] = {"DBCSTATE",    "INTERSECTIONCOLOR", "INTERSECTIONDISPLAY",
                                       "HALOGAP",     "OBSCOLOR",          "OBSLTYPE",
                                       "PROJECTNAME", "SORTENTS",          "XCLIPFRAME"};
const char* const kKeptVariables[] = {"DIMASSOC", "HIDETEXT", "DRAWORDERCTL", "HPINHERIT", "HPORIGIN", "INDEXCTL"};

std::string fileText(const std::string& name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string upperCased(std::string text)
{
  for (char& c : text)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The test's own reading of a DXF file's objects: records by handle, and the entries of
// a dictionary (name to handle).
struct DxfObjects
{
  std::vector<FileRecord> records;
  std::map<std::string, const FileRecord*> byHandle;

  explicit DxfObjects(const std::string& text)
      : records(recordsOf(text))
  {
    for (const FileRecord& record : records)
      if (record.find(5))
        byHandle[record.text(5)] = &record;
  }
  const FileRecord* namedObjects() const
  {
    for (const FileRecord& record : records)
      if (record.type == "DICTIONARY")
        return &record;
    return nullptr;
  }
  static std::map<std::string, std::string> entries(const FileRecord* dictionary)
  {
    std::map<std::string, std::string> found;
    if (!dictionary)
      return found;
    for (std::size_t i = 0; i + 1 < dictionary->groups.size(); ++i)
      if (dictionary->groups[i].code == 3)
        found[upperCased(dictionary->groups[i].value)] = dictionary->groups[i + 1].value;
    return found;
  }
  const FileRecord* namedEntry(const std::string& name) const
  {
    const auto all = entries(namedObjects());
    const auto at = all.find(name);
    return at == all.end() || !byHandle.count(at->second) ? nullptr : byHandle.at(at->second);
  }
  // The first value of an xrecord after its marker (and its cloning flag).
  static const Group* xrecordValue(const FileRecord* xrecord)
  {
    bool data = false;
    for (const Group& group : xrecord->groups) {
      if (data && group.code != 280)
        return &group;
      data = data || (group.code == 100 && group.value == "AcDbXrecord");
    }
    return nullptr;
  }
  // The round-trip store's entries: name to (group code, text).
  std::map<std::string, Group> store() const
  {
    std::map<std::string, Group> found;
    for (const auto& [name, handle] : entries(namedEntry("ACDBHEADERROUNDTRIPXREC")))
      if (byHandle.count(handle))
        if (const Group* value = xrecordValue(byHandle.at(handle)))
          found[name] = *value;
    return found;
  }
  // The variables of the variable dictionary: name to text.
  std::map<std::string, std::string> variables() const
  {
    std::map<std::string, std::string> found;
    for (const auto& [name, handle] : entries(namedEntry("ACDBVARIABLEDICTIONARY")))
      if (byHandle.count(handle))
        found[name] = byHandle.at(handle)->text(1);
    return found;
  }
};

// Counts the conversions that the host's meters saw start.
class MeteredHost : public QvDbHostAppServices
{
public:
  QvDbHostAppProgressMeter* acquireProgressMeter() override { return &m_meter; }
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  int conversions() const { return m_meter.conversions; }
  mutable std::vector<std::string> warnings;

private:
  struct Meter : QvDbHostAppProgressMeter
  {
    void start(const QvString& text) override { conversions += text == u"Database conversion : "; }
    int conversions = 0;
  } m_meter;
};

class QvHeaderRoundTripSamplesTest : public DwgLoadingTest
{
protected:
  QvSmartPtr<QvDbDatabase> readWithMeter(const std::string& name)
  {
    return m_metered->readFile(samplePath(name), kShareDenyWrite, false, QvString());
  }
  QvSmartPtr<QvDbDatabase> readText(const std::string& text)
  {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return readBytes(bytes);
  }

public:
  static QvSmartPtr<QvDbDictionary> namedEntry(QvDbDatabase* drawing, const QvString& name)
  {
    const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead).get());
    return QvSmartPtr<QvDbDictionary>(kQvNoCheck, named->openEntry(name, kForRead).get());
  }
  static std::string summaryText(QvDbDatabase* drawing)
  {
    const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(drawing);
    std::string text = info->title().toUtf8() + "|" + info->subject().toUtf8() + "|" + info->author().toUtf8() + "|" +
                       info->keywords().toUtf8() + "|" + info->comments().toUtf8() + "|" +
                       info->lastSavedBy().toUtf8() + "|" + info->revisionNumber().toUtf8() + "|" +
                       info->hyperlinkBase().toUtf8();
    for (int i = 0; i < info->customCount(); ++i) {
      QvString key, value;
      info->customAt(i, key, value);
      text += "|" + key.toUtf8() + "=" + value.toUtf8();
    }
    return text;
  }
  int warningsOf(const char* text) const
  {
    int count = 0;
    for (const std::string& warning : m_metered->warnings)
      count += warning.find(text) != std::string::npos;
    return count;
  }

  QvSmartPtr<MeteredHost> m_metered = QvRxObjectImpl<MeteredHost>::createObject();
};

} // namespace

TEST_F(QvHeaderRoundTripSamplesTest, R14DrawingsTakeTheirHeaderBackFromTheRoundTripStore)
{
  for (const char* name : {"example_r14.dxf", "example_r14.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
    EXPECT_EQ(drawing->currentINSUNITS(), 4);
    EXPECT_EQ(drawing->currentTSTACKSIZE(), 70);
    EXPECT_EQ(drawing->currentTSTACKALIGN(), 1);
    EXPECT_EQ(drawing->currentFINGERPRINTGUID(), QvString(u"{FDEAD578-A652-11D2-9A35-0060089B3A3F}"));
    EXPECT_EQ(drawing->currentDIMTXSTY().handleOf().value(), 0x11u);
    // LWETCUNION 10781.
    EXPECT_EQ(drawing->currentCELWEIGHT(), -1);
    EXPECT_EQ(drawing->currentENDCAPS(), 0);
    EXPECT_EQ(drawing->currentJOINSTYLE(), 0);
    EXPECT_FALSE(drawing->currentLWDISPLAY());
    EXPECT_TRUE(drawing->currentXEDIT());
    EXPECT_TRUE(drawing->currentEXTNAMES());
    EXPECT_EQ(drawing->databaseImpl()->header().PSTYLEMODE, 1);
    EXPECT_FALSE(drawing->currentOLESTARTUP());
    EXPECT_FALSE(namedEntry(drawing.get(), u"ACDBHEADERROUNDTRIPXREC"));
    const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead).get());
    EXPECT_EQ(named->findEntryId(u"ACAD_COLOR").handleOf().value(), 0x6Bu);
    int maintenance = 0;
    EXPECT_EQ(drawing->fileVersion(&maintenance), kDwgVersionAC1021);
  }
}

TEST_F(QvHeaderRoundTripSamplesTest, OlderDrawingsAgreeWithTheirOwnStores)
{
  const std::vector<std::vector<const char*>> twins = {
      {"example_r13.dxf", "example_r13.dwg"}, {"r14/Leader.dxf", "r14/Leader.dwg"}, {"sample_r14.dxf"}};
  for (const auto& files : twins) {
    const std::map<std::string, Group> store = DxfObjects(fileText(files[0])).store();
    for (const char* name : files) {
      SCOPED_TRACE(name);
      const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
      if (store.count("INSUNITS"))
        EXPECT_EQ(drawing->currentINSUNITS(), std::stoi(store.at("INSUNITS").value));
      if (store.count("TSTACKSIZE"))
        EXPECT_EQ(drawing->currentTSTACKSIZE(), std::stoi(store.at("TSTACKSIZE").value));
      if (store.count("TSTACKALIGN"))
        EXPECT_EQ(drawing->currentTSTACKALIGN(), std::stoi(store.at("TSTACKALIGN").value));
      if (store.count("FINGERPRINTGUID"))
        EXPECT_EQ(drawing->currentFINGERPRINTGUID().toUtf8(), store.at("FINGERPRINTGUID").value);
      if (store.count("LWETCUNION"))
        EXPECT_EQ(drawing->currentEXTNAMES(), (std::stoi(store.at("LWETCUNION").value) >> 11 & 1) != 0);
      EXPECT_FALSE(namedEntry(drawing.get(), u"ACDBHEADERROUNDTRIPXREC"));
    }
  }
}

TEST_F(QvHeaderRoundTripSamplesTest, TheVariableDictionaryKeepsOnlyWhatNewerDrawingsRead)
{
  const std::vector<std::vector<const char*>> twins = {
      {"example_2000.dxf", "example_2000.dwg"}, {"2000/PolyLine2D.dxf", "2000/PolyLine2D.dwg"}, {"example_r14.dxf"}};
  for (const auto& files : twins) {
    const std::map<std::string, std::string> inFile = DxfObjects(fileText(files[0])).variables();
    ASSERT_FALSE(inFile.empty()) << files[0];
    for (const char* name : files) {
      SCOPED_TRACE(name);
      const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
      const QvSmartPtr<QvDbDictionary> variables = namedEntry(drawing.get(), u"AcDbVariableDictionary");
      ASSERT_TRUE(variables);
      for (const char* kept : kKeptVariables)
        EXPECT_EQ(variables->hasEntryNamed(QvString::fromUtf8(kept)), inFile.count(kept) != 0) << kept;
      for (const char* taken : kTakenVariables)
        EXPECT_FALSE(variables->hasEntryNamed(QvString::fromUtf8(taken))) << taken;
      if (inFile.count("DIMASSOC"))
        EXPECT_EQ(drawing->currentDIMASSOC(), std::stoi(inFile.at("DIMASSOC")));
    }
  }
  // A 2007 drawing takes three and keeps every entry.
  const std::map<std::string, std::string> inFile = DxfObjects(fileText("example_2007.dxf")).variables();
  const QvSmartPtr<QvDbDatabase> drawing = readSample("example_2007.dxf");
  const QvSmartPtr<QvDbDictionary> variables = namedEntry(drawing.get(), u"AcDbVariableDictionary");
  ASSERT_TRUE(variables);
  EXPECT_EQ(variables->entryCount(), inFile.size());
  // Those of the three that the file has are taken.
  if (inFile.count("DRAWORDERCTL"))
    EXPECT_EQ(drawing->currentDRAWORDERCTL(), std::stoi(inFile.at("DRAWORDERCTL")));
  if (inFile.count("HPINHERIT"))
    EXPECT_EQ(drawing->currentHPINHERIT(), std::stoi(inFile.at("HPINHERIT")) != 0);
  if (inFile.count("HPORIGIN")) {
    QvSmartPtr<QvDbDictionaryVar> origin(variables->openEntry(u"HPORIGIN", kForRead).get());
    QvGePoint2d point;
    origin->getValueAsPoint(point);
    EXPECT_TRUE(drawing->currentHPORIGIN().coincides(point));
  }
}

TEST_F(QvHeaderRoundTripSamplesTest, DrawingPropertiesComeFromEachFormsOwnStore)
{
  // 2000: the DWGPROPS record, gone afterwards.
  const DxfObjects objects(fileText("example_2000.dxf"));
  const FileRecord* properties = objects.namedEntry("DWGPROPS");
  ASSERT_TRUE(properties);
  for (const char* name : {"example_2000.dxf", "example_2000.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
    EXPECT_EQ(getDatabaseSummaryInfo(drawing.get())->lastSavedBy().toUtf8(), properties->text(8));
    EXPECT_FALSE(QvSmartPtr<QvDbDictionary>(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead).get())
                     ->hasEntryNamed(u"DWGPROPS"));
  }
  // 2004 and 2007: the header of the DXF file, the summary section of the DWG file.
  for (const char* release : {"example_2004", "example_2007"}) {
    SCOPED_TRACE(release);
    const std::string dxfName = std::string(release) + ".dxf";
    const std::string text = fileText(dxfName);
    const std::size_t at = text.find("$LASTSAVEDBY");
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(text.substr(at));
    std::string line, code, savedBy;
    std::getline(lines, line);
    std::getline(lines, code);
    std::getline(lines, savedBy);
    if (!savedBy.empty() && savedBy.back() == '\r')
      savedBy.pop_back();
    const QvSmartPtr<QvDbDatabase> dxf = readSample(dxfName);
    EXPECT_EQ(getDatabaseSummaryInfo(dxf.get())->lastSavedBy().toUtf8(), savedBy);

    const std::string dwgName = std::string(release) + ".dwg";
    const QvSmartPtr<QvDbDatabase> dwg = readSample(dwgName);
    std::string bytes = fileText(dwgName);
    const QvDwgSummaryInfo section = readDwgSummaryInfo(
        QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())).get());
    const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(dwg.get());
    EXPECT_EQ(info->title(), section.title);
    EXPECT_EQ(info->lastSavedBy(), section.lastSavedBy);
    EXPECT_EQ(info->customCount(), int(section.customProperties.size()));
    EXPECT_EQ(info->lastSavedBy().toUtf8(), savedBy);
  }
}

TEST_F(QvHeaderRoundTripSamplesTest, R12DrawingsAreConvertedOnceToTheCurrentVersion)
{
  for (const char* name : {"r11/entities-2d.dwg", "example_r12.dxf"}) {
    SCOPED_TRACE(name);
    const int before = m_metered->conversions();
    const QvSmartPtr<QvDbDatabase> drawing = readWithMeter(name);
    int maintenance = 0;
    EXPECT_EQ(drawing->fileVersion(&maintenance), kDwgVersionAC1021);
    EXPECT_EQ(maintenance, 1);
    EXPECT_EQ(m_metered->conversions() - before, 1);
  }
  // A 2007 DXF drawing is not converted.
  const int before = m_metered->conversions();
  readWithMeter("example_2007.dxf");
  EXPECT_EQ(m_metered->conversions(), before);
}

namespace {

// The DXF text with line ends made plain.
std::string plainText(const std::string& name)
{
  std::string text;
  for (const char c : fileText(name))
    if (c != '\r')
      text += c;
  return text;
}

// Where the groups of the record of the handle end (the "  0" line of the next record).
std::size_t recordEnd(const std::string& text, const std::string& handle)
{
  const std::size_t at = text.find("\n  5\n" + handle + "\n");
  EXPECT_NE(at, std::string::npos) << handle;
  return text.find("\n  0\n", at + 1) + 1;
}

// The xrecord of the handle with new data after its marker.
void replaceXrecordData(std::string& text, const std::string& handle, const std::string& data)
{
  const std::size_t end = recordEnd(text, handle);
  const std::size_t marker = text.rfind("AcDbXrecord\n", end) + std::string("AcDbXrecord\n").size();
  text.replace(marker, end - marker, data);
}

} // namespace

TEST_F(QvHeaderRoundTripSamplesTest, DamagedStoresWarnAndTheDrawingOpens)
{
  struct Case
  {
    const char* name;
    const char* sample;
    void (*damage)(std::string& text);
    const char* warning;
    void (*check)(QvDbDatabase* drawing);
  };
  const Case cases[] = {
      {"DIMSTYLEDATA cut after a 1070", "example_r14.dxf",
       [](std::string& text) { replaceXrecordData(text, "E58", "1000\nDSTYLE\n1002\n{\n1070\n   340\n"); },
       "Invalid RoundTripR14 data", [](QvDbDatabase* drawing) { EXPECT_EQ(drawing->currentINSUNITS(), 4); }},
      {"COLORDICT naming a layer", "example_r14.dxf",
       [](std::string& text) {
         const std::string entry = "  3\nACAD_COLOR\n350\n6B\n";
         text.erase(text.find(entry), entry.size());
         replaceXrecordData(text, "E59", "340\n10\n");
       },
       "Invalid RoundTripR14 data",
       [](QvDbDatabase* drawing) {
         EXPECT_FALSE(QvDbDictionary::cast(drawing->idFromHandle(QvDbHandleValue(0x10)).fetchObject(kForRead).get()));
         EXPECT_TRUE(namedEntry(drawing, u"ACAD_COLOR") == nullptr ||
                     namedEntry(drawing, u"ACAD_COLOR")->selfId().handleOf().value() != 0x10u);
       }},
      {"DWGPROPS cut in its custom list", "example_r14.dxf",
       [](std::string& text) {
         replaceXrecordData(text, "E5B", "  1\nDWGPROPS COOKIE\n  8\nrurban\n300\nkey=value\n301\nlonely\n");
       },
       nullptr,
       [](QvDbDatabase* drawing) {
         const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(drawing);
         EXPECT_EQ(info->lastSavedBy(), QvString(u"rurban"));
         ASSERT_EQ(info->customCount(), 2);
         QvString value;
         EXPECT_TRUE(info->customValue(u"key", value));
         EXPECT_EQ(value, QvString(u"value"));
         EXPECT_TRUE(info->customValue(u"lonely", value));
         EXPECT_TRUE(value.isEmpty());
       }},
      {"DBColXD with two items", "example_2000.dxf",
       [](std::string& text) {
         text.insert(recordEnd(text, "6B"), "  3\nCUTRED\n350\nDF0\n  0\nDBCOLOR\n  5\nDF0\n330\n6B\n100\nAcDbColor\n"
                                            "1001\nACAD\n1000\nDBColXD\n1070\n1\n1071\n123\n");
       },
       "Invalid ResBuf",
       [](QvDbDatabase* drawing) {
         const QvSmartPtr<QvDbObject> color = drawing->idFromHandle(QvDbHandleValue(0xDF0)).fetchObject(kForRead);
         ASSERT_TRUE(color);
         EXPECT_TRUE(color->objectImpl()->hasXDataText(u"ACAD", u"DBColXD"));
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string text = plainText(test.sample);
    test.damage(text);
    m_metered->warnings.clear();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    QvSmartPtr<QvDbDatabase> drawing = m_metered->makeDatabase(false, 0);
    drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                            nullptr, QvString());
    if (test.warning)
      EXPECT_EQ(warningsOf(test.warning), 1);
    test.check(drawing.get());
  }
}
