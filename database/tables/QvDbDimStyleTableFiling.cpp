#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/tables/QvDbDimStyleTable.h"

namespace {

constexpr const char16_t* kTableMarker = u"AcDbDimStyleTable";
constexpr int kCountCode = 71;
constexpr int kRecordCode = 340;

}

int QvDbDimStyleTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTable::readDwgData(filer))
    return result;
  QvArray<QvDbObjectId>& ids = dimStyleTableImpl()->extraRecordIds;
  ids.clear();
  if (filer->dwgVersion() <= kDwgR14)
    return eOk;
  const std::uint8_t count = filer->readUInt8();
  for (std::uint8_t i = 0; i < count; ++i)
    ids.append(filer->readHardPointerId());
  return eOk;
}

void QvDbDimStyleTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTable::writeDwgData(filer);
  if (filer->dwgVersion() > kDwgR14)
    filer->writeUInt8(0);
}

int QvDbDimStyleTable::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSymbolTable::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kTableMarker))
    return eOk;
  QvArray<QvDbObjectId>& ids = dimStyleTableImpl()->extraRecordIds;
  std::uint32_t next = 0;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kCountCode) {
      // The entries there stay as far as they fit; new ones are null.
      if (const std::int16_t count = filer->readInt16(); count >= 0)
        ids.setLength(std::uint32_t(count));
    }
    else if (code == kRecordCode) {
      // A file that gives more ids than its count, or ids before it, loses none.
      const QvDbObjectId id = filer->readObjectId();
      if (next < ids.length())
        ids.setAt(next, id);
      else
        ids.append(id);
      ++next;
    }
  }
  return eOk;
}

void QvDbDimStyleTable::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTable::writeDxfData(filer);
  if (filer->dwgVersion() > kDwgR14)
    filer->writeSubclassMarker(kTableMarker);
}
