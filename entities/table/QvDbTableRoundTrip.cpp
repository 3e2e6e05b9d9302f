#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "entities/table/QvDbTable.h"
#include "objects/values/QvDbDataTable.h"

#include <cmath>

// Files of 2004 and older cannot hold the data formats of the row types, the cells'
// value flags, values and override bits above 17: a table keeps them in the
// "ACAD_ROUNDTRIP_PRE2007_TABLE" group of its round-trip record, with a data table of
// one row per cell (text checksum, override flags, value flags, an xrecord of the value).

using namespace qvtablekey;

namespace {

constexpr const char16_t* kTableGroup = u"ACAD_ROUNDTRIP_PRE2007_TABLE";
constexpr const char16_t* kCellGroup = u"ACAD_ROUNDTRIP_PRE2007_TABLECELL";
constexpr const char16_t* kRoundTripRecord = u"ACAD_XREC_ROUNDTRIP";
constexpr int kGroupCode = 102;
constexpr int kDataTableCode = 360;
constexpr std::uint32_t kFileCellFlagsMask = 0x3FFFF;
constexpr double kChecksumTolerance = 1e-10;
constexpr std::uint32_t kCellColumns = 4;

struct CellNewerData
{
  double checksum = 0.0;
  std::uint32_t overrideFlags = 0;
  std::int32_t valueFlags = 0;
  QvSmartPtr<QvDbXrecord> value;
};

// The rows of the data tables the group names, each opened for write with its cell
// xrecords; false, and nothing taken, when a data table does not open (lost with the
// end of a cut file) or has another shape, or a row's xrecord does not open. An entry
// that is no data table throws QvError_NotThatKindOfClass.
bool collectCellData(const QvRoundTripXrecord& xrecord, std::size_t from, std::size_t to, const QvDbTableImpl& d,
                     std::vector<QvSmartPtr<QvDbDataTable>>& tables, std::vector<CellNewerData>& rows)
{
  const std::uint64_t cellCount = std::uint64_t(d.numRows) * d.numColumns;
  for (std::size_t i = from; i < to; ++i) {
    if (xrecord.at(i).restype() != kDataTableCode)
      continue;
    const QvSmartPtr<QvDbObject> object = xrecord.at(i).getObjectId(d.database()).fetchObject(kForWrite);
    if (!object)
      return false;
    QvSmartPtr<QvDbDataTable> table = QvDbDataTable::cast(object.get());
    if (!table)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbDataTable::classDescriptor());
    if (table->numColumns() != kCellColumns || table->numRows() != cellCount)
      return false;
    for (std::uint32_t row = 0; row < table->numRows(); ++row) {
      CellNewerData data;
      try {
        data.checksum = table->cellAt(row, 0)->getDouble();
        data.overrideFlags = std::uint32_t(table->cellAt(row, 1)->getInt32());
        data.valueFlags = table->cellAt(row, 2)->getInt32();
        data.value = QvDbXrecord::cast(table->cellAt(row, 3)->getObjectId().fetchObject(kForWrite).get());
      }
      catch (const QvError&) {
        return false;
      }
      if (!data.value)
        return false;
      rows.push_back(data);
    }
    tables.push_back(table);
  }
  return true;
}

void restoreCellNewerData(QvTableCell& cell, const CellNewerData& data, QvDbDatabase* database)
{
  if (std::fabs(tableTextChecksum(QvDbTableImpl::cellValueText(cell)) - data.checksum) <= kChecksumTolerance) {
    cell.valueFlags = data.valueFlags;
    cell.value->setFromResBufChain(data.value->dataChain(database).get(), database);
  }
  // Files that kept the higher bits in the cell's word as well are compared by its low ones.
  if ((cell.cellOverrideFlags & kFileCellFlagsMask) == (data.overrideFlags & kFileCellFlagsMask))
    cell.cellOverrideFlags = data.overrideFlags;
}

}

void QvDbTableImpl::readNewerData(QvDbObject* object)
{
  QvRoundTripXrecord xrecord(object);
  const std::size_t group = xrecord.findGroup(kTableGroup);
  const std::size_t end = xrecord.items().size();
  if (group == end)
    return;
  std::size_t at = group + 1;
  std::int64_t rows = -1;
  std::int64_t columns = -1;
  std::int32_t dataType = 0;
  std::int32_t unitType = 0;
  int seen91 = 0;
  int seen92 = 0;
  for (; at < end && xrecord.at(at).restype() != kGroupCode; ++at) {
    const QvResBuf& item = xrecord.at(at);
    switch (item.restype()) {
    case 90:
      if (rows < 0)
        rows = item.getInt32();
      break;
    case 91:
      if (++seen91 == 1)
        columns = item.getInt32();
      else
        setTableOverride(kDataFormat + 1, QvTableVariant(QvTableFormat{dataType, unitType, QvString()}));
      break;
    case 92:
      if (++seen92 == 2)
        setTableOverride(kDataFormat + 2, QvTableVariant(QvTableFormat{dataType, unitType, QvString()}));
      dataType = item.getInt32();
      break;
    case 94:
    case 96: dataType = item.getInt32(); break;
    case 93:
    case 95:
    case 97: unitType = item.getInt32(); break;
    case 1:
    case 2:
    case 3:
      setTableOverride(kDataFormat + item.restype() - 1,
                       QvTableVariant(QvTableFormat{dataType, unitType, item.getString()}));
      break;
    default: break;
    }
  }
  if (rows != std::int64_t(numRows) || columns != std::int64_t(numColumns))
    return;
  std::size_t last = at;
  std::vector<QvSmartPtr<QvDbDataTable>> tables;
  std::vector<CellNewerData> cellData;
  if (at < end && xrecord.at(at).getString() == kCellGroup) {
    for (last = at + 1; last < end && xrecord.at(last).restype() != kGroupCode; ++last) {
    }
    if (!collectCellData(xrecord, at + 1, last, *this, tables, cellData))
      return;
  }
  const std::uint64_t cellCount = std::uint64_t(numRows) * numColumns;
  for (std::size_t i = 0; i < cellData.size(); ++i) {
    QvTableCell* cell = cellAt(std::uint32_t((i % cellCount) / numColumns), std::uint32_t(i % numColumns));
    if (cell)
      restoreCellNewerData(*cell, cellData[i], database());
  }
  for (const QvSmartPtr<QvDbDataTable>& table : tables) {
    for (std::uint32_t row = 0; row < table->numRows(); ++row)
      if (const QvSmartPtr<QvDbObject> value = table->cellAt(row, 3)->getObjectId().fetchObject(kForWrite))
        value->setErased(true);
    table->setErased(true);
  }
  xrecord.cut(group, last);
  xrecord.store();
  afterDxfRead();
}

void QvDbTableImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbBlockReferenceImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR2004 || !database())
    return;
  // Releases before 2004 have no tables: without round-trip data, or from DXF, a block
  // reference to the table's block takes its place, read from the table's own data.
  if (!keptThroughRoundTrip(database(), mode, version)) {
    QvDbDwgCopyFiler filer(database());
    object->writeDwgData(&filer);
    filer.rewind();
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
    reference->readDwgData(&filer);
    object->handOverIdentityTo(reference.get(), true, true);
    return;
  }
  QvResBufChainBuilder chain;
  chain.append(newResBufString(kGroupCode, kTableGroup));
  chain.append(newResBufInt32(90, std::int32_t(numRows)));
  chain.append(newResBufInt32(91, std::int32_t(numColumns)));
  for (int i = 0; i < 3; ++i) {
    QvTableVariant held;
    if (!(tableOverrideFlags & (1u << (kDataFormat - 1 + i))) || !getTableOverride(kDataFormat + i, held) ||
        held.type() != QvTableVariant::kFormat)
      continue;
    chain.append(newResBufInt32(92 + 2 * i, held.getKind12Value().dataType));
    chain.append(newResBufInt32(93 + 2 * i, held.getKind12Value().unitType));
    chain.append(newResBufString(1 + i, held.getKind12Value().format));
  }
  chain.append(newResBufString(kGroupCode, kCellGroup));
  const QvSmartPtr<QvDbXrecord> record = object->extensionXrecord(kRoundTripRecord, 1);
  const QvSmartPtr<QvDbDataTable> data = QvDbDataTable::makeObject();
  const QvDbObjectId dataId = database()->addObject(data.get(), record->objectImpl()->objectId());
  QvSmartPtr<QvResBuf> reference = QvResBuf::newResBuf(kDataTableCode);
  reference->setObjectId(dataId);
  chain.append(reference);
  record->setDataChain(chain.head().get());
  data->appendColumn(QvDbDataCell::kDouble, QvString());
  data->appendColumn(QvDbDataCell::kInt32, QvString());
  data->appendColumn(QvDbDataCell::kInt32, QvString());
  data->appendColumn(QvDbDataCell::kObjectId, QvString());
  for (const std::vector<QvTableCell>& row : cells) {
    for (const QvTableCell& cell : row) {
      const QvSmartPtr<QvDbXrecord> value = QvDbXrecord::makeObject();
      const QvDbObjectId valueId = database()->addObject(value.get(), dataId);
      value->setDataChain(cell.value->resBufChain().get());
      std::vector<QvSmartPtr<QvDbDataCell>> cellsOfRow(4);
      for (QvSmartPtr<QvDbDataCell>& made : cellsOfRow)
        made = QvDbDataCell::makeCell();
      cellsOfRow[0]->setDouble(tableTextChecksum(cellValueText(cell)));
      cellsOfRow[1]->setInt32(std::int32_t(cell.cellOverrideFlags));
      cellsOfRow[2]->setInt32(cell.valueFlags);
      cellsOfRow[3]->setObjectId(valueId);
      data->appendRow(cellsOfRow);
    }
  }
}

void QvDbTableImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbBlockReferenceImpl::readRoundTripData(object, mode, version);
  if (version <= kDwgR2004)
    readNewerData(object);
}

void QvDbTableImpl::takeBackNewerData(QvDbObject* object)
{
  static_cast<QvDbTableImpl*>(object->objectImpl())->readNewerData(object);
}
