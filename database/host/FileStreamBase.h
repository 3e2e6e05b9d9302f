#pragma once
#include "runtime/QvStreamBuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Share modes of a file open: what other opens of the same file may do while this one
// lasts. Any value but the first three lets others read and write.
inline constexpr int kShareDenyReadWrite = 0x10;
inline constexpr int kShareDenyWrite = 0x20;
inline constexpr int kShareDenyRead = 0x30;
inline constexpr int kShareDenyNone = 0x40;

// The common base of the two file streams. A new stream is closed; a successful open
// keeps the handle, the name it was given and the share mode. Share modes hold between
// the streams of this process, as the system's file sharing would.
//
// Failures throw: an empty name QvError 33 (eNoFileName); a missing file QvError_FileException
// 34 (eFileInternalError); any other refusal (a sharing conflict, no permission, a
// folder, an existing file under CREATE_NEW) QvError_FileException 30 (eCantOpenFile); a
// file beyond the 4 GiB a stream can address QvError_FileException 80 (eOutOfRange);
// reading past the end QvError_FileException 29 (eEndOfFile). An access without read and
// write or an unknown creation disposition throws eInvalidInput.
class FileStreamBase : public QvStreamBuf
{
public:
  QvString streamName() const override { return m_name; }
  int shareMode() const { return m_shareMode; }
  bool isOpen() const { return m_handle >= 0; }

protected:
  FileStreamBase() = default;
  FileStreamBase(const FileStreamBase&) = delete;
  FileStreamBase& operator=(const FileStreamBase&) = delete;
  // Closes nothing: each stream closes itself in its own destructor.
  ~FileStreamBase() override = default;

  // Opens the file; returns its size. access is a mask of GENERIC_READ and GENERIC_WRITE,
  // creation a Win32 creation disposition.
  std::uint32_t openFile(const QvString& name, std::uint32_t access, int shareMode,
                         std::uint32_t creation);
  // Closes the handle when there is one (flushing the file first when it was written)
  // and returns to the closed state.
  void closeFile();
  [[noreturn]] void raiseFileError(int resultCode) const;

  int m_handle = -1;
  // Set when a write failed: the buffered stream then drops what it still holds.
  bool m_failed = false;
  bool m_written = false;
  QvString m_name;
  int m_shareMode = 0;
};

// The stream of a file opened for reading only: the whole file read into memory when it
// opens, so that later changes to the file by others cannot reach what is read. When
// the memory for the copy is refused the open throws eOutOfMemory.
class MappedFileStream : public FileStreamBase
{
public:
  void open(const QvString& name, int shareMode, std::uint32_t creation);
  void close();

  std::uint32_t position() override { return m_position; }
  std::uint32_t size() override { return m_size; }
  std::uint32_t moveTo(std::int32_t offset, int origin) override;
  std::uint8_t readByte() override;
  void readBlock(void* destination, std::uint32_t count) override;
  // The whole file, which stays put while the stream lives: readers that scan bytes
  // take them here in place of copies.
  const std::uint8_t* bytes() const { return m_view.get(); }

protected:
  MappedFileStream() = default;
  ~MappedFileStream() override { close(); }

private:
  // The file's copy lives in pages of its own, unmapped when the stream closes.
  struct Unmap
  {
    std::size_t length;
    void operator()(std::uint8_t* pages) const;
  };

  std::unique_ptr<std::uint8_t[], Unmap> m_view;
  std::uint32_t m_size = 0;
  std::uint32_t m_position = 0;
};

// The stream of a file opened with any other access: reads and writes pass through a
// buffer of its own.
class Win32FileStream : public FileStreamBase
{
public:
  void open(const QvString& name, std::uint32_t access, int shareMode, std::uint32_t creation);
  // Writes out the buffer unless a write failed, then closes the file.
  void close();

  std::uint32_t position() override { return m_position; }
  std::uint32_t size() override { return m_size; }
  std::uint32_t moveTo(std::int32_t offset, int origin) override;
  void readBlock(void* destination, std::uint32_t count) override;
  void writeBlock(const void* source, std::uint32_t count) override;
  // Writes out the buffer and makes the file end at the position.
  void cutAtPosition() override;
  // Writes out what the buffer holds; a failure sets the failed flag and throws.
  void flushBuffer();

protected:
  Win32FileStream() = default;
  ~Win32FileStream() override;

private:
  bool bufferHolds(std::uint32_t offset) const
  {
    return offset >= m_bufferStart && offset - m_bufferStart < m_bufferLength;
  }
  void fillBuffer(std::uint32_t offset);

  bool m_canRead = false;
  bool m_canWrite = false;
  std::uint32_t m_position = 0;
  std::uint32_t m_size = 0;
  // The buffer mirrors the file's bytes from m_bufferStart on, m_bufferLength of them.
  std::vector<std::uint8_t> m_buffer;
  std::uint32_t m_bufferStart = 0;
  std::uint32_t m_bufferLength = 0;
  bool m_bufferDirty = false;
};

// A new stream on the file: a read-only access gives a MappedFileStream, any other a
// Win32FileStream. Throws as FileStreamBase says.
QvSmartPtr<FileStreamBase> openFileStreamOn(const QvString& name, std::uint32_t access,
                                            int shareMode, std::uint32_t creation);
