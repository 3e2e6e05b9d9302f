#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvRoundTripXrecord.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableFiling.h"
#include "entities/text/QvDbMText.h"
#include "objects/styles/QvDbTableStyle.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

using namespace qvtablekey;

namespace {

constexpr const char16_t* kTableMarker = u"AcDbTable";
constexpr const char16_t* kCellValueText = u"CELL_VALUE";
// The fewest bytes of a cell in a DXF file: its nine groups of at least four bytes.
constexpr std::uint64_t kCellBytes = 36;

// The groups of one table-level value: the colour family of the offset, or a group code,
// and the keys it may stand for, with the flag word whose pending bits choose among them.
struct SharedGroup
{
  int code;
  std::initializer_list<int> tableKeys;
  std::initializer_list<int> borderKeys;
};

// In the order the table-level values are written; the border colours go out by offset.
const SharedGroup kSharedGroups[] = {
    {64, {8, 6, 7}, {40, 46, 52}},  {283, {11, 9, 10}, {}},   {63, {14, 12, 13}, {43, 49, 55}},
    {170, {17, 15, 16}, {}},        {7, {20, 18, 19}, {}},    {140, {23, 21, 22}, {}},
    {4, {24, 25, 26}, {}},          {65, {}, {41, 47, 53}},   {66, {}, {42, 48, 54}},
    {68, {}, {44, 50, 56}},         {69, {}, {45, 51, 57}},
};
constexpr int kBorderColorCodes[] = {63, 64, 65, 66, 68, 69};

const SharedGroup& sharedGroupOf(int code)
{
  return *std::find_if(std::begin(kSharedGroups), std::end(kSharedGroups),
                       [code](const SharedGroup& group) { return group.code == code; });
}

bool isColorCode(int code)
{
  return code >= 62 && code <= 69;
}

QvCmColor readColor(QvDbDxfFiler* filer, int code)
{
  filer->pushBackItem();
  QvCmColor color;
  color.readDxfColor(filer, code - 62);
  return color;
}

// The reader of one table's groups after its subclass marker.
class TableDxfReader
{
public:
  TableDxfReader(QvDbDxfFiler* filer, QvDbTableImpl& d)
      : m_filer(filer), m_d(d), m_database(d.database() ? d.database() : filer->database())
  {
  }

  void read()
  {
    m_d.rowHeights.clear();
    m_d.columnWidths.clear();
    bool first = true;
    while (!m_filer->atFieldsEnd()) {
      const int code = m_filer->nextCode();
      // Files of 2010 and later begin with the version of the table data.
      if (first && code == 280) {
        m_filer->readInt8();
        first = false;
        continue;
      }
      first = false;
      if (code == 171) {
        readCells(m_filer->readInt16());
        break;
      }
      readTableGroup(code);
    }
    m_d.afterDxfRead();
  }

private:
  void readTableGroup(int code)
  {
    switch (code) {
    case 342: m_d.tableStyleId = m_filer->readObjectId(); return;
    case 343: m_d.setBlockRecordId(m_filer->readObjectId()); return;
    case 11: m_d.horizontalDirection = m_filer->readVector3d(); return;
    case 90: m_d.tableValueFlags = m_filer->readInt32(); return;
    case 91: m_d.numRows = std::uint32_t(m_filer->readInt32()); return;
    case 92: m_d.numColumns = std::uint32_t(m_filer->readInt32()); return;
    case 93: m_d.tableOverrideFlags = m_j = std::uint32_t(m_filer->readInt32()); return;
    case 94: m_d.borderColorOverrideFlags = m_k = std::uint32_t(m_filer->readInt32()); return;
    case 95: m_d.borderLineweightOverrideFlags = m_l = std::uint32_t(m_filer->readInt32()); return;
    case 96: m_d.borderVisibilityOverrideFlags = m_m = std::uint32_t(m_filer->readInt32()); return;
    case 97: m_dataType = m_filer->readInt32(); return;
    case 98: m_unitType = m_filer->readInt32(); return;
    case 141: m_d.rowHeights.push_back(m_filer->readDouble()); return;
    case 142: m_d.columnWidths.push_back(m_filer->readDouble()); return;
    case 280: m_d.setTableOverride(kTitleSuppressed, QvTableVariant(m_filer->readInt8() != 0)); return;
    case 281: m_d.setTableOverride(kHeaderSuppressed, QvTableVariant(m_filer->readInt8() != 0)); return;
    case 70: m_d.setTableOverride(kFlowDirection, QvTableVariant(m_filer->readInt16())); return;
    case 40: m_d.setTableOverride(kHorzMargin, QvTableVariant(m_filer->readDouble())); return;
    case 41: m_d.setTableOverride(kVertMargin, QvTableVariant(m_filer->readDouble())); return;
    default: break;
    }
    if (code >= 274 && code <= 279) {
      const std::int16_t lineweight = m_filer->readInt16();
      m_d.setTableOverride(borderKey(m_l, kGridLineweight, code - 274), QvTableVariant(lineweight));
      return;
    }
    if (code >= 284 && code <= 289) {
      const bool visible = m_filer->readInt8() == 0;
      m_d.setTableOverride(borderKey(m_m, kGridVisible, code - 284), QvTableVariant(visible));
      return;
    }
    for (const SharedGroup& group : kSharedGroups) {
      if (group.code != code)
        continue;
      const int key = pendingKey(group);
      m_d.setTableOverride(key, sharedValue(code, key));
      return;
    }
  }

  // The first key of the group whose bit is pending, its bit cleared; 0 for none.
  int pendingKey(const SharedGroup& group)
  {
    for (int key : group.tableKeys)
      if (takeBit(m_j, key - 1))
        return key;
    for (int key : group.borderKeys)
      if (takeBit(m_k, key - kGridColor))
        return key;
    return 0;
  }

  // A grid line group goes to the first row type with any bit pending: to the key of
  // the line when its bit is, else to key 0.
  static int borderKey(std::uint32_t& pending, int base, int line)
  {
    for (int type = 0; type < 3; ++type) {
      if (!(pending & (0x3Fu << (6 * type))))
        continue;
      return takeBit(pending, 6 * type + line) ? base + 6 * type + line : 0;
    }
    return 0;
  }

  static bool takeBit(std::uint32_t& pending, int bit)
  {
    const std::uint32_t mask = 1u << bit;
    if (!(pending & mask))
      return false;
    pending &= ~mask;
    return true;
  }

  QvTableVariant sharedValue(int code, int key)
  {
    if (isColorCode(code))
      return QvTableVariant(readColor(m_filer, code));
    switch (code) {
    case 283: return QvTableVariant(m_filer->readInt8() != 0);
    case 170: return QvTableVariant(m_filer->readInt16());
    case 7: return QvTableVariant(textStyleIdByName(m_filer->readString(), m_database));
    case 140: return QvTableVariant(m_filer->readDouble());
    default: {
      (void)key;
      return QvTableVariant(QvTableFormat{m_dataType, m_unitType, m_filer->readString()});
    }
    }
  }

  // Cells row by row, each from its 171 to the next; the first one's type read already.
  void readCells(std::int32_t firstType)
  {
    checkedTableGrid(m_d.numRows, m_d.numColumns, eBadDxfSequence);
    const std::uint64_t cellCount = std::uint64_t(m_d.numRows) * m_d.numColumns;
    if (QvStreamBuf* stream = streamOf(m_filer)) {
      const std::uint64_t left = stream->size() - std::min<std::uint64_t>(stream->size(), std::uint64_t(m_filer->tell()));
      if (cellCount > 0 && (cellCount - 1) * kCellBytes > left)
        throw QvError(eBadDxfSequence);
    }
    m_d.cells.assign(m_d.numRows, std::vector<QvTableCell>(m_d.numColumns));
    QvTableCell surplus;
    std::uint64_t index = 0;
    std::int32_t type = firstType;
    for (;;) {
      QvTableCell& cell = index < cellCount ? m_d.cells[index / m_d.numColumns][index % m_d.numColumns] : surplus;
      cell.cellType = type;
      if (!readCell(cell))
        return;
      type = m_filer->readInt16();
      ++index;
    }
  }

  static QvStreamBuf* streamOf(QvDbDxfFiler* filer)
  {
    const QvDbFilerController* controller = filer->controller();
    return controller ? controller->stream() : nullptr;
  }

  // The cell's groups; true when a 171 starts the next cell.
  bool readCell(QvTableCell& cell)
  {
    QvString text;
    bool hasText = false;
    bool next = false;
    while (!m_filer->atFieldsEnd()) {
      const int code = m_filer->nextCode();
      if (code == 171) {
        next = true;
        break;
      }
      readCellGroup(code, cell, text, hasText);
    }
    if (hasText)
      QvDbTableImpl::setCellValueText(cell, text);
    return next;
  }

  void readCellGroup(int code, QvTableCell& cell, QvString& text, bool& hasText)
  {
    switch (code) {
    case 172: cell.edgeFlags = m_filer->readInt16(); return;
    case 173: cell.isMerged = m_filer->readInt16() != 0; return;
    case 174: cell.isAutofit = m_filer->readInt16() != 0; return;
    case 175: cell.mergedWidth = m_filer->readInt16(); return;
    case 176: cell.mergedHeight = m_filer->readInt16(); return;
    case 177: cell.cellOverrideFlags = std::uint16_t(m_filer->readInt16()); return;
    case 91: cell.cellOverrideFlags = std::uint32_t(m_filer->readInt32()); return;
    case 178: cell.virtualEdgeFlags = std::uint8_t(m_filer->readInt16()); return;
    case 92: cell.valueFlags = m_filer->readInt32(); return;
    case 145: cell.rotation = m_filer->readDouble(); return;
    case 144: cell.blockScale = m_filer->readDouble(); return;
    case 340:
    case 344: cell.contentId = m_filer->readObjectId(); return;
    case 1:
    case 3:
      text += m_filer->readString();
      hasText = true;
      return;
    case 170: setCell(cell, kCellAlignment, QvTableVariant(m_filer->readInt16())); return;
    case 283: setCell(cell, kCellFillNone, QvTableVariant(m_filer->readInt8() != 0)); return;
    case 7: setCell(cell, kCellTextStyle, QvTableVariant(textStyleIdByName(m_filer->readString(), m_database))); return;
    case 140: setCell(cell, kCellTextHeight, QvTableVariant(m_filer->readDouble())); return;
    case 179: readAttributes(cell, m_filer->readInt16()); return;
    case 301:
      m_filer->readString();
      cell.value->readDxfData(m_filer);
      return;
    default: break;
    }
    for (const auto& [group, key] : kCellColorGroups) {
      if (group == code) {
        setCell(cell, key, QvTableVariant(readColor(m_filer, code)));
        return;
      }
    }
    for (const auto& [group, key] : kCellEdgeGroups) {
      if (group != code)
        continue;
      if (isVisibilityKey(key))
        setCell(cell, key, QvTableVariant(m_filer->readInt8() == 0));
      else
        setCell(cell, key, QvTableVariant(m_filer->readInt16()));
      return;
    }
  }

  void readAttributes(QvTableCell& cell, std::int16_t count)
  {
    for (std::int16_t i = 0; i < count && !m_filer->atFieldsEnd(); ++i) {
      QvTableCellAttribute attribute;
      if (m_filer->nextCode() == 331)
        attribute.attributeDefinitionId = m_filer->readObjectId();
      if (!m_filer->atFieldsEnd() && m_filer->nextCode() == 300)
        attribute.text = m_filer->readString();
      cell.attributeValues.push_back(attribute);
    }
  }

  static void setCell(QvTableCell& cell, int key, const QvTableVariant& value)
  {
    QvDbTableImpl::setOverride(cell.cellOverrides, key, value);
  }

  static constexpr std::pair<int, int> kCellColorGroups[] = {{63, 132}, {64, 133}, {69, 136}, {65, 137}, {66, 138}, {68, 139}};
  static constexpr std::pair<int, int> kCellEdgeGroups[] = {{279, 140}, {275, 141}, {276, 142}, {278, 143},
                                                            {289, 144}, {285, 145}, {286, 146}, {288, 147}};

  QvDbDxfFiler* m_filer;
  QvDbTableImpl& m_d;
  QvDbDatabase* m_database;
  std::uint32_t m_j = 0;
  std::uint32_t m_k = 0;
  std::uint32_t m_l = 0;
  std::uint32_t m_m = 0;
  std::int32_t m_dataType = 0;
  std::int32_t m_unitType = 0;
};

// ---- Writing ----

void writeDxfValue(QvDbDxfFiler* filer, int code, int key, const QvTableVariant& value)
{
  if (isVisibilityKey(key)) {
    filer->writeInt8(code, value.readBool() ? 0 : 1);
    return;
  }
  switch (tableKeyKind(key)) {
  case QvTableVariant::kBool: filer->writeInt8(code, value.readBool() ? 1 : 0); break;
  case QvTableVariant::kInt16: filer->writeInt16(code, value.readInt16()); break;
  case QvTableVariant::kDouble: filer->writeDouble(code, value.readDouble()); break;
  case QvTableVariant::kColor: value.getColor().writeDxfColor(filer, code - 62); break;
  case QvTableVariant::kObjectId: filer->writeString(code, textStyleNameOf(value.getObjectId())); break;
  default: {
    const QvTableFormat& format = value.getKind12Value();
    filer->writeInt32(97, format.dataType);
    filer->writeInt32(98, format.unitType);
    filer->writeString(code, format.format);
    break;
  }
  }
}

void writeTableOverrides(QvDbDxfFiler* filer, const QvDbTableImpl& d)
{
  const auto write = [&](std::uint32_t flags, int bit, int code, int key) {
    if (flags & (1u << bit))
      writeDxfValue(filer, code, key, overrideToWrite(d.tableOverrides, key));
  };
  if (const std::uint32_t j = d.tableOverrideFlags) {
    write(j, 0, 280, kTitleSuppressed);
    write(j, 1, 281, kHeaderSuppressed);
    write(j, 2, 70, kFlowDirection);
    write(j, 3, 40, kHorzMargin);
    write(j, 4, 41, kVertMargin);
    for (const SharedGroup& group : kSharedGroups) {
      if (group.code == 4 && filer->dwgVersion() <= kDwgR2004)
        continue;
      for (int key : group.tableKeys)
        write(j, key - 1, group.code, key);
    }
  }
  if (const std::uint32_t k = d.borderColorOverrideFlags) {
    for (const int code : kBorderColorCodes)
      for (int key : sharedGroupOf(code).borderKeys)
        write(k, key - kGridColor, code, key);
  }
  for (int bit = 0; bit < 18; ++bit)
    write(d.borderLineweightOverrideFlags, bit, 274 + bit % 6, kGridLineweight + bit);
  for (int bit = 0; bit < 18; ++bit)
    write(d.borderVisibilityOverrideFlags, bit, 284 + bit % 6, kGridVisible + bit);
}

void writeCell(QvDbDxfFiler* filer, const QvDbTableImpl& d, std::uint32_t row, const QvTableCell& cell)
{
  const bool older = filer->dwgVersion() <= kDwgR2004;
  filer->writeInt16(171, std::int16_t(cell.cellType));
  filer->writeInt16(172, std::int16_t(cell.edgeFlags));
  filer->writeInt16(173, cell.isMerged ? 1 : 0);
  filer->writeInt16(174, cell.isAutofit ? 1 : 0);
  filer->writeInt16(175, std::int16_t(cell.mergedWidth));
  filer->writeInt16(176, std::int16_t(cell.mergedHeight));
  if (older)
    filer->writeInt16(177, std::int16_t(cell.cellOverrideFlags));
  else
    filer->writeInt32(91, std::int32_t(cell.cellOverrideFlags));
  filer->writeInt16(178, cell.virtualEdgeFlags);
  filer->writeDouble(145, cell.rotation);
  if (cell.cellType == 1) {
    filer->writeIdIfSet(344, cell.contentId);
    if (older && cell.contentId.isNullId())
      writeDxfMTextContents(filer, QvDbTableImpl::cellValueText(cell), d.database(),
                            effectiveCellTextStyle(d, row, cell));
  }
  else if (cell.cellType == 2) {
    filer->writeIdIfSet(340, cell.contentId);
    filer->writeDouble(144, cell.blockScale);
  }
  if (cell.cellOverrideFlags != 0) {
    constexpr int kOwnCodes[] = {170, 283, 63, 64, 7, 140};
    for (int bit = 0; bit < 6; ++bit)
      if (cell.cellOverrideFlags & (1u << bit))
        writeDxfValue(filer, kOwnCodes[bit], kCellAlignment + bit, overrideToWrite(cell.cellOverrides, kCellAlignment + bit));
    if (cell.virtualEdgeFlags != 0 || cell.edgeFlags != 0) {
      const std::uint32_t filed = cell.cellOverrideFlags & ~excludedEdgeOverrides(cell);
      constexpr std::pair<int, int> kEdgeOrder[] = {{69, 136}, {65, 137}, {66, 138}, {68, 139}, {279, 140}, {275, 141},
                                                    {276, 142}, {278, 143}, {289, 144}, {285, 145}, {286, 146}, {288, 147}};
      for (const auto& [code, key] : kEdgeOrder)
        if (filed & (1u << (key - kCellAlignment)))
          writeDxfValue(filer, code, key, overrideToWrite(cell.cellOverrides, key));
    }
  }
  if (cell.cellType == 2 && !cell.attributeValues.empty()) {
    filer->writeInt16(179, std::int16_t(cell.attributeValues.size()));
    for (const QvTableCellAttribute& attribute : cell.attributeValues) {
      filer->writeObjectId(331, attribute.attributeDefinitionId);
      filer->writeString(300, attribute.text);
    }
  }
  if (!older) {
    filer->writeInt32(92, cell.valueFlags);
    filer->writeString(301, kCellValueText);
    cell.value->writeDxfData(filer);
  }
}

}

int QvDbTable::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbBlockReference::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kTableMarker))
    return eOk;
  QvDbTableImpl* d = tableImpl();
  TableDxfReader(filer, *d).read();
  takeBackAfterDxfLoad(filer, d->objectId(), &QvDbTableImpl::takeBackNewerData);
  if (filer->filerKind() == kFileFiler)
    d->setStatus(kStatusGraphicsChanged, false);
  return eOk;
}

void QvDbTable::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbBlockReference::writeDxfData(filer);
  const QvDbTableImpl* d = tableImpl();
  filer->writeSubclassMarker(kTableMarker);
  filer->writeObjectId(342, d->tableStyleId);
  filer->writeObjectId(343, d->blockRecordId);
  filer->writeVector3d(11, d->horizontalDirection);
  filer->writeInt32(90, d->tableValueFlags);
  filer->writeInt32(91, std::int32_t(d->numRows));
  filer->writeInt32(92, std::int32_t(d->numColumns));
  filer->writeInt32(93, std::int32_t(d->tableOverrideFlags));
  filer->writeInt32(94, std::int32_t(d->borderColorOverrideFlags));
  filer->writeInt32(95, std::int32_t(d->borderLineweightOverrideFlags));
  filer->writeInt32(96, std::int32_t(d->borderVisibilityOverrideFlags));
  writeTableOverrides(filer, *d);
  for (double height : d->rowHeights)
    filer->writeDouble(141, height);
  for (double width : d->columnWidths)
    filer->writeDouble(142, width);
  const QvTableCell blank;
  for (std::uint32_t r = 0; r < d->numRows; ++r)
    for (std::uint32_t c = 0; c < d->numColumns; ++c) {
      const QvTableCell* cell = d->cellAt(r, c);
      writeCell(filer, *d, r, cell ? *cell : blank);
    }
}
