#include "database/dictionaries/QvDbDictionary.h"
#include "objects/render/QvDbLightList.h"
#include "RenderTestSupport.h"

// Light lists: their DXF entries after the count, DWG and copies, hostile counts, and the
// releases that drop them.

namespace {

class LightListTest : public RenderTest
{
protected:
  static QvArray<LightListEntry> entries(std::initializer_list<std::pair<std::uint64_t, const char16_t*>> items)
  {
    QvArray<LightListEntry> lights;
    for (const auto& [handle, name] : items)
      lights.append(LightListEntry{QvDbHandleValue(handle), name});
    return lights;
  }
  static std::string namesOf(const QvDbLightList* list)
  {
    std::string names;
    for (const LightListEntry& entry : list->lights())
      names += entry.handle.toText().toUtf8() + ":" + entry.name.toUtf8() + " ";
    return names;
  }
};

TEST_F(LightListTest, DxfEntriesComeAfterTheirCount)
{
  const struct
  {
    const char* groups;
    int result;
    std::int32_t header;
    const char* names;
  } cases[] = {
      {"90\n7\n90\n2\n5\n2A\n1\nLamp\n5\n2B\n1\nSun\n", eOk, 7, "2A:Lamp 2B:Sun "},
      {"90\n7\n90\n2\n5\n2A\n1\nLamp\n5\n2B\n1\nSun\n5\n2C\n1\nMore\n", eBadDxfSequence, 7, "2A:Lamp 2B:Sun "},
      // A first 90 of -1 takes the next as the header value too.
      {"90\n-1\n90\n4\n5\n2A\n1\nLamp\n", eBadDxfSequence, 4, ""},
      {"90\n-1\n90\n4\n90\n1\n5\n2A\n1\nLamp\n", eOk, 4, "2A:Lamp "},
      {"5\n2A\n1\nLamp\n", eBadDxfSequence, 0, ""},
      // A count beyond the entries reserves nothing.
      {"90\n0\n90\n2147483647\n5\n2A\n1\nLamp\n", eOk, 0, "2A:Lamp "},
  };
  for (const auto& c : cases) {
    const QvSmartPtr<QvDbLightList> list =
        fromDxfText<QvDbLightList>(std::string("0\nLIGHTLIST\n5\n7A0\n100\nAcDbLightList\n") + c.groups);
    EXPECT_EQ(lastResult(), c.result) << c.groups;
    EXPECT_EQ(list->headerValue(), c.header) << c.groups;
    EXPECT_EQ(namesOf(list.get()), c.names) << c.groups;
  }
  fromDxfText<QvDbLightList>("0\nLIGHTLIST\n5\n7A1\n90\n1\n");
  EXPECT_EQ(lastResult(), eBadDxfSequence) << "no marker";
}

TEST_F(LightListTest, ListsTravelWholeAndReplaceWhatWasThere)
{
  QvSmartPtr<QvDbLightList> list = added<QvDbLightList>();
  list->setHeaderValue(3);
  list->setLights(entries({{0x2A, u"Lamp"}, {0x2B, u"Sun"}, {0x2C, u""}}));
  for (const QvSmartPtr<QvDbLightList>& read : {throughDwgFile(list.get(), kDwgR2007), throughCopy(list.get()),
                                                fromDxfText<QvDbLightList>(dxfOf(list.get(), DxfForm::text))}) {
    EXPECT_EQ(read->headerValue(), 3);
    EXPECT_EQ(namesOf(read.get()), "2A:Lamp 2B:Sun 2C: ");
  }
  QvSmartPtr<QvDbLightList> longer = added<QvDbLightList>();
  longer->setLights(entries({{1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}, {5, u"e"}}));
  QvDbDwgCopyFiler filer(m_database.get());
  list->writeDwgData(&filer);
  filer.rewind();
  EXPECT_EQ(longer->readDwgData(&filer), eOk);
  EXPECT_EQ(namesOf(longer.get()), "2A:Lamp 2B:Sun 2C: ");
}

TEST_F(LightListTest, HostileCountsFailWithACode)
{
  for (const std::int32_t count : {std::int32_t(0x80000000u), 0x7FFFFFFF, 2}) {
    QvSmartPtr<QvDbLightList> source = added<QvDbLightList>();
    QvDbDwgCopyFiler filer(m_database.get());
    source->QvDbObject::writeDwgData(&filer);
    filer.writeInt32(0);
    filer.writeInt32(count);
    filer.writeHandle(QvDbHandleValue(0x2A));
    filer.writeString(u"Lamp");
    filer.rewind();
    QvSmartPtr<QvDbLightList> read = added<QvDbLightList>();
    EXPECT_NE(errorCodeOf([&] { read->readDwgData(&filer); }), eOk) << count;
  }
  // A file's count is checked against the data left before anything is made.
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(kDwgR2007, 0);
  controller->setDatabase(m_database.get());
  QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
  stream->setController(controller.get());
  QvSmartPtr<QvDbLightList> source = added<QvDbLightList>();
  source->QvDbObject::writeDwgData(stream.get());
  stream->writeInt32(0);
  stream->writeInt32(1000000);
  stream->rewind();
  QvSmartPtr<QvDbLightList> read = added<QvDbLightList>();
  EXPECT_EQ(errorCodeOf([&] { read->readDwgData(stream.get()); }), eDwgNeedsRecovery);
}

TEST_F(LightListTest, OlderReleasesDropTheListUnlessTheyKeepRoundTripData)
{
  const struct
  {
    int version;
    bool keep;
    bool kept;
  } cases[] = {{kDwgR2000, true, true}, {kDwgR2000, false, false}, {16, true, false}, {kDwgR2004, false, true}};
  for (const auto& c : cases) {
    m_database->hostServices()->setSAVEROUNDTRIP(c.keep);
    QvSmartPtr<QvDbLightList> list = QvDbLightList::makeObject();
    const QvDbObjectId id = addToDrawing(list.get());
    const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
    const QvString key = named->entryNameOf(id);
    list->objectImpl()->writeRoundTripData(list.get(), 0, c.version);
    EXPECT_EQ(named->getAt(key) == id, c.kept) << c.version << " " << c.keep;
  }
}

} // namespace
