#include "DwgFileTestSupport.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "fileio/SplitReadTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSeveralThreads = 4;

// A drawing read in full on one thread and with the records taken on several.
class RecordThreadsTest : public SplitReadTest
{
protected:
  void splitWork(bool split) override { setDwgRecordThreads(split ? kSeveralThreads : 1); }
  void TearDown() override { setDwgRecordThreads(m_before); }

  QvSmartPtr<QvDbDatabase> readBytes(const std::vector<std::uint8_t>& bytes, QvDbAuditInfo* audit)
  {
    QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
    std::vector<std::uint8_t> copy = bytes;
    drawing->readFromStream(QvFlatMemStream::makeStream(copy.data(), std::uint32_t(copy.size())).get(), false, audit,
                            QvString());
    return drawing;
  }

private:
  unsigned m_before = dwgRecordThreads();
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
    expectSameSplit([&](QvDbAuditInfo*) { return readSample(name); }, loads);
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
        expectSameSplit([&](QvDbAuditInfo* audit) { return readBytes(flipped, audit); }, false, audited);
      const std::vector<std::uint8_t> cut(original.begin(), original.begin() + std::ptrdiff_t(offset));
      expectSameSplit([&](QvDbAuditInfo* audit) { return readBytes(cut, audit); }, false);
    }
  }
}

} // namespace
