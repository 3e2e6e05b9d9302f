#include "objects/render/QvDbRenderSettings.h"
#include "RenderTestSupport.h"

// Render settings and their mental-ray extension: DWG, DXF and copies, the strict order of
// their DXF groups, and copying between the two classes.

namespace {

class RenderSettingsTest : public RenderTest
{
};

constexpr const char* kRenderSettingsGroups =
    "0\nMENTALRAYRENDERSETTINGS\n5\n7A0\n100\nAcDbRenderSettings\n90\n3\n1\nDraft\n290\n0\n290\n1\n290\n0\n290\n1\n"
    "1\nthird\n1\nsecond\n90\n2\n";

TEST_F(RenderSettingsTest, EveryFieldTravelsThroughEveryForm)
{
  QvSmartPtr<QvDbMentalRayRenderSettings> settings = added<QvDbMentalRayRenderSettings>();
  RenderSettingsValues base;
  base.text1 = u"Draft";
  base.integer1 = 7;
  base.flag3 = false;
  base.flag5 = true;
  settings->setBaseValues(base);
  MentalRayRenderSettingsValues values;
  values.mr03 = -4;
  values.mr07 = 0.3f;
  values.mr36 = true;
  values.mr39 = u"mode";
  values.mr43 = 2.25;
  settings->setValues(values);
  for (const QvSmartPtr<QvDbMentalRayRenderSettings>& read :
       {throughDwgFile(settings.get(), kDwgR2007), throughCopy(settings.get()),
        fromDxfText<QvDbMentalRayRenderSettings>(dxfOf(settings.get(), DxfForm::text))}) {
    EXPECT_TRUE(read->sameValues(settings.get()));
    EXPECT_EQ(read->values().mr43, 2.25);
  }
  // A new object gives every field a value, the last one too.
  const QvSmartPtr<QvDbMentalRayRenderSettings> fresh = added<QvDbMentalRayRenderSettings>();
  EXPECT_EQ(fresh->values().mr43, 0.0);
  EXPECT_TRUE(fromDxfText<QvDbMentalRayRenderSettings>(dxfOf(fresh.get(), DxfForm::text))->sameValues(fresh.get()));
}

TEST_F(RenderSettingsTest, DxfGroupsMustComeInTheirOrder)
{
  // The ninth mental-ray field holds single precision.
  std::string extended = std::string(kRenderSettingsGroups) +
                         "100\nAcDbMentalRayRenderSettings\n90\n2\n90\n-1\n90\n0\n70\n0\n40\n1."
                         "0\n40\n1.0\n40\n0.1\n40\n0.1\n40\n0.1\n40\n0.3\n";
  const QvSmartPtr<QvDbMentalRayRenderSettings> cut = fromDxfText<QvDbMentalRayRenderSettings>(extended);
  // The record ends before its last groups: the fields read so far keep their values.
  EXPECT_EQ(lastResult(), eBadDxfSequence);
  EXPECT_EQ(cut->values().mr09, 0.3f);
  EXPECT_EQ(cut->baseValues().text2.toUtf8(), "second");
  EXPECT_TRUE(cut->baseValues().flag5);

  // A missing fourth 290 stops the read after the third.
  const QvSmartPtr<QvDbRenderSettings> short290 = fromDxfText<QvDbRenderSettings>(
      "0\nRENDERSETTINGS\n5\n7A1\n100\nAcDbRenderSettings\n90\n3\n1\nDraft\n290\n0\n290\n0\n290\n0\n1\nthird\n");
  EXPECT_EQ(lastResult(), eBadDxfSequence);
  const RenderSettingsValues read = short290->baseValues();
  EXPECT_FALSE(read.flag1 || read.flag2 || read.flag3);
  EXPECT_TRUE(read.flag4);
  EXPECT_TRUE(read.text3.isEmpty());

  // Without its marker a record reads nothing of its class, and succeeds.
  const QvSmartPtr<QvDbRenderSettings> unmarked = fromDxfText<QvDbRenderSettings>("0\nRENDERSETTINGS\n5\n7A2\n90\n3\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_EQ(unmarked->baseValues(), RenderSettingsValues());
}

TEST_F(RenderSettingsTest, AFlagOfTwoInDwgIsFalse)
{
  QvSmartPtr<QvDbRenderSettings> settings = added<QvDbRenderSettings>();
  QvDbDwgCopyFiler filer(m_database.get());
  settings->QvDbObject::writeDwgData(&filer);
  filer.writeInt32(1);
  filer.writeString(u"a");
  for (int i = 0; i < 4; ++i)
    filer.writeBool(true);
  filer.writeString(u"c");
  filer.writeString(u"b");
  filer.writeInt32(2);
  filer.rewind();
  QvSmartPtr<QvDbRenderSettings> read = added<QvDbRenderSettings>();
  EXPECT_EQ(read->readDwgData(&filer), eOk);
  EXPECT_FALSE(read->baseValues().flag5);
  EXPECT_EQ(read->baseValues().text2.toUtf8(), "b");
}

TEST_F(RenderSettingsTest, CopyingTakesTheValuesBothClassesHold)
{
  QvSmartPtr<QvDbRenderSettings> plain = added<QvDbRenderSettings>();
  RenderSettingsValues base;
  base.text2 = u"Plain";
  base.flag5 = true;
  plain->setBaseValues(base);
  QvSmartPtr<QvDbMentalRayRenderSettings> extended = added<QvDbMentalRayRenderSettings>();
  MentalRayRenderSettingsValues values;
  values.mr20 = 7;
  extended->setValues(values);
  extended->copyContentsFrom(plain.get());
  EXPECT_TRUE(extended->sameBaseValues(plain.get()));
  EXPECT_EQ(extended->values().mr20, 7);

  QvSmartPtr<QvDbMentalRayRenderSettings> other = added<QvDbMentalRayRenderSettings>();
  other->copyContentsFrom(extended.get());
  EXPECT_TRUE(other->sameValues(extended.get()));
  // Another class gives nothing.
  other->copyContentsFrom(
      QvDbObject::cast(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead).get()).get());
  EXPECT_TRUE(other->sameValues(extended.get()));
}

} // namespace
