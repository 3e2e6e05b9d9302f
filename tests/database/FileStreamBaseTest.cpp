#include "database/host/FileStreamBase.h"

#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include <sys/mman.h>

namespace {

class FileStreamTest : public ::testing::Test
{
protected:
  QvString path(std::string_view relative) const { return QvString::fromUtf8(m_folder.file(relative)); }
  QvString write(std::string_view relative, std::string_view bytes) const
  {
    return QvString::fromUtf8(m_folder.write(relative, bytes));
  }
  std::string contents(const QvString& file) const
  {
    std::ifstream in(file.toUtf8(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempFolder m_folder;
};

// The code of the error a call throws, -1 when it throws none.
template <class Call>
int failureCode(Call call)
{
  try {
    call();
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return -1;
}

TEST_F(FileStreamTest, ReadOnlyOpensAreMappedAndReadWithSeeks)
{
  const QvString name = write("plan.dwg", "AC1015\x01\x02\x03\x04");
  QvSmartPtr<FileStreamBase> stream = openFileStreamOn(name, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  ASSERT_NE(dynamic_cast<MappedFileStream*>(stream.get()), nullptr);
  EXPECT_EQ(stream->streamName(), name);
  EXPECT_EQ(stream->shareMode(), kShareDenyNone);
  EXPECT_EQ(stream->size(), 10u);

  char version[7] = {};
  stream->readBlock(version, 6);
  EXPECT_STREQ(version, "AC1015");
  EXPECT_EQ(stream->readByte(), 1);
  EXPECT_EQ(stream->moveTo(-1, kSeekFromEnd), 9u);
  EXPECT_EQ(stream->readByte(), 4);
  EXPECT_TRUE(stream->atEnd());
  EXPECT_EQ(stream->moveTo(-3, kSeekFromPosition), 7u);
  EXPECT_EQ(stream->readByte(), 2);
  EXPECT_EQ(stream->moveTo(2, kSeekFromStart), 2u);
  EXPECT_EQ(stream->readByte(), '1');
}

// Another program may shorten or rewrite a drawing while it is open: what the open
// stream reads stays what the file held when it opened. Sizes around a page, past a
// huge page and of a file read in several pieces, whose copies are laid out and read
// differently; an empty file reads as empty.
TEST_F(FileStreamTest, AReadOnlyStreamKeepsItsBytesWhenTheFileIsCutUnderIt)
{
  for (const std::size_t size : {std::size_t(0), std::size_t(4096), std::size_t(3 * 4096 + 17),
                                 std::size_t(2 * 1024 * 1024 + 4096 + 3), std::size_t(24 * 1024 * 1024 + 4096 + 5)}) {
    SCOPED_TRACE(size);
    // Bytes that do not repeat at huge-page steps, so that a piece read into another's
    // place shows.
    std::string original(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      original[i] = char((i * 2654435761u) >> 24);
    const QvString name = write("shared.dwg", original);
    QvSmartPtr<FileStreamBase> stream = openFileStreamOn(name, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
    std::filesystem::resize_file(name.toUtf8(), 0);
    ASSERT_EQ(stream->size(), size);
    std::string read(original.size(), '\0');
    stream->readBlock(read.data(), std::uint32_t(read.size()));
    EXPECT_EQ(read, original);
    EXPECT_EQ(failureCode([&] { stream->readByte(); }), eEndOfFile);
  }
}

// Released, a read-only stream gives its copy's pages back, small and huge alike.
TEST_F(FileStreamTest, AReadOnlyStreamGivesItsCopyBackWhenReleased)
{
  for (const std::size_t size : {std::size_t(3 * 4096 + 17), std::size_t(2 * 1024 * 1024 + 4096 + 3)}) {
    SCOPED_TRACE(size);
    const QvString name = write("copied.dwg", std::string(size, 'q'));
    QvSmartPtr<FileStreamBase> stream = openFileStreamOn(name, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
    const auto* copied = dynamic_cast<const MappedFileStream*>(stream.get());
    ASSERT_NE(copied, nullptr);
    const auto first = reinterpret_cast<std::uintptr_t>(copied->bytes()) & ~std::uintptr_t(4095);
    const auto last = (reinterpret_cast<std::uintptr_t>(copied->bytes()) + size - 1) & ~std::uintptr_t(4095);
    stream = nullptr;
    for (const std::uintptr_t page : {first, last}) {
      unsigned char resident = 0;
      EXPECT_EQ(::mincore(reinterpret_cast<void*>(page), 1, &resident), -1);
      EXPECT_EQ(errno, ENOMEM);
    }
  }
}

TEST_F(FileStreamTest, ReadingPastTheEndFailsWithoutMoving)
{
  const QvString name = write("short.dxf", "0\nEOF");
  for (std::uint32_t access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
    QvSmartPtr<FileStreamBase> stream = openFileStreamOn(name, access, kShareDenyNone, OPEN_EXISTING);
    std::array<char, 8> bytes;
    stream->moveTo(2, kSeekFromStart);
    try {
      stream->readBlock(bytes.data(), 4);
      ADD_FAILURE() << "read past the end";
    }
    catch (const QvError_FileException& error) {
      EXPECT_EQ(error.resultCode(), eEndOfFile);
      EXPECT_EQ(error.messageText(), QvString(u"Unexpected end of file ") + name);
    }
    EXPECT_EQ(stream->position(), 2u);
    EXPECT_EQ(failureCode([&] { stream->moveTo(6, kSeekFromStart); }), eEndOfFile);
    stream->readBlock(bytes.data(), 3);
    EXPECT_EQ(failureCode([&] { stream->readByte(); }), eEndOfFile);
  }
}

TEST_F(FileStreamTest, OpenFailuresGiveTheirCodes)
{
  const QvString present = write("present.pat", "*SOLID\n");
  // Beyond what a stream can address; sparse, so it takes no room.
  const QvString huge = write("huge.dwg", "AC1015");
  std::filesystem::resize_file(huge.toUtf8(), 0x100000010ULL);
  const struct
  {
    QvString name;
    std::uint32_t access;
    std::uint32_t creation;
    int code;
  } cases[] = {
      {QvString(), GENERIC_READ, OPEN_EXISTING, eNoFileName},
      {path("missing.dwg"), GENERIC_READ, OPEN_EXISTING, eFileNotFound},
      {path("missing.dwg"), GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING, eFileNotFound},
      {path("no-folder/missing.dwg"), GENERIC_WRITE, CREATE_ALWAYS, eFileNotFound},
      {present, GENERIC_WRITE, CREATE_NEW, eCantOpenFile},
      {QvString::fromUtf8(m_folder.path()), GENERIC_READ, OPEN_EXISTING, eCantOpenFile},
      {present + QvString(u"\0x", 2), GENERIC_READ, OPEN_EXISTING, eCantOpenFile},
      {huge, GENERIC_READ, OPEN_EXISTING, eOutOfRange},
      {huge, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, eOutOfRange},
      {present, 0, OPEN_EXISTING, eInvalidInput},
      {present, GENERIC_READ, 6, eInvalidInput},
      {present, GENERIC_READ, TRUNCATE_EXISTING, eInvalidInput},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failureCode([&] { openFileStreamOn(c.name, c.access, kShareDenyNone, c.creation); }), c.code)
        << c.name.toUtf8() << " " << c.creation;
  EXPECT_EQ(contents(present), "*SOLID\n");
}

TEST_F(FileStreamTest, ShareModesHoldBetweenStreams)
{
  const QvString name = write("shared.dwg", "data");
  const std::uint32_t readWrite = GENERIC_READ | GENERIC_WRITE;
  const struct
  {
    std::uint32_t firstAccess;
    int firstShare;
    std::uint32_t secondAccess;
    int secondShare;
    bool opens;
  } cases[] = {
      {GENERIC_READ, kShareDenyNone, readWrite, kShareDenyNone, true},
      {GENERIC_READ, kShareDenyWrite, GENERIC_READ, kShareDenyNone, true},
      {GENERIC_READ, kShareDenyWrite, GENERIC_WRITE, kShareDenyNone, false},
      {GENERIC_READ, kShareDenyReadWrite, GENERIC_READ, kShareDenyNone, false},
      {GENERIC_WRITE, kShareDenyRead, GENERIC_WRITE, kShareDenyNone, true},
      {GENERIC_WRITE, kShareDenyRead, GENERIC_READ, kShareDenyNone, false},
      // The second open must let the first one keep what it does.
      {readWrite, kShareDenyNone, GENERIC_READ, kShareDenyWrite, false},
      {GENERIC_READ, kShareDenyNone, GENERIC_READ, kShareDenyWrite, true},
  };
  for (const auto& c : cases) {
    QvSmartPtr<FileStreamBase> first = openFileStreamOn(name, c.firstAccess, c.firstShare, OPEN_EXISTING);
    const int code = failureCode([&] { openFileStreamOn(name, c.secondAccess, c.secondShare, OPEN_EXISTING); });
    EXPECT_EQ(code, c.opens ? -1 : eCantOpenFile) << c.firstShare << " " << c.secondShare;
  }
  // Closed streams leave no share behind.
  EXPECT_NO_THROW(openFileStreamOn(name, readWrite, kShareDenyReadWrite, OPEN_EXISTING));
  // A refused truncation changes nothing.
  QvSmartPtr<FileStreamBase> reader = openFileStreamOn(name, GENERIC_READ, kShareDenyWrite, OPEN_EXISTING);
  EXPECT_EQ(failureCode([&] { openFileStreamOn(name, GENERIC_WRITE, kShareDenyNone, CREATE_ALWAYS); }),
            eCantOpenFile);
  EXPECT_EQ(contents(name), "data");
}

TEST_F(FileStreamTest, BufferedStreamsWriteReadAndCutAcrossTheirBuffer)
{
  const QvString name = path("out.bin");
  std::vector<std::uint8_t> bytes(200000);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));
  {
    QvSmartPtr<FileStreamBase> stream =
        openFileStreamOn(name, GENERIC_READ | GENERIC_WRITE, kShareDenyReadWrite, CREATE_NEW);
    ASSERT_NE(dynamic_cast<Win32FileStream*>(stream.get()), nullptr);
    stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    EXPECT_EQ(stream->size(), 200000u);
    // Overwrite inside, then read back across the buffer's edge.
    stream->moveTo(65530, kSeekFromStart);
    const std::uint8_t marks[12] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    stream->writeBlock(marks, sizeof marks);
    std::fill(bytes.begin() + 65530, bytes.begin() + 65542, 0xAA);
    std::vector<std::uint8_t> back(100000);
    stream->moveTo(30000, kSeekFromStart);
    stream->readBlock(back.data(), std::uint32_t(back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + 30000));
    stream->moveTo(150000, kSeekFromStart);
    stream->cutAtPosition();
    EXPECT_EQ(stream->size(), 150000u);
    EXPECT_TRUE(stream->atEnd());
  }
  bytes.resize(150000);
  EXPECT_EQ(contents(name), std::string(bytes.begin(), bytes.end()));
}

TEST_F(FileStreamTest, CreationModesKeepOrEmptyTheFile)
{
  const QvString name = write("kept.txt", "abc");
  const struct
  {
    std::uint32_t creation;
    std::uint32_t size;
  } cases[] = {{OPEN_EXISTING, 3}, {OPEN_ALWAYS, 3}, {CREATE_ALWAYS, 0}, {TRUNCATE_EXISTING, 0}};
  for (const auto& c : cases) {
    write("kept.txt", "abc");
    EXPECT_EQ(openFileStreamOn(name, GENERIC_WRITE, kShareDenyNone, c.creation)->size(), c.size) << c.creation;
  }
  const QvString made = path("made.txt");
  openFileStreamOn(made, GENERIC_READ, kShareDenyNone, OPEN_ALWAYS);
  EXPECT_EQ(contents(made), "");
  // Neither stream of a write-only or read-only open does the other thing.
  QvSmartPtr<FileStreamBase> writer = openFileStreamOn(name, GENERIC_WRITE, kShareDenyNone, OPEN_EXISTING);
  EXPECT_EQ(failureCode([&] { writer->readByte(); }), eNotApplicable);
  QvSmartPtr<FileStreamBase> reader = openFileStreamOn(name, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  EXPECT_EQ(failureCode([&] { reader->writeByte(0); }), eNotApplicable);
}

}
