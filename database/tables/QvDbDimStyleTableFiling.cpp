#include "database/core/QvDbDwgFiler.h"
#include "database/tables/QvDbDimStyleTable.h"

#include <algorithm>

int QvDbDimStyleTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTable::readDwgData(filer))
    return result;
  auto* d = static_cast<QvDbDimStyleTableImpl*>(tableImpl());
  d->pointedRecords.clear();
  if (filer->dwgVersion() <= kDwgR14)
    return eOk;
  const std::uint8_t count = filer->readUInt8();
  for (std::uint8_t i = 0; i < count; ++i)
    d->pointedRecords.append(filer->readHardPointerId());
  return eOk;
}

void QvDbDimStyleTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTable::writeDwgData(filer);
  if (filer->dwgVersion() <= kDwgR14)
    return;
  const auto* d = static_cast<const QvDbDimStyleTableImpl*>(tableImpl());
  // The count is a byte.
  const std::uint32_t count = std::min<std::uint32_t>(d->pointedRecords.length(), 255);
  filer->writeUInt8(std::uint8_t(count));
  for (std::uint32_t i = 0; i < count; ++i)
    filer->writeHardPointerId(d->pointedRecords[i]);
}
