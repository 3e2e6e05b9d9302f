#include "objects/values/QvDbDataTable.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "entities/QvDbLoadChecks.h"
#include "runtime/QvVariant.h"

QV_DEFINE_MEMBERS(QvDbDataCell, QvRxObject, u"QvDbDataCell")
QV_DEFINE_MEMBERS_WITH(QvDbDataTable, QvDbObject, u"AcDbDataTable", &QvDbDataTable::createInstance,
                       (QvClassFilingData{23, 20, 0, u"DATATABLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDataTable, QvDbDataTableImpl)

namespace {

constexpr const char16_t* kMarker = u"AcDbDataTable";
// The marker of files of 2000 and older.
constexpr const char16_t* kOlderMarker = u"ACDBDATATABLE";
// The fewest bits of a column in DWG (its kind and empty name) and of a number cell;
// the most rows a table may have.
constexpr std::uint32_t kColumnBits = 4;
constexpr std::uint32_t kCellBits = 2;
constexpr std::uint32_t kMaxRows = 1u << 20;

int dxfCodeOfKind(std::int32_t kind)
{
  switch (kind) {
  case QvDbDataCell::kInt32: return 93;
  case QvDbDataCell::kDouble: return 40;
  case QvDbDataCell::kObjectId: return 360;
  default: return 0;
  }
}

bool isKnownKind(std::int32_t kind)
{
  return dxfCodeOfKind(kind) != 0;
}

}

QvSmartPtr<QvDbDataCell> QvDbDataCell::makeCell()
{
  return makeThroughClass();
}

void QvDbDataCell::setInt32(std::int32_t value)
{
  m_kind = kInt32;
  m_int32 = value;
}

void QvDbDataCell::setDouble(double value)
{
  m_kind = kDouble;
  m_double = value;
}

void QvDbDataCell::setObjectId(const QvDbObjectId& id)
{
  m_kind = kObjectId;
  m_id = id;
}

void QvDbDataCell::require(Kind kind) const
{
  if (m_kind != kind)
    throw QvError_InvalidVariantType();
}

std::int32_t QvDbDataCell::getInt32() const
{
  require(kInt32);
  return m_int32;
}

double QvDbDataCell::getDouble() const
{
  require(kDouble);
  return m_double;
}

QvDbObjectId QvDbDataCell::getObjectId() const
{
  require(kObjectId);
  return m_id;
}

std::uint32_t QvDbDataTable::numColumns() const
{
  requireReadAccess();
  return std::uint32_t(dataTableImpl()->columns.size());
}

std::uint32_t QvDbDataTable::numRows() const
{
  requireReadAccess();
  return dataTableImpl()->rowCount;
}

void QvDbDataTable::appendColumn(std::int32_t kind, const QvString& name)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (d->rowCount != 0)
    throw QvError(eInvalidInput);
  d->columns.push_back(QvDbDataTableColumn{kind, name, {}});
}

void QvDbDataTable::appendRow(const std::vector<QvSmartPtr<QvDbDataCell>>& cells)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (cells.size() != d->columns.size())
    throw QvError(eInvalidInput);
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (!cells[i] || cells[i]->kind() != d->columns[i].kind)
      throw QvError(eInvalidInput);
  for (std::size_t i = 0; i < cells.size(); ++i)
    d->columns[i].cells.push_back(cells[i]);
  ++d->rowCount;
}

QvSmartPtr<QvDbDataCell> QvDbDataTable::cellAt(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvDbDataTableImpl* d = dataTableImpl();
  if (column >= d->columns.size() || row >= d->rowCount)
    throw QvError_InvalidIndex();
  return d->columns[column].cells[row];
}

int QvDbDataTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbDataTableImpl* d = dataTableImpl();
  d->flags = filer->readInt16();
  const std::int32_t columns = checkedDwgCount(filer, filer->readInt32(), kColumnBits);
  const std::int32_t rows = filer->readInt32();
  if (rows < 0 || std::uint32_t(rows) > kMaxRows)
    throw QvError(eDwgNeedsRecovery);
  d->name = filer->readString();
  d->columns.clear();
  d->rowCount = 0;
  for (std::int32_t c = 0; c < columns; ++c) {
    QvDbDataTableColumn column;
    column.kind = filer->readInt32();
    column.name = filer->readString();
    if (rows > 0 && !isKnownKind(column.kind))
      throw QvError(eDwgNeedsRecovery);
    // Object ids lie in the reference part, the other data in the data part.
    if (column.kind != QvDbDataCell::kObjectId)
      checkedDwgCount(filer, rows, kCellBits);
    column.cells.reserve(std::size_t(std::max(rows, 0)));
    for (std::int32_t r = 0; r < rows; ++r) {
      QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
      switch (column.kind) {
      case QvDbDataCell::kInt32: cell->setInt32(filer->readInt32()); break;
      case QvDbDataCell::kDouble: cell->setDouble(filer->readDouble()); break;
      default: cell->setObjectId(filer->readHardOwnerId()); break;
      }
      column.cells.push_back(cell);
    }
    d->columns.push_back(std::move(column));
  }
  d->rowCount = columns > 0 ? std::uint32_t(rows) : 0;
  return eOk;
}

void QvDbDataTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbDataTableImpl* d = dataTableImpl();
  filer->writeInt16(d->flags);
  filer->writeInt32(std::int32_t(d->columns.size()));
  filer->writeInt32(std::int32_t(d->rowCount));
  filer->writeString(d->name);
  for (const QvDbDataTableColumn& column : d->columns) {
    filer->writeInt32(column.kind);
    filer->writeString(column.name);
    for (const QvSmartPtr<QvDbDataCell>& cell : column.cells) {
      switch (column.kind) {
      case QvDbDataCell::kInt32: filer->writeInt32(cell->getInt32()); break;
      case QvDbDataCell::kDouble: filer->writeDouble(cell->getDouble()); break;
      default: filer->writeHardOwnerId(cell->getObjectId()); break;
      }
    }
  }
}

int QvDbDataTable::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kMarker) && !filer->atSubclass(kOlderMarker))
    return eOk;
  QvDbDataTableImpl* d = dataTableImpl();
  d->columns.clear();
  std::int32_t rows = 0;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    QvDbDataTableColumn* column = d->columns.empty() ? nullptr : &d->columns.back();
    if (code == 70)
      d->flags = filer->readInt16();
    else if (code == 91)
      rows = filer->readInt32();
    else if (code == 1)
      d->name = filer->readString();
    else if (code == 92) {
      const std::int32_t kind = filer->readInt32();
      if (!isKnownKind(kind))
        throw QvError(eBadDxfSequence);
      d->columns.push_back(QvDbDataTableColumn{kind, QvString(), {}});
    }
    else if (column && code == 2)
      column->name = filer->readString();
    else if (column && code == dxfCodeOfKind(column->kind)) {
      QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
      if (column->kind == QvDbDataCell::kInt32)
        cell->setInt32(filer->readInt32());
      else if (column->kind == QvDbDataCell::kDouble)
        cell->setDouble(filer->readDouble());
      else
        cell->setObjectId(filer->readObjectId());
      column->cells.push_back(cell);
    }
  }
  // Every column holds the rows the table counts.
  for (const QvDbDataTableColumn& column : d->columns)
    if (rows < 0 || column.cells.size() != std::size_t(rows))
      throw QvError(eBadDxfSequence);
  d->rowCount = d->columns.empty() ? 0 : std::uint32_t(rows);
  return eOk;
}

void QvDbDataTable::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbDataTableImpl* d = dataTableImpl();
  filer->writeSubclassMarker(filer->dwgVersion() <= kDwgR2000 ? kOlderMarker : kMarker);
  filer->writeInt16(70, d->flags);
  filer->writeInt32(90, std::int32_t(d->columns.size()));
  filer->writeInt32(91, std::int32_t(d->rowCount));
  filer->writeString(1, d->name);
  for (const QvDbDataTableColumn& column : d->columns) {
    filer->writeInt32(92, column.kind);
    filer->writeString(2, column.name);
    const int code = dxfCodeOfKind(column.kind);
    for (const QvSmartPtr<QvDbDataCell>& cell : column.cells) {
      if (column.kind == QvDbDataCell::kInt32)
        filer->writeInt32(code, cell->getInt32());
      else if (column.kind == QvDbDataCell::kDouble)
        filer->writeDouble(code, cell->getDouble());
      else
        filer->writeObjectId(code, cell->getObjectId());
    }
  }
}
