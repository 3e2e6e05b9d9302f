#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "FilingTestSupport.h"

#include <gtest/gtest.h>

// Declared fields through every form: the DWG file stream at each version branch, the
// copy filer, text and binary DXF of the current and the R12 form. A form keeps the
// fields of the release whose fields it holds; the others come back as a new object has
// them.

namespace {

// The releases whose fields a form holds, oldest first.
enum Keeps
{
  kKeepsR12,
  kKeepsR14,
  kKeepsR2000,
  kKeepsR2004,
  kKeepsR2007,
};

struct FormCase
{
  FilingForm form;
  Keeps keeps;
};

const FormCase kForms[] = {
    {{"DwgR14", &throughDwgFile, kDwgR14}, kKeepsR14},
    {{"DwgAC1500", &throughDwgFile, kDwgAC1500}, kKeepsR2000},
    {{"DwgR2000", &throughDwgFile, kDwgR2000}, kKeepsR2000},
    {{"DwgR2004", &throughDwgFile, kDwgR2004}, kKeepsR2004},
    {{"DwgAC701a", &throughDwgFile, kDwgAC701a}, kKeepsR2007},
    {{"DwgR2007", &throughDwgFile, kDwgR2007}, kKeepsR2007},
    {{"CopyR14", &throughCopyFiler, kDwgR14}, kKeepsR14},
    {{"CopyR2007", &throughCopyFiler, kDwgR2007}, kKeepsR2007},
    {{"DxfR12", &throughDxfText, kDwgR12}, kKeepsR12},
    {{"DxfR14", &throughDxfText, kDwgR14}, kKeepsR14},
    {{"DxfR2000", &throughDxfText, kDwgR2000}, kKeepsR2000},
    {{"DxfR2007", &throughDxfText, kDwgR2007}, kKeepsR2007},
    {{"BinaryDxfR12", &throughDxfBinary, kDwgR12}, kKeepsR12},
    {{"BinaryDxfR2007", &throughDxfBinary, kDwgR2007}, kKeepsR2007},
};

class QvDeclaredFieldsTest : public FilingDatabaseTest, public testing::WithParamInterface<FormCase>
{
protected:
  bool keeps(Keeps release) const { return GetParam().keeps >= release; }
  template <class T>
  QvSmartPtr<T> passThrough(const QvDbObjectId& id) const
  {
    return FilingTest::passThrough<T>(id, GetParam().form);
  }
  QvDbObjectId recordId(QvDbObjectId QvDbDatabaseImpl::*table, const char16_t* name) const
  {
    return symbolTableRecordId(database->databaseImpl()->*table, name);
  }
};

}

TEST_P(QvDeclaredFieldsTest, EntityPartAndOwnFieldsKeepWhatTheFormHolds)
{
  const QvDbObjectId styleId =
      addRecord<QvDbTextStyleTableRecord>(database->databaseImpl()->textStyleTableId, u"Notes")->selfId();
  QvSmartPtr<TestSegment> source = TestSegment::makeObject();
  database->addObject(source.get());
  dressEntity(source.get());
  TestSegmentImpl* d = source->segmentImpl();
  d->start = QvGePoint3d(1, 2, 3);
  d->end = QvGePoint3d(-4, 5.5, 0);
  d->width = 0.25;
  d->label = u"Main";
  d->sides = 6;
  d->styleId = styleId;
  const QvCmColor color = source->fullColor();
  const QvDbObjectId id = source->selfId();
  source = nullptr;

  const QvSmartPtr<TestSegment> copy = passThrough<TestSegment>(id);
  EXPECT_EQ(copy->getLayerId(), recordId(&QvDbDatabaseImpl::layerTableId, u"Walls"));
  EXPECT_EQ(copy->getLinetypeId(), recordId(&QvDbDatabaseImpl::linetypeTableId, u"Dashed"));
  EXPECT_EQ(copy->colorIndex(), color.colorIndex());
  EXPECT_EQ(copy->fullColor().isByColor(), keeps(kKeepsR2004));
  EXPECT_EQ(copy->linetypeScale(), keeps(kKeepsR14) ? 2.5 : 1.0);
  EXPECT_EQ(copy->visibility(), keeps(kKeepsR14) ? 1 : 0);
  EXPECT_EQ(copy->lineWeight(), keeps(kKeepsR2000) ? 35 : -1);
  EXPECT_EQ(copy->plotStyleType(), keeps(kKeepsR2000) ? 2 : 0);
  EXPECT_EQ(copy->transparency(), keeps(kKeepsR2004) ? 0x02000080u : 0u);
  EXPECT_EQ(copy->castsShadows(), !keeps(kKeepsR2007));

  const TestSegmentImpl* back = copy->segmentImpl();
  EXPECT_TRUE(back->start.coincides(QvGePoint3d(1, 2, 3)));
  EXPECT_TRUE(back->end.coincides(QvGePoint3d(-4, 5.5, 0)));
  EXPECT_EQ(back->width, 0.25);
  EXPECT_EQ(back->label, QvString(u"Main"));
  EXPECT_EQ(back->sides, keeps(kKeepsR2000) ? 6 : 4);
  EXPECT_EQ(back->styleId, keeps(kKeepsR2004) ? styleId : QvDbObjectId());
}

TEST_P(QvDeclaredFieldsTest, ViewportRecordKeepsWhatTheFormHolds)
{
  QvSmartPtr<QvDbViewportTableRecord> source =
      addRecord<QvDbViewportTableRecord>(database->databaseImpl()->viewportTableId, u"*Active");
  source->setCircleSides(500);
  source->setGridSpacing(QvGeVector2d(2, 3));
  source->setUcsFollow(true);
  source->setSnapActive(true);
  QvDbViewportTableRecordImpl* d = source->vportImpl();
  d->ucsElevation = 5.0;
  d->gridMajor = 7;
  const QvDbObjectId id = source->selfId();
  source = nullptr;

  const QvSmartPtr<QvDbViewportTableRecord> copy = passThrough<QvDbViewportTableRecord>(id);
  const QvSmartPtr<QvDbViewportTableRecord> fresh = QvDbViewportTableRecord::makeObject();
  EXPECT_EQ(copy->getName(), QvString(u"*Active"));
  EXPECT_EQ(copy->circleSides(), 500);
  EXPECT_EQ(copy->gridSpacing().y, 3.0);
  EXPECT_TRUE(copy->ucsFollow());
  EXPECT_TRUE(copy->snapActive());
  EXPECT_EQ(copy->vportImpl()->ucsElevation, keeps(kKeepsR2000) ? 5.0 : fresh->vportImpl()->ucsElevation);
  EXPECT_EQ(copy->vportImpl()->gridMajor, keeps(kKeepsR2007) ? 7 : fresh->vportImpl()->gridMajor);
}

// The layer's states travel in hooks: a flag word in DWG from AC1500 on, the colour's
// sign in DXF.
TEST_P(QvDeclaredFieldsTest, LayerKeepsWhatTheFormHolds)
{
  struct LayerCase
  {
    const char16_t* name;
    bool off;
    bool frozen;
    bool locked;
    bool plottable;
    std::int16_t lineWeight;
  };
  const LayerCase cases[] = {{u"Hidden", true, true, false, false, 50}, {u"Shown", false, false, true, true, 13}};
  const QvDbObjectId dashed = recordId(&QvDbDatabaseImpl::linetypeTableId, u"Dashed");
  for (const LayerCase& c : cases) {
    QvSmartPtr<QvDbLayerTableRecord> source =
        addRecord<QvDbLayerTableRecord>(database->databaseImpl()->layerTableId, c.name);
    QvCmColor color;
    color.setColorIndex(3);
    source->setColor(color);
    source->setIsOff(c.off);
    source->setIsFrozen(c.frozen);
    source->setIsLocked(c.locked);
    source->setIsPlottable(c.plottable);
    source->setLineWeight(c.lineWeight);
    source->setLinetypeObjectId(dashed);
    const QvDbObjectId id = source->selfId();
    source = nullptr;

    const QvSmartPtr<QvDbLayerTableRecord> copy = passThrough<QvDbLayerTableRecord>(id);
    const std::string context = QvString(c.name).toUtf8();
    EXPECT_EQ(copy->colorIndex(), 3) << context;
    EXPECT_EQ(copy->isOff(), c.off) << context;
    EXPECT_EQ(copy->isFrozen(), c.frozen) << context;
    EXPECT_EQ(copy->isLocked(), c.locked) << context;
    EXPECT_EQ(copy->linetypeObjectId(), dashed) << context;
    EXPECT_EQ(copy->isPlottable(), keeps(kKeepsR2000) ? c.plottable : true) << context;
    EXPECT_EQ(copy->lineWeight(), keeps(kKeepsR2000) ? c.lineWeight : QvDbLayerTableRecord::makeObject()->lineWeight())
        << context;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, QvDeclaredFieldsTest, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.form.name; });
