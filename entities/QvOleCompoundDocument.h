#pragma once
#include "graphics/gi/QvGiSelfGdiDrawable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A compound document (the structured storage that holds an embedded object), read from
// bytes that come from a file: every sector number, chain and size is checked against
// the bytes there are, chains may not loop, and damage throws eInvalidInput.
class QvOleCompoundDocument
{
public:
  QvOleCompoundDocument(const std::uint8_t* bytes, std::size_t size);

  // The bytes of the first stream whose name begins with the prefix; false when there is
  // none.
  bool readStream(const std::u16string& namePrefix, std::vector<std::uint8_t>& stream) const;

private:
  struct Entry
  {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };
  // The sectors of a chain, in order; table is the FAT or the mini FAT.
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const;
  // The bytes of a chain of sectors of the file.
  std::vector<std::uint8_t> readChain(std::uint32_t start, std::uint64_t size) const;
  const std::uint8_t* sector(std::uint32_t index) const;

  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::uint32_t m_sectorSize = 512;
  std::uint32_t m_miniSectorSize = 64;
  std::uint32_t m_miniCutoff = 4096;
  std::vector<std::uint32_t> m_fat;
  std::vector<std::uint32_t> m_miniFat;
  std::vector<std::uint8_t> m_miniStream;
  std::vector<Entry> m_entries;
};

// The picture an OLE object keeps of itself, for containers that cannot run it.
struct QvOlePresentation
{
  QvGiSelfPicture::Kind kind = QvGiSelfPicture::None;
  // The picture's size in hundredths of a millimetre, as the presentation gives it.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> data;
};

// The first presentation stream ("\2OlePres...") of the compound document: its
// clipboard format and data; None for a document without one or of another format.
// Damage throws eInvalidInput.
QvOlePresentation readOlePresentation(const std::uint8_t* bytes, std::size_t size);

// The display name of the source a linked object's "\1Ole" stream names (its absolute
// source moniker: file, item and composite monikers); empty for an object that is not a
// link or a source of another kind. Damage throws eInvalidInput.
std::u16string readOleLinkSource(const std::uint8_t* bytes, std::size_t size);
