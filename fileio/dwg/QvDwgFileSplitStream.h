#pragma once
#include "fileio/dwg/QvDwgFileStream.h"

#include <cstdint>
#include <vector>

// A reference read from the handle part as it stands: its code and the id it names.
struct QvDwgReadReference
{
  std::uint8_t code = 0;
  QvDbObjectId id;
};

// The DWG file filer over one object record, whose bits fall into parts: the data part
// from the first bit, the handle part from the data part's end to the record's end, and
// in the 2007 format a string part at the end of the data part. Ids are read from the
// handle part, texts from the string part when there is one, every other field (bare
// handles too) from the data part; each part ends where the next begins. Relative
// handle codes count from the handle of the object the controller is reading.
class QvDwgFileSplitStream : public QvDwgFileStream
{
public:
  // Reads over a copy of the record's bytes; until setDataEnd the data part is the
  // whole record and the handle part empty.
  void openObject(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller);
  // The same over the record's bytes themselves, which the data part takes without a copy.
  void openObject(std::vector<std::uint8_t>&& record, QvDbFilerController* controller);
  // The same over the record's bytes where they lie, kept alive and unchanged by their
  // owner while the filer reads them.
  void viewObject(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller);

  // The data part ends at the bit (counted from the record's start); the handle part
  // runs from there to the record's end. An end past the record throws
  // eDwgNeedsRecovery. For the 2007 format the string part is found before that end.
  void setDataEnd(std::uint64_t bit);
  std::uint64_t dataEnd() const { return m_dataEnd; }
  bool hasDataEnd() const { return m_dataEndSet; }

  // Every bit of the data part from the position on; the position moves to its end. In
  // the 2007 format the texts not yet read follow in their trailer (mergeStringTrailer).
  QvDwgBitBuffer readRemainingData();
  // Every reference left in the handle part, up to its last whole byte.
  std::vector<QvDwgReadReference> readRemainingReferences();

  // Whether the record has been read exactly: the data part to its end, the handle part
  // to within its last byte and the string part to its end.
  bool isFullyRead() const;

protected:
  QvDwgStream& referenceBits() override { return m_handleBits; }
  QvDwgStream& textBits() override { return m_hasStringPart ? m_stringBits : bits(); }

private:
  void findStringPart();
  // The handle part over the record's bytes, ending where they end.
  void startParts();

  QvDwgStream m_handleBits;
  QvDwgStream m_stringBits;
  std::uint64_t m_dataEnd = 0;
  bool m_dataEndSet = false;
  bool m_hasStringPart = false;
};
