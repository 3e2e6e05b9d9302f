#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/host/QvDbHostAppServices.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "runtime/QvMemoryStream.h"

namespace {

// A copy filer that reports itself as a file filer, to see the file form.
class FileFormFiler : public QvDbDwgCopyFiler
{
public:
  using QvDbDwgCopyFiler::QvDbDwgCopyFiler;
  int filerKind() const override { return kFileFiler; }
};

// Listens for copies of the object it is added to.
class CopyListener : public QvDbObjectReactor
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  void noteCopied(const QvDbObject* source, const QvDbObject* copy) override { copies.emplace_back(source, copy); }
  std::vector<std::pair<const QvDbObject*, const QvDbObject*>> copies;
};

// A text DXF filer with the controller that holds its stream.
struct TextFiler
{
  QvSmartPtr<QvDbFilerController> controller;
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer;
};

class ObjectFilingTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    m_database = makeFilingDatabase();
  }
  void TearDown() override
  {
    m_database.release();
    FilingTest::TearDown();
  }

  // A text DXF filer of the version over the bytes, reading into this test's database.
  TextFiler makeTextFiler(const std::string& text, int version = kDwgR2007)
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(text.data(), std::uint32_t(text.size()));
    stream->toStart();
    QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream.get());
    controller->setFileVersion(version, 0);
    controller->setDatabase(m_database.get());
    QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    return {controller, filer};
  }
  static std::string written(const TextFiler& filer)
  {
    QvStreamBuf* stream = filer.controller->stream();
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }

  QvSmartPtr<QvDbDatabase> m_database;
};

TEST_F(ObjectFilingTest, DwgObjectPartByVersionAndKind)
{
  QvSmartPtr<TestMarker> marker = addMarker(m_database.get(), "m");
  for (const auto& [version, size] : {std::pair{kDwgR2000, 4 + 8}, std::pair{kDwgR2004, 4 + 1}}) {
    QvDbDwgCopyFiler filer(m_database.get());
    filer.setDwgVersion(version, 0);
    marker->QvDbObject::writeDwgData(&filer);
    EXPECT_EQ(filer.tellBits(), size) << version;
  }

  // A file lists only the reactors that live, the count after them.
  QvSmartPtr<TestMarker> live = addMarker(m_database.get(), "live");
  QvSmartPtr<TestMarker> gone = addMarker(m_database.get(), "gone");
  marker->addPersistentReactor(gone->selfId());
  marker->addPersistentReactor(live->selfId());
  gone->setErased(true);
  FileFormFiler file(m_database.get());
  marker->QvDbObject::writeDwgData(&file);
  file.rewind();
  EXPECT_TRUE(file.readSoftPointerId().isNullId());
  EXPECT_EQ(file.readSoftPointerId(), live->selfId());
  EXPECT_EQ(file.readInt32(), 1);
}

TEST_F(ObjectFilingTest, DxfObjectPartWithItsApplicationGroups)
{
  QvSmartPtr<TestMarker> marker = addMarker(m_database.get(), "m");
  QvSmartPtr<TestMarker> reactor = addMarker(m_database.get(), "r");
  marker->addPersistentReactor(reactor->selfId());
  marker->ensureExtensionDictionary();
  auto output = makeTextFiler(std::string());
  marker->writeDxfData(output.filer.get());
  const QvString handle = marker->selfId().handleOf().toText();
  const std::string expected = "  5\r\n" + handle.toUtf8() + "\r\n102\r\n{ACAD_REACTORS\r\n330\r\n" +
                               reactor->selfId().handleOf().toText().toUtf8() + "\r\n102\r\n}\r\n102\r\n{ACAD_XDICTIONARY\r\n360\r\n" +
                               marker->extensionDictionaryId().handleOf().toText().toUtf8() + "\r\n102\r\n}\r\n330\r\n0\r\n";
  EXPECT_EQ(written(output), expected);

  // An application group's 330 is the owner; the reactor group collects nested ids too.
  auto input = makeTextFiler("5\n2A\n102\n{MYAPP\n330\n1F\n102\n}\n102\n{ACAD_REACTORS\n330\n20\n102\n{NESTED\n"
                             "330\n21\n102\n}\n330\n22\n102\n}\n0\nEND\n");
  QvSmartPtr<TestMarker> read = addMarker(m_database.get(), "read");
  EXPECT_EQ(read->readDxfData(input.filer.get()), eOk);
  EXPECT_EQ(read->ownerIdChecked().handleOf().value(), 0x1Fu);
  QvArray<QvDbObjectId> reactors;
  read->getPersistentReactors(reactors);
  ASSERT_EQ(reactors.length(), 3u);
  EXPECT_EQ(reactors[2].handleOf().value(), 0x22u);
}

// Each object written to a DXF file moves the writer's progress meter on a step.
TEST_F(ObjectFilingTest, WritingAnObjectStepsTheMeter)
{
  struct CountingMeter : QvDbHostAppProgressMeter
  {
    void step() override { ++steps; }
    int steps = 0;
  } meter;
  auto output = makeTextFiler(std::string());
  output.controller->attachDatabase(m_database.get(), &meter);
  output.controller->startMeter(u"Writing");
  const QvDbObjectId id = addMarker(m_database.get(), "n")->selfId();
  for (int round = 0; round < 2; ++round)
    open<TestMarker>(id, kForRead)->writeDxf(output.filer.get());
  EXPECT_EQ(meter.steps, 2);
  output.controller->stopMeter();
  output.controller->detachDatabase();
}

// An object that is neither an entity nor a table record has no R12 form: it reads
// nothing and answers not applicable, and writes nothing.
TEST_F(ObjectFilingTest, TheObjectPartHasNoR12Form)
{
  QvSmartPtr<TestMarker> marker = addMarker(m_database.get(), "m");
  auto input = makeTextFiler("5\n2A\n330\n1F\n0\nEND\n", kDwgR12);
  EXPECT_EQ(marker->readDxf(input.filer.get()), eNotApplicable);
  EXPECT_EQ(input.filer->nextCode(), 5);
  auto output = makeTextFiler(std::string(), kDwgR12);
  marker->writeDxfR12Data(output.filer.get());
  EXPECT_EQ(written(output), "");
}

TEST_F(ObjectFilingTest, ExtensionDictionaryAndItsXrecords)
{
  QvSmartPtr<TestMarker> marker = addMarker(m_database.get(), "m");
  const QvDbObjectId markerId = marker->selfId();
  marker.release();
  QvSmartPtr<TestMarker> reading = open<TestMarker>(markerId, kForRead);
  EXPECT_EQ(errorCodeOf([&] { reading->ensureExtensionDictionary(); }), eNotOpenForWrite);
  reading.release();

  QvSmartPtr<TestMarker> writing = open<TestMarker>(markerId, kForWrite);
  QvSmartPtr<QvDbXrecord> first = writing->extensionXrecord(u"KEY", 1);
  const QvDbObjectId dictionaryId = writing->extensionDictionaryId();
  ASSERT_FALSE(dictionaryId.isNullId());
  EXPECT_EQ(open<QvDbDictionary>(dictionaryId, kForRead)->ownerIdChecked(), markerId);
  EXPECT_FALSE(open<QvDbDictionary>(dictionaryId, kForRead)->isTreatElementsAsHard());
  const QvDbObjectId xrecordId = first->selfId();
  first.release();
  EXPECT_EQ(writing->extensionXrecord(u"key", 4)->selfId(), xrecordId);
  EXPECT_EQ(open<QvDbXrecord>(xrecordId, kForRead)->cloningMergeStyle(), 4);
  EXPECT_TRUE(writing->fieldDictionaryId().isNullId());
  EXPECT_FALSE(writing->releaseExtensionDictionary());

  open<QvDbDictionary>(dictionaryId, kForWrite)->removeAll();
  EXPECT_TRUE(writing->releaseExtensionDictionary());
  EXPECT_TRUE(writing->extensionDictionaryId().isNullId());
  // Asking again revives the erased dictionary, empty.
  writing->ensureExtensionDictionary();
  EXPECT_EQ(writing->extensionDictionaryId(), dictionaryId);
  EXPECT_EQ(open<QvDbDictionary>(dictionaryId, kForRead)->numEntries(), 0u);
  EXPECT_TRUE(open<QvDbDictionary>(dictionaryId, kForRead)->isTreatElementsAsHard());
}

TEST_F(ObjectFilingTest, FilingVersionOfObjectsFiledWithTheirClassVersion)
{
  QvSmartPtr<TestMarker> marker = addMarker(m_database.get(), "m");
  marker->objectImpl()->setStatus(kStatusFilesWithClassVersion, true);
  QvDbDwgCopyFiler filer;
  filer.setDwgVersion(kDwgR2000, 0);
  EXPECT_EQ(marker->filingVersion(&filer), kDwgR2007);
  marker->objectImpl()->setStatus(kStatusFilesWithClassVersion, false);
  EXPECT_EQ(marker->filingVersion(&filer), kDwgR2000);
}

TEST_F(ObjectFilingTest, CopyingContentsTellsTheListeners)
{
  QvSmartPtr<TestMarker> source = addMarker(m_database.get(), "s", 7);
  source->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufInt16(1070, 3)}).get());
  QvSmartPtr<TestMarker> target = addMarker(m_database.get(), "t");
  CopyListener listener;
  target->addReactor(&listener);
  target->copyContentsFrom(source.get());
  EXPECT_EQ(target->value(), 7);
  EXPECT_EQ(describe(target->getXData().get()), describe(source->getXData().get()));
  target->copyContentsFrom(target.get());
  ASSERT_EQ(listener.copies.size(), 2u);
  EXPECT_EQ(listener.copies[1].first, target.get());
  EXPECT_EQ(listener.copies[1].second, target.get());
  target->removeReactor(&listener);

  EXPECT_EQ(errorCodeOf([&] { target->copyContentsFrom(nullptr); }), eNullObjectPointer);
  QvSmartPtr<QvDbDatabase> other = makeFilingDatabase();
  QvSmartPtr<TestMarker> stranger = addMarker(other.get(), "x");
  EXPECT_EQ(errorCodeOf([&] { target->copyContentsFrom(stranger.get()); }), eWrongDatabase);
}

TEST_F(ObjectFilingTest, CopyFilerKeepsTextsOfAnyLength)
{
  QvDbDwgCopyFiler filer;
  const QvString pages(u'p', 300);
  const QvString beyondSixteenBits(u'q', 70000);
  filer.writeString(pages);
  filer.writeString(beyondSixteenBits);
  filer.rewind();
  EXPECT_EQ(filer.readString(), pages);
  EXPECT_EQ(filer.readString(), beyondSixteenBits);
  EXPECT_EQ(errorCodeOf([&] { filer.readString(); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { filer.seekBits(0, kSeekFromEnd); }), eInvalidInput);
}

}
