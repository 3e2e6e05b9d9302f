#include "objects/values/QvDbDataTable.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "entities/QvDbLoadChecks.h"
#include "runtime/QvArrayGrowth.h"
#include "runtime/QvVariant.h"

#include <algorithm>

QV_DEFINE_MEMBERS(QvDbDataColumn, QvRxObject, u"QvDbDataColumn")
QV_DEFINE_MEMBERS(QvDbDataCell, QvRxObject, u"QvDbDataCell")
QV_DEFINE_MEMBERS_WITH(QvDbDataTable, QvDbObject, u"AcDbDataTable", &QvDbDataTable::createInstance,
                       (QvClassFilingData{23, 20, 0, u"DATATABLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDataTable, QvDbDataTableImpl)

namespace {

constexpr const char16_t* kMarker = u"AcDbDataTable";
// The marker of files of 2000 and older.
constexpr const char16_t* kOlderMarker = u"ACDBDATATABLE";
// The fewest bits of a column in DWG (its kind and empty name); the most cells a table
// may have (ids and cells of kinds without a form take no bits of the data).
constexpr std::uint32_t kColumnBits = 4;
constexpr std::uint64_t kMaxCells = 1u << 20;

// The forms of a cell kind: its DXF group and the fewest bits of its DWG datum (0 for
// the ids, which lie in the reference part).
struct CellForm
{
  std::int32_t kind;
  int dxfCode;
  std::uint32_t dwgBits;
};

constexpr CellForm kCellForms[] = {
    {QvDbDataCell::kInt32, 93, 2},          {QvDbDataCell::kDouble, 40, 2},
    {QvDbDataCell::kString, 3, 2},          {QvDbDataCell::kPoint, 10, 6},
    {QvDbDataCell::kPlainId, 331, 0},       {QvDbDataCell::kObjectId, 360, 0},
    {QvDbDataCell::kSoftOwnerId, 350, 0},   {QvDbDataCell::kHardPointerId, 340, 0},
    {QvDbDataCell::kSoftPointerId, 330, 0}, {QvDbDataCell::kBool, 71, 1},
    {QvDbDataCell::kVector, 11, 6},
};

const CellForm* formOfKind(std::int32_t kind)
{
  for (const CellForm& form : kCellForms)
    if (form.kind == kind)
      return &form;
  return nullptr;
}

const CellForm* formOfDxfCode(int code)
{
  for (const CellForm& form : kCellForms)
    if (form.dxfCode == code)
      return &form;
  return nullptr;
}

// How DWG files refer to the object of each id kind; the plain and hard-pointer ids are
// read back as soft pointers, the soft-pointer ids as hard ones.
struct IdForm
{
  std::int32_t kind;
  QvDbObjectId (QvDbDwgFiler::*read)();
  void (QvDbDwgFiler::*write)(const QvDbObjectId&);
};

constexpr IdForm kIdForms[] = {
    {QvDbDataCell::kPlainId, &QvDbDwgFiler::readSoftPointerId, &QvDbDwgFiler::writeHardPointerId},
    {QvDbDataCell::kObjectId, &QvDbDwgFiler::readHardOwnerId, &QvDbDwgFiler::writeHardOwnerId},
    {QvDbDataCell::kSoftOwnerId, &QvDbDwgFiler::readSoftOwnerId, &QvDbDwgFiler::writeSoftOwnerId},
    {QvDbDataCell::kHardPointerId, &QvDbDwgFiler::readSoftPointerId, &QvDbDwgFiler::writeHardPointerId},
    {QvDbDataCell::kSoftPointerId, &QvDbDwgFiler::readHardPointerId, &QvDbDwgFiler::writeSoftPointerId},
};

const IdForm& idForm(std::int32_t kind)
{
  return kIdForms[kind - QvDbDataCell::kPlainId];
}

// A datum of the kind, read through either filer; ids are read as the filer's form of
// them says.
template <class Filer, class ReadId>
QvFieldVariant readDatum(Filer* filer, std::int32_t kind, ReadId readId)
{
  QvFieldVariant datum;
  switch (kind) {
  case QvDbDataCell::kInt32:
    datum.storeInt32(filer->readInt32());
    break;
  case QvDbDataCell::kDouble:
    datum.storeDouble(filer->readDouble());
    break;
  case QvDbDataCell::kString:
    datum.storeString(filer->readString());
    break;
  case QvDbDataCell::kPoint:
    datum.setPoint3d(filer->readPoint3d());
    break;
  case QvDbDataCell::kBool:
    datum.storeBool(filer->readBool());
    break;
  case QvDbDataCell::kVector:
    datum.setPoint3d(QvGePoint3d::originPoint + filer->readVector3d());
    break;
  default:
    if (QvDbDataCell::isIdKind(kind))
      datum.setObjectId(readId());
    break;
  }
  return datum;
}

// A datum of the kind, written through either filer (a DXF filer takes the group code
// first). A cell whose datum is of another variant kind writes the kind's empty value.
template <class Filer, class WriteId, class... Code>
void writeDatum(Filer* filer, std::int32_t kind, const QvFieldVariant& datum, WriteId writeId, Code... code)
{
  QvFieldVariant empty;
  const QvFieldVariant* value = &datum;
  if (datum.type() != QvDbDataCell::variantKindOf(kind)) {
    empty.changeKind(QvDbDataCell::variantKindOf(kind));
    value = &empty;
  }
  switch (kind) {
  case QvDbDataCell::kInt32:
    filer->writeInt32(code..., value->readInt32());
    break;
  case QvDbDataCell::kDouble:
    filer->writeDouble(code..., value->readDouble());
    break;
  case QvDbDataCell::kString:
    filer->writeString(code..., value->readString());
    break;
  case QvDbDataCell::kPoint:
    filer->writePoint3d(code..., value->getPoint3d());
    break;
  case QvDbDataCell::kBool:
    filer->writeBool(code..., value->readBool());
    break;
  case QvDbDataCell::kVector:
    filer->writeVector3d(code..., value->getPoint3d() - QvGePoint3d::originPoint);
    break;
  default:
    if (QvDbDataCell::isIdKind(kind))
      writeId(value->getObjectId());
    break;
  }
}

QvFieldVariant readDwgDatum(QvDbDwgFiler* filer, std::int32_t kind)
{
  return readDatum(filer, kind, [&] { return (filer->*idForm(kind).read)(); });
}

void writeDwgDatum(QvDbDwgFiler* filer, std::int32_t kind, const QvFieldVariant& datum)
{
  writeDatum(filer, kind, datum, [&](const QvDbObjectId& id) { (filer->*idForm(kind).write)(id); });
}

QvFieldVariant readDxfDatum(QvDbDxfFiler* filer, std::int32_t kind)
{
  return readDatum(filer, kind, [&] { return filer->readObjectId(); });
}

void writeDxfDatum(QvDbDxfFiler* filer, const CellForm& form, const QvFieldVariant& datum)
{
  writeDatum(
      filer, form.kind, datum, [&](const QvDbObjectId& id) { filer->writeObjectId(form.dxfCode, id); }, form.dxfCode);
}

// Room for one more entry, the store grown by its step when it is full.
template <class T>
void roomForOneMore(std::vector<T>& store, int growLength)
{
  if (store.size() == store.capacity())
    store.reserve(std::size_t(arrayGrowthFor(growLength, store.size(), store.size() + 1)));
}

QvSmartPtr<QvDbDataCell> cellOf(std::int32_t kind, const QvFieldVariant& datum)
{
  QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
  cell->setDatum(kind, datum);
  return cell;
}

}

QvSmartPtr<QvDbDataCell> QvDbDataCell::makeCell()
{
  return makeThroughClass();
}

bool QvDbDataCell::isKnownKind(std::int32_t kind)
{
  return formOfKind(kind) != nullptr;
}

int QvDbDataCell::variantKindOf(std::int32_t kind)
{
  switch (kind) {
  case kInt32:
    return QvVariant::typeInt32;
  case kDouble:
    return QvVariant::typeDouble;
  case kString:
    return QvVariant::typeString;
  case kBool:
    return QvVariant::typeBool;
  case kPoint:
  case kVector:
    return QvFieldVariant::kPoint3d;
  default:
    return isIdKind(kind) ? int(QvFieldVariant::kObjectId) : int(QvVariant::typeNone);
  }
}

void QvDbDataCell::setInt32(std::int32_t value)
{
  m_kind = kInt32;
  m_datum.storeInt32(value);
}

void QvDbDataCell::setDouble(double value)
{
  m_kind = kDouble;
  m_datum.storeDouble(value);
}

void QvDbDataCell::setString(const QvString& value)
{
  m_kind = kString;
  m_datum.storeString(value);
}

void QvDbDataCell::setPoint(const QvGePoint3d& value)
{
  m_kind = kPoint;
  m_datum.setPoint3d(value);
}

void QvDbDataCell::setVector(const QvGeVector3d& value)
{
  m_kind = kVector;
  m_datum.setPoint3d(QvGePoint3d::originPoint + value);
}

void QvDbDataCell::setBool(bool value)
{
  m_kind = kBool;
  m_datum.storeBool(value);
}

void QvDbDataCell::setObjectId(const QvDbObjectId& id, std::int32_t kind)
{
  if (!isIdKind(kind))
    throw QvError(eInvalidInput);
  m_kind = kind;
  m_datum.setObjectId(id);
}

void QvDbDataCell::setDatum(std::int32_t kind, const QvFieldVariant& datum)
{
  m_kind = isKnownKind(kind) ? kind : kUnknown;
  m_datum = datum;
}

std::int32_t QvDbDataCell::getInt32() const
{
  return m_datum.readInt32();
}

double QvDbDataCell::getDouble() const
{
  return m_datum.readDouble();
}

QvString QvDbDataCell::getString() const
{
  return m_datum.readString();
}

QvGePoint3d QvDbDataCell::getPoint() const
{
  return m_datum.getPoint3d();
}

QvGeVector3d QvDbDataCell::getVector() const
{
  return m_datum.getPoint3d() - QvGePoint3d::originPoint;
}

bool QvDbDataCell::getBool() const
{
  return m_datum.readBool();
}

QvDbObjectId QvDbDataCell::getObjectId() const
{
  return m_datum.getObjectId();
}

QvSmartPtr<QvDbDataColumn> QvDbDataColumn::makeColumn(std::int32_t kind, const QvString& name)
{
  QvSmartPtr<QvDbDataColumn> column = makeThroughClass();
  column->m_kind = kind;
  column->m_name = name;
  return column;
}

QvSmartPtr<QvDbDataCell> QvDbDataColumn::cellAt(std::uint32_t index) const
{
  return index < m_cells.size() ? m_cells[index] : QvSmartPtr<QvDbDataCell>();
}

void QvDbDataColumn::setPhysicalLength(std::uint32_t n)
{
  if (n <= m_cells.size())
    return;
  if (n < m_cells.capacity())
    m_cells.shrink_to_fit();
  m_cells.reserve(n);
}

void QvDbDataColumn::setGrowLength(int step)
{
  if (step != 0)
    m_growLength = step;
}

void QvDbDataColumn::setCellAt(std::uint32_t index, QvDbDataCell* cell)
{
  if (index < m_cells.size())
    m_cells[index] = cell;
}

void QvDbDataColumn::appendCell(QvDbDataCell* cell)
{
  roomForOneMore(m_cells, m_growLength);
  m_cells.emplace_back(cell);
}

void QvDbDataColumn::insertCellAt(std::uint32_t index, QvDbDataCell* cell)
{
  if (index >= m_cells.size())
    return;
  roomForOneMore(m_cells, m_growLength);
  m_cells.emplace(m_cells.begin() + index, cell);
}

void QvDbDataColumn::removeCellAt(std::uint32_t index)
{
  if (index < m_cells.size())
    m_cells.erase(m_cells.begin() + index);
}

std::uint32_t QvDbDataTable::numColumns() const
{
  requireReadAccess();
  return std::uint32_t(dataTableImpl()->columns.size());
}

std::uint32_t QvDbDataTable::numRows() const
{
  requireReadAccess();
  return dataTableImpl()->rowCount();
}

QvString QvDbDataTable::name() const
{
  requireReadAccess();
  return dataTableImpl()->name;
}

void QvDbDataTable::setName(const QvString& name)
{
  requireWriteAccess();
  dataTableImpl()->name = name;
}

void QvDbDataTable::setCellsPhysicalLength(std::uint32_t n)
{
  requireWriteAccess();
  for (const QvSmartPtr<QvDbDataColumn>& column : dataTableImpl()->columns)
    column->setPhysicalLength(n);
}

void QvDbDataTable::setCellsGrowLength(int step)
{
  requireWriteAccess();
  for (const QvSmartPtr<QvDbDataColumn>& column : dataTableImpl()->columns)
    column->setGrowLength(step);
}

std::uint32_t QvDbDataTable::cellsPhysicalLength() const
{
  const QvSmartPtr<QvDbDataColumn> first = getColumnAt(0);
  return first ? first->physicalLength() : 0;
}

int QvDbDataTable::cellsGrowLength() const
{
  const QvSmartPtr<QvDbDataColumn> first = getColumnAt(0);
  return first ? first->growLength() : 0;
}

void QvDbDataTable::setNumColumns(std::uint32_t n)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (n < d->columns.size())
    d->columns.resize(n);
  // A place without a column would be a hole that every later read and write meets: it
  // gets a column of no kind.
  while (d->columns.size() < n)
    insertColumnAt(QvDbDataCell::kUnknown, QvString(), numColumns());
}

void QvDbDataTable::setColumnsGrowLength(int step)
{
  requireWriteAccess();
  if (step != 0)
    dataTableImpl()->columnsGrowLength = step;
}

std::uint32_t QvDbDataTable::columnsPhysicalLength() const
{
  requireReadAccess();
  return std::uint32_t(dataTableImpl()->columns.capacity());
}

int QvDbDataTable::columnsGrowLength() const
{
  requireReadAccess();
  return dataTableImpl()->columnsGrowLength;
}

void QvDbDataTable::appendColumn(std::int32_t kind, const QvString& name)
{
  insertColumnAt(kind, name, numColumns());
}

void QvDbDataTable::insertColumnAt(std::int32_t kind, const QvString& name, std::uint32_t index)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (index > d->columns.size())
    throw QvError(eInvalidInput);
  QvSmartPtr<QvDbDataColumn> column = QvDbDataColumn::makeColumn(kind, name);
  for (std::uint32_t row = 0, rows = d->rowCount(); row < rows; ++row)
    column->appendCell(QvDbDataCell::makeCell().get());
  roomForOneMore(d->columns, d->columnsGrowLength);
  d->columns.insert(d->columns.begin() + index, column);
}

void QvDbDataTable::removeColumnAt(std::uint32_t index)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (index >= d->columns.size())
    throw QvError(eInvalidInput);
  d->columns.erase(d->columns.begin() + index);
}

QvSmartPtr<QvDbDataColumn> QvDbDataTable::getColumnAt(std::uint32_t index) const
{
  requireReadAccess();
  const QvDbDataTableImpl* d = dataTableImpl();
  return index < d->columns.size() ? d->columns[index] : QvSmartPtr<QvDbDataColumn>();
}

QvString QvDbDataTable::getColumnNameAt(std::uint32_t index) const
{
  const QvSmartPtr<QvDbDataColumn> column = getColumnAt(index);
  if (!column)
    throw QvError(eInvalidInput);
  return column->columnName();
}

std::int32_t QvDbDataTable::getColumnTypeAt(std::uint32_t index) const
{
  const QvSmartPtr<QvDbDataColumn> column = getColumnAt(index);
  if (!column)
    throw QvError(eInvalidInput);
  return column->columnType();
}

std::uint32_t QvDbDataTable::getColumnIndexByName(const QvString& name) const
{
  requireReadAccess();
  const QvDbDataTableImpl* d = dataTableImpl();
  for (std::size_t i = 0; i < d->columns.size(); ++i)
    if (d->columns[i]->columnName() == name)
      return std::uint32_t(i);
  // An index for a name no column has would name the first column.
  throw QvError(eInvalidInput);
}

QvDbDataTableImpl* QvDbDataTable::checkedRow(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells,
                                             bool atEnd)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  const std::uint32_t rows = d->rowCount();
  if (row > rows || (row == rows && !atEnd) || cells.size() != d->columns.size())
    throw QvError(eInvalidInput);
  // A missing cell would leave a hole that every later read and write meets.
  for (const QvSmartPtr<QvDbDataCell>& cell : cells)
    if (!cell)
      throw QvError(eInvalidInput);
  return d;
}

void QvDbDataTable::insertRow(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells, bool atEnd)
{
  QvDbDataTableImpl* d = checkedRow(row, cells, atEnd);
  const bool appending = row == d->rowCount();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (appending)
      d->columns[i]->appendCell(cells[i].get());
    else
      d->columns[i]->insertCellAt(row, cells[i].get());
  }
}

void QvDbDataTable::appendRow(const std::vector<QvSmartPtr<QvDbDataCell>>& cells)
{
  insertRow(numRows(), cells, true);
}

void QvDbDataTable::insertRowAt(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells)
{
  insertRow(row, cells, false);
}

void QvDbDataTable::setRowAt(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells)
{
  QvDbDataTableImpl* d = checkedRow(row, cells, false);
  for (std::size_t i = 0; i < cells.size(); ++i)
    d->columns[i]->setCellAt(row, cells[i].get());
}

std::vector<QvSmartPtr<QvDbDataCell>> QvDbDataTable::getRowAt(std::uint32_t row) const
{
  requireReadAccess();
  const QvDbDataTableImpl* d = dataTableImpl();
  if (row >= d->rowCount())
    throw QvError(eInvalidInput);
  std::vector<QvSmartPtr<QvDbDataCell>> cells;
  cells.reserve(d->columns.size());
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns)
    cells.push_back(column->cellAt(row));
  return cells;
}

void QvDbDataTable::removeRowAt(std::uint32_t row)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  if (row >= d->rowCount())
    throw QvError(eInvalidInput);
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns)
    column->removeCellAt(row);
}

void QvDbDataTable::setCellAt(std::uint32_t row, std::uint32_t column, QvDbDataCell* cell)
{
  requireWriteAccess();
  QvDbDataTableImpl* d = dataTableImpl();
  // No cell would leave a hole that every later read and write meets.
  if (column >= d->columns.size() || row >= d->rowCount() || !cell)
    throw QvError(eInvalidInput);
  d->columns[column]->setCellAt(row, cell);
}

QvSmartPtr<QvDbDataCell> QvDbDataTable::cellAt(std::uint32_t row, std::uint32_t column) const
{
  requireReadAccess();
  const QvDbDataTableImpl* d = dataTableImpl();
  if (column >= d->columns.size() || row >= d->rowCount())
    throw QvError(eInvalidInput);
  return d->columns[column]->cellAt(row);
}

int QvDbDataTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbDataTableImpl* d = dataTableImpl();
  d->flags = filer->readInt16();
  const std::int32_t columns = checkedDwgCount(filer, filer->readInt32(), kColumnBits);
  const std::int32_t rows = filer->readInt32();
  if (rows < 0 || std::uint64_t(rows) * std::uint64_t(columns) > kMaxCells)
    throw QvError(eDwgNeedsRecovery);
  d->name = filer->readString();
  d->columns.clear();
  for (std::int32_t c = 0; c < columns; ++c) {
    const std::int32_t kind = filer->readInt32();
    QvSmartPtr<QvDbDataColumn> column = QvDbDataColumn::makeColumn(kind, filer->readString());
    if (const CellForm* form = formOfKind(kind); form && form->dwgBits != 0)
      checkedDwgCount(filer, rows, form->dwgBits);
    for (std::int32_t r = 0; r < rows; ++r)
      column->appendCell(cellOf(kind, readDwgDatum(filer, kind)).get());
    d->columns.push_back(column);
  }
  return eOk;
}

void QvDbDataTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbDataTableImpl* d = dataTableImpl();
  filer->writeInt16(d->flags);
  const std::uint32_t rows = d->rowCount();
  filer->writeInt32(std::int32_t(d->columns.size()));
  filer->writeInt32(std::int32_t(rows));
  filer->writeString(d->name);
  // The reader takes as many entries from every column as the rows counted: a column
  // given more or fewer cells through its own operations writes that many all the same,
  // its missing cells empty, or the entries after it would be read out of place.
  const QvFieldVariant missing;
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns) {
    filer->writeInt32(column->columnType());
    filer->writeString(column->columnName());
    for (std::uint32_t row = 0; row < rows; ++row) {
      const QvSmartPtr<QvDbDataCell> cell = column->cellAt(row);
      writeDwgDatum(filer, column->columnType(), cell ? cell->datum() : missing);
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
    if (code == 70) {
      d->flags = filer->readInt16();
    } else if (code == 91) {
      rows = filer->readInt32();
    } else if (code == 1) {
      d->name = filer->readString();
    } else if (code == 92) {
      d->columns.push_back(QvDbDataColumn::makeColumn(filer->readInt32(), QvString()));
    } else if (code == 2 && !d->columns.empty()) {
      d->columns.back()->setColumnName(filer->readString());
    } else if (const CellForm* form = formOfDxfCode(code)) {
      // Cells before the first column's kind belong to a first column of no kind.
      if (d->columns.empty())
        d->columns.push_back(QvDbDataColumn::makeColumn(QvDbDataCell::kUnknown, QvString()));
      d->columns.back()->appendCell(cellOf(form->kind, readDxfDatum(filer, form->kind)).get());
    }
  }
  // The rows are the first column's cells, whatever group 91 says (a negative count is
  // no table); every column holds a cell per row, or readers of a row would meet no
  // cell: columns shorter than the longest are filled with empty cells.
  if (rows < 0)
    throw QvError(eBadDxfSequence);
  std::uint32_t longest = 0;
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns)
    longest = std::max(longest, column->numCells());
  if (std::uint64_t(longest) * d->columns.size() > kMaxCells)
    throw QvError(eBadDxfSequence);
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns)
    while (column->numCells() < longest)
      column->appendCell(QvDbDataCell::makeCell().get());
  return eOk;
}

void QvDbDataTable::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbDataTableImpl* d = dataTableImpl();
  filer->writeSubclassMarker(filer->dwgVersion() <= kDwgR2000 ? kOlderMarker : kMarker);
  filer->writeInt16(70, d->flags);
  filer->writeInt32(90, std::int32_t(d->columns.size()));
  filer->writeInt32(91, std::int32_t(d->rowCount()));
  filer->writeString(1, d->name);
  for (const QvSmartPtr<QvDbDataColumn>& column : d->columns) {
    filer->writeInt32(92, column->columnType());
    filer->writeString(2, column->columnName());
    // A place a column's own operations left without a cell writes the empty value.
    if (const CellForm* form = formOfKind(column->columnType()))
      for (const QvSmartPtr<QvDbDataCell>& cell : column->cells())
        writeDxfDatum(filer, *form, cell ? cell->datum() : QvFieldVariant());
  }
}
