#pragma once
#include "database/core/QvDbFilerController.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgPreview.h"

#include <cstdint>
#include <vector>

// Where a section of an R13 to R2000 file lies: its address and size in bytes.
struct QvDwgSectionLocator
{
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// The sections the locators of an R13 to R2000 file header name, by record number.
enum QvDwgSectionNumber : int
{
  kDwgHeaderSection = 0,
  kDwgClassesSection = 1,
  kDwgObjectMapSection = 2,
  kDwgObjFreeSpaceSection = 3,
  kDwgTemplateSection = 4,
  kDwgAuxHeaderSection = 5,
  kDwgSectionCount = 6,
};

// The base of the DWG loaders and writers: the stream, the release and maintenance
// numbers, the preview address and the section locators of the file header.
class QvDwgFileController : public QvDbFilerController
{
  QV_DECLARE_MEMBERS(QvDwgFileController);

  // The stream as a CRC-16 stream; null when it is none.
  QvStreamWithCrc16* crc16StreamOf() const;

  std::uint32_t previewAddress() const { return m_previewAddress; }
  // The file's preview block, read from the stream without loading the drawing.
  void readPrologueForPreview(QvDwgPreviewImage& preview) override { preview = readDwgPreviewImage(stream()); }
  const QvDwgSectionLocator& locator(int number) const { return m_locators[number]; }

protected:
  std::uint32_t m_previewAddress = 0;
  QvDwgSectionLocator m_locators[kDwgSectionCount];
};

// The reading side: type numbers to classes, and reads of counted chunks of the file
// into a scratch buffer after checking that they are there.
class QvDwgInController : public QvDwgFileController
{
  QV_DECLARE_MEMBERS(QvDwgInController);

  // The class of an object type number: 1 to 82 the fixed types, 83 the colour class in
  // files of the 2004 format with maintenance version 0, 498 and 499 the proxy classes,
  // 500 on the file's own classes. 0 throws eInvalidInput; every other number, a fixed
  // type without a class and a class number outside the file's list eDwgNeedsRecovery.
  QvRxClass* classForTypeNumber(int typeNumber) const;

  // Reads count bytes of the stream, or of the stream it reads through (from, at the
  // same position), into the scratch buffer; fewer bytes left throw eEndOfFile before
  // anything is allocated or read.
  const std::vector<std::uint8_t>& readChunkToBuffer(std::uint32_t count, QvStreamBuf* from = nullptr);
  // The same into the caller's bytes, the scratch buffer left as it is.
  void readChunk(std::uint8_t* into, std::uint32_t count, QvStreamBuf* from = nullptr);
  const std::vector<std::uint8_t>& scratch() const { return m_scratch; }

  // Bytes of the stream from its position to its end.
  std::uint32_t bytesLeft() const;

private:
  std::vector<std::uint8_t> m_scratch;
};
