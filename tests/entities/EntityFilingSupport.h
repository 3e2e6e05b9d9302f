#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "DxfGroupsSupport.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "QvTestSupport.h"
#include "SplitDwgFileStream.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

// The lines of a sample's record with the handle and the records that follow it up to
// and including its SEQEND, then EOF.
inline std::string cutSequence(const std::string& sample, const std::string& handle)
{
  std::ifstream in(sampleFile(sample));
  EXPECT_TRUE(in) << sample;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  auto trimmed = [](std::string text) { return text.erase(0, text.find_first_not_of(' ')); };
  std::string cut;
  for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
    if (trimmed(lines[i]) != "0" || lines[i + 1] != "POLYLINE" || lines[i + 3] != handle)
      continue;
    bool inSequenceEnd = false;
    for (std::size_t j = i; j + 1 < lines.size(); j += 2) {
      if (trimmed(lines[j]) == "0" && j > i && (inSequenceEnd || lines[j + 1] == "SEQEND")) {
        if (inSequenceEnd)
          break;
        inSequenceEnd = true;
      }
      cut += lines[j] + "\n" + lines[j + 1] + "\n";
    }
    return cut + "0\nEOF\n";
  }
  ADD_FAILURE() << "no POLYLINE " << handle << " in " << sample;
  return cut;
}

// The DWG versions whose forms differ: R13, R14, R2000, R2004, R2007.
inline constexpr int kDwgVersions[] = {kDwgAC1012, kDwgR14, kDwgR2000, kDwgR2004, kDwgR2007};

// Loads the records that follow an owner's in a DXF file, as a DXF loader does: each
// record is made as the next class the test expects and reads itself.
class SequenceController : public QvDbFilerController
{
public:
  void expect(std::initializer_list<QvRxClass*> classes) { m_classes.assign(classes); }
  void expect(const std::vector<QvRxClass*>& classes) { m_classes.assign(classes.begin(), classes.end()); }
  void setFiler(QvDbDxfFiler* filer) { m_filer = filer; }
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t) override
  {
    if (m_classes.empty() || m_filer->nextCode() != 0)
      return QvSmartPtr<QvDbObject>();
    m_filer->readString();
    QvSmartPtr<QvDbObject> object(m_classes.front()->instantiate().get());
    m_classes.pop_front();
    database()->addObject(object.get());
    object->readDxf(m_filer);
    return object;
  }

private:
  std::deque<QvRxClass*> m_classes;
  QvDbDxfFiler* m_filer = nullptr;
};

enum class DxfEncoding
{
  Text,
  Binary,
};

// Runs each test on a database with the tables, layers and linetypes of FilingTest.
class EntityFilingTest : public FilingTest
{
protected:
  void SetUp() override
  {
    FilingTest::SetUp();
    database = makeFilingDatabase();
  }
  void TearDown() override
  {
    filer = nullptr;
    controller = nullptr;
    m_fileControllers.clear();
    database = nullptr;
    FilingTest::TearDown();
  }

  // A new entity of the class in the database, open for write.
  template <class T>
  QvSmartPtr<T> added()
  {
    QvSmartPtr<T> entity = T::makeObject();
    database->addObject(entity.get());
    return entity;
  }

  // Closes the entity (its last reference goes) and opens it again for read, as a save
  // finds it.
  template <class T>
  static QvSmartPtr<T> reopened(QvSmartPtr<T>& entity)
  {
    const QvDbObjectId id = entity->objectImpl()->objectId();
    entity = nullptr;
    return QvSmartPtr<T>(id.openObjectOrThrow(kForRead).get());
  }

  // An empty stream of the DWG form of a drawing file of the version, whose controller
  // names the test's database and lives as long as the test.
  QvSmartPtr<SplitDwgFileStream> dwgFileStream(int version)
  {
    QvSmartPtr<QvDbFilerController> fileController = QvRxObjectImpl<QvDbFilerController>::createObject();
    fileController->setFileVersion(version, 0);
    fileController->setDatabase(database.get());
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(fileController.get());
    m_fileControllers.push_back(fileController);
    return stream;
  }

  // Writes the entity's fields in the DWG form of a drawing file of the version and
  // reads them into a new entity of its class.
  template <class T>
  QvSmartPtr<T> throughDwgFile(const T* source, int version)
  {
    QvSmartPtr<SplitDwgFileStream> stream = dwgFileStream(version);
    source->writeDwgData(stream.get());
    const std::uint64_t bits = stream->rewind();
    QvSmartPtr<T> copy = added<T>();
    copy->readDwgData(stream.get());
    EXPECT_EQ(stream->bits().tellBits(), bits) << "version " << version;
    return copy;
  }

  // Opens a DXF filer of the form and version over the bytes (an empty stream to write).
  void openDxf(int version, DxfEncoding form = DxfEncoding::Text, const std::string& bytes = std::string())
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    if (!bytes.empty())
      stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    stream->toStart();
    controller = QvRxObjectImpl<SequenceController>::createObject();
    controller->setStream(stream.get());
    controller->setFileVersion(version, 0);
    controller->setDatabase(database.get());
    if (form == DxfEncoding::Binary)
      filer = QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(version >= kDwgAC1012 ? 2 : 1);
    else
      filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    controller->setFiler(filer.get());
  }
  // The whole object written to DXF of the version, then EOF; the filer is left open
  // on the written bytes.
  std::string writtenDxf(const QvDbObject* object, int version, DxfEncoding form = DxfEncoding::Text)
  {
    openDxf(version, form);
    object->writeDxf(filer.get());
    filer->writeString(0, u"EOF");
    QvStreamBuf* stream = controller->stream();
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
  // Reads the record that the filer stands at (its group 0 first) into a new entity.
  template <class T>
  QvSmartPtr<T> readRecord()
  {
    EXPECT_EQ(filer->nextCode(), 0);
    filer->readString();
    QvSmartPtr<T> entity = added<T>();
    EXPECT_EQ(entity->readDxf(filer.get()), eOk);
    return entity;
  }
  // Writes the object to DXF and reads it back into a new entity of its class.
  template <class T>
  QvSmartPtr<T> throughDxf(const T* source, int version, DxfEncoding form = DxfEncoding::Text)
  {
    const std::string bytes = writtenDxf(source, version, form);
    openDxf(version, form, bytes);
    return readRecord<T>();
  }

  QvSmartPtr<QvDbDatabase> database;
  QvSmartPtr<SequenceController> controller;
  QvSmartPtr<QvDbDxfFiler> filer;
  // The controllers of the DWG file streams made.
  std::vector<QvSmartPtr<QvDbFilerController>> m_fileControllers;
};
