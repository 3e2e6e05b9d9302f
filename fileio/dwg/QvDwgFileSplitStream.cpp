#include "fileio/dwg/QvDwgFileSplitStream.h"

#include "database/core/QvDbFilerController.h"
#include "database/ids/QvDbHandle.h"

namespace {

constexpr std::uint64_t kBitsPerByte = 8;
// The string part's size field: a 16-bit word, a second one when its top bit is set.
constexpr std::uint16_t kSizeContinues = 0x8000;
constexpr int kSizeWordBits = 16;

}

void QvDwgFileSplitStream::openObject(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller)
{
  openOnBuffer(data, size, controller);
  m_handleBits.attachBuffer(data, size);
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

// The last bit of the data part says whether strings are there; before it lies their
// size in bits, in one or two words, and before that the strings themselves. The data
// part then ends where the strings begin.
void QvDwgFileSplitStream::findStringPart()
{
  if (m_dataEnd < 1)
    throw QvError(eDwgNeedsRecovery);
  QvDwgStream probe;
  probe.attachBuffer(bits().buffer().data(), std::uint32_t(bits().buffer().size()));
  probe.seekBits(m_dataEnd - 1);
  m_hasStringPart = probe.readBit();
  if (!m_hasStringPart) {
    m_dataEnd -= 1;
    return;
  }
  if (m_dataEnd < 1 + kSizeWordBits)
    throw QvError(eDwgNeedsRecovery);
  std::uint64_t sizeStart = m_dataEnd - 1 - kSizeWordBits;
  probe.seekBits(sizeStart);
  std::uint64_t size = probe.readRawShort();
  if (size & kSizeContinues) {
    if (sizeStart < kSizeWordBits)
      throw QvError(eDwgNeedsRecovery);
    sizeStart -= kSizeWordBits;
    probe.seekBits(sizeStart);
    size = (size & ~std::uint64_t(kSizeContinues)) | std::uint64_t(probe.readRawShort()) << 15;
  }
  if (size > sizeStart || sizeStart - size < bits().tellBits())
    throw QvError(eDwgNeedsRecovery);
  m_stringBits.attachBuffer(bits().buffer().data(), std::uint32_t(bits().buffer().size()));
  m_stringBits.setBitLength(sizeStart);
  m_stringBits.seekBits(sizeStart - size);
  m_dataEnd = sizeStart - size;
}

QvDwgBitBuffer QvDwgFileSplitStream::readRemainingData()
{
  return bits().readRemainingBits();
}

std::vector<QvDwgReadReference> QvDwgFileSplitStream::readRemainingReferences()
{
  std::vector<QvDwgReadReference> references;
  QvDbDatabase* drawing = database();
  const QvDbFilerController* reader = controller();
  const QvDbHandleValue own = reader ? reader->currentObjectId().handleOf() : QvDbHandleValue();
  // Each reference takes at least a byte, so the loop ends with the part.
  while (m_handleBits.bitsRemaining() >= kBitsPerByte) {
    const QvDwgHandleRef reference = m_handleBits.readHandleRef();
    const QvDbObjectId id = resolveReadReference(drawing, nullptr, reference.resolve(own), false);
    references.push_back(QvDwgReadReference{reference.code, id});
  }
  return references;
}

bool QvDwgFileSplitStream::isFullyRead() const
{
  return bits().tellBits() == m_dataEnd && m_handleBits.bitsRemaining() < kBitsPerByte &&
         (!m_hasStringPart || m_stringBits.isExhausted());
}
