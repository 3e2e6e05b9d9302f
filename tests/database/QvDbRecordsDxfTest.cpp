#include "database/core/QvDbColor.h"
#include "objects/images/QvDbRasterImageDefReactor.h"
#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "DxfGroupsSupport.h"
#include "entities/QvDbBlockBegin.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "FilingTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class QvDbRecordsDxfTest : public FilingDatabaseTest
{
protected:
  QvSmartPtr<QvDbFilerController> controllerOver(QvStreamBuf* stream, int version) const
  {
    QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream);
    controller->setFileVersion(version, 0);
    controller->setDatabase(database.get());
    return controller;
  }
  // The whole object in DXF text of the version; the object is closed first.
  // With currentForm, the object's current-form groups whatever the version, as a
  // caller of writeDxfData gets them.
  std::string dxfOf(const QvDbObjectId& id, int version = kDwgR2007, bool currentForm = false) const
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    QvSmartPtr<QvDbFilerController> controller = controllerOver(stream.get(), version);
    QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    const QvSmartPtr<QvDbObject> object(id.openObjectOrThrow(kForRead));
    if (currentForm) {
      filer->writeString(0, object->classOf()->dxfClassName());
      object->writeDxfData(filer.get());
    } else {
      object->writeDxf(filer.get());
    }
    filer->writeString(0, u"EOF");
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
  // A new object of the class read from DXF text that starts with its group 0.
  template <class T>
  QvSmartPtr<T> readBack(const std::string& text, int version = kDwgR2007) const
  {
    QvSmartPtr<T> object = T::makeObject();
    readInto(object.get(), text, version);
    return object;
  }
  // Adds the object to the database and reads it from the text.
  void readInto(QvDbObject* object, const std::string& text, int version) const
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(text.data(), std::uint32_t(text.size()));
    stream->toStart();
    QvSmartPtr<QvDbFilerController> controller = controllerOver(stream.get(), version);
    QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    EXPECT_EQ(filer->nextCode(), 0);
    filer->readString();
    database->addObject(object);
    EXPECT_EQ(object->readDxf(filer.get()), eOk);
  }
  static std::string dxfText(std::initializer_list<std::pair<int, const char*>> groups)
  {
    std::string text;
    for (const auto& [code, value] : groups)
      text += std::to_string(code) + "\n" + value + "\n";
    return text + "0\nEOF\n";
  }
  template <class Record>
  QvDbObjectId newRecord(const QvDbObjectId& tableId, const char16_t* name, void (*setUp)(Record*)) const
  {
    QvSmartPtr<Record> record = addRecord<Record>(tableId, name);
    setUp(record.get());
    return record->selfId();
  }
};

std::vector<int> codesOf(const FileRecord& record)
{
  std::vector<int> codes;
  for (const Group& group : record.groups)
    codes.push_back(group.code);
  return codes;
}

bool hasCode(const FileRecord& record, int code)
{
  return record.find(code) != nullptr;
}

}

TEST_F(QvDbRecordsDxfTest, ViewRecordsInvertTheClipFlagAndLeaveDefaultsOut)
{
  const QvDbObjectId tableId = database->databaseImpl()->viewTableId;
  const FileRecord plain = recordsOf(dxfOf(newRecord<QvDbViewTableRecord>(tableId, u"Plain", [](auto*) {}))).front();
  EXPECT_EQ(plain.type, "VIEW");
  EXPECT_EQ(plain.integer(71), 0);
  EXPECT_EQ(plain.integer(72), 0);
  EXPECT_EQ(plain.integer(73), 0);
  for (const int code : {332, 334, 348, 110, 111, 112, 79, 146, 345, 346})
    EXPECT_FALSE(hasCode(plain, code)) << code;

  const QvDbObjectId saved = newRecord<QvDbViewTableRecord>(tableId, u"Saved", [](QvDbViewTableRecord* view) {
    view->setUcs(QvGePoint3d::originPoint, QvGeVector3d(0, 1, 0), QvGeVector3d(-1, 0, 0));
    view->setIsPaperspaceView(true);
    view->setCameraLens(35.0);
  });
  const FileRecord ucs = recordsOf(dxfOf(saved)).front();
  EXPECT_FALSE(hasCode(ucs, 110));
  EXPECT_TRUE(hasCode(ucs, 111) && hasCode(ucs, 112) && hasCode(ucs, 79));
  EXPECT_EQ(ucs.real(42), 50.0);
  EXPECT_EQ(open<QvDbViewTableRecord>(saved, kForRead)->cameraLens(), 35.0);

  QvSmartPtr<QvDbViewTableRecord> back = readBack<QvDbViewTableRecord>(dxfOf(saved));
  EXPECT_EQ(back->getName(), QvString(u"Saved"));
  EXPECT_TRUE(back->isPaperspaceView());
  EXPECT_TRUE(back->ucsSaved());
  EXPECT_TRUE(back->frontClipAtEye());
  QvGePoint3d origin;
  QvGeVector3d x;
  QvGeVector3d y;
  back->ucsAxes(origin, x, y);
  EXPECT_TRUE(x.isEqualWithin(QvGeVector3d(0, 1, 0)));

  QvSmartPtr<QvDbViewTableRecord> read = readBack<QvDbViewTableRecord>(
      dxfText({{0, "VIEW"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbViewTableRecord"}, {2, "V"},
               {70, "0"}, {71, "16"}, {281, "9"}, {42, "35.0"}}));
  EXPECT_FALSE(read->frontClipAtEye());
  EXPECT_EQ(read->shadeMode(), 0);
  EXPECT_EQ(read->cameraLens(), 35.0);

  const FileRecord r12 = recordsOf(dxfOf(saved, kDwgR12)).front();
  EXPECT_EQ(codesOf(r12), (std::vector<int>{2, 70, 40, 10, 20, 41, 11, 21, 31, 12, 22, 32, 42, 43, 44, 50, 71}));
}

TEST_F(QvDbRecordsDxfTest, ViewportRecordsKeepTheirViewAndSettingsThroughDxf)
{
  const QvDbObjectId id = newRecord<QvDbViewportTableRecord>(
      database->databaseImpl()->viewportTableId, u"*Active", [](QvDbViewportTableRecord* vport) {
        vport->setViewHeight(20.0);
        vport->setViewWidth(50.0);
        vport->setViewCenter(QvGePoint2d(5, 6));
        vport->setScreenUpperRight(QvGePoint2d(0.5, 1));
        vport->setUcsFollow(true);
        vport->setGridSpacing(QvGeVector2d(2, 3));
        vport->setSnapActive(true);
        vport->setShadeMode(2);
        vport->vportImpl()->brightness = 0.5;
      });
  const std::string text = dxfOf(id);
  const FileRecord record = recordsOf(text).front();
  EXPECT_EQ(record.real(41), 2.5);
  EXPECT_EQ(record.integer(71), 8 | 0);
  QvSmartPtr<QvDbViewportTableRecord> back = readBack<QvDbViewportTableRecord>(text);
  EXPECT_EQ(back->viewWidth(), 50.0);
  EXPECT_EQ(back->viewCenter().y, 6.0);
  EXPECT_EQ(back->screenUpperRight().x, 0.5);
  EXPECT_TRUE(back->ucsFollow());
  EXPECT_TRUE(back->frontClipAtEye());
  EXPECT_EQ(back->gridSpacing().y, 3.0);
  EXPECT_TRUE(back->snapActive());
  EXPECT_EQ(back->shadeMode(), 2);
  EXPECT_EQ(back->vportImpl()->brightness, 0.5);

  const FileRecord r12 = recordsOf(dxfOf(id, kDwgR12)).front();
  EXPECT_FALSE(hasCode(r12, 281) || hasCode(r12, 65) || hasCode(r12, 141));
  EXPECT_TRUE(hasCode(r12, 78));
}

// A file whose viewport corners cross gives the whole display.
TEST_F(QvDbRecordsDxfTest, ViewportCornersFromAFileAreChecked)
{
  const QvDbObjectId id = newRecord<QvDbViewportTableRecord>(
      database->databaseImpl()->viewportTableId, u"*Active", [](QvDbViewportTableRecord* vport) {
        vport->setScreenLowerLeft(QvGePoint2d(0.6, 0.0));
        vport->setScreenUpperRight(QvGePoint2d(0.5, 1.0));
      });
  QvSmartPtr<QvDbViewportTableRecord> back = readBack<QvDbViewportTableRecord>(dxfOf(id));
  EXPECT_EQ(back->screenLowerLeft().x, 0.0);
  EXPECT_EQ(back->screenUpperRight().x, 1.0);

  // View-mode flags above 31 keep their low five bits, a render mode above 6 is none.
  QvSmartPtr<QvDbViewportTableRecord> modes = readBack<QvDbViewportTableRecord>(
      dxfText({{0, "VPORT"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbViewportTableRecord"}, {2, "*Active"},
               {70, "0"}, {71, "40"}, {281, "9"}}));
  EXPECT_EQ(modes->vportImpl()->viewModeFlags, (40 ^ kViewModeFrontClipAtEye) & 31);
  EXPECT_EQ(modes->shadeMode(), 0);
}

TEST_F(QvDbRecordsDxfTest, LayerColourNumbersCarryTheOffState)
{
  QvSmartPtr<QvDbLayerTableRecord> walls =
      open<QvDbLayerTableRecord>(open<QvDbSymbolTable>(database->databaseImpl()->layerTableId, kForRead)->getAt(u"Walls"),
                                 kForWrite);
  walls->setIsOff(true);
  walls->setColor([] {
    QvCmColor color;
    color.setColorIndex(3);
    return color;
  }());
  walls->setLineWeight(25);
  const QvDbObjectId wallsId = walls->selfId();
  walls = nullptr;
  const FileRecord record = recordsOf(dxfOf(wallsId)).front();
  EXPECT_EQ(record.integer(62), -3);
  EXPECT_EQ(record.text(6), "Continuous");
  EXPECT_EQ(record.integer(370), 25);
  EXPECT_FALSE(hasCode(record, 290));

  struct Case
  {
    const char* number;
    int index;
    bool off;
  } const cases[] = {{"-5", 5, true}, {"0", 7, false}, {"-256", 7, true}, {"12", 12, false}};
  for (const Case& c : cases) {
    QvSmartPtr<QvDbLayerTableRecord> read = readBack<QvDbLayerTableRecord>(
        dxfText({{0, "LAYER"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "L"},
                 {70, "0"}, {62, c.number}, {6, "Dashed"}}));
    EXPECT_EQ(read->colorIndex(), c.index) << c.number;
    EXPECT_EQ(read->isOff(), c.off) << c.number;
    EXPECT_EQ(recordNameFromId(read->linetypeObjectId()), QvString(u"Dashed"));
  }

  const QvDbObjectId defpoints = newRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId,
                                                                  u"defpoints", [](auto*) {});
  EXPECT_EQ(recordsOf(dxfOf(defpoints)).front().integer(290), 0);
  const FileRecord r12 = recordsOf(dxfOf(wallsId, kDwgR12)).front();
  EXPECT_EQ(codesOf(r12), (std::vector<int>{2, 70, 62, 6}));
}

TEST_F(QvDbRecordsDxfTest, LinetypesCarryComplexDashesFromR13On)
{
  const QvDbObjectId styleId =
      newRecord<QvDbTextStyleTableRecord>(database->databaseImpl()->textStyleTableId, u"Dash Text", [](auto*) {});
  const QvDbObjectId id = newRecord<QvDbLinetypeTableRecord>(
      database->databaseImpl()->linetypeTableId, u"Gas", [](QvDbLinetypeTableRecord* linetype) {
        linetype->setDescriptionText(u"Gas line ---GAS---");
        linetype->setNumDashes(3);
        linetype->setPatternLength(1.5);
        linetype->setDashLengthAt(0, 0.5);
        QvDbLinetypeDash text;
        text.length = -0.2;
        text.flags = kDashText;
        text.text = u"GAS";
        text.offset = QvGeVector2d(-0.1, -0.05);
        text.scale = 0.1;
        linetype->setDashAt(1, text);
        linetype->setDashLengthAt(2, -0.25);
      });
  QvSmartPtr<QvDbLinetypeTableRecord>(id.openObjectOrThrow(kForWrite))->linetypeImpl()->dashes.writableItem(1).styleId =
      styleId;
  const std::string text = dxfOf(id);
  const FileRecord record = recordsOf(text).front();
  EXPECT_EQ(record.integer(73), 3);
  EXPECT_EQ(record.all(49).size(), 3u);
  EXPECT_EQ(record.text(9), "GAS");
  QvSmartPtr<QvDbLinetypeTableRecord> back = readBack<QvDbLinetypeTableRecord>(text);
  ASSERT_EQ(back->numDashes(), 3);
  const QvDbLinetypeDash dash = back->dashAt(1);
  EXPECT_EQ(dash.text, QvString(u"GAS"));
  EXPECT_EQ(dash.styleId, styleId);
  EXPECT_TRUE(near(dash.offset.y, -0.05));
  EXPECT_EQ(back->description(), QvString(u"Gas line ---GAS---"));

  // The DWG strings area keeps the text in both of its forms.
  for (const int version : {int(kDwgR2004), int(kDwgR2007)}) {
    QvSmartPtr<QvDbLinetypeTableRecord> copy =
        copyThroughFiler(open<QvDbLinetypeTableRecord>(id, kForRead).get(), version);
    EXPECT_EQ(copy->dashAt(1).text, QvString(u"GAS")) << version;
    EXPECT_EQ(copy->dashAt(1).styleId, styleId) << version;
  }
  const FileRecord r12 = recordsOf(dxfOf(id, kDwgR12)).front();
  EXPECT_FALSE(hasCode(r12, 74) || hasCode(r12, 9));
}

TEST_F(QvDbRecordsDxfTest, StylesAndUcsRecordsRoundTrip)
{
  const QvDbObjectId styleId = newRecord<QvDbTextStyleTableRecord>(
      database->databaseImpl()->textStyleTableId, u"Notes", [](QvDbTextStyleTableRecord* style) {
        style->setTextSize(2.5);
        style->setXScale(0.8);
        style->setXScale(-1.0);
        style->setObliquingAngle(0.25);
        style->setBackwards(true);
        style->assignFontFile(u"romans.shx");
        style->assignBigFontFile(u"big.shx");
      });
  QvSmartPtr<QvDbTextStyleTableRecord> style = readBack<QvDbTextStyleTableRecord>(dxfOf(styleId));
  EXPECT_EQ(style->textSize(), 2.5);
  EXPECT_EQ(style->xScale(), 0.8);
  EXPECT_TRUE(near(style->obliquingAngle(), 0.25));
  EXPECT_TRUE(style->isBackwards());
  EXPECT_FALSE(style->isUpsideDown());
  EXPECT_EQ(style->bigFontFileName(), QvString(u"big.shx"));
  EXPECT_EQ(copyThroughFiler(style.get())->fontFileName(), QvString(u"romans.shx"));

  // A style that only loads a shape file may be unnamed.
  QvSmartPtr<QvDbTextStyleTableRecord> shapes = QvDbTextStyleTableRecord::makeObject();
  shapes->setIsShapeFile(true);
  EXPECT_FALSE(open<QvDbSymbolTable>(database->databaseImpl()->textStyleTableId, kForWrite)->add(shapes.get()).isNullId());

  const QvDbObjectId ucsId = newRecord<QvDbUCSTableRecord>(database->databaseImpl()->ucsTableId, u"North",
                                                          [](QvDbUCSTableRecord* ucs) {
                                                            ucs->setOrigin(QvGePoint3d(1, 2, 3));
                                                            ucs->setUcsBaseOrigin(QvGePoint3d(4, 5, 6), kBackView);
                                                          });
  QvSmartPtr<QvDbUCSTableRecord> ucs = readBack<QvDbUCSTableRecord>(dxfOf(ucsId));
  EXPECT_EQ(ucs->origin().z, 3.0);
  EXPECT_EQ(ucs->ucsBaseOrigin(kBackView).y, 5.0);
  EXPECT_EQ(ucs->ucsBaseOrigin(kTopView).x, 1.0);
  EXPECT_EQ(copyThroughFiler(ucs.get())->ucsBaseOrigin(kBackView).z, 6.0);
}

TEST_F(QvDbRecordsDxfTest, DictionariesNameSomeEntriesHardOwned)
{
  QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::makeObject();
  database->addObject(dictionary.get());
  for (const char16_t* name : {u"Spatial", u"ACAD_SORTENTS", u"Other"})
    dictionary->putEntry(name, TestEntity::makeObject().get());
  const QvDbObjectId id = dictionary->selfId();
  dictionary = nullptr;
  const FileRecord record = recordsOf(dxfOf(id)).front();
  EXPECT_FALSE(hasCode(record, 280));
  const auto names = record.all(3);
  ASSERT_EQ(names.size(), 3u);
  std::vector<int> idCodes;
  for (const Group& group : record.groups) {
    if (group.code == 350 || group.code == 360)
      idCodes.push_back(group.code);
  }
  // Name order; "SPATIAL" is hard-owned in capitals only.
  EXPECT_EQ(names[2]->value, "Spatial");
  EXPECT_EQ(idCodes, (std::vector<int>{360, 350, 350}));

  QvSmartPtr<QvDbDictionary> read = readBack<QvDbDictionary>(
      dxfText({{0, "DICTIONARY"}, {100, "AcDbDictionary"}, {280, "1"}, {281, "2"}, {3, "A"}, {350, "1F"},
               {3, "a"}, {360, "2F"}, {350, "3F"}}));
  EXPECT_TRUE(read->treatsAsHard());
  EXPECT_EQ(read->cloningMergeStyle(), 2);
  ASSERT_EQ(read->entries().length(), 3u);
  EXPECT_EQ(read->entries()[2].name, QvString(u"a"));
  EXPECT_EQ(read->entries()[2].id.handleOf().value(), 0x3Fu);
}

TEST_F(QvDbRecordsDxfTest, BlockRecordsWriteTheirReferencesAndBlocksTheirHeader)
{
  const QvDbObjectId tableId = database->databaseImpl()->blockTableId;
  const QvDbObjectId modelSpace = addRecord<QvDbBlockTableRecord>(tableId, kModelSpaceName)->selfId();
  const QvDbObjectId id = addRecord<QvDbBlockTableRecord>(tableId, u"Valve")->selfId();
  QvDbBlockTableRecord::addBlockReferenceId(id, modelSpace);
  QvDbBlockTableRecord::addBlockReferenceId(id, tableId);
  QvDbBlockTableRecord::removeBlockReferenceId(id, modelSpace);
  {
    QvSmartPtr<QvDbBlockTableRecord> block = open<QvDbBlockTableRecord>(id, kForWrite);
    block->addNestedXrefId(modelSpace);
    block->blockImpl()->flags |= kRecordXrefResolved | kRecordXrefDependent;
    block->setOrigin(QvGePoint3d(7, 8, 9));
    block->setComments(u"Check valve");
  }
  const FileRecord record = recordsOf(dxfOf(id)).front();
  EXPECT_FALSE(hasCode(record, 70) && record.integer(70) != 0);
  EXPECT_EQ(record.all(331).size(), 2u);
  EXPECT_EQ(record.all(331)[0]->value, "0");
  EXPECT_EQ(record.all(332).size(), 1u);
  EXPECT_TRUE(codesOf(recordsOf(dxfOf(id, kDwgR14)).front()).back() == 2);

  QvSmartPtr<QvDbBlockTableRecord> back = readBack<QvDbBlockTableRecord>(dxfOf(id));
  EXPECT_EQ(back->getName(), QvString(u"Valve"));
  EXPECT_EQ(back->nestedXrefIds().length(), 1u);
  EXPECT_FALSE(back->hasBlockReferences());

  const QvDbObjectId beginId = open<QvDbBlockTableRecord>(id, kForRead)->blockImpl()->blockBeginId;
  const FileRecord header = recordsOf(dxfOf(beginId)).front();
  EXPECT_EQ(header.type, "BLOCK");
  EXPECT_EQ(header.text(2), "Valve");
  EXPECT_EQ(header.text(3), "Valve");
  // The resolved bit belongs to external references only.
  EXPECT_EQ(header.integer(70), kRecordXrefDependent);
  EXPECT_EQ(header.real(10), 7.0);
  EXPECT_EQ(header.text(4), "Check valve");

  const QvDbObjectId spaceBegin = open<QvDbBlockTableRecord>(modelSpace, kForRead)->blockImpl()->blockBeginId;
  open<QvDbBlockTableRecord>(modelSpace, kForWrite)->setXrefPathName(u"site.dwg");
  EXPECT_EQ(recordsOf(dxfOf(spaceBegin, kDwgR14)).front().text(1), "");
  EXPECT_EQ(recordsOf(dxfOf(spaceBegin)).front().text(1), "site.dwg");
}

TEST_F(QvDbRecordsDxfTest, GroupsKeepTheirMembersInDwgAndDxf)
{
  QvSmartPtr<QvDbGroup> group = QvDbGroup::makeObject();
  database->addObject(group.get());
  group->setName(u"Doors");
  group->setDescription(u"All doors");
  const QvDbObjectId first = addEntity(database.get())->selfId();
  const QvDbObjectId second = addEntity(database.get())->selfId();
  group->append(first);
  group->append(second);
  EXPECT_EQ(group->name(), QvString(u"Doors"));
  EXPECT_TRUE(open<TestEntity>(first, kForRead)->hasPersistentReactor(group->selfId()));
  group->setName(u"Exits");
  EXPECT_EQ(open<QvDbDictionary>(database->databaseImpl()->groupDictionaryId, kForRead)->findEntryId(u"exits"),
            group->selfId());
  EXPECT_EQ(copyThroughFiler(group.get())->allEntityIds(), group->allEntityIds());
  const QvDbObjectId id = group->selfId();
  group = nullptr;
  QvSmartPtr<QvDbGroup> back = readBack<QvDbGroup>(dxfOf(id));
  EXPECT_EQ(back->description(), QvString(u"All doors"));
  EXPECT_EQ(back->allEntityIds(), (QvArray<QvDbObjectId>{first, second}));
  EXPECT_TRUE(back->isSelectable());
}

namespace {

// A copy filer that reports the undo filer's kind.
class UndoKindFiler : public QvDbDwgCopyFiler
{
public:
  using QvDbDwgCopyFiler::QvDbDwgCopyFiler;
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int filerKind() const override { return kUndoFiler; }
};

struct RecordKind
{
  QvDbObjectId QvDbDatabaseImpl::*table;
  QvSmartPtr<QvDbSymbolTableRecord> (*make)();
};

template <class Record>
QvSmartPtr<QvDbSymbolTableRecord> makeRecord()
{
  return Record::makeObject();
}

}

TEST_F(QvDbRecordsDxfTest, EveryRecordKindFilesInEveryForm)
{
  const RecordKind kinds[] = {
      {&QvDbDatabaseImpl::blockTableId, &makeRecord<QvDbBlockTableRecord>},
      {&QvDbDatabaseImpl::layerTableId, &makeRecord<QvDbLayerTableRecord>},
      {&QvDbDatabaseImpl::linetypeTableId, &makeRecord<QvDbLinetypeTableRecord>},
      {&QvDbDatabaseImpl::textStyleTableId, &makeRecord<QvDbTextStyleTableRecord>},
      {&QvDbDatabaseImpl::ucsTableId, &makeRecord<QvDbUCSTableRecord>},
      {&QvDbDatabaseImpl::viewTableId, &makeRecord<QvDbViewTableRecord>},
      {&QvDbDatabaseImpl::viewportTableId, &makeRecord<QvDbViewportTableRecord>},
      {&QvDbDatabaseImpl::regAppTableId, &makeRecord<QvDbRegAppTableRecord>},
      {&QvDbDatabaseImpl::dimStyleTableId, &makeRecord<QvDbDimStyleTableRecord>},
  };
  for (const RecordKind& kind : kinds) {
    const QvDbObjectId tableId = database->databaseImpl()->*kind.table;
    QvSmartPtr<QvDbSymbolTableRecord> record = kind.make();
    record->setName(u"Kept");
    open<QvDbSymbolTable>(tableId, kForWrite)->add(record.get());
    const std::string className = record->classOf()->className().toUtf8();

    for (const int filerKind : {int(kCopyFiler), int(kUndoFiler)}) {
      std::unique_ptr<QvDbDwgCopyFiler> filer = filerKind == kUndoFiler
                                                    ? std::make_unique<UndoKindFiler>(database.get())
                                                    : std::make_unique<QvDbDwgCopyFiler>(database.get());
      record->writeDwg(filer.get());
      filer->rewind();
      QvSmartPtr<QvDbSymbolTableRecord> copy = kind.make();
      database->addObject(copy.get());
      copy->readDwg(filer.get());
      EXPECT_EQ(copy->getName(), QvString(u"Kept")) << className << " kind " << filerKind;
    }
    const QvDbObjectId id = record->selfId();
    record = nullptr;
    for (const int version : {int(kDwgR12), int(kDwgR2007)}) {
      QvSmartPtr<QvDbSymbolTableRecord> back = kind.make();
      readInto(back.get(), dxfOf(id, version), version);
      EXPECT_EQ(back->getName(), QvString(u"Kept")) << className << " " << version;
    }
    // The table files its name and the number of its live records.
    const FileRecord table = recordsOf(dxfOf(tableId)).front();
    EXPECT_EQ(table.type, "TABLE");
    EXPECT_EQ(table.integer(70), int(open<QvDbSymbolTable>(tableId, kForRead)->recordIds().length())) << className;
    EXPECT_EQ(recordsOf(dxfOf(tableId, kDwgR12)).front().text(2), table.text(2));
  }
}

TEST_F(QvDbRecordsDxfTest, DimensionStylesWriteTheGroupsOfEachForm)
{
  const QvDbObjectId textStyle = symbolTableRecordId(database->databaseImpl()->textStyleTableId, u"Standard");
  const QvDbObjectId tableId = database->databaseImpl()->dimStyleTableId;
  const QvDbObjectId plain = newRecord<QvDbDimStyleTableRecord>(tableId, u"Plain", [](QvDbDimStyleTableRecord* r) {
    QvDimensionInfo values = r->dimensionVariables();
    values.DIMLUNIT = 6;
    r->setDimensionVariables(values);
  });
  open<QvDbDimStyleTableRecord>(plain, kForWrite)->setDimtxsty(textStyle);

  // From AC1500 on a value at its default is left out, but the text style.
  const FileRecord current = recordsOf(dxfOf(plain, kDwgR2000)).front();
  const std::vector<int> codes = codesOf(current);
  EXPECT_EQ(std::vector<int>(codes.end() - 4, codes.end()), (std::vector<int>{2, 70, 277, 340}));

  // R13 gives every group, DIMUNIT 8 for DIMLUNIT 6 with DIMFRAC 0, and 179 only when
  // not 0; the old DIMUNIT reads back into both.
  const std::string r13 = dxfOf(plain, kDwgAC1012);
  const FileRecord old = recordsOf(r13).front();
  EXPECT_EQ(old.integer(270), 8);
  EXPECT_FALSE(hasCode(old, 179));
  EXPECT_TRUE(hasCode(old, 5) && hasCode(old, 287));
  // A DIMADEC not 0 goes out for R13 and for older targets too, where 270 and the
  // groups after it do not.
  const auto setDimadec = [&](std::int16_t value) {
    const QvSmartPtr<QvDbDimStyleTableRecord> record = open<QvDbDimStyleTableRecord>(plain, kForWrite);
    QvDimensionInfo values = record->dimensionVariables();
    values.DIMADEC = value;
    record->setDimensionVariables(values);
  };
  setDimadec(3);
  for (const int version : {int(kDwgR12), int(kDwgAC1012)}) {
    const FileRecord adec = recordsOf(dxfOf(plain, version, true)).front();
    EXPECT_EQ(adec.integer(179), 3) << version;
    EXPECT_EQ(hasCode(adec, 270), version > kDwgR12) << version;
  }
  setDimadec(0);
  const QvSmartPtr<QvDbDimStyleTableRecord> back = readBack<QvDbDimStyleTableRecord>(r13, kDwgAC1012);
  EXPECT_EQ(back->dimensionVariables().DIMLUNIT, 6);
  EXPECT_EQ(back->dimensionVariables().DIMFRAC, 0);
  EXPECT_EQ(back->dimensionVariables().DIMTXSTY, textStyle);

  // A 70 right after DIMTFILL is its colour; a colour index out of range reads as ByLayer.
  const QvSmartPtr<QvDbDimStyleTableRecord> filled = readBack<QvDbDimStyleTableRecord>(
      dxfText({{0, "DIMSTYLE"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbDimStyleTableRecord"}, {2, "Filled"},
               {70, "0"}, {69, "2"}, {70, "5"}, {176, "300"}, {340, "0"}}));
  EXPECT_EQ(filled->getName(), QvString(u"Filled"));
  EXPECT_EQ(filled->recordImpl()->flagsByte() & ~kRecordReferenced, 0);
  EXPECT_EQ(filled->dimensionVariables().DIMTFILL, 2);
  EXPECT_EQ(filled->dimensionVariables().DIMTFILLCLR.colorIndex(), 5);
  EXPECT_TRUE(filled->dimensionVariables().DIMCLRD.isByLayer());
  const QvDbObjectId filledId = filled->selfId();
  filled->close();
  const FileRecord written = recordsOf(dxfOf(filledId, kDwgR2007)).front();
  EXPECT_EQ(written.integer(69), 2);
  ASSERT_TRUE(written.find(70, 1));
  EXPECT_EQ(std::stoi(written.find(70, 1)->value), 5);
}

TEST_F(QvDbRecordsDxfTest, SmallObjectsReadAndWriteTheirOwnMarkers)
{
  // A variable's marker is not its class name; 1 may come before 280.
  QvSmartPtr<QvDbDictionaryVar> variable = readBack<QvDbDictionaryVar>(
      dxfText({{0, "DICTIONARYVAR"}, {100, "DictionaryVariables"}, {1, "12;3"}, {280, "2"}, {7, "passed over"}}));
  EXPECT_EQ(variable->value(), QvString(u"12;3"));
  EXPECT_EQ(variable->schema(), 2);
  const QvDbObjectId variableId = variable->selfId();
  variable->close();
  const FileRecord written = recordsOf(dxfOf(variableId)).front();
  EXPECT_EQ(written.all(100).back()->value, "DictionaryVariables");
  EXPECT_EQ(written.integer(280), 2);
  EXPECT_EQ(written.text(1), "12;3");

  // Two defaults: the last one holds; without the marker nothing after the dictionary.
  const QvSmartPtr<QvDbDictionaryWithDefault> twice = readBack<QvDbDictionaryWithDefault>(
      dxfText({{0, "ACDBDICTIONARYWDFLT"}, {100, "AcDbDictionary"}, {281, "1"}, {3, "Normal"}, {350, "2A"},
               {100, "AcDbDictionaryWithDefault"}, {340, "2A"}, {340, "2B"}}));
  EXPECT_EQ(twice->defaultEntryId().handleOf().value(), 0x2Bu);
  const QvSmartPtr<QvDbDictionaryWithDefault> unmarked = readBack<QvDbDictionaryWithDefault>(
      dxfText({{0, "ACDBDICTIONARYWDFLT"}, {100, "AcDbDictionary"}, {281, "1"}, {3, "Normal"}, {350, "2A"}}));
  EXPECT_TRUE(unmarked->defaultEntryId().isNullId());
  EXPECT_EQ(unmarked->entryCount(), 1u);
  const QvDbObjectId twiceId = twice->selfId();
  twice->close();
  const FileRecord withDefault = recordsOf(dxfOf(twiceId)).front();
  EXPECT_EQ(withDefault.all(100).back()->value, "AcDbDictionaryWithDefault");
  EXPECT_EQ(withDefault.text(340), "2B");

  // The placeholder's marker belongs to R14 and older; groups after it are passed over.
  QvSmartPtr<QvDbPlaceHolder> holder = readBack<QvDbPlaceHolder>(
      dxfText({{0, "ACDBPLACEHOLDER"}, {100, "AcDbPlaceHolder"}, {70, "3"}, {1, "extra"}}), kDwgR14);
  const QvDbObjectId holderId = holder->selfId();
  holder->close();
  EXPECT_EQ(recordsOf(dxfOf(holderId, kDwgR14)).front().text(100), "AcDbPlaceHolder");
  EXPECT_FALSE(hasCode(recordsOf(dxfOf(holderId, kDwgR2000)).front(), 100));
}

// The image-definition reactor names its owner again after its version; read back, it
// takes that owner only when the object part gave none.
TEST_F(QvDbRecordsDxfTest, TheImageDefinitionReactorNamesItsOwnerAgain)
{
  const QvDbObjectId first = database->databaseImpl()->layerTableId;
  const QvDbObjectId second = database->databaseImpl()->textStyleTableId;
  const std::string firstHandle = first.handleOf().toText().toUtf8();
  const std::string secondHandle = second.handleOf().toText().toUtf8();
  const QvSmartPtr<QvDbRasterImageDefReactor> unowned = readBack<QvDbRasterImageDefReactor>(dxfText(
      {{0, "IMAGEDEF_REACTOR"}, {100, "AcDbRasterImageDefReactor"}, {90, "2"}, {330, firstHandle.c_str()}}));
  EXPECT_EQ(unowned->objectImpl()->ownerId(), first);
  const QvSmartPtr<QvDbRasterImageDefReactor> owned = readBack<QvDbRasterImageDefReactor>(
      dxfText({{0, "IMAGEDEF_REACTOR"}, {330, secondHandle.c_str()}, {100, "AcDbRasterImageDefReactor"},
               {90, "2"}, {330, firstHandle.c_str()}}));
  EXPECT_EQ(owned->objectImpl()->ownerId(), second);
  const QvDbObjectId id = unowned->selfId();
  unowned->close();
  const FileRecord written = recordsOf(dxfOf(id)).front();
  ASSERT_GE(written.groups.size(), 3u);
  const auto last = written.groups.end();
  EXPECT_EQ((last - 3)->value, "AcDbRasterImageDefReactor");
  EXPECT_EQ((last - 2)->code, 90);
  EXPECT_EQ((last - 1)->code, 330);
  EXPECT_EQ((last - 1)->value, firstHandle);
}

TEST_F(QvDbRecordsDxfTest, NamedColoursCarryTheirGroupsFrom2004On)
{
  QvSmartPtr<QvDbColor> color = readBack<QvDbColor>(
      dxfText({{0, "DBCOLOR"}, {100, "AcDbColor"}, {62, "1"}, {420, "16711680"}, {430, "UNNAMED$RED"}}));
  EXPECT_EQ(color->color().colorMethod(), kColorByColor);
  EXPECT_EQ(color->color().red(), 255);
  EXPECT_EQ(color->color().colorName(), QvString(u"RED"));
  EXPECT_TRUE(color->color().bookName().isEmpty());
  EXPECT_EQ(color->entityColor(), 0xC2FF0000u);
  const QvDbObjectId colorId = color->selfId();
  color->close();
  // 2000 keeps the colour in the extended data only; 2004 writes its groups.
  EXPECT_EQ(recordsOf(dxfOf(colorId, kDwgR2000)).front().groups.back().value, "AcDbColor");
  const FileRecord newer = recordsOf(dxfOf(colorId, kDwgR2004)).front();
  EXPECT_EQ(newer.integer(420), 0xFF0000);
  EXPECT_EQ(newer.text(430), "UNNAMED$RED");

  // Without colour groups after the marker the colour is ByLayer.
  const QvSmartPtr<QvDbColor> bare = readBack<QvDbColor>(dxfText({{0, "DBCOLOR"}, {100, "AcDbColor"}}));
  EXPECT_TRUE(bare->color().isByLayer());
}
