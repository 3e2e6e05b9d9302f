#pragma once
#include "fileio/dwg/QvFlatFiler.h"
#include "fileio/dxf/QvDbDxfLoader.h"

#include <cstdint>
#include <string>
#include <vector>

// The values of drawings of R12 and older: those of the flat filer, and names kept in
// fields of a fixed size.
class QvR12DwgFiler : public QvFlatFiler
{
public:
  // The bytes of a field of size bytes, up to its first zero byte.
  std::string readFixedName(std::uint32_t size);
  // A 16-bit length and that many bytes, as they stand in the file; a negative length
  // throws eDwgObjectImproperlyRead.
  std::string readCountedBytes();
};

// The loader of drawings whose first bytes are "AC1001" to "AC1009". It reads the file
// header, the header variables, the ten tables of fixed-size records, and the entity,
// block and extras sections with every entity type of those releases, and hands each
// value to the class that keeps it through the R12 DXF groups of that value, so that
// the records are made, completed and converted up as those of an R12 DXF drawing are.
// Every section bound, record count, record size, jump and table index from the file is
// checked before it is used: structure that cannot be right throws eInvalidInput or
// eInvalidIndex, a check value that does not match eDwgCrcDoesNotMatch, and a jump that
// comes back to a place already read ends its list.
class QvDwgR12Loader : public QvDbDxfLoader
{
  QV_DECLARE_MEMBERS(QvDwgR12Loader);

  // Keeps the drawing's stream; the groups are read from a stream of their own.
  void setStream(QvStreamBuf* stream) override;
  // Refuses a stream whose version string is not "AC1001" to "AC1009" with
  // eBadDwgFile.
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  void finish() override;

  // The R12 DXF text of the drawing's bytes; warnings go to the database's host.
  static std::string dxfTextOf(const std::vector<std::uint8_t>& bytes, const QvDbDatabase* database);

private:
  QvSmartPtr<QvStreamBuf> m_drawing;
  std::string m_groups;
};
