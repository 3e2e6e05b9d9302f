#include "DrawingTestSupport.h"
#include "FilingTestSupport.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbXrecord.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSortentsTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/text/QvDbAttributeDefinition.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps every finding as "name | value | validation | default" and the summary lines.
class RecordingAuditInfo : public QvDbAuditInfo
{
public:
  explicit RecordingAuditInfo(bool repair) { setRepairsErrors(repair); }

  using QvDbAuditInfo::printError;
  void printError(const QvString& name, const QvString& value, const QvString& validation,
                  const QvString& defaultValue) override
  {
    lines.push_back(name.toUtf8() + " | " + value.toUtf8() + " | " + validation.toUtf8() + " | " +
                    defaultValue.toUtf8());
  }
  void printInfo(const QvString& text) override { infos.push_back(text.toUtf8()); }

  std::vector<std::string> lines;
  std::vector<std::string> infos;
};

// How audit reports name an object: its class name and its handle in parentheses.
std::string nameOf(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead, true);
  return object->classOf()->className().toUtf8() + "(" + id.handleOf().toText().toUtf8() + ")";
}

std::string idText(const QvDbObjectId& id)
{
  return "(" + id.handleOf().toText().toUtf8() + ")";
}

// A new entity of the block, with the database's current properties.
QvDbObjectId addEntity(QvDbDatabase* database, const QvDbObjectId& blockId)
{
  QvSmartPtr<TestEntity> entity = TestEntity::makeObject();
  entity->setPropertiesFromDatabase(database);
  return QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite))->appendEntity(entity.get());
}

std::string headerLine(const std::string& variable, const std::string& validation, const std::string& fix)
{
  return "Database header | System Variable \"" + variable + "\" | " + validation + " | " + fix;
}

// A new drawing as the host services make it, with the entity and xrecord classes
// registered too.
class AuditTest : public DrawingTest
{
protected:
  void SetUp() override
  {
    DrawingTest::SetUp();
    for (auto [descriptor, registerClass, unregisterClass] :
         {std::tuple{&QvDbXrecord::classDescriptor, &QvDbXrecord::registerClass, &QvDbXrecord::unregisterClass},
          std::tuple{&TestEntity::classDescriptor, &TestEntity::registerClass, &TestEntity::unregisterClass}}) {
      if (!descriptor()) {
        registerClass();
        m_unregister.push_back(unregisterClass);
      }
    }
    m_database = newDrawing();
  }
  void TearDown() override
  {
    m_database.release();
    for (auto it = m_unregister.rbegin(); it != m_unregister.rend(); ++it)
      (*it)();
    DrawingTest::TearDown();
  }

  QvDbDatabaseImpl* data() const { return m_database->databaseImpl(); }
  QvDbObjectId layer(const QvString& name) const { return symbolTableRecordId(data()->layerTableId, name); }
  QvDbObjectId modelSpace() const { return m_database->modelSpaceRecordId(); }
  // The whole audit, with or without repair.
  std::unique_ptr<RecordingAuditInfo> audit(bool repair)
  {
    auto info = std::make_unique<RecordingAuditInfo>(repair);
    m_database->audit(info.get());
    return info;
  }

  QvSmartPtr<QvDbDatabase> m_database;

private:
  std::vector<void (*)()> m_unregister;
};

TEST_F(AuditTest, TextsNameIdsObjectsAndGeneratedRecords)
{
  const QvDbObjectId layerZero = layer(kLayerZeroName);
  EXPECT_EQ(auditIdText(QvDbObjectId()), QvString(u"(0)"));
  EXPECT_EQ(auditIdText(layerZero).toUtf8(), idText(layerZero));
  EXPECT_EQ(QvDbHandleValue(0x2F).auditText(), QvString(u"(2F)"));
  EXPECT_EQ(auditObjectText(nullptr), QvString(u"Null"));
  EXPECT_EQ(auditObjectText(open<QvDbObject>(layerZero, kForRead).get()).toUtf8(),
            "AcDbLayerTableRecord" + idText(layerZero));
  EXPECT_EQ(auditUniqueName(3), QvString(u"$QVT_AUDIT_GENERATED_3"));
  EXPECT_EQ(auditGeneratedNameForId(layerZero).toUtf8(), "$QVT_AUDIT_GENERATED_" + idText(layerZero));

  QvDbAuditInfo info;
  EXPECT_FALSE(info.repairsErrors());
  EXPECT_EQ(info.printLevel(), 3);
  info.addErrorsFound(2);
  info.addErrorsFixed(1);
  EXPECT_EQ(info.errorsFound(), 2);
  EXPECT_EQ(info.errorsFixed(), 1);
  EXPECT_EQ(info.objectsAudited(), 0);
}

TEST_F(AuditTest, ANewDrawingIsClean)
{
  const auto info = audit(true);
  EXPECT_EQ(info->lines, std::vector<std::string>{});
  EXPECT_EQ(info->errorsFound(), 0);
  ASSERT_EQ(info->infos.size(), 2u);
  // The database, the ten roots and their records at least.
  EXPECT_GT(info->objectsAudited(), 20);
  EXPECT_EQ(info->infos[0], std::to_string(info->objectsAudited()) + " objects audited");
  EXPECT_EQ(info->infos[1], "Total errors found during audit 0, fixed 0");
  EXPECT_THROW(m_database->audit(nullptr), QvError);
}

// A damaged drawing: what an audit reports, that it repairs only when asked, and that
// a second audit finds the repair sound.
struct Damage
{
  const char* name;
  // Damages the drawing; answers the object whose state shows the repair.
  QvDbObjectId (*apply)(QvDbDatabase* database);
  // The lines the audit prints, given the damaged object.
  std::vector<std::string> (*expected)(QvDbDatabase* database, const QvDbObjectId& damaged);
  // Whether the damage is still there.
  bool (*isDamaged)(QvDbDatabase* database, const QvDbObjectId& damaged);
  // The errors counted: one for each line unless told.
  std::int32_t errors = 0;
};

QvDbObjectId ownerOf(const QvDbObjectId& id)
{
  return QvSmartPtr<QvDbObject>(id.openObjectOrThrow(kForRead))->ownerIdChecked();
}

// The members of the block in their order, null entries left out.
std::vector<QvDbObjectId> listed(const QvDbObjectId& blockId)
{
  std::vector<QvDbObjectId> ids;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  for (auto it = block->makeEntityIterator(); !it->done(); it->step())
    ids.push_back(it->objectId());
  return ids;
}

// Gives the block's list one more entry, as a damaged file may.
void listAgain(QvDbDatabase* database, const QvDbObjectId& blockId, const QvDbObjectId& extra)
{
  std::vector<QvDbObjectId> ids = listed(blockId);
  ids.push_back(extra);
  QvDbDwgCopyFiler filer(database);
  filer.writeInt32(std::int32_t(ids.size()));
  for (const QvDbObjectId& id : ids)
    filer.writeHardOwnerId(id);
  filer.rewind();
  QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite))->blockImpl()->readListForUndo(&filer);
}

const Damage kDamages[] = {
    {"a record names another table as its owner",
     [](QvDbDatabase* database) {
       const QvDbObjectId walls = [&] {
         QvSmartPtr<QvDbLayerTableRecord> record = QvDbLayerTableRecord::makeObject();
         record->setName(u"Walls");
         return QvSmartPtr<QvDbSymbolTable>(database->layerTableId().openObjectOrThrow(kForWrite))->add(record.get());
       }();
       QvSmartPtr<QvDbObject>(walls.openObjectOrThrow(kForWrite))->assignOwner(database->linetypeTableId());
       return walls;
     },
     [](QvDbDatabase* database, const QvDbObjectId& walls) {
       return std::vector<std::string>{nameOf(walls) + " | Owner Id " + idText(database->linetypeTableId()) +
                                       " | Invalid | Set to " + nameOf(database->layerTableId())};
     },
     [](QvDbDatabase* database, const QvDbObjectId& walls) { return ownerOf(walls) != database->layerTableId(); }},

    {"an object of the named-objects dictionary owns itself",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
       const QvDbObjectId id =
           QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
               ->putEntry(u"SELF", xrecord.get());
       xrecord->assignOwner(id);
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) + " | Owner Id " + idText(id) + " | Invalid | Set to " +
                                       nameOf(database->namedObjectsDictionaryId())};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) { return ownerOf(id) == id; }},

    {"an entity stays on an erased layer",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbLayerTableRecord> record = QvDbLayerTableRecord::makeObject();
       record->setName(u"Gone");
       const QvDbObjectId gone =
           QvSmartPtr<QvDbSymbolTable>(database->layerTableId().openObjectOrThrow(kForWrite))->add(record.get());
       record.release();
       const QvDbObjectId entity = addEntity(database, database->modelSpaceRecordId());
       QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForWrite))->setLayerId(gone);
       QvSmartPtr<QvDbObject>(gone.openObjectOrThrow(kForWrite))->setErased(true);
       return entity;
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       const QvDbObjectId gone = QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForRead))->getLayerId();
       return std::vector<std::string>{nameOf(entity) + " | LayerId " + idText(gone) +
                                       " | Invalid | Set to default layer \"0\""};
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForRead))->getLayerId() != database->layerZeroId();
     }},

    {"an entity has linetype scale 0",
     [](QvDbDatabase* database) {
       const QvDbObjectId entity = addEntity(database, database->modelSpaceRecordId());
       QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForWrite))->entityImpl()->linetypeScale = 0.0;
       return entity;
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return std::vector<std::string>{nameOf(entity) + " | LinetypeScale - 0 | Not >0 | Set to 1"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForRead))->linetypeScale() != 1.0;
     }},

    {"an entity has colour index 300",
     [](QvDbDatabase* database) {
       const QvDbObjectId entity = addEntity(database, database->modelSpaceRecordId());
       QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForWrite))->entityImpl()->color = 0xC300012C;
       return entity;
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return std::vector<std::string>{" | Color index 300 | Not 1..255, ByBlock, or ByLayer | Set to ByLayer",
                                       nameOf(entity) + " | Color value |  | "};
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForRead))->entityImpl()->color != 0xC0000000;
     },
     // The entity's own line follows the colour index's and is not counted again.
     1},

    {"an entity's linetype is a layer",
     [](QvDbDatabase* database) {
       const QvDbObjectId entity = addEntity(database, database->modelSpaceRecordId());
       QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForWrite))->setLinetypeId(database->layerZeroId());
       return entity;
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return std::vector<std::string>{nameOf(entity) + " | LinetypeId " + idText(database->layerZeroId()) +
                                       " | Invalid | Set to default linetype \"ByLayer\""};
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return QvSmartPtr<QvDbEntity>(entity.openObjectOrThrow(kForRead))->getLinetypeId() !=
              database->byLayerLinetypeId();
     }},

    {"the variable dictionary entry is no dictionary",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
       return QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
           ->putEntry(kVariableDictionaryKey, xrecord.get());
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{"AcDbVariableDictionary Dictionary | Invalid class type of " + nameOf(id) +
                                       " | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead))
                  ->findEntryId(kVariableDictionaryKey) == id;
     }},

    {"LTSCALE is 0",
     [](QvDbDatabase* database) {
       database->databaseImpl()->header().LTSCALE = 0.0;
       return QvDbObjectId();
     },
     [](QvDbDatabase* database, const QvDbObjectId&) {
       return std::vector<std::string>{headerLine("LTSCALE", "Not >0", "Set to 1")};
     },
     [](QvDbDatabase* database, const QvDbObjectId&) { return database->databaseImpl()->header().LTSCALE != 1.0; }},

    {"the layout dictionary holds an object that is no layout",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
       return QvSmartPtr<QvDbDictionary>(database->layoutDictionaryId().openObjectOrThrow(kForWrite))
           ->putEntry(u"Stray", xrecord.get());
     },
     [](QvDbDatabase* database, const QvDbObjectId& stray) {
       return std::vector<std::string>{"ACAD_LAYOUT Dictionary | LayoutId " + idText(stray) + " | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId&) {
       return QvSmartPtr<QvDbDictionary>(database->layoutDictionaryId().openObjectOrThrow(kForRead))->has(u"Stray");
     }},

    {"a layout's block points at no layout",
     [](QvDbDatabase* database) {
       const QvDbObjectId paper = database->paperSpaceRecordId();
       QvSmartPtr<QvDbBlockTableRecord>(paper.openObjectOrThrow(kForWrite))->setLinkedLayoutId(QvDbObjectId());
       return paper;
     },
     [](QvDbDatabase* database, const QvDbObjectId& paper) {
       const QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId().openObjectOrThrow(kForRead));
       const QvDbObjectId layout = layouts->findEntryId(u"Layout1");
       return std::vector<std::string>{"ACAD_LAYOUT Dictionary | Layout " + idText(layout) +
                                       " associated with BlockTableRecord " + idText(paper) +
                                       " that doesn't point back | Invalid | Repaired"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& paper) {
       return QvSmartPtr<QvDbBlockTableRecord>(paper.openObjectOrThrow(kForRead))->linkedLayoutId().isNullId();
     }},

    {"a dictionary has merge style 7, an entry whose object is gone and one of a null id",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::makeObject();
       const QvDbObjectId id =
           QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
               ->putEntry(u"MERGE", dictionary.get());
       dictionary->setMergeStyle(7);
       dictionary->dictionaryImpl()->appendEntry(u"LOST", database->idFromHandle(0xFFFF5, true));
       dictionary->dictionaryImpl()->appendEntry(u"BLANK", QvDbObjectId());
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{
           nameOf(id) + " | Duplicate record cloning (merge) flag (7) | Not 0..5 | Set to 1",
           nameOf(id) + " | Entry object (0) | Invalid | Removed",
           nameOf(id) + " | Entry object (FFFF5) | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       const QvSmartPtr<QvDbDictionary> dictionary(id.openObjectOrThrow(kForRead));
       return dictionary->cloningMergeStyle() != 1 || dictionary->numEntries() != 0;
     }},

    {"an xrecord has merge style 9",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
       xrecord->setCloningMergeStyle(9);
       return QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
           ->putEntry(u"MERGE9", xrecord.get());
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) +
                                       " | Duplicate record cloning (merge) flag (9) | Not 0..5 | Set to 1"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return QvSmartPtr<QvDbXrecord>(id.openObjectOrThrow(kForRead))->cloningMergeStyle() != 1;
     }},

    {"a layer has colour index 0",
     [](QvDbDatabase* database) {
       const QvDbObjectId id = database->layerZeroId();
       QvSmartPtr<QvDbLayerTableRecord>(id.openObjectOrThrow(kForWrite))->layerImpl()->layerColor =
           QvCmColor::fromWord(0xC3000000);
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) + " | Color index 0 | Not 1..255 | Set to 7"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return QvSmartPtr<QvDbLayerTableRecord>(id.openObjectOrThrow(kForRead))->colorIndex() != 7;
     }},

    {"a paper-space view has no width and lens length 35",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbViewTableRecord> view = QvDbViewTableRecord::makeObject();
       view->setName(u"SHEET");
       view->setIsPaperspaceView(true);
       view->setViewWidth(0.0);
       view->setCameraLens(35.0);
       return QvSmartPtr<QvDbSymbolTable>(database->viewTableId().openObjectOrThrow(kForWrite))->add(view.get());
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) + " | ViewWidth 0 | Not >0 | Set to 1",
                                       nameOf(id) + " | LensLength 35 | Not 50 | Set to 50"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       const QvSmartPtr<QvDbViewTableRecord> view(id.openObjectOrThrow(kForRead));
       return view->viewWidth() != 1.0 || view->cameraLens() != 50.0;
     }},

    {"the active viewport has no height, lens or direction, and modes beyond their ranges",
     [](QvDbDatabase* database) {
       const QvDbObjectId id = symbolTableRecordId(database->viewportTableId(), u"*Active");
       QvDbAbstractViewTableRecordImpl* d =
           QvSmartPtr<QvDbViewportTableRecord>(id.openObjectOrThrow(kForWrite))->viewImpl();
       d->viewHeight = 0.0;
       d->lensLength = 1e-11;
       d->viewDirection = QvGeVector3d(0.0, 0.0005, 0.0);
       d->viewModeFlags = 40;
       d->renderMode = 9;
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) + " | ViewHeight 0 | Not >0 | Set to 1",
                                       nameOf(id) + " | LensLength 1e-11 | Not >0 | Set to 50",
                                       nameOf(id) + " | ViewDirection (0 0.0005 0) | Invalid | Set to (0 0 1)",
                                       nameOf(id) + " | ViewMode 40 | Invalid | Masked with 31",
                                       nameOf(id) + " | RenderMode 9 | Not 0..6 | Set to 0"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       const QvDbAbstractViewTableRecordImpl* d =
           QvSmartPtr<QvDbViewportTableRecord>(id.openObjectOrThrow(kForRead))->viewImpl();
       return d->viewHeight != 1.0 || d->lensLength != 50.0 || d->viewDirection != QvGeVector3d::zAxisVector ||
              d->viewModeFlags != 8 || d->renderMode != 0;
     }},

    {"a block's BLOCK entity is erased and its description holds a line break",
     [](QvDbDatabase* database) {
       const QvDbObjectId id = database->modelSpaceRecordId();
       QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForWrite));
       block->setComments(u"two\nlines");
       block->blockBeginEntity(kForWrite)->setErased(true);
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{nameOf(id) + " | BlockBeginId is erased | Invalid | UnErased",
                                       nameOf(id) + " | Character(s) in record comment | Invalid | two lines"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
       return block->blockImpl()->blockBeginId.wasErased() || block->comments() != QvString(u"two lines");
     }},

    {"a block lists one of its entities twice",
     [](QvDbDatabase* database) {
       const QvDbObjectId entity = addEntity(database, database->modelSpaceRecordId());
       listAgain(database, database->modelSpaceRecordId(), entity);
       return entity;
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       return std::vector<std::string>{nameOf(database->modelSpaceRecordId()) + " | Multiple entries of reference " +
                                       idText(entity) + " | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& entity) {
       const std::vector<QvDbObjectId> ids = listed(database->modelSpaceRecordId());
       return std::count(ids.begin(), ids.end(), entity) != 1;
     }},

    {"a block lists its own BLOCK entity",
     [](QvDbDatabase* database) {
       const QvDbObjectId space = database->modelSpaceRecordId();
       const QvDbObjectId begin =
           QvSmartPtr<QvDbBlockTableRecord>(space.openObjectOrThrow(kForRead))->blockImpl()->blockBeginId;
       listAgain(database, space, begin);
       return begin;
     },
     [](QvDbDatabase* database, const QvDbObjectId& begin) {
       return std::vector<std::string>{nameOf(database->modelSpaceRecordId()) + " | Invalid subentity type " +
                                       nameOf(begin) + " | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& begin) {
       const std::vector<QvDbObjectId> ids = listed(database->modelSpaceRecordId());
       return std::find(ids.begin(), ids.end(), begin) != ids.end();
     }},

    {"a layout's block has the attribute-definitions flag",
     [](QvDbDatabase* database) {
       const QvDbObjectId paper = database->paperSpaceRecordId();
       QvSmartPtr<QvDbBlockTableRecord>(paper.openObjectOrThrow(kForWrite))
           ->blockImpl()
           ->setFlag(kBlockHasAttributeDefinitions, true);
       return paper;
     },
     [](QvDbDatabase* database, const QvDbObjectId& paper) {
       return std::vector<std::string>{
           nameOf(paper) + " | Layout BlockTableRecord has alerted hasAttributeDefinitions flag | Set to False | "
                           "Set to False"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& paper) {
       return QvSmartPtr<QvDbBlockTableRecord>(paper.openObjectOrThrow(kForRead))->hasAttributeDefinitions();
     }},

    {"a named block claims attribute definitions it has not",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
       block->setName(u"CLAIMS");
       const QvDbObjectId id = QvSmartPtr<QvDbSymbolTable>(database->blockTableId().openObjectOrThrow(kForWrite))
                                   ->add(block.get());
       block->blockImpl()->setFlag(kBlockHasAttributeDefinitions, true);
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{
           nameOf(id) + " | hasAttributeDefinitions flag is true, but record has no AttributeDefinitions | "
                        "Disparity | Set to False"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return QvSmartPtr<QvDbBlockTableRecord>(id.openObjectOrThrow(kForRead))->hasAttributeDefinitions();
     }},

    {"a named block holds an attribute definition without the flag",
     [](QvDbDatabase* database) {
       QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
       block->setName(u"HOLDS");
       const QvDbObjectId id = QvSmartPtr<QvDbSymbolTable>(database->blockTableId().openObjectOrThrow(kForWrite))
                                   ->add(block.get());
       QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::makeObject();
       definition->setPropertiesFromDatabase(database);
       block->appendEntity(definition.get());
       block->blockImpl()->setFlag(kBlockHasAttributeDefinitions, false);
       return id;
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return std::vector<std::string>{
           nameOf(id) + " | hasAttributeDefinitions flag is false, but record has AttributeDefinitions | "
                        "Disparity | Set to True"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& id) {
       return !QvSmartPtr<QvDbBlockTableRecord>(id.openObjectOrThrow(kForRead))->hasAttributeDefinitions();
     }},

    {"a block's draw order entry is not a sort-entities table",
     [](QvDbDatabase* database) {
       const QvDbObjectId space = database->modelSpaceRecordId();
       QvSmartPtr<QvDbBlockTableRecord> block(space.openObjectOrThrow(kForWrite));
       block->ensureExtensionDictionary();
       QvSmartPtr<QvDbDictionary>(block->extensionDictionaryId().openObjectOrThrow(kForWrite))
           ->putEntry(kSortentsEntryName, QvDbXrecord::makeObject().get());
       return space;
     },
     [](QvDbDatabase* database, const QvDbObjectId& space) {
       const QvSmartPtr<QvDbBlockTableRecord> block(space.openObjectOrThrow(kForRead));
       const QvSmartPtr<QvDbDictionary> extension(block->extensionDictionaryId().openObjectOrThrow(kForRead));
       return std::vector<std::string>{nameOf(space) + " | ObjectId " + idText(extension->getAt(kSortentsEntryName)) +
                                       " is not an QvDbSortentsTable object | Invalid | Removed"};
     },
     [](QvDbDatabase* database, const QvDbObjectId& space) {
       const QvSmartPtr<QvDbBlockTableRecord> block(space.openObjectOrThrow(kForRead));
       const QvSmartPtr<QvDbDictionary> extension(block->extensionDictionaryId().openObjectOrThrow(kForRead));
       return !extension->getAt(kSortentsEntryName).isNullId();
     }},
};

TEST_F(AuditTest, EachDamageIsReportedAndRepairedOnlyWhenAsked)
{
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    m_database = newDrawing();
    const QvDbObjectId damaged = damage.apply(m_database.get());
    const std::vector<std::string> expected = damage.expected(m_database.get(), damaged);
    const std::int32_t count = damage.errors ? damage.errors : std::int32_t(expected.size());

    const auto reported = audit(false);
    EXPECT_EQ(reported->lines, expected);
    EXPECT_EQ(reported->errorsFound(), count);
    EXPECT_EQ(reported->errorsFixed(), 0);
    EXPECT_TRUE(damage.isDamaged(m_database.get(), damaged));

    const auto repaired = audit(true);
    EXPECT_EQ(repaired->lines, expected);
    EXPECT_EQ(repaired->errorsFound(), count);
    EXPECT_EQ(repaired->errorsFixed(), count);
    EXPECT_EQ(repaired->infos.back(), "Total errors found during audit " + std::to_string(count) + ", fixed " +
                                         std::to_string(count));
    EXPECT_FALSE(damage.isDamaged(m_database.get(), damaged));

    EXPECT_EQ(audit(true)->lines, std::vector<std::string>{});
  }
}

TEST_F(AuditTest, ALinkedListWhoseChainBreaksIsCompletedFromItsLastEntity)
{
  std::vector<QvDbObjectId> ids;
  for (int i = 0; i < 4; ++i)
    ids.push_back(addEntity(m_database.get(), modelSpace()));
  const auto link = [&](int index, const QvDbObjectId& previous, const QvDbObjectId& next) {
    open<QvDbEntity>(ids[std::size_t(index)], kForRead)->entityImpl()->setNeighbourLinks(previous, next);
  };
  // The forward chain ends after the second entity; the stored last one leads back to it.
  link(0, QvDbObjectId(), ids[1]);
  link(1, ids[0], QvDbObjectId());
  link(2, ids[1], ids[3]);
  link(3, ids[2], QvDbObjectId());
  QvDbDwgCopyFiler stored(m_database.get());
  stored.writeHardPointerId(ids[0]);
  stored.writeHardPointerId(ids[3]);
  stored.rewind();
  const QvSmartPtr<QvDbBlockTableRecord> rebuilt = addRecord<QvDbBlockTableRecord>(data()->blockTableId, u"Rebuilt");

  // The chain is repaired whether or not the audit fixes errors.
  RecordingAuditInfo info(false);
  rebuilt->blockImpl()->readLinkedListIds(&stored, &info);
  EXPECT_EQ(info.lines, std::vector<std::string>{nameOf(rebuilt->selfId()) + " | Last entity " + idText(ids[1]) +
                                                 " does not match to last reference " + idText(ids[3]) +
                                                 " in container | Invalid | Repaired"});
  EXPECT_EQ(info.errorsFound(), 1);
  EXPECT_EQ(info.errorsFixed(), 1);
  EXPECT_EQ(listed(rebuilt->selfId()), ids);
  for (const QvDbObjectId& id : ids)
    EXPECT_EQ(open<QvDbEntity>(id, kForRead)->entityImpl()->neighbourLinks(), nullptr);
}

TEST_F(AuditTest, AnXrecordWithAGroupCodeWithoutValueIsEmptiedOrFailsItsWalk)
{
  QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
  const QvDbObjectId id =
      open<QvDbDictionary>(m_database->namedObjectsDictionaryId(), kForWrite)->putEntry(u"DAMAGED", xrecord.get());
  // An item of code 1006, as a damaged file may hold.
  QvBinaryData& data = static_cast<QvDbXrecordImpl*>(xrecord->objectImpl())->data;
  data.append(0xEE);
  data.append(0x03);
  xrecord.release();
  const std::string invalidCode = nameOf(id) + " | XRecord contains invalid groupcode | Invalid | Removed";

  // Without repair the data still cannot be walked for the ids it owns.
  const auto reported = audit(false);
  EXPECT_EQ(reported->lines,
            (std::vector<std::string>{invalidCode, nameOf(id) + " | Audit Failed | Invalid | Removed"}));
  EXPECT_EQ(reported->errorsFound(), 2);

  const auto repaired = audit(true);
  EXPECT_EQ(repaired->lines, std::vector<std::string>{invalidCode});
  EXPECT_EQ(repaired->errorsFixed(), 1);
  EXPECT_TRUE(static_cast<QvDbXrecordImpl*>(open<QvDbXrecord>(id, kForRead)->objectImpl())->data.isEmpty());
}

TEST_F(AuditTest, OwnersThatNameEachOtherInACircleEndTheWalk)
{
  const std::int32_t cleanCount = audit(false)->objectsAudited();
  const QvDbObjectId named = m_database->namedObjectsDictionaryId();
  QvSmartPtr<QvDbDictionary> first = QvDbDictionary::makeObject();
  const QvDbObjectId firstId = open<QvDbDictionary>(named, kForWrite)->putEntry(u"FIRST", first.get());
  QvSmartPtr<QvDbDictionary> second = QvDbDictionary::makeObject();
  const QvDbObjectId secondId = first->putEntry(u"SECOND", second.get());
  // Entering the first dictionary into the second makes the second its owner.
  second->putEntry(u"BACK", first.get());
  first.release();
  second.release();
  ASSERT_EQ(ownerOf(firstId), secondId);

  for (bool repair : {false, true}) {
    const auto info = audit(repair);
    EXPECT_EQ(info->objectsAudited(), cleanCount + 2);
    EXPECT_EQ(info->errorsFound(), repair ? 2 : 1);
  }
}

TEST_F(AuditTest, ABlockThatShowsItselfIsACycleTwoReferencesToOneBlockAreNot)
{
  const auto addBlock = [&](const char16_t* name) {
    QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(name);
    return open<QvDbSymbolTable>(m_database->blockTableId(), kForWrite)->add(block.get());
  };
  // A reference is an entity of one block registered with the block it shows.
  const auto addReference = [&](const QvDbObjectId& ownerBlock, const QvDbObjectId& shownBlock) {
    const QvDbObjectId reference = addEntity(m_database.get(), ownerBlock);
    QvDbBlockTableRecord::addBlockReferenceId(shownBlock, reference);
    return reference;
  };
  const QvDbObjectId left = addBlock(u"LEFT");
  const QvDbObjectId right = addBlock(u"RIGHT");
  const QvDbObjectId shared = addBlock(u"SHARED");
  addReference(modelSpace(), left);
  addReference(modelSpace(), right);
  addReference(left, shared);
  addReference(right, shared);
  EXPECT_EQ(audit(true)->lines, std::vector<std::string>{});

  const QvDbObjectId selfish = addBlock(u"SELFISH");
  addReference(modelSpace(), selfish);
  const QvDbObjectId inner = addReference(selfish, selfish);
  const std::vector<std::string> expected{nameOf(inner) +
                                          " | Reference to block SELFISH is cyclic | Invalid | Removed"};
  EXPECT_EQ(audit(false)->lines, expected);
  EXPECT_FALSE(inner.wasErased());
  EXPECT_EQ(audit(true)->lines, expected);
  EXPECT_TRUE(inner.wasErased());
  EXPECT_EQ(audit(true)->lines, std::vector<std::string>{});
}

// Header values out of their ranges, and references to no fitting record.
struct HeaderCase
{
  const char* name;
  void (*apply)(QvDbDatabase* database);
  // The finding, or empty for a value that passes.
  std::string line;
  bool (*isRepaired)(QvDbDatabase* database);
};

QvDbHeaderVariables& headerOf(QvDbDatabase* database)
{
  return database->databaseImpl()->header();
}

const HeaderCase kHeaderCases[] = {
    {"LTSCALE 0", [](QvDbDatabase* d) { headerOf(d).LTSCALE = 0.0; }, headerLine("LTSCALE", "Not >0", "Set to 1"),
     [](QvDbDatabase* d) { return headerOf(d).LTSCALE == 1.0; }},
    {"TEXTSIZE not a number", [](QvDbDatabase* d) { headerOf(d).TEXTSIZE = std::nan(""); },
     headerLine("TEXTSIZE", "Not >0", "Set to 0.2"), [](QvDbDatabase* d) { return headerOf(d).TEXTSIZE == 0.2; }},
    {"TRACEWID 0", [](QvDbDatabase* d) { headerOf(d).TRACEWID = 0.0; }, "", nullptr},
    {"TRACEWID -0.01", [](QvDbDatabase* d) { headerOf(d).TRACEWID = -0.01; },
     headerLine("TRACEWID", "Not >=0", "Set to 0.05"), [](QvDbDatabase* d) { return headerOf(d).TRACEWID == 0.05; }},
    {"CHAMFERC not a number", [](QvDbDatabase* d) { headerOf(d).CHAMFERC = std::nan(""); },
     headerLine("CHAMFERC", "Not >=0", "Set to 1"), [](QvDbDatabase* d) { return headerOf(d).CHAMFERC == 1.0; }},
    {"LUNITS 0", [](QvDbDatabase* d) { headerOf(d).LUNITS = 0; }, headerLine("LUNITS", "Not 1..5", "Set to 2"),
     [](QvDbDatabase* d) { return headerOf(d).LUNITS == 2; }},
    {"LUNITS 6", [](QvDbDatabase* d) { headerOf(d).LUNITS = 6; }, headerLine("LUNITS", "Not 1..5", "Set to 2"),
     [](QvDbDatabase* d) { return headerOf(d).LUNITS == 2; }},
    {"LUNITS -1", [](QvDbDatabase* d) { headerOf(d).LUNITS = -1; }, headerLine("LUNITS", "Not 1..5", "Set to 2"),
     [](QvDbDatabase* d) { return headerOf(d).LUNITS == 2; }},
    {"LUNITS 1", [](QvDbDatabase* d) { headerOf(d).LUNITS = 1; }, "", nullptr},
    {"LUNITS 5", [](QvDbDatabase* d) { headerOf(d).LUNITS = 5; }, "", nullptr},
    {"SPLINETYPE 4", [](QvDbDatabase* d) { headerOf(d).SPLINETYPE = 4; },
     headerLine("SPLINETYPE", "Not 5..6", "Set to 6"), [](QvDbDatabase* d) { return headerOf(d).SPLINETYPE == 6; }},
    {"DIMLFAC -2", [](QvDbDatabase* d) { d->databaseImpl()->DIMLFAC = -2.0; }, "", nullptr},
    {"DIMLFAC 5e-8", [](QvDbDatabase* d) { d->databaseImpl()->DIMLFAC = 5e-8; },
     headerLine("Dimlfac", "Not >0", "Set to 1"), [](QvDbDatabase* d) { return d->databaseImpl()->DIMLFAC == 1.0; }},
    {"UCSNAME null", [](QvDbDatabase* d) { headerOf(d).UCSNAME = QvDbObjectId(); }, "", nullptr},
    {"UCSBASE names a layer", [](QvDbDatabase* d) { headerOf(d).UCSBASE = d->layerZeroId(); },
     headerLine("UCSBASE", "Invalid", "Set to Null"), [](QvDbDatabase* d) { return headerOf(d).UCSBASE.isNullId(); }},
    {"CLAYER null", [](QvDbDatabase* d) { headerOf(d).CLAYER = QvDbObjectId(); }, headerLine("CLAYER", "Invalid", "0"),
     [](QvDbDatabase* d) { return headerOf(d).CLAYER == d->layerZeroId(); }},
    {"CELTYPE names a layer", [](QvDbDatabase* d) { headerOf(d).CELTYPE = d->layerZeroId(); },
     headerLine("CELTYPE", "Invalid", "ByLayer"),
     [](QvDbDatabase* d) { return headerOf(d).CELTYPE == d->byLayerLinetypeId(); }},
    {"DIMSTYLE names a layer", [](QvDbDatabase* d) { headerOf(d).DIMSTYLE = d->layerZeroId(); },
     headerLine("DIMSTYLE", "Invalid", "Standard"),
     [](QvDbDatabase* d) { return headerOf(d).DIMSTYLE == d->databaseImpl()->standardDimStyleId; }},
    {"TEXTSTYLE names a layer", [](QvDbDatabase* d) { headerOf(d).TEXTSTYLE = d->layerZeroId(); },
     headerLine("TEXTSTYLE", "Is not a TextStyleTableRecord", "Standard"),
     [](QvDbDatabase* d) {
       return headerOf(d).TEXTSTYLE == symbolTableRecordId(d->textStyleTableId(), kStandardName);
     }},
    {"CMLSTYLE null", [](QvDbDatabase* d) { headerOf(d).CMLSTYLE = QvDbObjectId(); },
     headerLine("CMLSTYLE", "Invalid", "Standard"), [](QvDbDatabase* d) { return !headerOf(d).CMLSTYLE.isNullId(); }},
    {"a named plot style that is no entry", [](QvDbDatabase* d) { headerOf(d).CEPSNTYPE = 3; },
     headerLine("PlotStyleNameId", "Invalid", "ByLayer"), [](QvDbDatabase* d) { return headerOf(d).CEPSNTYPE == 0; }},
};

TEST_F(AuditTest, HeaderValuesOutOfRangeAreReportedAndReset)
{
  for (const HeaderCase& test : kHeaderCases) {
    SCOPED_TRACE(test.name);
    m_database = newDrawing();
    test.apply(m_database.get());
    const std::vector<std::string> expected =
        test.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.line};
    for (bool repair : {false, true}) {
      RecordingAuditInfo info(repair);
      data()->audit(&info);
      EXPECT_EQ(info.lines, expected);
      EXPECT_EQ(info.errorsFound(), std::int32_t(expected.size()));
      EXPECT_EQ(info.errorsFixed(), repair ? std::int32_t(expected.size()) : 0);
      if (test.isRepaired) {
        EXPECT_EQ(test.isRepaired(m_database.get()), repair);
      }
    }
  }
}

TEST_F(AuditTest, TheHeaderChecksTheDimensionVariablesBeforeDimlfacAndTheLayouts)
{
  m_database = newDrawing();
  headerOf(m_database.get()).LTSCALE = 0.0;
  data()->DIMTAD = 9;
  data()->DIMLFAC = 0.0;
  QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
  const QvDbObjectId stray = QvSmartPtr<QvDbDictionary>(m_database->layoutDictionaryId().openObjectOrThrow(kForWrite))
                                 ->putEntry(u"Stray", xrecord.get());
  xrecord = nullptr;
  RecordingAuditInfo info(false);
  data()->audit(&info);
  const std::vector<std::string> expected{
      headerLine("LTSCALE", "Not >0", "Set to 1"), headerLine("Dimtad", "Not 0..3", "Set to 0"),
      headerLine("Dimlfac", "Not >0", "Set to 1"),
      "ACAD_LAYOUT Dictionary | LayoutId " + idText(stray) + " | Invalid | Removed"};
  EXPECT_EQ(info.lines, expected);
}

TEST_F(AuditTest, ObjectChecksOfExtensionDictionaryReactorsAndExtendedData)
{
  const QvDbObjectId layerZero = layer(kLayerZeroName);
  const QvDbObjectId named = m_database->namedObjectsDictionaryId();
  const QvDbObjectId gone1 = m_database->idFromHandle(0xFFFF1, true);
  const QvDbObjectId gone2 = m_database->idFromHandle(0xFFFF2, true);
  const QvDbObjectId erasedReactor = addEntity(m_database.get(), modelSpace());
  open<QvDbObject>(erasedReactor, kForWrite)->setErased(true);
  {
    // The object part as a damaged file may give it: two reactors that are gone for good
    // and an erased one, and the named-objects dictionary as extension dictionary.
    QvDbDwgCopyFiler filer(m_database.get());
    filer.writeInt32(3);
    for (const QvDbObjectId& reactor : {gone1, gone2, erasedReactor})
      filer.writeSoftPointerId(reactor);
    filer.writeBool(false);
    filer.writeHardOwnerId(named);
    filer.rewind();
    QvSmartPtr<QvDbObject> record = open<QvDbObject>(layerZero, kForWrite);
    record->QvDbObject::readDwgData(&filer);
    QvSmartPtr<QvResBuf> handle = QvResBuf::newResBuf(1005);
    handle->setHandle(QvDbHandleValue(0xFFFF3));
    record->setXData(
        buildResBufChain({newResBufString(1001, kAcadApplicationName), newResBufString(1000, u"kept"), handle}).get());
  }
  const std::string name = nameOf(layerZero);
  const std::vector<std::string> expected{
      name + " | Extension dictionary Id " + nameOf(named) + " | Invalid | Set to Null",
      name + " | Reactor Id " + idText(gone1) + " | Invalid | Removed",
      name + " | Reactor Id " + idText(gone2) + " | Invalid | Removed",
      name + " | XData handle FFFF3 | Invalid | Set to Null",
  };
  for (bool repair : {false, true}) {
    RecordingAuditInfo info(repair);
    open<QvDbObject>(layerZero, repair ? kForWrite : kForRead)->auditObject(&info);
    EXPECT_EQ(info.lines, expected);
    EXPECT_EQ(info.errorsFound(), 4);
    EXPECT_EQ(info.errorsFixed(), repair ? 4 : 0);
  }
  QvSmartPtr<QvDbObject> record = open<QvDbObject>(layerZero, kForRead);
  EXPECT_TRUE(record->extensionDictionaryId().isNullId());
  QvArray<QvDbObjectId> reactors;
  record->getPersistentReactors(reactors);
  ASSERT_EQ(reactors.length(), 1u);
  EXPECT_EQ(reactors[0], erasedReactor);
  const QvSmartPtr<QvResBuf> xdata = record->getXData(kAcadApplicationName);
  ASSERT_TRUE(xdata && xdata->nextInChain() && xdata->nextInChain()->nextInChain());
  EXPECT_EQ(xdata->nextInChain()->getString(), QvString(u"kept"));
  EXPECT_TRUE(xdata->nextInChain()->nextInChain()->getHandle().isNull());
  record.release();

  // A sound object audited with repair is not marked changed.
  RecordingAuditInfo sound(true);
  record = open<QvDbObject>(layerZero, kForWrite);
  record->auditObject(&sound);
  EXPECT_EQ(sound.lines, std::vector<std::string>{});
  EXPECT_FALSE(record->isModified());
}

struct NormalCase
{
  QvGeVector3d normal;
  QvGeVector3d result;
  // The action reported; empty when the normal passes.
  std::string action;
};

TEST_F(AuditTest, NormalsAreMadeUnitVectors)
{
  const NormalCase cases[] = {
      {{0.0, 0.0, 2.0}, {0.0, 0.0, 1.0}, "Normalized"},
      {{3.0, 0.0, 4.0}, {0.6, 0.0, 0.8}, "Normalized"},
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, "Set to (0 0 1)"},
      {{0.0, 0.0, 1.0 + 1e-16}, {0.0, 0.0, 1.0 + 1e-16}, ""},
  };
  const QvDbObjectId entity = addEntity(m_database.get(), modelSpace());
  for (const NormalCase& test : cases) {
    RecordingAuditInfo info(false);
    const QvGeVector3d result = QvDbEntityImpl::auditNormalVector(test.normal, &info, entity);
    EXPECT_EQ(result.x, test.result.x);
    EXPECT_EQ(result.y, test.result.y);
    EXPECT_EQ(result.z, test.result.z);
    if (test.action.empty()) {
      EXPECT_EQ(info.lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(info.lines.size(), 1u);
    EXPECT_EQ(info.lines[0], nameOf(entity) + " | " +
                                 QvString::format(u"Normal direction (%g %g %g)", test.normal.x, test.normal.y,
                                                  test.normal.z).toUtf8() +
                                 " | Invalid | " + test.action);
    EXPECT_EQ(info.errorsFound(), 1);
    EXPECT_EQ(info.errorsFixed(), 1);
  }
}

}
