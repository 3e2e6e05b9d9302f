#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/EntityFilingSupport.h"
#include "entities/table/QvDbTable.h"
#include "entities/table/QvDbTableFiling.h"
#include "objects/styles/QvDbTableStyle.h"
#include "objects/values/QvDbDataTable.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

// The table's data model and its DWG and DXF forms: overrides and their flag words,
// the cell text of older files, shared edges, the pending masks of the DXF reader, the
// style's defaults, hostile counts, and the data that older files keep.

using namespace qvtablekey;

namespace {

class TableFilingTest : public EntityFilingTest
{
protected:
  // A new table of rows by columns in the database, open for write.
  QvSmartPtr<QvDbTable> table(std::uint32_t rows = 1, std::uint32_t columns = 1)
  {
    QvSmartPtr<QvDbTable> made = added<QvDbTable>();
    QvDbTableImpl* d = made->tableImpl();
    d->numRows = rows;
    d->numColumns = columns;
    EXPECT_EQ(d->layOutGrid(), eOk);
    return made;
  }
  // Reads the DXF text of one record (its group 0 first) of the version into a new
  // object of the class; the result of the read goes to result.
  template <class T>
  QvSmartPtr<T> fromDxf(const std::string& text, int* result = nullptr, int version = kDwgR2007)
  {
    openDxf(version, DxfEncoding::Text, text);
    EXPECT_EQ(filer->nextCode(), 0);
    filer->readString();
    QvSmartPtr<T> object = added<T>();
    const int code = errorCodeOf([&] { object->readDxf(filer.get()); });
    if (result)
      *result = code;
    else
      EXPECT_EQ(code, eOk);
    return object;
  }
  // The result of reading a DWG record of the version made of a new block reference's
  // part and the fields the writer gives, into a new table.
  int dwgReadResult(int version, const std::function<void(QvDbDwgFiler*)>& fields)
  {
    QvSmartPtr<QvDbFilerController> fileController = QvRxObjectImpl<QvDbFilerController>::createObject();
    fileController->setFileVersion(version, 0);
    fileController->setDatabase(database.get());
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(fileController.get());
    added<QvDbBlockReference>()->writeDwgData(stream.get());
    fields(stream.get());
    stream->rewind();
    return errorCodeOf([&] { added<QvDbTable>()->readDwgData(stream.get()); });
  }

  static bool hasKey(const QvTableOverrides& overrides, int key)
  {
    QvTableVariant value;
    return QvDbTableImpl::getOverride(overrides, key, value);
  }
};

// The table part of a DWG record up to its cells: style, direction, counts and sizes.
void tableHead(QvDbDwgFiler* filer, std::int32_t rows, std::int32_t columns, std::int32_t sizes)
{
  filer->writeInt16(0);
  filer->writeHardPointerId(QvDbObjectId());
  filer->writeVector3d(QvGeVector3d::xAxisVector);
  filer->writeInt32(columns);
  filer->writeInt32(rows);
  for (std::int32_t i = 0; i < sizes; ++i)
    filer->writeDouble(1.0);
}

constexpr const char* kDxfHead = "0\nACAD_TABLE\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n10\n0.0\n20\n0.0\n30\n0.0\n"
                                 "100\nAcDbTable\n";

}

TEST_F(TableFilingTest, HeaderRowSuppressionFilesAsItsBit)
{
  QvSmartPtr<QvDbTable> source = table();
  QvDbTableImpl* d = source->tableImpl();
  d->setTableOverride(kHeaderSuppressed, QvTableVariant(false));
  d->setTableOverride(kFlowDirection, QvTableVariant(std::int16_t(1)));
  d->tableOverrideFlags = 0x6;
  for (int version : {kDwgR2004, kDwgR2007}) {
    const QvSmartPtr<QvDbTable> copy = throughDwgFile(source.get(), version);
    QvTableVariant value;
    ASSERT_TRUE(copy->tableImpl()->getTableOverride(kHeaderSuppressed, value));
    EXPECT_TRUE(value.readBool());
    ASSERT_TRUE(copy->tableImpl()->getTableOverride(kFlowDirection, value));
    EXPECT_EQ(value.readInt16(), 1);
    EXPECT_EQ(copy->tableImpl()->tableOverrideFlags, 0x6u);
  }
}

TEST_F(TableFilingTest, CellTextAndOverrideWordsFollowTheVersion)
{
  QvSmartPtr<QvDbTable> source = table(1, 2);
  QvDbTableImpl* d = source->tableImpl();
  QvTableCell& plain = *d->cellAt(0, 0);
  QvTableCell& field = *d->cellAt(0, 1);
  QvDbTableImpl::setCellValueText(plain, u"plain");
  QvDbTableImpl::setCellValueText(field, u"from a field");
  field.contentId = database->layerTableId();
  plain.cellOverrideFlags = 0x100001;
  plain.valueFlags = 5;
  QvDbTableImpl::setOverride(plain.cellOverrides, kCellAlignment, QvTableVariant(std::int16_t(kCellBottomRight)));
  const struct
  {
    int version;
    const char* fieldText;
    std::uint32_t flags;
    std::int32_t valueFlags;
  } cases[] = {
      // 2004 files carry a text of their own and the low 18 bits of the word; 2007 the value.
      {kDwgR2004, "", 0x1, 0},
      {kDwgR2007, "from a field", 0x100001, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const QvSmartPtr<QvDbTable> copy = throughDwgFile(source.get(), c.version);
    EXPECT_EQ(copy->cellText(0, 0).toUtf8(), "plain");
    EXPECT_EQ(copy->cellText(0, 1).toUtf8(), c.fieldText);
    const QvTableCell& read = *copy->tableImpl()->cellAt(0, 0);
    EXPECT_EQ(read.cellOverrideFlags, c.flags);
    EXPECT_EQ(read.valueFlags, c.valueFlags);
    QvTableVariant alignment;
    ASSERT_TRUE(QvDbTableImpl::getOverride(read.cellOverrides, kCellAlignment, alignment));
    EXPECT_EQ(alignment.readInt16(), kCellBottomRight);
  }
}

TEST_F(TableFilingTest, OnlyTheEdgesACellHoldsAreFiled)
{
  const int topColor = cellEdgeKey(kCellEdgeColor, kCellEdgeTop);
  const int bottomColor = cellEdgeKey(kCellEdgeColor, kCellEdgeBottom);
  const int leftVisible = cellEdgeKey(kCellEdgeVisible, kCellEdgeLeft);
  const struct
  {
    std::int32_t edgeFlags;
    std::uint8_t virtualEdges;
    bool top, bottom, left;
  } cases[] = {
      // No edge marked: nothing; a marked edge without its opposite leaves the opposite
      // out; an edge the neighbour holds is left out.
      {0, 0, false, false, false},
      {kCellEdgeTop, 0, true, false, true},
      {kCellEdgeTop | kCellEdgeBottom | kCellEdgeLeft, kCellEdgeTop, false, true, true},
      {kCellEdgeLeft, 0, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edgeFlags << "/" << int(c.virtualEdges));
    QvSmartPtr<QvDbTable> source = table();
    QvTableCell& cell = *source->tableImpl()->cellAt(0, 0);
    cell.edgeFlags = c.edgeFlags;
    cell.virtualEdgeFlags = c.virtualEdges;
    QvDbTableImpl::setOverride(cell.cellOverrides, topColor, QvTableVariant(QvCmColor(kColorByBlock)));
    QvDbTableImpl::setOverride(cell.cellOverrides, bottomColor, QvTableVariant(QvCmColor(kColorByBlock)));
    QvDbTableImpl::setOverride(cell.cellOverrides, leftVisible, QvTableVariant(false));
    QvDbTableImpl::rebuildCellOverrideFlags(cell);
    const QvSmartPtr<QvDbTable> saved = reopened(source);
    for (const QvSmartPtr<QvDbTable>& copy : {throughDwgFile(saved.get(), kDwgR2007), throughDxf(saved.get(), kDwgR2007)}) {
      const QvTableCell& read = *copy->tableImpl()->cellAt(0, 0);
      EXPECT_EQ(hasKey(read.cellOverrides, topColor), c.top);
      EXPECT_EQ(hasKey(read.cellOverrides, bottomColor), c.bottom);
      EXPECT_EQ(hasKey(read.cellOverrides, leftVisible), c.left);
    }
  }
}

TEST_F(TableFilingTest, DxfValuesGoToTheKeysTheirBitsLeavePending)
{
  const QvSmartPtr<QvDbTable> read = fromDxf<QvDbTable>(std::string(kDxfHead) +
                                                        "93\n10240\n94\n8\n95\n5\n63\n1\n63\n2\n63\n3\n"
                                                        "275\n13\n276\n18\n0\nEOF\n");
  QvDbTableImpl* d = read->tableImpl();
  QvTableVariant value;
  const struct
  {
    int key;
    int colorIndex;
  } colors[] = {{14, 1}, {12, 2}, {43, 3}};
  for (const auto& c : colors) {
    ASSERT_TRUE(d->getTableOverride(c.key, value)) << c.key;
    EXPECT_EQ(value.getColor().colorIndex(), c.colorIndex) << c.key;
  }
  // 275 finds title bit 1 clear while bits 0 and 2 wait: key 0; 276 then takes bit 2.
  ASSERT_TRUE(d->getTableOverride(0, value));
  EXPECT_EQ(value.readInt16(), 13);
  ASSERT_TRUE(d->getTableOverride(72, value));
  EXPECT_EQ(value.readInt16(), 18);
  EXPECT_EQ(d->tableOverrideFlags, 0x80002800u);
  EXPECT_EQ(d->borderColorOverrideFlags, 0x8u);
  EXPECT_EQ(d->borderLineweightOverrideFlags, 0x4u);
}

// The table-level values go out as 64, 283, 63, 170, the border colours by offset: 63
// before 64.
TEST_F(TableFilingTest, TableLevelOverridesGoOutInTheirGroupOrder)
{
  QvSmartPtr<QvDbTable> source = table();
  QvDbTableImpl* d = source->tableImpl();
  d->setTableOverride(8, QvTableVariant(QvCmColor(kColorByBlock)));
  d->setTableOverride(11, QvTableVariant(true));
  d->setTableOverride(14, QvTableVariant(QvCmColor(kColorByBlock)));
  d->setTableOverride(17, QvTableVariant(std::int16_t(2)));
  d->setTableOverride(40, QvTableVariant(QvCmColor(kColorByBlock)));
  d->setTableOverride(43, QvTableVariant(QvCmColor(kColorByBlock)));
  d->tableOverrideFlags = 1u << 7 | 1u << 10 | 1u << 13 | 1u << 16;
  d->borderColorOverrideFlags = 1u << 0 | 1u << 3;
  const std::string bytes = writtenDxf(reopened(source).get(), kDwgR2007);
  std::vector<int> codes;
  std::istringstream in(bytes);
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);)
    codes.push_back(std::stoi(code));
  const auto from = std::find(codes.begin(), codes.end(), 96) + 1;
  EXPECT_EQ(std::vector<int>(from, std::find(from, codes.end(), 141)), (std::vector<int>{64, 283, 63, 170, 63, 64}));
}

TEST_F(TableFilingTest, FlagWordsAreRebuiltFromTheKeys)
{
  QvSmartPtr<QvDbTable> source = table(1, 2);
  QvDbTableImpl* d = source->tableImpl();
  d->setTableOverride(kFlowDirection, QvTableVariant(std::int16_t(1)));
  d->setTableOverride(72, QvTableVariant(std::int16_t(30)));
  d->tableOverrideFlags = d->borderColorOverrideFlags = 0xFF;
  // The right cell holds the edge both share; the left one marks it and keeps its high bits.
  QvTableCell& left = *d->cellAt(0, 0);
  QvTableCell& right = *d->cellAt(0, 1);
  left.edgeFlags = kCellEdgeRight;
  left.virtualEdgeFlags = kCellEdgeRight;
  left.cellOverrideFlags = 0x40000;
  right.edgeFlags = kCellEdgeLeft;
  QvDbTableImpl::setOverride(right.cellOverrides, cellEdgeKey(kCellEdgeLineweight, kCellEdgeLeft),
                             QvTableVariant(std::int16_t(50)));
  d->afterDxfRead();
  EXPECT_EQ(d->tableOverrideFlags, 0x4u);
  EXPECT_EQ(d->borderColorOverrideFlags, 0u);
  EXPECT_EQ(d->borderLineweightOverrideFlags, 0x4u);
  EXPECT_EQ(d->borderVisibilityOverrideFlags, 0u);
  EXPECT_EQ(left.cellOverrideFlags, 0x40000u | 1u << (cellEdgeKey(kCellEdgeLineweight, kCellEdgeRight) - kCellAlignment));
  EXPECT_EQ(right.cellOverrideFlags, 1u << (cellEdgeKey(kCellEdgeLineweight, kCellEdgeLeft) - kCellAlignment));
}

TEST_F(TableFilingTest, LongCellTextOfOlderFilesTravelsInPieces)
{
  QvSmartPtr<QvDbTable> source = table();
  const QvString text = QvString::fromUtf8(std::string(600, 'a'));
  QvDbTableImpl::setCellValueText(*source->tableImpl()->cellAt(0, 0), text);
  const std::string bytes = writtenDxf(reopened(source).get(), kDwgR2004);
  std::string codes;
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> all;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
      all.push_back(bytes.substr(start, end - start - (end > start && bytes[end - 1] == '\r' ? 1 : 0)));
    return all;
  }();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string code = lines[i].substr(std::min(lines[i].find_first_not_of(' '), lines[i].size()));
    if ((code == "1" || code == "3") && lines[i + 1].find('a') == 0)
      codes += code + ",";
  }
  EXPECT_EQ(codes, "3,3,1,");
  openDxf(kDwgR2004, DxfEncoding::Text, bytes);
  EXPECT_EQ(readRecord<QvDbTable>()->cellText(0, 0), text);
}

TEST_F(TableFilingTest, HostileCountsFailWithACode)
{
  const struct
  {
    const char* what;
    std::function<void(QvDbDwgFiler*)> fields;
  } dwgCases[] = {
      {"huge counts", [](QvDbDwgFiler* f) { tableHead(f, 0x10000, 0x10000, 0); }},
      {"negative count", [](QvDbDwgFiler* f) { tableHead(f, -1, 2, 0); }},
      {"counts beyond the record", [](QvDbDwgFiler* f) { tableHead(f, 1000, 1000, 0); }},
      {"cells cut short", [](QvDbDwgFiler* f) { tableHead(f, 2, 2, 4); }},
  };
  for (const auto& c : dwgCases)
    EXPECT_NE(dwgReadResult(kDwgR2007, c.fields), eOk) << c.what;
  for (const char* counts : {"91\n100000\n92\n100000\n", "91\n1000\n92\n1000\n"}) {
    int result = eOk;
    fromDxf<QvDbTable>(std::string(kDxfHead) + counts + "171\n1\n0\nEOF\n", &result);
    EXPECT_EQ(result, eBadDxfSequence) << counts;
  }
}

TEST_F(TableFilingTest, ReadFromAFileTheTableKeepsItsBlock)
{
  QvSmartPtr<QvDbTable> source = table();
  EXPECT_TRUE(source->graphicsChanged());
  EXPECT_FALSE(throughDwgFile(source.get(), kDwgR2007)->graphicsChanged());
  const QvSmartPtr<QvDbTable> saved = reopened(source);
  EXPECT_FALSE(throughDxf(saved.get(), kDwgR2007)->graphicsChanged());
}

TEST_F(TableFilingTest, StyleDefaultsFollowTheDrawingsUnits)
{
  QvSmartPtr<QvDbTableStyle> style = added<QvDbTableStyle>();
  const struct
  {
    std::uint32_t rowType;
    double height;
    std::int32_t alignment;
  } fresh[] = {{kTableDataRow, 0.18, 2}, {kTableTitleRow, 0.25, 5}, {kTableHeaderRow, 0.18, 5}};
  for (const auto& c : fresh) {
    EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(c.rowType), c.height);
    EXPECT_EQ(style->rowTypeAlignment(c.rowType), c.alignment);
  }
  EXPECT_DOUBLE_EQ(style->horzMargin(), 0.06);
  database->updateMEASUREMENT(1);
  style->setDatabaseDefaults();
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableDataRow), 4.5);
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableTitleRow), 6.0);
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableHeaderRow), 4.5);
  EXPECT_DOUBLE_EQ(style->vertMargin(), 1.5);
  EXPECT_EQ(errorCodeOf([&] { style->putRowTypeTextHeight(0.0, kTableDataRow); }), eInvalidInput);
  style->putRowTypeTextHeight(2.5, 7);
  for (const auto& c : fresh)
    EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(c.rowType), 2.5);
}

TEST_F(TableFilingTest, StyleRowsPastTheThirdAreLeftOut)
{
  const QvSmartPtr<QvDbTableStyle> style = fromDxf<QvDbTableStyle>(
      "0\nTABLESTYLE\n100\nAcDbTableStyle\n7\nA\n140\n1.0\n7\nB\n140\n2.0\n7\nC\n140\n3.0\n7\nD\n140\n4.0\n"
      "284\n0\n0\nEOF\n");
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableDataRow), 1.0);
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableTitleRow), 2.0);
  EXPECT_DOUBLE_EQ(style->rowTypeTextHeight(kTableHeaderRow), 3.0);
  EXPECT_EQ(style->gridVisibility(kGridTop, kTableHeaderRow), 0);
}

TEST_F(TableFilingTest, KeptRecordsThatDoNotFitStayWhereTheyAre)
{
  const auto kept = [&](QvDbTable* owner, QvResBuf* data) {
    owner->ensureExtensionDictionary();
    owner->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->setDataChain(data);
    owner->tableImpl()->readNewerData(owner);
    const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, owner->extensionDictionaryId().fetchObject(kForRead).get());
    return extension && extension->has(u"ACAD_XREC_ROUNDTRIP");
  };
  QvSmartPtr<QvDbTable> noGroup = table();
  EXPECT_TRUE(kept(noGroup.get(), buildResBufChain({newResBufInt32(90, 1), newResBufInt32(91, 1)}).get()));

  // A data table whose row names an object id that does not open.
  QvSmartPtr<QvDbDataTable> data = QvDbDataTable::makeObject();
  database->addObject(data.get());
  const std::int32_t kinds[] = {QvDbDataCell::kDouble, QvDbDataCell::kInt32, QvDbDataCell::kInt32,
                                QvDbDataCell::kObjectId};
  for (std::int32_t kind : kinds)
    data->appendColumn(kind, QvString());
  std::vector<QvSmartPtr<QvDbDataCell>> row;
  for (std::int32_t kind : kinds) {
    QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
    if (kind == QvDbDataCell::kDouble)
      cell->setDouble(0.0);
    else if (kind == QvDbDataCell::kInt32)
      cell->setInt32(7);
    else
      cell->setObjectId(QvDbObjectId());
    row.push_back(cell);
  }
  data->appendRow(row);
  QvSmartPtr<QvResBuf> reference = QvResBuf::newResBuf(360);
  reference->setObjectId(data->objectImpl()->objectId());
  QvSmartPtr<QvDbTable> badRow = table();
  EXPECT_TRUE(kept(badRow.get(), buildResBufChain({newResBufString(102, u"ACAD_ROUNDTRIP_PRE2007_TABLE"),
                                                   newResBufInt32(90, 1), newResBufInt32(91, 1),
                                                   newResBufString(102, u"ACAD_ROUNDTRIP_PRE2007_TABLECELL"),
                                                   reference})
                                     .get()));
  EXPECT_EQ(badRow->tableImpl()->cellAt(0, 0)->valueFlags, 0);
}

TEST_F(TableFilingTest, NewerDataSurvivesAnOlderFile)
{
  QvSmartPtr<QvDbTable> source = table(1, 2);
  QvDbTableImpl* d = source->tableImpl();
  const QvTableFormat format{4, 2, u"%lu2"};
  d->setTableOverride(kDataFormat + 2, QvTableVariant(format));
  d->tableOverrideFlags = 1u << (kDataFormat + 1);
  QvTableCell& cell = *d->cellAt(0, 1);
  QvDbTableImpl::setCellValueText(cell, u"kept");
  cell.valueFlags = 5;
  cell.cellOverrideFlags = 1u << 20;
  d->writeRoundTripData(source.get(), 0, kDwgR2004);
  // What a 2004 file gives back: no formats, no value flags, the low bits of the word.
  d->removeTableOverride(kDataFormat + 2);
  d->tableOverrideFlags = 0;
  cell.valueFlags = 0;
  cell.cellOverrideFlags = 0;
  d->readRoundTripData(source.get(), 0, kDwgR2004);
  QvTableVariant value;
  ASSERT_TRUE(d->getTableOverride(kDataFormat + 2, value));
  EXPECT_TRUE(value.getKind12Value() == format);
  EXPECT_EQ(d->tableOverrideFlags, 1u << (kDataFormat + 1));
  EXPECT_EQ(cell.valueFlags, 5);
  EXPECT_EQ(cell.cellOverrideFlags, 1u << 20);
  EXPECT_EQ(QvDbTableImpl::cellValueText(cell).toUtf8(), "kept");
  EXPECT_TRUE(source->extensionDictionaryId().isNullId());
}
