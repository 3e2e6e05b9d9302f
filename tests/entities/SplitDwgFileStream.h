#pragma once
#include "fileio/dwg/QvDwgFileStream.h"

#include <cstdint>
#include <vector>

// The DWG filer of a drawing file with its two streams: an object's references go to the
// handle stream after its data, as in the file.
class SplitDwgFileStream : public QvDwgFileStream
{
public:
  void setController(QvDbFilerController* controller) override
  {
    QvDwgFileStream::setController(controller);
    handles->setController(controller);
  }
  QvDbObjectId readSoftOwnerId() override { return handles->readSoftOwnerId(); }
  QvDbObjectId readHardOwnerId() override { return handles->readHardOwnerId(); }
  QvDbObjectId readHardPointerId() override { return handles->readHardPointerId(); }
  QvDbObjectId readSoftPointerId() override { return handles->readSoftPointerId(); }
  void writeSoftOwnerId(const QvDbObjectId& id) override { handles->writeSoftOwnerId(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { handles->writeHardOwnerId(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override { handles->writeSoftPointerId(id); }
  void writeHardPointerId(const QvDbObjectId& id) override { handles->writeHardPointerId(id); }
  // Both streams read back from their start; answers the data stream's bit length.
  std::uint64_t rewind()
  {
    const std::uint64_t bits = reopen(*this);
    reopen(*handles);
    return bits;
  }

  QvSmartPtr<QvDwgFileStream> handles = QvRxObjectImpl<QvDwgFileStream>::createObject();

private:
  static std::uint64_t reopen(QvDwgFileStream& stream)
  {
    std::vector<std::uint8_t> bytes = stream.bits().buffer();
    const std::uint64_t bits = stream.bits().bitLength();
    stream.openOnBuffer(bytes.data(), std::uint32_t(bytes.size()), stream.controller());
    stream.bits().setBitLength(bits);
    return bits;
  }
};
