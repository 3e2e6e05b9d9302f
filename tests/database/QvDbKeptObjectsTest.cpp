#include "FilingTestSupport.h"
#include "QvTestSupport.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "objects/aux/QvDbKeptObjects.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

namespace {

class KeptObjectsTest : public FilingDatabaseTest
{
protected:
  QvSmartPtr<QvDbVbaProject> addProject(std::initializer_list<std::uint8_t> bytes)
  {
    QvSmartPtr<QvDbVbaProject> project = QvDbVbaProject::makeObject();
    database->addObject(project.get());
    QvBinaryData data;
    for (const std::uint8_t byte : bytes)
      data.append(byte);
    project->setProjectData(data);
    return project;
  }

  QvSmartPtr<QvDbFilerController> controllerFor(QvStreamBuf* stream, int version)
  {
    QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream);
    controller->setFileVersion(version, 0);
    controller->setDatabase(database.get());
    return controller;
  }
};

std::vector<std::uint8_t> bytesOf(const QvBinaryData& data)
{
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

// The bytes travel through the DWG record and DXF; a file of the 2004 format keeps them
// in a section of its own, so its record gives none back; a project of 0 bytes stays empty.
TEST_F(KeptObjectsTest, TheVbaProjectKeepsItsBytesThroughEachForm)
{
  const struct
  {
    FilingForm form;
    bool bytesKept;
  } kForms[] = {
      {{"DWG R2000", &throughDwgFile, kDwgR2000}, true},    {{"DWG 2004", &throughDwgFile, kDwgR2004}, false},
      {{"copy", &throughCopyFiler, kDwgR2007}, true},       {{"DXF 2000", &throughDxfText, kDwgR2000}, true},
      {{"binary DXF", &throughDxfBinary, kDwgR2007}, true},
  };
  const std::vector<std::uint8_t> bytes{1, 2, 3, 0xFE, 0xFF};
  const QvDbObjectId full = addProject({1, 2, 3, 0xFE, 0xFF})->selfId();
  const QvDbObjectId empty = addProject({})->selfId();
  for (const auto& row : kForms) {
    SCOPED_TRACE(row.form.name);
    for (const QvDbObjectId& source : {full, empty}) {
      const bool expectBytes = row.bytesKept && source == full;
      EXPECT_EQ(bytesOf(passThrough<QvDbVbaProject>(source, row.form)->projectData()),
                expectBytes ? bytes : std::vector<std::uint8_t>());
    }
  }
  EXPECT_EQ(QvRxClass::findByName(u"AcDbVbaProject")->classOf(), QvDbVbaProject::classDescriptor());
  EXPECT_TRUE(QvRxClass::findByName(u"CAseDLPNTableRecord"));
}

// DXF of a release before 2000 holds no VBA project at all; 310 groups join in order.
TEST_F(KeptObjectsTest, VbaProjectDxfIsEmptyBefore2000AndJoinsItsChunks)
{
  const QvSmartPtr<QvDbVbaProject> project = addProject({1, 2, 3});
  QvSmartPtr<QvMemoryStream> r14 = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> r14Controller = controllerFor(r14.get(), kDwgR14);
  QvSmartPtr<QvDbDxfFiler> r14Writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  r14Writer->setController(r14Controller.get());
  project->writeDxf(r14Writer.get());
  EXPECT_EQ(r14->size(), 0u);

  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = controllerFor(stream.get(), kDwgR2007);
  QvSmartPtr<QvDbDxfFiler> writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  writer->setController(controller.get());
  writer->writeString(0, u"VBA_PROJECT");
  writer->writeSubclassMarker(u"AcDbVbaProject");
  writer->writeInt32(90, 99);
  const std::uint8_t first[] = {7, 8};
  const std::uint8_t second[] = {9};
  writer->writeBinaryChunk(310, first, 2);
  writer->writeBinaryChunk(310, second, 1);
  writer->writeString(0, u"EOF");
  stream->toStart();
  QvSmartPtr<QvDbDxfFiler> reader = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  reader->setController(controller.get());
  ASSERT_EQ(reader->nextCode(), 0);
  reader->readString();
  QvSmartPtr<QvDbVbaProject> copy = QvDbVbaProject::makeObject();
  database->addObject(copy.get());
  EXPECT_EQ(copy->readDxf(reader.get()), eOk);
  EXPECT_EQ(bytesOf(copy->projectData()), std::vector<std::uint8_t>({7, 8, 9}));
}

// A loader that holds a VBA project section.
class SectionLoader : public QvDbFilerController
{
public:
  std::vector<std::uint8_t> vbaProjectSection() override { return section; }
  std::vector<std::uint8_t> section;
};

// A 2004-format record carries only the count: the project takes the loader's section,
// as many bytes as counted and no more than the section holds, and writes its count.
TEST_F(KeptObjectsTest, A2004ProjectTakesItsBytesFromTheFilesSection)
{
  const QvSmartPtr<QvDbVbaProject> source = addProject({1, 2, 3, 0xFE, 0xFF});
  QvSmartPtr<SectionLoader> loader = QvRxObjectImpl<SectionLoader>::createObject();
  loader->setFileVersion(kDwgR2004, 0);
  loader->setDatabase(database.get());
  // The project's record as a 2004 file has it, read by a filer over it.
  const auto recordOf = [&](const QvDbVbaProject* project) {
    QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
    writer->setController(loader.get());
    project->writeDwgData(writer.get());
    const std::vector<std::uint8_t> written = writer->bits().buffer();
    QvSmartPtr<QvDwgFileStream> reader = QvRxObjectImpl<QvDwgFileStream>::createObject();
    reader->openOnBuffer(written.data(), std::uint32_t(written.size()), loader.get());
    reader->bits().setBitLength(writer->bits().bitLength());
    return reader;
  };
  const struct
  {
    std::vector<std::uint8_t> section;
    std::vector<std::uint8_t> kept;
  } cases[] = {
      {{1, 2, 3, 0xFE, 0xFF}, {1, 2, 3, 0xFE, 0xFF}},
      {{1, 2, 3, 0xFE, 0xFF, 0, 0, 0}, {1, 2, 3, 0xFE, 0xFF}},
      {{1, 2}, {1, 2}},
      {{}, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.section.size());
    loader->section = row.section;
    QvSmartPtr<QvDbVbaProject> read = QvDbVbaProject::makeObject();
    database->addObject(read.get());
    ASSERT_EQ(read->readDwgData(recordOf(source.get()).get()), eOk);
    EXPECT_EQ(bytesOf(read->projectData()), row.kept);
    // Its own record counts what it keeps.
    const QvSmartPtr<QvDwgFileStream> own = recordOf(read.get());
    QvSmartPtr<QvDbVbaProject> bare = QvDbVbaProject::makeObject();
    database->addObject(bare.get());
    ASSERT_EQ(bare->QvDbObject::readDwgData(own.get()), eOk);
    EXPECT_EQ(own->readInt32(), std::int32_t(row.kept.size()));
  }
}

// A count beyond the bytes of the record fails the read with a code before the count
// is allocated, in memory and in a DWG file alike.
TEST_F(KeptObjectsTest, AVbaProjectCountBeyondItsRecordFails)
{
  const QvSmartPtr<QvDbVbaProject> project = addProject({});
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(kDwgR2000, 0);
  controller->setDatabase(database.get());
  // A record of the object part, the count and three bytes, read back by a filer like
  // the one that wrote it.
  const auto readRecord = [&](QvDbDwgFiler& writer, QvDbDwgFiler& reader, std::int32_t count, auto&& rewind) {
    project->QvDbObject::writeDwgData(&writer);
    writer.writeInt32(count);
    const std::uint8_t bytes[] = {1, 2, 3};
    writer.writeBytes(bytes, 3);
    rewind();
    QvSmartPtr<QvDbVbaProject> copy = QvDbVbaProject::makeObject();
    database->addObject(copy.get());
    return errorCodeOf([&] {
      if (const int result = copy->readDwgData(&reader))
        throw QvError(result);
    });
  };
  for (const std::int32_t count : {0x7FFFFFFF, 4, -1}) {
    SCOPED_TRACE(count);
    QvDbDwgCopyFiler filer(database.get());
    EXPECT_EQ(readRecord(filer, filer, count, [&] { filer.rewind(); }), count < 0 ? eDwgNeedsRecovery : eEndOfFile);
    QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
    writer->setController(controller.get());
    QvSmartPtr<QvDwgFileStream> reader = QvRxObjectImpl<QvDwgFileStream>::createObject();
    std::vector<std::uint8_t> written;
    EXPECT_EQ(readRecord(*writer, *reader, count,
                         [&] {
                           written = writer->bits().buffer();
                           reader->openOnBuffer(written.data(), std::uint32_t(written.size()), controller.get());
                           reader->bits().setBitLength(writer->bits().bitLength());
                         }),
              eDwgNeedsRecovery);
  }
}

} // namespace
