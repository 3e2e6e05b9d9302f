#include "fileio/dwg/QvDwgPagedContainer.h"

#include "database/host/QvDwgVersion.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "fileio/dwg/QvDwgR21Container.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kReleaseNameBytes = 6;
constexpr std::uint32_t kDataEncrypted = 0x01;
constexpr std::uint32_t kPropertiesEncrypted = 0x02;

}

std::uint32_t dwgUInt32At(const std::uint8_t* at)
{
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::uint64_t dwgUInt64At(const std::uint8_t* at)
{
  return std::uint64_t(dwgUInt32At(at)) | std::uint64_t(dwgUInt32At(at + 4)) << 32;
}

std::vector<std::uint8_t> readDwgFileBytes(QvStreamBuf* stream, std::uint64_t address, std::uint64_t count)
{
  const std::uint64_t size = stream->size();
  if (address > size || count > size - address)
    throwDwgDamage(kFileEndsInPageMessage, address);
  std::vector<std::uint8_t> bytes(count);
  stream->moveTo(std::int32_t(address), kSeekFromStart);
  if (count)
    stream->readBlock(bytes.data(), std::uint32_t(count));
  return bytes;
}

std::uint64_t takeDwgPageSpan(std::uint64_t& where, std::uint64_t size, std::uint64_t fileSize, bool lostPagesKept)
{
  if (where >= fileSize && !lostPagesKept)
    throwDwgDamage(kPageBeyondEndMessage, where);
  const std::uint64_t span = where < fileSize ? std::min(size, fileSize - where) : 0;
  where = span < size && !lostPagesKept ? fileSize : where + size;
  return span;
}

std::uint8_t QvDwgExpansion::next()
{
  if (m_read >= m_inSize)
    throw QvError(eDwgNeedsRecovery);
  return m_in[m_read++];
}

void QvDwgExpansion::copy(std::size_t length, std::size_t offset)
{
  if (offset == 0 || offset > m_written || length > m_outSize - m_written)
    throw QvError(eDwgNeedsRecovery);
  // A copy nearer than its length repeats its source, whose bytes then follow it
  // again and again: each piece copies from the source's start all that lies whole
  // before where it goes (the offset, then twice that, four times, ...), and so never
  // overlaps what it copies.
  std::uint8_t* to = m_out + m_written;
  const std::uint8_t* from = to - offset;
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(offset + done, length - done);
    std::memcpy(to + done, from, piece);
    done += piece;
  }
  m_written += length;
}

void QvDwgExpansion::takeLiteral(std::size_t count, const std::uint8_t*& from, std::uint8_t*& to)
{
  if (count > m_inSize - m_read || count > m_outSize - m_written)
    throw QvError(eDwgNeedsRecovery);
  from = m_in + m_read;
  to = m_out + m_written;
  m_read += count;
  m_written += count;
}

std::vector<std::uint8_t> QvDwgPagedContainer::reserveBuffer(std::uint64_t size) const
{
  m_largestReservation = std::max(m_largestReservation, size);
  return std::vector<std::uint8_t>(size);
}

void QvDwgPagedContainer::readCommonFileHeader(const std::uint8_t* head)
{
  m_maintenance = head[0x0B];
  m_previewAddress = dwgUInt32At(&head[0x0D]);
  m_writerRelease = head[0x11];
  m_writerMaintenance = head[0x12];
  m_codePage = std::uint16_t(head[0x13] | head[0x14] << 8);
  m_securityFlags = dwgUInt32At(&head[0x18]);
  m_summaryAddress = dwgUInt32At(&head[0x20]);
}

bool QvDwgPagedContainer::dataEncrypted() const
{
  return (m_securityFlags & kDataEncrypted) != 0;
}

bool QvDwgPagedContainer::isSectionEncrypted(const std::string& name, std::uint64_t encrypted) const
{
  const bool property = name == "AcDb:Preview" || name == "AcDb:SummaryInfo";
  return encrypted == 1 || (m_securityFlags & (property ? kPropertiesEncrypted : kDataEncrypted)) != 0;
}

std::unique_ptr<QvDwgPagedContainer> openDwgPagedContainer(QvStreamBuf* stream, bool readsDamagedPages)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  if (stream->size() < kReleaseNameBytes)
    throw QvError(eEndOfFile);
  char release[kReleaseNameBytes + 1] = {};
  stream->toStart();
  stream->readBlock(release, kReleaseNameBytes);
  std::unique_ptr<QvDwgPagedContainer> container;
  switch (dwgVersionFromName(release)) {
  case kDwgVersionAC1018:
    container = std::make_unique<QvDwgR18Container>();
    break;
  case kDwgVersionAC1021:
    container = std::make_unique<QvDwgR21Container>();
    break;
  default:
    throw QvError(eInvalidDwgVersion);
  }
  if (readsDamagedPages)
    container->readDamagedPages();
  container->open(stream);
  return container;
}
