#include "database/host/QvDwgVersion.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "RecoverTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// How many threads take object records out of the file, for the scope.
class RecordThreads
{
public:
  explicit RecordThreads(unsigned threads)
      : m_before(dwgRecordThreads())
  {
    setDwgRecordThreads(threads);
  }
  ~RecordThreads() { setDwgRecordThreads(m_before); }

private:
  unsigned m_before;
};

constexpr unsigned kSeveralThreads = 4;

// The whole object in DWG form, as hexadecimal bytes. (Its DXF form would do as well,
// but writes the time of the write into the ACIS data of solids.)
std::string dwgFormOf(const QvDbObject* object, QvDbDatabase* drawing)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(kDwgVersionAC1015, 0);
  controller->setDatabase(drawing);
  QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  writer->setController(controller.get());
  object->writeDwg(writer.get());
  std::string text;
  char digits[4];
  for (const std::uint8_t byte : writer->bits().buffer()) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text + " " + std::to_string(writer->bits().bitLength());
}

// The handle, the id's state, the object's class and the object in DWG form.
std::string lineOf(QvIdStub* stub, QvDbDatabase* drawing)
{
  char head[64];
  std::snprintf(head, sizeof head, "%llX %X ", static_cast<unsigned long long>(stub->handle.value()),
                unsigned(stub->flags));
  std::string line = head;
  if (const QvSmartPtr<QvDbObject> object = QvDbObjectId(stub).fetchObject(kForRead, true))
    line += object->classOf()->className().toUtf8() + "\n" + dwgFormOf(object.get(), drawing);
  return line;
}

std::vector<QvIdStub*> stubsOf(QvDbDatabase* drawing)
{
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  return stubs;
}

// A drawing read in full on one thread and with the records taken on several: the
// same result code, the same audit reports, and the same ids in handle order with the
// same objects.
class RecordThreadsTest : public DwgLoadingTest
{
protected:
  using Reader = std::function<QvSmartPtr<QvDbDatabase>(QvDbAuditInfo*)>;
  struct Read
  {
    int code = eOk;
    QvSmartPtr<QvDbDatabase> drawing;
    std::vector<std::string> reports;
  };
  static Read readWith(unsigned threads, const Reader& read, bool audited)
  {
    RecordThreads scope(threads);
    ReportKeeper audit;
    Read result;
    result.code = errorCodeOf([&] { result.drawing = read(audited ? &audit : nullptr); });
    result.reports = audit.lines;
    return result;
  }
  void expectSameOnSeveralThreads(const Reader& read, bool loads, bool audited = false)
  {
    const Read single = readWith(1, read, audited);
    const Read several = readWith(kSeveralThreads, read, audited);
    EXPECT_EQ(single.code, several.code);
    EXPECT_EQ(single.reports, several.reports);
    if (loads)
      EXPECT_EQ(single.code, eOk);
    ASSERT_EQ(single.drawing.get() == nullptr, several.drawing.get() == nullptr);
    if (!single.drawing)
      return;
    const std::vector<QvIdStub*> ones = stubsOf(single.drawing.get());
    const std::vector<QvIdStub*> severals = stubsOf(several.drawing.get());
    ASSERT_EQ(ones.size(), severals.size());
    if (loads)
      EXPECT_GT(ones.size(), 10u);
    for (std::size_t i = 0; i < ones.size(); ++i) {
      std::string one = lineOf(ones[i], single.drawing.get());
      std::string other = lineOf(severals[i], several.drawing.get());
      // The data of solids carries the time of its write, to the second: a pair that
      // straddles a second is written again.
      if (one != other) {
        one = lineOf(ones[i], single.drawing.get());
        other = lineOf(severals[i], several.drawing.get());
      }
      if (one != other) {
        ADD_FAILURE() << "one thread:\n" << one << "\nseveral:\n" << other;
        return;
      }
    }
  }
  QvSmartPtr<QvDbDatabase> readBytes(const std::vector<std::uint8_t>& bytes, QvDbAuditInfo* audit)
  {
    QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
    std::vector<std::uint8_t> copy = bytes;
    drawing->readFromStream(QvFlatMemStream::makeStream(copy.data(), std::uint32_t(copy.size())).get(), false, audit,
                            QvString());
    return drawing;
  }
};

// Every DWG drawing of the samples, of every release: those the toolkit refuses are
// refused the same way.
TEST_F(RecordThreadsTest, EverySampleLoadsTheSameOnSeveralThreads)
{
  std::vector<std::string> names;
  const std::filesystem::path root = sampleFile("example_2000.dwg").parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".dwg")
      names.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 80u);
  std::vector<std::string> loading = kR13ToR2000Samples;
  loading.insert(loading.end(), kR2004Samples.begin(), kR2004Samples.end());
  loading.insert(loading.end(), kR2007Samples.begin(), kR2007Samples.end());
  // The 2D polylines of R13 and R14 drawings stay as read.
  m_host.setPLINETYPE(0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bool loads = std::find(loading.begin(), loading.end(), name) != loading.end();
    expectSameOnSeveralThreads([&](QvDbAuditInfo*) { return readSample(name); }, loads);
  }
}

// Damaged copies of R13 to 2000 drawings, whose records are taken out of the file: a
// record whose check value or size fails fails the read with the same result code
// wherever it lies, and the audited read, which stays on one thread, reports the same.
TEST_F(RecordThreadsTest, DamagedCopiesFailTheSameOnSeveralThreads)
{
  for (const char* name : {"example_2000.dwg", "example_r14.dwg"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> original = fileBytes(sampleFile(name));
    const std::uint32_t mapAddress = littleEndianAt(original, 0x19 + 18 + 1, 4);
    ASSERT_LT(mapAddress, original.size());
    for (int step = 1; step < 6; ++step) {
      const std::size_t offset = std::size_t(mapAddress) * step / 6;
      SCOPED_TRACE(offset);
      std::vector<std::uint8_t> flipped = original;
      flipped[offset] ^= 0x5A;
      for (const bool audited : {false, true})
        expectSameOnSeveralThreads([&](QvDbAuditInfo* audit) { return readBytes(flipped, audit); }, false, audited);
      const std::vector<std::uint8_t> cut(original.begin(), original.begin() + std::ptrdiff_t(offset));
      expectSameOnSeveralThreads([&](QvDbAuditInfo* audit) { return readBytes(cut, audit); }, false);
    }
  }
}

} // namespace
