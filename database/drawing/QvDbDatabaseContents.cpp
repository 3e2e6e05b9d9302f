#include "database/drawing/QvDbDatabase.h"

#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/drawing/QvDbStandardRecords.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"
#include "views/QvDbPlotSettingsValidator.h"

namespace {

// The version whose space names are "$MODEL_SPACE" and "$PAPER_SPACE" and older.
constexpr int kLastR12Version = 16;
// Handle 0x13 is never given out: the objects made after the standard records start at 0x14.
constexpr QvDbHandleValue kSkippedHandle = 0x13;

template <class Table>
QvDbObjectId addTable(QvDbDatabase* database)
{
  QvSmartPtr<Table> table = Table::makeObject();
  return database->addObject(table.get());
}

template <class Record>
QvSmartPtr<Record> addRecord(const QvDbObjectId& tableId, const QvString& name)
{
  QvSmartPtr<Record> record = Record::makeObject();
  record->setName(name);
  QvSmartPtr<QvDbSymbolTable>(tableId.openObjectOrThrow(kForWrite))->add(record.get());
  return record;
}

QvDbObjectId putDictionary(const QvSmartPtr<QvDbDictionary>& owner, const char16_t* key)
{
  QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::makeObject();
  return owner->putEntry(key, dictionary.get());
}

// A block record named as the space of version 27 (the block table recognises it by
// that name), renamed for an R12 file afterwards. Closed at once, so that its BLOCK and
// ENDBLK entities take the next handles.
QvDbObjectId addSpaceBlock(const QvDbObjectId& blockTableId, const QvString& modernName, const QvString& fileName)
{
  QvSmartPtr<QvDbBlockTableRecord> block = addRecord<QvDbBlockTableRecord>(blockTableId, modernName);
  if (fileName != modernName)
    block->setName(fileName);
  return block->objectImpl()->objectId();
}

}

void QvDbDatabase::createDefaultContents(std::int32_t measurement)
{
  QvDbDatabaseImpl* data = m_data;
  // The host's page controller comes first, with the paging list it asks for.
  data->ensurePagingList();
  QvDbHeaderVariables& header = data->header();
  const bool reading = data->hasActiveLoader();
  int version = 27;
  bool skipStandardRecords = false;

  if (!reading) {
    data->setDefaults(measurement != 0);
    data->fileName = QvString();
    header.DWGCODEPAGE = databaseSystemServices()->systemCodePage();
  }
  else {
    version = data->filerController()->dwgVersion();
    // Only a DXF file cannot be relied on to hold layer "0", "Standard" and "ACAD".
    skipStandardRecords = data->sourceKind != 1;
    updateINSUNITS(0);
    header.DWGCODEPAGE = 0;
  }

  data->blockTableId = addTable<QvDbBlockTable>(this);
  data->layerTableId = addTable<QvDbLayerTable>(this);
  data->textStyleTableId = addTable<QvDbTextStyleTable>(this);
  QvSmartPtr<QvDbFontTable> fonts = fontTable();
  data->linetypeTableId = addTable<QvDbLinetypeTable>(this);
  data->viewTableId = addTable<QvDbViewTable>(this);
  data->ucsTableId = addTable<QvDbUCSTable>(this);
  data->viewportTableId = addTable<QvDbViewportTable>(this);
  data->regAppTableId = addTable<QvDbRegAppTable>(this);
  data->dimStyleTableId = addTable<QvDbDimStyleTable>(this);
  data->vxTableId = addTable<QvDbVXTable>(this);

  QvSmartPtr<QvDbDictionary> named = QvDbDictionary::makeObject();
  data->namedObjectsDictionaryId = addObject(named.get());
  data->groupDictionaryId = putDictionary(named, kGroupDictionaryKey);
  QvDbObjectId normalId;
  {
    QvSmartPtr<QvDbDictionaryWithDefault> plotStyles = QvDbDictionaryWithDefault::makeObject();
    data->plotStyleNameDictionaryId = named->putEntry(kPlotStyleNameDictionaryKey, plotStyles.get());
    QvSmartPtr<QvDbPlaceHolder> normal = QvDbPlaceHolder::makeObject();
    normalId = plotStyles->putEntry(kNormalPlotStyleName, normal.get());
    plotStyles->setDefaultEntryId(normalId);
  }

  QvDbObjectId layerZero;
  QvDbObjectId standardStyle;
  if (!skipStandardRecords) {
    {
      QvSmartPtr<QvDbLayerTableRecord> layer = addRecord<QvDbLayerTableRecord>(data->layerTableId, kLayerZeroName);
      layer->setPlotStyleNameId(normalId);
      layerZero = layer->objectImpl()->objectId();
    }
    standardStyle = addStandardTextStyle(
        QvSmartPtr<QvDbSymbolTable>(data->textStyleTableId.openObjectOrThrow(kForWrite)).get(), measurement);
    registerApplicationName(kAcadApplicationName);
    if (handseed() == kSkippedHandle)
      data->setHandseedFloor(kSkippedHandle + 1);
  }

  addRecord<QvDbLinetypeTableRecord>(data->linetypeTableId, kLinetypeByBlockName);
  addRecord<QvDbLinetypeTableRecord>(data->linetypeTableId, kLinetypeByLayerName);
  if (!skipStandardRecords) {
    QvSmartPtr<QvDbLinetypeTableRecord> continuous =
        addRecord<QvDbLinetypeTableRecord>(data->linetypeTableId, kLinetypeContinuousName);
    continuous->setDescriptionText(u"Solid line");
    data->linetypeContinuousId = continuous->objectImpl()->objectId();
  }

  {
    QvSmartPtr<QvDbDictionary> mlineStyles = QvDbDictionary::makeObject();
    data->mlineStyleDictionaryId = named->putEntry(kMlineStyleDictionaryKey, mlineStyles.get());
    QvSmartPtr<QvDbMlineStyle> standard = makeStandardMlineStyle(data->linetypeByLayerId);
    updateCMLSTYLE(mlineStyles->putEntry(kStandardName, standard.get()));
  }
  data->plotSettingsDictionaryId = putDictionary(named, kPlotSettingsDictionaryKey);
  data->layoutDictionaryId = putDictionary(named, kLayoutDictionaryKey);
  named = nullptr;

  const QvDbObjectId paperSpace =
      addSpaceBlock(data->blockTableId, paperSpaceName(27), paperSpaceName(version <= kLastR12Version ? version : 27));
  addReactor(layoutUpdaterInstance());
  {
    QvSmartPtr<QvDbLayout> layout(createLayoutForBlock(this, u"Layout1", paperSpace).openObjectOrThrow(kForWrite));
    layout->setTabPosition(1);
    layout->takePaperSpaceSettings();
  }
  const QvDbObjectId modelSpace =
      addSpaceBlock(data->blockTableId, modelSpaceName(27), modelSpaceName(version <= kLastR12Version ? version : 27));
  {
    QvSmartPtr<QvDbLayout> layout(createLayoutForBlock(this, u"Model", modelSpace).openObjectOrThrow(kForWrite));
    layout->setTabPosition(0);
    layout->setModelType(true);
    if (QvDbPlotSettingsValidator* validator = hostServices() ? hostServices()->plotValidator() : nullptr) {
      validator->setStandardScaleType(layout.get(), 0);
      validator->setPlotType(layout.get(), 0);
    }
    layout->takeModelSpaceSettings();
  }

  QvDbObjectId standardDimStyle;
  if (!reading) {
    const QvDbObjectId secondPaperSpace = addSpaceBlock(data->blockTableId, paperSpaceName(27), paperSpaceName(27));
    QvSmartPtr<QvDbLayout>(createLayoutForBlock(this, u"Layout2", secondPaperSpace).openObjectOrThrow(kForWrite))
        ->setTabPosition(2);

    standardDimStyle = addStandardDimStyle(
        QvSmartPtr<QvDbSymbolTable>(data->dimStyleTableId.openObjectOrThrow(kForWrite)).get(), measurement,
        standardStyle);
  }

  fonts->addDefaultFontRecord();
  fonts = nullptr;

  if (!reading)
    addActiveViewport(QvSmartPtr<QvDbSymbolTable>(data->viewportTableId.openObjectOrThrow(kForWrite)).get(),
                      measurement);

  updateCLAYER(layerZero);
  updateTEXTSTYLE(standardStyle);
  updateCELTYPE(data->linetypeByLayerId);
  header.DIMSTYLE = standardDimStyle;
  updateDIMTXSTY(standardStyle);

  header.TDUCREATE = QvDbDate(QvDbDate::kInitUniversalTime);
  header.TDUUPDATE.set(header.TDUCREATE.julianDay(), header.TDUCREATE.milliseconds() + 1);
  header.TDINDWG.set(0, 1);
  header.TDUSRTIMER.set(0, 1);

  if (data->nestingCount() > 0)
    data->adjustNesting(false);
}
