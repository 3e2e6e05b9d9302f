#include "database/host/FileStreamBase.h"

#include "database/host/QvFileSearch.h"
#include "platform/QvHugePageHeap.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kBufferSize = 64 * 1024;
constexpr std::size_t kPageSize = 4096;

// One open of a file by a stream of this process, for the share-mode checks.
struct ShareEntry
{
  dev_t device;
  ino_t inode;
  bool reads;
  bool writes;
  int shareMode;
  int handle;
};

std::mutex g_shareMutex;
std::vector<ShareEntry> g_shares;

bool othersMayRead(int shareMode)
{
  return shareMode != kShareDenyReadWrite && shareMode != kShareDenyRead;
}

bool othersMayWrite(int shareMode)
{
  return shareMode != kShareDenyReadWrite && shareMode != kShareDenyWrite;
}

// Both opens must allow what the other does.
bool compatible(const ShareEntry& a, const ShareEntry& b)
{
  return (!a.reads || othersMayRead(b.shareMode)) && (!a.writes || othersMayWrite(b.shareMode)) &&
         (!b.reads || othersMayRead(a.shareMode)) && (!b.writes || othersMayWrite(a.shareMode));
}

bool registerShare(const ShareEntry& entry)
{
  std::lock_guard lock(g_shareMutex);
  for (const ShareEntry& other : g_shares)
    if (other.device == entry.device && other.inode == entry.inode && !compatible(other, entry))
      return false;
  g_shares.push_back(entry);
  return true;
}

void unregisterShare(int handle)
{
  std::lock_guard lock(g_shareMutex);
  std::erase_if(g_shares, [handle](const ShareEntry& entry) { return entry.handle == handle; });
}

int openFlags(bool reads, bool writes, std::uint32_t creation)
{
  // Non-blocking, so that a name that leads to a pipe cannot hang the open; the flag is
  // cleared once the file is known to be a regular one.
  int flags = O_CLOEXEC | O_NONBLOCK | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
  switch (creation) {
  case CREATE_NEW:
    return flags | O_CREAT | O_EXCL;
  case CREATE_ALWAYS:
  case OPEN_ALWAYS:
    return flags | O_CREAT;
  case OPEN_EXISTING:
    return flags;
  case TRUNCATE_EXISTING:
    if (!writes)
      raiseError(eInvalidInput);
    return flags;
  default:
    raiseError(eInvalidInput);
  }
}

}

std::uint32_t FileStreamBase::openFile(const QvString& name, std::uint32_t access, int shareMode,
                                       std::uint32_t creation)
{
  if (name.isEmpty())
    raiseError(eNoFileName);
  if (isOpen())
    raiseError(eInvalidInput);
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  if (!reads && !writes)
    raiseError(eInvalidInput);
  const int flags = openFlags(reads, writes, creation);

  const std::string path = systemPathOf(name);
  if (path.empty())
    throw QvError_FileException(eCantOpenFile, name);
  const int handle = ::open(path.c_str(), flags, 0666);
  if (handle < 0 && (errno == ENOENT || errno == ENOTDIR))
    throw QvError_FileNotFound(name);
  if (handle < 0)
    throw QvError_FileException(eCantOpenFile, name);
  bool shared = false;
  auto refuse = [&](int resultCode) {
    if (shared)
      unregisterShare(handle);
    ::close(handle);
    throw QvError_FileException(resultCode, name);
  };
  struct stat status;
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
    refuse(eCantOpenFile);
  shared = registerShare({status.st_dev, status.st_ino, reads, writes, shareMode, handle});
  if (!shared)
    refuse(eCantOpenFile);
  // Only now may the file be emptied: an open that the sharing refuses changes nothing.
  const bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
  if (truncates && status.st_size > 0 && ::ftruncate(handle, 0) != 0)
    refuse(eCantOpenFile);
  const std::int64_t size = truncates ? 0 : status.st_size;
  if (size > std::numeric_limits<std::uint32_t>::max())
    refuse(eOutOfRange);
  m_handle = handle;
  m_name = name;
  m_shareMode = shareMode;
  return std::uint32_t(size);
}

void FileStreamBase::closeFile()
{
  if (m_handle >= 0) {
    unregisterShare(m_handle);
    if (m_written)
      ::fsync(m_handle);
    ::close(m_handle);
  }
  m_handle = -1;
  m_name.setEmpty();
  m_shareMode = 0;
  m_failed = false;
  m_written = false;
}

void FileStreamBase::raiseFileError(int resultCode) const
{
  throw QvError_FileException(resultCode, m_name);
}

namespace {

// Pages of their own for a copy of size bytes, present before the copy is written:
// first touches, one fault a page, would cost more than the read. From a huge page up
// they are aligned and advised to be huge, which the kernel then gives two megabytes a
// fault. Null when the memory is not there.
std::uint8_t* mapFilePages(std::size_t size, std::size_t& length)
{
  if (size < kHugePageSize) {
    length = (std::max<std::size_t>(size, 1) + kPageSize - 1) & ~(kPageSize - 1);
    void* const pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
  }
  length = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
  return static_cast<std::uint8_t*>(mapHugePageAligned(length));
}

// A large file is read in pieces of at least this many bytes (whole huge pages), each on
// a thread of its own but the first, at most kMostPieces of them: the kernel's work of a
// read (finding, clearing and filling the pages of the copy) then runs on several cores.
constexpr std::size_t kLeastPiece = std::size_t(8) << 20;
constexpr std::size_t kMostPieces = 4;

// Reads the bytes from offset up to end into the copy, its pages made present first in
// one call rather than a fault each: the count read, less than asked at the file's end;
// -1 (errno set) when the read fails.
ssize_t readPiece(int handle, std::uint8_t* copy, std::size_t offset, std::size_t end)
{
#if defined(MADV_POPULATE_WRITE)
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(copy + offset) & ~std::uintptr_t(kPageSize - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(copy + end);
  // Without the advice (an older kernel) the copy's pages fault in as it is written.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
  std::size_t got = offset;
  while (got < end) {
    const ssize_t count = ::pread(handle, copy + got, end - got, off_t(got));
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return -1;
    if (count == 0)
      break;
    got += std::size_t(count);
  }
  return ssize_t(got - offset);
}

// Reads size bytes of the file into the copy: the count read, less at the file's end (a
// file cut meanwhile); -1 when a read fails.
std::int64_t readFileCopy(int handle, std::uint8_t* copy, std::size_t size)
{
  const std::size_t pieces = std::clamp<std::size_t>(size / kLeastPiece, 1, kMostPieces);
  const std::size_t piece = ((size + pieces - 1) / pieces + kHugePageSize - 1) & ~(kHugePageSize - 1);
  std::vector<ssize_t> counts(pieces, 0);
  std::vector<std::thread> readers;
  readers.reserve(pieces - 1);
  for (std::size_t i = 1; i < pieces && i * piece < size; ++i) {
    const std::size_t offset = i * piece;
    const std::size_t end = std::min(size, offset + piece);
    try {
      readers.emplace_back([&counts, handle, copy, i, offset, end] { counts[i] = readPiece(handle, copy, offset, end); });
    }
    catch (const std::exception&) {
      // Without another thread the piece is read here.
      counts[i] = readPiece(handle, copy, offset, end);
    }
  }
  counts[0] = readPiece(handle, copy, 0, std::min(size, piece));
  for (std::thread& reader : readers)
    reader.join();
  // The bytes up to the first piece that came short.
  std::int64_t got = 0;
  for (std::size_t i = 0; i < pieces && std::size_t(got) < size; ++i) {
    if (counts[i] < 0)
      return -1;
    got += counts[i];
    if (std::size_t(counts[i]) < std::min(size, (i + 1) * piece) - i * piece)
      break;
  }
  return got;
}

}

void MappedFileStream::Unmap::operator()(std::uint8_t* pages) const
{
  ::munmap(pages, length);
}

void MappedFileStream::open(const QvString& name, int shareMode, std::uint32_t creation)
{
  const std::uint32_t size = openFile(name, GENERIC_READ, shareMode, creation);
  // The whole file is read now rather than mapped: another program may shorten or
  // rewrite the file while the drawing is open (nothing here stops it), and a mapping
  // would then fault on the pages it lost.
  std::size_t length = 0;
  // The length is known only once the pages are mapped.
  std::uint8_t* const pages = mapFilePages(size, length);
  std::unique_ptr<std::uint8_t[], Unmap> bytes(pages, Unmap{length});
  if (!bytes) {
    closeFile();
    raiseError(eOutOfMemory);
  }
  const std::int64_t got = readFileCopy(m_handle, bytes.get(), size);
  if (got < 0) {
    closeFile();
    throw QvError_FileException(eCantOpenFile, name);
  }
  m_view = std::move(bytes);
  m_size = std::uint32_t(got);
  m_position = 0;
}

void MappedFileStream::close()
{
  m_view.reset();
  m_size = 0;
  m_position = 0;
  closeFile();
}

std::uint32_t MappedFileStream::moveTo(std::int32_t offset, int origin)
{
  m_position = streamSeekTarget(offset, origin, m_position, m_size);
  return m_position;
}

std::uint8_t MappedFileStream::readByte()
{
  if (m_position >= m_size)
    raiseFileError(eEndOfFile);
  return m_view[m_position++];
}

void MappedFileStream::readBlock(void* destination, std::uint32_t count)
{
  if (count > m_size - m_position)
    raiseFileError(eEndOfFile);
  if (count > 0)
    std::memcpy(destination, m_view.get() + m_position, count);
  m_position += count;
}

void Win32FileStream::open(const QvString& name, std::uint32_t access, int shareMode,
                           std::uint32_t creation)
{
  m_size = openFile(name, access, shareMode, creation);
  m_canRead = (access & GENERIC_READ) != 0;
  m_canWrite = (access & GENERIC_WRITE) != 0;
  m_position = 0;
  m_buffer.resize(kBufferSize);
  m_bufferStart = 0;
  m_bufferLength = 0;
  m_bufferDirty = false;
}

void Win32FileStream::close()
{
  if (isOpen() && !m_failed) {
    try {
      flushBuffer();
    }
    catch (const QvError&) {
      // The failed flag is set: the bytes are lost, as closing cannot report it.
    }
  }
  m_bufferLength = 0;
  m_bufferDirty = false;
  m_size = 0;
  m_position = 0;
  closeFile();
}

Win32FileStream::~Win32FileStream()
{
  close();
}

std::uint32_t Win32FileStream::moveTo(std::int32_t offset, int origin)
{
  m_position = streamSeekTarget(offset, origin, m_position, m_size);
  return m_position;
}

void Win32FileStream::flushBuffer()
{
  if (!m_bufferDirty)
    return;
  for (std::uint32_t done = 0; done < m_bufferLength;) {
    const ssize_t written =
        ::pwrite(m_handle, m_buffer.data() + done, m_bufferLength - done, off_t(m_bufferStart) + done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      m_failed = true;
      raiseFileError(eFileInternalError);
    }
    done += std::uint32_t(written);
  }
  m_bufferDirty = false;
  m_written = true;
}

void Win32FileStream::fillBuffer(std::uint32_t offset)
{
  flushBuffer();
  const std::uint32_t wanted = std::min(kBufferSize, m_size - offset);
  std::uint32_t got = 0;
  while (got < wanted) {
    const ssize_t count = ::pread(m_handle, m_buffer.data() + got, wanted - got, off_t(offset) + got);
    if (count < 0 && errno == EINTR)
      continue;
    // A file cut short by somebody else ends the read as the end of file would.
    if (count <= 0)
      raiseFileError(count == 0 ? eEndOfFile : eFileInternalError);
    got += std::uint32_t(count);
  }
  m_bufferStart = offset;
  m_bufferLength = got;
}

void Win32FileStream::readBlock(void* destination, std::uint32_t count)
{
  if (!m_canRead)
    raiseError(eNotApplicable);
  if (count > m_size - m_position)
    raiseFileError(eEndOfFile);
  auto* out = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    if (!bufferHolds(m_position))
      fillBuffer(m_position);
    const std::uint32_t inBuffer = m_bufferStart + m_bufferLength - m_position;
    const std::uint32_t chunk = std::min(count, inBuffer);
    std::memcpy(out, m_buffer.data() + (m_position - m_bufferStart), chunk);
    out += chunk;
    m_position += chunk;
    count -= chunk;
  }
}

void Win32FileStream::writeBlock(const void* source, std::uint32_t count)
{
  if (!m_canWrite)
    raiseError(eNotApplicable);
  if (count > std::numeric_limits<std::uint32_t>::max() - m_position)
    raiseFileError(eOutOfRange);
  const auto* in = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    // The buffer takes the bytes when the position lies inside or right behind what it
    // mirrors and it has room; otherwise it starts over at the position.
    const bool joins = m_position >= m_bufferStart && m_position - m_bufferStart <= m_bufferLength &&
                       m_position - m_bufferStart < kBufferSize;
    if (!joins) {
      flushBuffer();
      m_bufferStart = m_position;
      m_bufferLength = 0;
    }
    const std::uint32_t offset = m_position - m_bufferStart;
    const std::uint32_t chunk = std::min(count, kBufferSize - offset);
    std::memcpy(m_buffer.data() + offset, in, chunk);
    m_bufferLength = std::max(m_bufferLength, offset + chunk);
    m_bufferDirty = true;
    in += chunk;
    m_position += chunk;
    count -= chunk;
    m_size = std::max(m_size, m_position);
  }
}

void Win32FileStream::cutAtPosition()
{
  if (!m_canWrite)
    raiseError(eNotApplicable);
  flushBuffer();
  if (::ftruncate(m_handle, m_position) != 0)
    raiseFileError(eFileInternalError);
  m_written = true;
  m_size = m_position;
  if (m_bufferStart >= m_size)
    m_bufferLength = 0;
  else
    m_bufferLength = std::min(m_bufferLength, m_size - m_bufferStart);
}

QvSmartPtr<FileStreamBase> openFileStreamOn(const QvString& name, std::uint32_t access,
                                            int shareMode, std::uint32_t creation)
{
  if ((access & (GENERIC_READ | GENERIC_WRITE)) == GENERIC_READ) {
    QvSmartPtr<MappedFileStream> stream = QvRxObjectImpl<MappedFileStream>::createObject();
    stream->open(name, shareMode, creation);
    return stream;
  }
  QvSmartPtr<Win32FileStream> stream = QvRxObjectImpl<Win32FileStream>::createObject();
  stream->open(name, access, shareMode, creation);
  return stream;
}
