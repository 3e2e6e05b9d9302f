#include "database/filers/QvDbDwgCopyFiler.h"
#include "entities/EntityFilingSupport.h"
#include "objects/values/QvValue.h"
#include "ZoneGuard.h"

#include <functional>
#include <string>
#include <vector>

// Typed values: the display texts of their format codes, their DWG forms before and from
// 2007, their DXF groups and result-buffer chains, and what hostile records and formats do.

namespace {

class ValueTest : public EntityFilingTest
{
protected:
  // The value written in DWG of the version, as the int32 words a copy filer gives back.
  std::vector<std::int32_t> dwgWords(const QvValue* value, int version, int words)
  {
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(version, 0);
    value->writeDwgData(&filer);
    filer.rewind();
    std::vector<std::int32_t> read;
    for (int i = 0; i < words; ++i)
      read.push_back(filer.readInt32());
    return read;
  }
  QvSmartPtr<QvValue> throughDwg(const QvValue* value, int version)
  {
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(version, 0);
    value->writeDwgData(&filer);
    filer.rewind();
    QvSmartPtr<QvValue> copy = QvValue::makeValue();
    copy->readDwgData(&filer);
    return copy;
  }
  std::string dxfOf(const QvValue* value, int version)
  {
    openDxf(version);
    value->writeDxfData(filer.get());
    filer->writeString(0, u"EOF");
    QvStreamBuf* stream = controller->stream();
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
  QvSmartPtr<QvValue> fromDxf(const std::string& bytes, int version)
  {
    openDxf(version, DxfEncoding::Text, bytes);
    QvSmartPtr<QvValue> value = QvValue::makeValue();
    value->readDxfData(filer.get());
    return value;
  }
  static std::vector<Group> groupsOf(const std::string& bytes)
  {
    return recordsOf("0\nVALUE\n" + bytes).front().groups;
  }
};

QvString formatted(const std::function<void(QvValue&)>& set, const char16_t* format)
{
  QvSmartPtr<QvValue> value = QvValue::makeValue();
  set(*value);
  QvString text;
  EXPECT_TRUE(value->format(format, text));
  return text;
}

TEST_F(ValueTest, FormatCodesMakeTheDisplayTexts)
{
  const auto longOf = [](std::int32_t v) { return [v](QvValue& value) { value.setLong(v); }; };
  const auto realOf = [](double v) { return [v](QvValue& value) { value.setReal(v); }; };
  const auto path = [](QvValue& value) { value.setText(u"C:\\dwg\\plan.dwg"); };
  struct Case
  {
    std::function<void(QvValue&)> set;
    const char16_t* format;
    const char* expected;
  };
  const Case cases[] = {
      // Sizes divide by the powers the stored display texts were made with.
      {longOf(5000), u"%.1f KB%by2", "2.4 KB"},
      {longOf(5000), u"%d%by1", "5000"},
      {longOf(5000), u"%.2f%by3", "0.00"},
      {longOf(1), u"%bl3", "On"},
      {longOf(1), u"%tc1%bl1", "TRUE"},
      {longOf(0), u"%bl2", "No"},
      {longOf(0), u"%bl9", "0"},
      {longOf(42), u"", "42"},
      {longOf(42), u"#%05d items", "#00042 items"},
      {path, u"%fn2", "plan"},
      {path, u"%fn6", "plan.dwg"},
      {path, u"%fn7", "C:\\dwg\\plan.dwg"},
      {path, u"%fn0", "C:\\dwg"},
      {path, u"%tc1", "C:\\DWG\\PLAN.DWG"},
      {realOf(2.5), u"%.2f", "2.50"},
      {realOf(2.5), u"q%f", "2.5"},
      {realOf(2.5), u"", "2.5"},
      {realOf(2.5), u"%lu2%pr3", "2.500"},
      {realOf(2.5), u"%lu2%pr1%ct8[10]%ps[L=, m]", "L=25.0 m"},
      {realOf(1.5), u"%lu2%pr0%ct2", "18"},
      {realOf(1234567.891), u"%lu2%pr2%th44", "1,234,567.89"},
      {[](QvValue& value) { value.setPoint2d(QvGePoint2d(1234, 2)); }, u"%lu2%pr0%pt3%ls59%th44", "1234;2"},
      {[](QvValue& value) { value.setPoint3d(QvGePoint3d(1, 2.5, -3)); }, u"%lu2%pr2%pt7%ls44", "1.00,2.50,-3.00"},
      {[](QvValue& value) { value.setPoint2d(QvGePoint2d(1, 2)); }, u"%lu2%pr1%pt3%ls59", "1.0;2.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatted(c.set, c.format).toUtf8(), c.expected) << QvString(c.format).toUtf8();
}

TEST_F(ValueTest, FileFormatsAreNeverPrintfFormats)
{
  // Text from a file meets no printf call: one checked conversion takes the one value,
  // all else is copied; "%n" writes nothing and "%s" reads nothing.
  struct Case
  {
    std::function<void(QvValue&)> set;
    const char16_t* format;
    const char* expected;
  };
  const Case cases[] = {
      {[](QvValue& value) { value.setLong(7); }, u"%s%s%n%999999d", "%s%s%n%999999d"},
      {[](QvValue& value) { value.setLong(7); }, u"%d %d %*d %%", "7 %d %*d %"},
      {[](QvValue& value) { value.setReal(0.5); }, u"%s%s%n%999999d", "%s%s%n%999999d"},
      {[](QvValue& value) { value.setReal(0.5); }, u"%n%.3f%f", "%n0.500%f"},
      {[](QvValue& value) { value.setLong(5000); }, u"%s%n%by2", "%s%n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatted(c.set, c.format).toUtf8(), c.expected) << QvString(c.format).toUtf8();
}

TEST_F(ValueTest, DisplayTextIsMadeAnewEachTime)
{
  QvSmartPtr<QvValue> value = QvValue::makeValue();
  value->setLong(5000);
  value->setFormatString(u"%.1f KB%by2");
  EXPECT_EQ(value->getDisplayText(), QvString(u"2.4 KB"));
  EXPECT_EQ(value->getDisplayText(), QvString(u"2.4 KB"));
  // A point without units keeps the text it came with; format itself refuses it.
  QvSmartPtr<QvValue> point = QvValue::makeValue();
  point->setPoint3d(QvGePoint3d(1, 2, 3));
  QvString text;
  EXPECT_EQ(errorCodeOf([&] { point->format(QvString(), text); }), eInvalidInput);
  EXPECT_TRUE(point->getDisplayText().isEmpty());
}

TEST_F(ValueTest, DatesKeepTheirTextThroughDwgInEveryZone)
{
  // 5 March 2024 12:34:56 universal time.
  constexpr std::int64_t kSeconds = 1709642096;
  const struct
  {
    const char* zone;
    const char* expected;
  } zones[] = {{"America/Los_Angeles", "05/03/2024 04:34"}, {"Asia/Kolkata", "05/03/2024 18:04"}};
  for (const auto& zone : zones) {
    ZoneGuard guard(zone.zone);
    QvSmartPtr<QvValue> value = QvValue::makeValue();
    value->setDate(kSeconds);
    value->setFormatString(u"dd/MM/yyyy HH:mm");
    EXPECT_EQ(value->getDisplayText().toUtf8(), zone.expected) << zone.zone;
    for (int version : {kDwgR2004, kDwgR2007}) {
      QvSmartPtr<QvValue> copy = throughDwg(value.get(), version);
      EXPECT_EQ(copy->datum().readInt64(), kSeconds) << zone.zone << " " << version;
      copy->setFormatString(u"dd/MM/yyyy HH:mm");
      EXPECT_EQ(copy->getDisplayText().toUtf8(), zone.expected) << zone.zone << " " << version;
    }
    QvSmartPtr<QvValue> copy = fromDxf(dxfOf(value.get(), kDwgR2007) + "0\nEOF\n", kDwgR2007);
    EXPECT_EQ(copy->datum().readInt64(), kSeconds) << zone.zone;
  }
  ZoneGuard guard("UTC");
  const auto dated = [](QvValue& value) { value.setDate(kSeconds); };
  EXPECT_EQ(formatted(dated, u"").toUtf8(), "Tuesday, March 5, 2024 12:34:56");
  EXPECT_EQ(formatted(dated, u"HH:mm:ss dddd d MMM yy").toUtf8(), "Tuesday 5 Mar 24 12:34:56");
  EXPECT_EQ(formatted(dated, u"'Day' d, h:mm tt").toUtf8(), "Day 5, 12:34 PM");
  EXPECT_EQ(formatted(dated, u"%Y-%m-%d %H:%M %q").toUtf8(), "2024-03-05 12:34 %q");
}

TEST_F(ValueTest, NewValuesFileAsTheirVersionSays)
{
  const QvSmartPtr<QvValue> value = QvValue::makeValue();
  EXPECT_EQ(value->dataType(), QvValue::kGeneral);
  EXPECT_EQ(dwgWords(value.get(), kDwgR2004, 2), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(dwgWords(value.get(), kDwgR2007, 3), (std::vector<std::int32_t>{1, 512, 0}));
  QvSmartPtr<QvValue> copy = throughDwg(value.get(), kDwgR2007);
  EXPECT_EQ(copy->flags(), 1);
  EXPECT_EQ(copy->dataType(), QvValue::kGeneral);
  value->setText(u"ab");
  EXPECT_EQ(dwgWords(value.get(), kDwgR2007, 3), (std::vector<std::int32_t>{0, 4, 6}));
  // Setting the datum leaves the display text as it was: none is filed.
  EXPECT_TRUE(value->displayText().isEmpty());
  EXPECT_TRUE(throughDwg(value.get(), kDwgR2007)->displayText().isEmpty());
  EXPECT_EQ(dwgWords(value.get(), kDwgR2004, 2), (std::vector<std::int32_t>{4, 3}));

  // The field value files exactly like the value.
  const QvSmartPtr<QvFieldValue> fieldValue = QvFieldValue::makeFieldValue();
  EXPECT_EQ(dwgWords(fieldValue.get(), kDwgR2007, 3), (std::vector<std::int32_t>{1, 512, 0}));
  EXPECT_TRUE(QvValue::cast(fieldValue.get()));
}

TEST_F(ValueTest, EveryKindTravelsThroughEveryForm)
{
  const QvSmartPtr<QvValue> owner = QvValue::makeValue();
  const QvDbObjectId id = database->layerTableId();
  const std::function<void(QvValue&)> kinds[] = {
      [](QvValue& v) { v.setLong(-12); },
      [](QvValue& v) { v.setReal(0.125); },
      [](QvValue& v) { v.setText(u"text \u00e9"); },
      [](QvValue& v) { v.setDate(1709642096); },
      [](QvValue& v) { v.setPoint2d(QvGePoint2d(1.5, -2)); },
      [](QvValue& v) { v.setPoint3d(QvGePoint3d(1, 2, 3)); },
      [&](QvValue& v) { v.setObjectId(id); },
  };
  for (const auto& set : kinds) {
    QvSmartPtr<QvValue> value = QvValue::makeValue();
    value->setFormatString(u"%lu2");
    set(*value);
    // The display text made as a caller that shows the value makes it.
    value->getDisplayText();
    for (int version : {kDwgR2004, kDwgR2007}) {
      const QvSmartPtr<QvValue> dwg = throughDwg(value.get(), version);
      const QvSmartPtr<QvValue> dxf = fromDxf(dxfOf(value.get(), version) + "0\nEOF\n", version);
      for (const QvValue* copy : {dwg.get(), dxf.get()}) {
        EXPECT_EQ(copy->dataType(), value->dataType()) << version;
        EXPECT_EQ(copy->datum().type(), value->datum().type()) << value->dataType() << " " << version;
        EXPECT_EQ(copy->formatString(), QvString(version == kDwgR2007 ? u"%lu2" : u"")) << version;
        // A value files the text it shows, not an empty one (older forms keep no text).
        if (version == kDwgR2007) {
          if (value->dataType() != QvValue::kObjectId)
            EXPECT_FALSE(copy->displayText().isEmpty()) << value->dataType();
          EXPECT_EQ(copy->displayText(), value->displayText()) << value->dataType();
        }
      }
    }
    const QvSmartPtr<QvValue> chained = QvValue::makeValue();
    chained->setFromResBufChain(value->resBufChain().get(), database.get());
    EXPECT_EQ(chained->datum().type(), value->datum().type()) << value->dataType();
    QvString expected, read;
    if (value->dataType() != QvValue::kObjectId) {
      value->format(u"%lu2", expected);
      chained->format(u"%lu2", read);
      EXPECT_EQ(read, expected) << value->dataType();
    }
  }
}

TEST_F(ValueTest, LongTextsGoToDxfInChunks)
{
  QvSmartPtr<QvValue> value = QvValue::makeValue();
  const QvString text(u'x', 600);
  value->setText(text);
  const std::vector<Group> groups = groupsOf(dxfOf(value.get(), kDwgR2007));
  std::vector<std::pair<int, std::size_t>> chunks;
  for (const Group& group : groups)
    if (group.code == 1 || group.code == 2)
      chunks.emplace_back(group.code, group.value.size());
  EXPECT_EQ(chunks, (std::vector<std::pair<int, std::size_t>>{{2, 250}, {2, 250}, {1, 100}}));
  EXPECT_EQ(fromDxf(dxfOf(value.get(), kDwgR2007) + "0\nEOF\n", kDwgR2007)->datum().readString(), text);
  // Files before 2007 end the value at its datum: what follows is the caller's.
  openDxf(kDwgR2004, DxfEncoding::Text, " 90\n1\n 91\n5\n300\nafter\n0\nEOF\n");
  QvSmartPtr<QvValue> older = QvValue::makeValue();
  older->readDxfData(filer.get());
  EXPECT_EQ(older->datum().readInt32(), 5);
  EXPECT_EQ(filer->nextCode(), 300);
}

TEST_F(ValueTest, HostileRecordsFailWithACode)
{
  struct Case
  {
    const char* name;
    int version;
    std::vector<std::int32_t> words;
  };
  const Case cases[] = {
      {"buffer longer than its record", kDwgR2007, {0, 512, 1 << 30, 7}},
      {"huge text", kDwgR2004, {4, 0x7FFFFFF0}},
      {"negative point", kDwgR2007, {0, 32, -5}},
      {"date past the end", kDwgR2004, {8, 64, 1}},
  };
  for (const Case& c : cases) {
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(c.version, 0);
    for (std::int32_t word : c.words)
      filer.writeInt32(word);
    filer.rewind();
    QvSmartPtr<QvValue> value = QvValue::makeValue();
    EXPECT_NE(errorCodeOf([&] { value->readDwgData(&filer); }), eOk) << c.name;
  }
  // Short chunks read no further than their bytes: a date of 3 bytes is date 0, a point
  // of 8 bytes has y 0.
  QvDbDwgCopyFiler filer(database.get());
  filer.setDwgVersion(kDwgR2007, 0);
  filer.writeInt32(0);
  filer.writeInt32(8);
  filer.writeInt32(3);
  filer.writeBytes("\1\2\3", 3);
  filer.writeInt32(0);
  filer.writeString(QvString());
  filer.writeString(QvString());
  filer.writeInt32(0);
  filer.writeInt32(16);
  filer.writeInt32(8);
  const double x = 4.0;
  filer.writeBytes(&x, 8);
  filer.writeInt32(0);
  filer.writeString(QvString());
  filer.writeString(QvString());
  filer.rewind();
  QvSmartPtr<QvValue> date = QvValue::makeValue();
  date->readDwgData(&filer);
  EXPECT_EQ(date->datum().readInt64(), 0);
  QvSmartPtr<QvValue> point = QvValue::makeValue();
  point->readDwgData(&filer);
  EXPECT_EQ(point->datum().getPoint2d().x, 4.0);
  EXPECT_EQ(point->datum().getPoint2d().y, 0.0);
}

} // namespace
