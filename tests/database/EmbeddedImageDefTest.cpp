#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DxfGroupsSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "FilingTestSupport.h"
#include "objects/images/EmbeddedImageDef.h"
#include "platform/win32/WinFileTypes.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// Image definitions as drawings keep them, and images held in memory written out
// beside a saved drawing.

namespace {

// The host's services; while names are pretended, files are a set of names and the
// streams opened for writing stay in memory.
class PretendingServices : public QvHostSystemServices
{
public:
  bool canAccessFile(const QvString& name, std::uint32_t access) const override
  {
    if (!pretend)
      return QvHostSystemServices::canAccessFile(name, access);
    asked.push_back(name.toUtf8());
    return existing.count(name.toUtf8()) != 0;
  }
  QvSmartPtr<QvStreamBuf> openFileStream(const QvString& name, std::uint32_t access, int shareMode,
                                          std::uint32_t creation) const override
  {
    if (!pretend)
      return QvHostSystemServices::openFileStream(name, access, shareMode, creation);
    if (failOpen)
      throw QvError(eCantOpenFile);
    opened.push_back({name.toUtf8(), access, shareMode, creation});
    written = QvMemoryStream::makeStream();
    return QvSmartPtr<QvStreamBuf>(written.get());
  }

  struct Open
  {
    std::string name;
    std::uint32_t access;
    int shareMode;
    std::uint32_t creation;
  };
  bool pretend = false;
  bool failOpen = false;
  std::set<std::string> existing;
  mutable std::vector<std::string> asked;
  mutable std::vector<Open> opened;
  mutable QvSmartPtr<QvMemoryStream> written;
};

class EmbeddedImageDefTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    startDatabaseToolkit(&s_system, &createDatabaseModule);
  }
  static void TearDownTestSuite()
  {
    stopDatabaseToolkit();
  }
  void SetUp() override
  {
    s_system.pretend = true;
    s_system.failOpen = false;
    s_system.existing.clear();
    s_system.asked.clear();
    s_system.opened.clear();
    s_system.written = nullptr;
  }
  void TearDown() override { s_system.pretend = false; }

  static QvSmartPtr<EmbeddedImageDef> imageOf(const std::string& bytes, const char16_t* suffix)
  {
    QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream();
    data->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    QvSmartPtr<EmbeddedImageDef> image = EmbeddedImageDef::makeObject();
    image->setSuffix(suffix);
    image->setImageData(data.get());
    return image;
  }
  static std::string contentsOf(QvStreamBuf* stream)
  {
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }

  static inline QvStaticRxObject<PretendingServices> s_system;
  QvStaticRxObject<QvDbHostAppServices> m_host;
};

}

TEST_F(EmbeddedImageDefTest, TakesTheFirstFreeNumberInTheDrawingsFolder)
{
  const struct
  {
    const char16_t* path;
    std::set<std::string> existing;
    const char* expected;
  } cases[] = {
      {u"C:\\dir\\a.dwg", {"C:\\dir\\image0.png"}, "C:\\dir\\image1.png"},
      {u"a.dwg", {}, "image0.png"},
      {u"C:/x\\y/a.dwg", {"C:/x\\y/image0.png", "C:/x\\y/image1.png"}, "C:/x\\y/image2.png"},
      {u"C:\\x/y\\a.dwg", {}, "C:\\x/y\\image0.png"},
      {u"/srv/drawings/", {}, "/srv/drawings/image0.png"},
  };
  for (const auto& c : cases) {
    SetUp();
    s_system.existing = c.existing;
    QvSmartPtr<EmbeddedImageDef> image = imageOf("\x89PNG bytes", u".png");
    // The stream is read from its start, wherever it stands.
    image->imageData()->moveTo(3, 0);
    image->saveBeside(c.path);
    EXPECT_EQ(image->sourceFileName().toUtf8(), c.expected);
    ASSERT_EQ(s_system.opened.size(), 1u);
    EXPECT_EQ(s_system.opened[0].name, c.expected);
    EXPECT_EQ(s_system.opened[0].access, GENERIC_WRITE);
    EXPECT_EQ(s_system.opened[0].shareMode, 0x40);
    EXPECT_EQ(s_system.opened[0].creation, CREATE_NEW);
    EXPECT_EQ(contentsOf(s_system.written.get()), "\x89PNG bytes");
    EXPECT_EQ(s_system.asked.size(), c.existing.size() + 1);
  }
}

TEST_F(EmbeddedImageDefTest, SuffixesThatLeaveTheFolderAreRefused)
{
  QvSmartPtr<EmbeddedImageDef> image = imageOf("bytes", u".jpg");
  for (const char16_t* suffix : {u"/../x.png", u"\\evil.png", u"..png", u".p..ng", u"a/b"}) {
    EXPECT_EQ(errorCodeOf([&] { image->setSuffix(suffix); }), eInvalidInput) << QvString(suffix).toUtf8();
    EXPECT_EQ(image->suffix(), QvString(u".jpg"));
  }
  // Dots that are not a pair are an extension.
  image->setSuffix(u".tar.gz");
  image->saveBeside(u"/d/a.dwg");
  EXPECT_EQ(image->sourceFileName(), QvString(u"/d/image0.tar.gz"));
}

TEST_F(EmbeddedImageDefTest, BoundedNamesAndMissingDataWriteNothing)
{
  // Every number taken: the search ends instead of running on.
  QvSmartPtr<EmbeddedImageDef> image = imageOf("bytes", u".png");
  for (int n = 0; n < EmbeddedImageDef::kMaxFileNumber; ++n)
    s_system.existing.insert("/d/image" + std::to_string(n) + ".png");
  EXPECT_EQ(errorCodeOf([&] { image->saveBeside(u"/d/a.dwg"); }), eCantOpenFile);
  EXPECT_EQ(s_system.asked.size(), std::size_t(EmbeddedImageDef::kMaxFileNumber));

  // A folder too long for a name.
  const QvString longFolder = QvString(u'f', EmbeddedImageDef::kMaxFileNameLength) + u"/a.dwg";
  EXPECT_EQ(errorCodeOf([&] { image->saveBeside(longFolder); }), eInvalidInput);

  QvSmartPtr<EmbeddedImageDef> empty = EmbeddedImageDef::makeObject();
  EXPECT_EQ(errorCodeOf([&] { empty->saveBeside(u"/d/a.dwg"); }), eNullObjectPointer);

  // A failing file service passes through and the source file stays.
  s_system.existing.clear();
  s_system.failOpen = true;
  EXPECT_EQ(errorCodeOf([&] { image->saveBeside(u"/d/a.dwg"); }), eCantOpenFile);
  EXPECT_TRUE(image->sourceFileName().isEmpty());
  EXPECT_TRUE(s_system.opened.empty());
}

TEST_F(EmbeddedImageDefTest, EachSaveWritesANewFileOnDisk)
{
  s_system.pretend = false;
  TempFolder folder;
  folder.write("image0.png", "old");
  QvSmartPtr<QvDbDatabase> database = QvDbDatabase::makeThroughClass();
  QvSmartPtr<EmbeddedImageDef> image = imageOf(std::string("\0\x01\x02png", 6), u".png");
  const QvDbObjectId id = database->addObject(image.get());
  image = nullptr;

  const QvString path = QvString::fromUtf8(folder.file("a.dwg"));
  // A definition open for reading is made writable.
  const struct
  {
    int mode;
    const char* expected;
  } saves[] = {{kForRead, "image1.png"}, {kForWrite, "image2.png"}};
  for (const auto& [mode, expected] : saves) {
    QvSmartPtr<EmbeddedImageDef> opened(EmbeddedImageDef::cast(id.openObjectOrThrow(mode).get()));
    ASSERT_TRUE(opened);
    opened->saveBeside(path);
    EXPECT_EQ(opened->sourceFileName().toUtf8(), folder.file(expected));
    std::ifstream file(folder.file(expected), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), std::string("\0\x01\x02png", 6));
  }
  std::ifstream old(folder.file("image0.png"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
}

TEST_F(EmbeddedImageDefTest, SampleImageDefinitionsMatchTheirDxfTwins)
{
  s_system.pretend = false;
  for (const char* release : {"r14", "2000", "2004", "2007"}) {
    SCOPED_TRACE(release);
    const std::string folder = std::string(release) + "/";
    std::ifstream twin(sampleFile(folder + "Leader.dxf"), std::ios::binary);
    const std::vector<FileRecord> records = recordsOf(std::string(std::istreambuf_iterator<char>(twin), {}));
    std::vector<const FileRecord*> definitions;
    for (const FileRecord& record : records)
      if (record.type == "IMAGEDEF" && record.find(5))
        definitions.push_back(&record);
    ASSERT_FALSE(definitions.empty());

    for (const char* form : {"Leader.dwg", "Leader.dxf"}) {
      SCOPED_TRACE(form);
      QvSmartPtr<QvDbDatabase> drawing = m_host.readFile(
          QvString::fromUtf8(sampleFile(folder + form).string()), kShareDenyWrite, false, QvString());
      for (const FileRecord* expected : definitions) {
        const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(std::stoull(expected->text(5), nullptr, 16)));
        QvSmartPtr<QvDbRasterImageDef> definition(
            QvDbRasterImageDef::cast(id.openObjectOrThrow(kForRead).get()));
        ASSERT_TRUE(definition) << expected->text(5);
        EXPECT_EQ(definition->sourceFileName().toUtf8(), expected->text(1));
        EXPECT_NEAR(definition->pixelDimensions().x, expected->real(10), 1e-9);
        EXPECT_NEAR(definition->pixelDimensions().y, expected->real(20), 1e-9);
        EXPECT_NEAR(definition->pixelSize().x, expected->real(11), 1e-12);
        EXPECT_NEAR(definition->pixelSize().y, expected->real(21), 1e-12);
        EXPECT_EQ(definition->isLoaded(), expected->integer(280) != 0);
        EXPECT_EQ(definition->resolutionUnit(), expected->integer(281));
        if (const auto* loader = dynamic_cast<QvDwgFileLoader*>(drawing->databaseImpl()->filerController())) {
          const auto& improper = loader->improperlyReadIds();
          EXPECT_EQ(std::find(improper.begin(), improper.end(), id), improper.end());
        }
      }
    }
  }
}

namespace {

class RasterImageDefFilingTest : public FilingDatabaseTest, public testing::WithParamInterface<FilingForm>
{
};

const FilingForm kImageDefForms[] = {
    {"DwgR14", &throughDwgFile, kDwgR14},    {"DwgR2007", &throughDwgFile, kDwgR2007},
    {"Copy", &throughCopyFiler, kDwgR2007},  {"DxfR2000", &throughDxfText, kDwgR2000},
    {"BinaryDxf", &throughDxfBinary, kDwgR2007},
};

}

TEST_P(RasterImageDefFilingTest, EveryFieldComesBack)
{
  QvSmartPtr<QvDbRasterImageDef> source = QvDbRasterImageDef::makeObject();
  database->addObject(source.get());
  QvDbRasterImageDefImpl* d = source->imageDefImpl();
  d->classVersion = 3;
  d->pixelDimensions = QvGeVector2d(640, 480);
  d->fileDependency.changeFileName(u"C:\\images\\Plan ü.png", nullptr, false);
  d->loaded = false;
  d->resolutionUnit = 5;
  d->pixelSize = QvGeVector2d(0.25, 0.5);
  const QvDbObjectId id = source->selfId();
  source = nullptr;

  const QvSmartPtr<QvDbRasterImageDef> copy = FilingTest::passThrough<QvDbRasterImageDef>(id, GetParam());
  const QvDbRasterImageDefImpl* back = copy->imageDefImpl();
  EXPECT_EQ(back->classVersion, 3);
  EXPECT_EQ(back->pixelDimensions.x, 640);
  EXPECT_EQ(back->pixelDimensions.y, 480);
  EXPECT_EQ(back->fileDependency.fileName(), QvString(u"C:\\images\\Plan ü.png"));
  EXPECT_FALSE(back->loaded);
  EXPECT_EQ(back->resolutionUnit, 5);
  EXPECT_EQ(back->pixelSize.x, 0.25);
  EXPECT_EQ(back->pixelSize.y, 0.5);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, RasterImageDefFilingTest, testing::ValuesIn(kImageDefForms),
                         [](const testing::TestParamInfo<FilingForm>& info) { return std::string(info.param.name); });
