#include "fileio/dwg/QvDwgFileSplitStream.h"

#include "database/core/QvDbFilerController.h"
#include "database/ids/QvDbHandle.h"
#include "fileio/dwg/QvDwgR21FileSplitStream.h"

namespace {

constexpr std::uint64_t kStreamBitsPerByte = 8;

}

void QvDwgFileSplitStream::openObject(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller)
{
  if (!data && size)
    throw QvError(eInvalidInput);
  openObject(std::vector<std::uint8_t>(data, data + size), controller);
}

void QvDwgFileSplitStream::openObject(std::vector<std::uint8_t>&& record, QvDbFilerController* controller)
{
  openOnBuffer(std::move(record), controller);
  startParts();
}

void QvDwgFileSplitStream::viewObject(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller)
{
  viewOnBuffer(data, size, controller);
  startParts();
}

// The handle and text parts read the bytes the data part reads.
void QvDwgFileSplitStream::startParts()
{
  m_handleBits.viewBuffer(bits().data(), std::uint32_t(bits().byteCount()));
  m_handleBits.seekBits(m_handleBits.bitLength());
  m_dataEnd = bits().bitLength();
  m_dataEndSet = false;
  m_hasStringPart = false;
}

void QvDwgFileSplitStream::setDataEnd(std::uint64_t bit)
{
  const std::uint64_t recordEnd = m_handleBits.bitLength();
  if (bit > recordEnd || bit < bits().tellBits())
    throw QvError(eDwgNeedsRecovery);
  m_dataEnd = bit;
  m_dataEndSet = true;
  m_handleBits.seekBits(bit);
  if (dwgVersion() >= kDwgR2007)
    findStringPart();
  bits().setBitLength(m_dataEnd);
}

// The 2007 format's texts lie in a trailer at the end of the data part, which then ends
// where they begin.
void QvDwgFileSplitStream::findStringPart()
{
  const QvDwgStringTrailer trailer = splitStringTrailer(bits(), bits().tellBits(), m_dataEnd);
  m_hasStringPart = trailer.hasStrings;
  if (m_hasStringPart) {
    m_stringBits.viewBuffer(bits().data(), std::uint32_t(bits().byteCount()));
    m_stringBits.setBitLength(trailer.stringEnd);
    m_stringBits.seekBits(trailer.stringStart);
  }
  m_dataEnd = trailer.stringStart;
}

QvDwgBitBuffer QvDwgFileSplitStream::readRemainingData()
{
  if (!m_dataEndSet || dwgVersion() < kDwgR2007)
    return bits().readRemainingBits();
  // The texts not yet read go with the data, in a trailer of their own.
  const QvDwgBitBuffer data = bits().readRemainingBits();
  return mergeStringTrailer(data, m_hasStringPart ? m_stringBits.readRemainingBits() : QvDwgBitBuffer());
}

std::vector<QvDwgReadReference> QvDwgFileSplitStream::readRemainingReferences()
{
  std::vector<QvDwgReadReference> references;
  QvDbDatabase* drawing = database();
  const QvDbFilerController* reader = controller();
  const QvDbHandleValue own = reader ? reader->currentObjectId().handleOf() : QvDbHandleValue();
  // Each reference takes at least a byte, so the loop ends with the part.
  while (m_handleBits.bitsRemaining() >= kStreamBitsPerByte) {
    const QvDwgHandleRef reference = m_handleBits.readHandleRef();
    const QvDbObjectId id = resolveReadReference(drawing, nullptr, reference.resolve(own), false);
    references.push_back(QvDwgReadReference{reference.code, id});
  }
  return references;
}

bool QvDwgFileSplitStream::isFullyRead() const
{
  return bits().tellBits() == m_dataEnd && m_handleBits.bitsRemaining() < kStreamBitsPerByte &&
         (!m_hasStringPart || m_stringBits.isExhausted());
}
