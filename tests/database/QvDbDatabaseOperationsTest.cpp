#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "objects/aux/QvDbDictionaryVar.h"

#include <gtest/gtest.h>

namespace {

using DatabaseOperationsTest = DrawingTest;

TEST_F(DatabaseOperationsTest, VariablesAreMadeOnlyByAWriteLookup)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  const std::uint32_t entries = named->entryCount();
  const std::uint32_t objects = database->approximateObjectCount();
  EXPECT_FALSE(database->dictionaryVariable(u"WIDTH", kForRead));
  EXPECT_EQ(database->approximateObjectCount(), objects);

  QvDbObjectId made;
  {
    QvSmartPtr<QvDbDictionaryVar> variable = database->dictionaryVariable(u"WIDTH", kForWrite);
    ASSERT_TRUE(variable);
    EXPECT_TRUE(variable->value().isEmpty());
    variable->setValue(u"2.5");
    made = variable->objectImpl()->objectId();
  }
  EXPECT_EQ(named->entryCount(), entries + 1);
  const QvSmartPtr<QvDbDictionary> variables(named->openEntry(u"AcDbVariableDictionary", kForRead));
  EXPECT_EQ(variables->findEntryId(u"WIDTH"), made);
  EXPECT_EQ(database->dictionaryVariable(u"width", kForRead)->value(), QvString(u"2.5"));
  EXPECT_EQ(database->dictionaryVariable(u"WIDTH", kForWrite)->objectImpl()->objectId(), made);
  EXPECT_FALSE(database->dictionaryVariable(u"OTHER", kForNotify));
  EXPECT_EQ(variables->entryCount(), 1u);
}

// Plot styles named by position take the dictionary's item order, its default past the
// end; a drawing without the dictionary gets it.
TEST_F(DatabaseOperationsTest, PlotStyleNamesByPosition)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  const QvDbObjectId former = database->plotStyleNameDictionaryId();
  open<QvDbDictionary>(database->namedObjectsDictionaryId(), kForWrite)->remove(u"ACAD_PLOTSTYLENAME");
  open<QvDbDictionary>(former, kForWrite)->setErased(true);
  const QvDbObjectId normal = plotStyleNameIdAt(database.get(), 0);
  const QvDbObjectId made = database->plotStyleNameDictionaryId(false);
  ASSERT_FALSE(made.isNullId());
  EXPECT_NE(made, former);
  QvSmartPtr<QvDbDictionaryWithDefault> styles = open<QvDbDictionaryWithDefault>(made, kForWrite);
  EXPECT_EQ(normal, styles->defaultEntryId());
  const QvDbObjectId zebra = styles->setAt(u"ZEBRA", QvDbXrecord::makeObject().get());
  const QvDbObjectId apple = styles->setAt(u"APPLE", QvDbXrecord::makeObject().get());
  styles.release();
  const struct
  {
    std::int32_t index;
    QvDbObjectId expected;
  } cases[] = {{0, normal}, {1, zebra}, {2, apple}, {3, normal}, {-1, normal}};
  for (const auto& c : cases)
    EXPECT_EQ(plotStyleNameIdAt(database.get(), c.index), c.expected) << c.index;
}

// A loader is busy while it reads objects, not merely while it is attached.
TEST_F(DatabaseOperationsTest, TheLoaderIsBusyWhileItReads)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  EXPECT_FALSE(database->isLoaderBusy());
  QvSmartPtr<QvDbFilerController> loader = QvRxObjectImpl<QvDbFilerController>::createObject();
  loader->attachDatabase(database.get(), nullptr);
  EXPECT_FALSE(database->isLoaderBusy());
  loader->setLoading(true);
  EXPECT_TRUE(database->isLoaderBusy());
  loader->setLoading(false);
  loader->detachDatabase();
}

TEST_F(DatabaseOperationsTest, OrthographicOriginsAreGivenByViewKind)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvDbHeaderVariables& header = database->databaseImpl()->header();
  const struct
  {
    int kind;
    QvGePoint3d QvDbHeaderVariables::*model;
    QvGePoint3d QvDbHeaderVariables::*paper;
  } views[] = {
      {1, &QvDbHeaderVariables::UCSORGTOP, &QvDbHeaderVariables::PUCSORGTOP},
      {2, &QvDbHeaderVariables::UCSORGBOTTOM, &QvDbHeaderVariables::PUCSORGBOTTOM},
      {3, &QvDbHeaderVariables::UCSORGFRONT, &QvDbHeaderVariables::PUCSORGFRONT},
      {4, &QvDbHeaderVariables::UCSORGBACK, &QvDbHeaderVariables::PUCSORGBACK},
      {5, &QvDbHeaderVariables::UCSORGLEFT, &QvDbHeaderVariables::PUCSORGLEFT},
      {6, &QvDbHeaderVariables::UCSORGRIGHT, &QvDbHeaderVariables::PUCSORGRIGHT},
  };
  for (const auto& view : views) {
    header.*view.model = QvGePoint3d(view.kind, 0, 0);
    header.*view.paper = QvGePoint3d(0, view.kind, 0);
  }
  for (const auto& view : views) {
    EXPECT_TRUE(database->ucsOriginForView(view.kind).coincides(QvGePoint3d(view.kind, 0, 0))) << view.kind;
    EXPECT_TRUE(database->paperUcsOriginForView(view.kind).coincides(QvGePoint3d(0, view.kind, 0))) << view.kind;
  }
  for (const int kind : {0, 7, -1}) {
    EXPECT_EQ(errorCodeOf([&] { database->ucsOriginForView(kind); }), eInvalidInput);
    EXPECT_EQ(errorCodeOf([&] { database->paperUcsOriginForView(kind); }), eInvalidInput);
  }
}

TEST_F(DatabaseOperationsTest, AccessorsOfThePathFlagsAndSecurityRecord)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  database->databaseImpl()->fileName = u"/drawings/plan.dwg";
  EXPECT_EQ(database->drawingFilePath(), QvString(u"/drawings/plan.dwg"));
  EXPECT_FALSE(database->hasFlag10());
  database->databaseImpl()->setUndoFlag(kDatabaseReadsExtraRecord, true);
  EXPECT_TRUE(database->hasFlag10());

  QvDbSecurityRecord record;
  record.firstWord = 12;
  record.secondText = u"provider";
  record.fourthWord = 128;
  record.texts[4] = u"last";
  database->setSecurityRecord(record);
  EXPECT_EQ(database->securityRecord().firstWord, 12);
  EXPECT_EQ(database->securityRecord().secondText, QvString(u"provider"));
  EXPECT_EQ(database->securityRecord().fourthWord, 128);
  EXPECT_EQ(database->securityRecord().texts[4], QvString(u"last"));
}

class RootMappingTest : public DrawingTest
{
protected:
  // The destination id the source id is mapped to; null when it is not mapped.
  static QvDbObjectId mappedTo(const QvDbIdMapping& mapping, const QvDbObjectId& source)
  {
    QvDbIdPair pair;
    pair.key = source;
    if (!mapping.lookup(pair))
      return QvDbObjectId();
    EXPECT_TRUE(pair.isCloned);
    EXPECT_TRUE(pair.isOwnerXlated);
    return pair.value;
  }
};

TEST_F(RootMappingTest, StandardObjectsMapOntoTheDestinationsOnce)
{
  QvSmartPtr<QvDbDatabase> source = newDrawing();
  QvSmartPtr<QvDbDatabase> destination = newDrawing();
  QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), destination.get());
  QvDbDatabase::mapDatabaseRoots(mapping);

  using Getter = QvDbObjectId (QvDbDatabase::*)() const;
  for (const Getter getter :
       {&QvDbDatabase::layerTableId, &QvDbDatabase::layerZeroId, &QvDbDatabase::blockTableId,
        &QvDbDatabase::modelSpaceRecordId, &QvDbDatabase::paperSpaceRecordId, &QvDbDatabase::linetypeTableId,
        &QvDbDatabase::continuousLinetypeId, &QvDbDatabase::byBlockLinetypeId, &QvDbDatabase::byLayerLinetypeId,
        &QvDbDatabase::dimStyleTableId, &QvDbDatabase::regAppTableId, &QvDbDatabase::regAppAcadId,
        &QvDbDatabase::textStyleTableId, &QvDbDatabase::viewTableId, &QvDbDatabase::viewportTableId,
        &QvDbDatabase::ucsTableId, &QvDbDatabase::namedObjectsDictionaryId})
    EXPECT_EQ(mappedTo(mapping, (source.get()->*getter)()), (destination.get()->*getter)());
  using DictionaryGetter = QvDbObjectId (QvDbDatabase::*)(bool) const;
  for (const DictionaryGetter getter :
       {&QvDbDatabase::groupDictionaryId, &QvDbDatabase::layoutDictionaryId, &QvDbDatabase::plotSettingsDictionaryId,
        &QvDbDatabase::plotStyleNameDictionaryId, &QvDbDatabase::mlineStyleDictionaryId})
    EXPECT_EQ(mappedTo(mapping, (source.get()->*getter)(false)), (destination.get()->*getter)(false));
  const auto normalOf = [](QvDbDatabase* database) {
    return QvSmartPtr<QvDbDictionaryWithDefault>(database->plotStyleNameDictionaryId().openObjectOrThrow(kForRead))
        ->defaultEntryId();
  };
  EXPECT_EQ(mappedTo(mapping, normalOf(source.get())), normalOf(destination.get()));
  EXPECT_EQ(mappedTo(mapping, source->objectImpl()->objectId()), destination->objectImpl()->objectId());
  // Neither has "Defpoints" nor the dictionaries mapped only when both have them.
  EXPECT_TRUE(destination->defpointsLayerId(false).isNullId());
  EXPECT_EQ(mapping.pairs().size(), 24u);

  // A second call finds the databases mapped and adds nothing.
  const std::uint32_t objects = destination->approximateObjectCount();
  source->defpointsLayerId(true);
  QvDbDatabase::mapDatabaseRoots(mapping);
  EXPECT_EQ(mapping.pairs().size(), 24u);
  EXPECT_EQ(destination->approximateObjectCount(), objects);
}

TEST_F(RootMappingTest, TheDestinationGetsWhatTheSourceHasAndContext11KeepsItsPaperSpace)
{
  QvSmartPtr<QvDbDatabase> source = newDrawing();
  QvSmartPtr<QvDbDatabase> destination = newDrawing();
  const QvDbObjectId defpoints = source->defpointsLayerId(true);
  const QvDbObjectId sourceColors = source->colorDictionaryId(true);
  const QvDbObjectId sourceMaterials = source->materialDictionaryId(true);
  const QvDbObjectId destinationMaterials = destination->materialDictionaryId(true);
  {
    QvSmartPtr<QvDbDictionary> named(destination->namedObjectsDictionaryId().openObjectOrThrow(kForWrite));
    named->dropEntryByName(u"ACAD_LAYOUT");
  }
  destination->databaseImpl()->layoutDictionaryId = QvDbObjectId();
  QvStaticRxObject<QvDbIdMappingImpl> mapping(source.get(), destination.get(), 11);
  QvDbDatabase::mapDatabaseRoots(mapping);

  EXPECT_FALSE(destination->defpointsLayerId(false).isNullId());
  EXPECT_EQ(mappedTo(mapping, defpoints), destination->defpointsLayerId(false));
  EXPECT_FALSE(destination->layoutDictionaryId(false).isNullId());
  EXPECT_EQ(mappedTo(mapping, source->layoutDictionaryId(false)), destination->layoutDictionaryId(false));
  EXPECT_EQ(mappedTo(mapping, sourceMaterials), destinationMaterials);
  EXPECT_TRUE(mappedTo(mapping, sourceColors).isNullId());
  EXPECT_TRUE(destination->colorDictionaryId(false).isNullId());
  EXPECT_TRUE(mappedTo(mapping, source->paperSpaceRecordId()).isNullId());
}

TEST_F(RootMappingTest, MappingNeedsTwoDatabases)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvStaticRxObject<QvDbIdMappingImpl> toItself(database.get(), database.get());
  QvDbDatabase::mapDatabaseRoots(toItself);
  EXPECT_TRUE(toItself.pairs().empty());
  QvStaticRxObject<QvDbIdMappingImpl> withoutDestination(database.get(), nullptr);
  QvDbDatabase::mapDatabaseRoots(withoutDestination);
  EXPECT_TRUE(withoutDestination.pairs().empty());
  QvStaticRxObject<QvDbIdMappingImpl> withoutSource(nullptr, database.get());
  EXPECT_EQ(errorCodeOf([&] { QvDbDatabase::mapDatabaseRoots(withoutSource); }), eNoDatabase);
}

}
