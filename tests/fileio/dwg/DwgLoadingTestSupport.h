#pragma once
#include "database/classes/QvAcadModule.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DwgSamples.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the toolkit with its database module for the suite; drawings are read through
// the host services as the program reads them.
class DwgLoadingTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { startDatabaseToolkit(&s_system, &createDatabaseModule); }
  static void TearDownTestSuite() { stopDatabaseToolkit(); }

  // The sample's path; a missing sample fails the test.
  static QvString samplePath(const std::string& name)
  {
    const std::filesystem::path path = sampleFile(name);
    if (path.empty())
      ADD_FAILURE() << "missing sample " << name;
    return QvString::fromUtf8(path.string());
  }
  QvSmartPtr<QvDbDatabase> readSample(const std::string& name, bool partial = false)
  {
    return m_host.readFile(samplePath(name), kShareDenyWrite, partial, QvString());
  }

  // The drawing of the bytes, read in full as a file's are.
  QvSmartPtr<QvDbDatabase> readBytes(std::vector<std::uint8_t>& bytes)
  {
    QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
    drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                            nullptr, QvString());
    return drawing;
  }

  // How many objects a partial load left in the file.
  static int objectsInFile(QvDbDatabase* drawing)
  {
    int inFile = 0;
    drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
      if (stub->flags & kStubInFile)
        ++inFile;
    });
    return inFile;
  }

  static inline QvStaticRxObject<QvHostSystemServices> s_system;
  QvStaticRxObject<QvDbHostAppServices> m_host;
};
