#include "DxfTestSupport.h"

#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/core/QvDbObjectReactor.h"
#include "database/core/QvDbTransactionReactor.h"
#include "database/core/QvResBuf.h"
#include "database/host/FileStreamBase.h"
#include "fileio/dxf/QvDbDxfWriter.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvMemoryStream.h"
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string sampleBytes(const std::string& name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hostileFixtureBytes(const std::string& name)
{
  std::ifstream in(hostileFixture(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

namespace {

struct ClassRegistration
{
  QvRxClass* (*descriptor)();
  void (*registerClass)();
  void (*unregisterClass)();
};

template <class T>
constexpr ClassRegistration registration()
{
  return {&T::classDescriptor, &T::registerClass, &T::unregisterClass};
}

// Parents before children.
const ClassRegistration kClasses[] = {
    registration<QvDbObject>(),           registration<QvDbObjectReactor>(),
    registration<QvDbDatabase>(),         registration<QvDbDatabaseReactor>(),
    registration<QvDbTransactionReactor>(), registration<QvDbEvalWatcherPE>(),
    registration<QvDbFiler>(),            registration<QvDbDxfFiler>(),
    registration<QvDbFilerController>(),  registration<QvDbDxfWriter>(),
    registration<QvResBuf>(),
};

}

void DxfFilerTest::SetUp()
{
  RuntimeTest::SetUp();
  for (const ClassRegistration& entry : kClasses) {
    if (!entry.descriptor()) {
      entry.registerClass();
      m_unregister.push_back(entry.unregisterClass);
    }
  }
}

void DxfFilerTest::TearDown()
{
  for (auto it = m_unregister.rbegin(); it != m_unregister.rend(); ++it)
    (*it)();
  m_unregister.clear();
  RuntimeTest::TearDown();
}

QvSmartPtr<QvStreamBuf> DxfFilerTest::streamOf(const std::string& bytes)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  return stream;
}

QvSmartPtr<QvStreamBuf> DxfFilerTest::inPlaceStreamOf(const std::string& bytes)
{
  // A file opened for reading is read whole when it opens.
  const TempFolder folder;
  const std::string file = folder.write("drawing.dxf", bytes);
  return openFileStreamOn(QvString::fromUtf8(file), GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
}

std::string DxfFilerTest::bytesOf(QvStreamBuf* stream)
{
  std::string bytes(stream->size(), '\0');
  stream->toStart();
  stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

QvSmartPtr<QvDbFilerController> DxfFilerTest::controllerFor(QvStreamBuf* stream, int version, QvDbDatabase* database)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream);
  controller->setFileVersion(version, 0);
  controller->setDatabase(database);
  return controller;
}
