#include "database/core/QvDbXrecord.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/QvDbDimensionKinds.h"

#include <map>
#include <string>
#include <vector>

namespace {

// What the twins of a drawing must agree on for each dimension.
struct DimensionValues
{
  std::string kind;
  int type = 0;
  QvGePoint3d definition;
  QvGePoint3d text;
  QvGePoint3d insertion;
  QvGePoint3d p13, p14, p15, p16;
  double measurement = 0.0;
  bool defaultText = false;
  bool singleReference = false;
  bool ordinateX = false;
  std::string userText;
  std::string style;
  // Anonymous block names are numbered anew by each file.
  bool hasBlock = false;
};

DimensionValues dimensionValuesOf(const QvDbDimension* d)
{
  DimensionValues v;
  v.kind = d->classOf()->className().toUtf8();
  v.type = d->dimensionType();
  v.definition = d->definitionPoint();
  v.text = d->textPosition();
  v.insertion = d->blockInsertionInWorld();
  d->kindPoint(13, v.p13);
  d->kindPoint(14, v.p14);
  d->kindPoint(15, v.p15);
  d->kindPoint(16, v.p16);
  v.measurement = d->measurement();
  v.defaultText = d->isUsingDefaultTextPosition();
  v.singleReference = d->isSingleReferenceBlock();
  v.ordinateX = d->isOrdinateXType();
  v.userText = d->dimensionText().toUtf8();
  v.style = symbolTableRecordName(d->dimensionStyle()).toUtf8();
  v.hasBlock = !symbolTableRecordName(d->dimensionBlockId()).isEmpty();
  return v;
}

std::map<std::string, DimensionValues> dimensionsOf(QvDbDatabase* drawing)
{
  return entityValuesByHandle<QvDbDimension>(drawing, &dimensionValuesOf);
}

void expectSame(const DimensionValues& a, const DimensionValues& b)
{
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.type, b.type);
  for (const auto& [p, q] : {std::pair{a.definition, b.definition}, {a.text, b.text}, {a.insertion, b.insertion},
                             {a.p13, b.p13}, {a.p14, b.p14}, {a.p15, b.p15}, {a.p16, b.p16}})
    EXPECT_LE(p.distance(q), 1e-9);
  EXPECT_NEAR(a.measurement, b.measurement, 1e-9);
  EXPECT_EQ(a.defaultText, b.defaultText);
  EXPECT_EQ(a.singleReference, b.singleReference);
  EXPECT_EQ(a.ordinateX, b.ordinateX);
  EXPECT_EQ(a.userText, b.userText);
  EXPECT_EQ(QvString::fromUtf8(a.style).compareNoCase(QvString::fromUtf8(b.style).text()), 0);
  EXPECT_EQ(a.hasBlock, b.hasBlock);
}

std::map<std::string, int> kindCounts(const std::map<std::string, DimensionValues>& dimensions)
{
  std::map<std::string, int> counts;
  for (const auto& [handle, values] : dimensions)
    ++counts[values.kind];
  return counts;
}

using DimensionSamplesTest = EntityTest;

}

TEST_F(DimensionSamplesTest, SampleDrawingsLoadTheirKindsAndAgreeWithTheirTwins)
{
  const std::map<std::string, int> expected = {
      {"AcDbRotatedDimension", 4}, {"AcDbAlignedDimension", 1}, {"AcDb2LineAngularDimension", 1},
      {"AcDbOrdinateDimension", 3}};
  const std::tuple<const char*, const char*, bool> twins[] = {
      {"example_2000.dwg", "example_2000.dxf", true}, {"example_2004.dwg", "example_2004.dxf", true},
      {"example_2007.dwg", "example_2007.dxf", true}, {"example_r14.dwg", "example_r14.dxf", false},
      {"example_r13.dwg", "example_r13.dxf", false},
  };
  for (const auto& [dwgName, dxfName, hasArc] : twins) {
    SCOPED_TRACE(dwgName);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(dwgName);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(dxfName);
    const auto fromDwg = dimensionsOf(dwg.get());
    const auto fromDxf = dimensionsOf(dxf.get());
    std::map<std::string, int> counts = expected;
    if (hasArc)
      counts["AcDbArcDimension"] = 1;
    EXPECT_EQ(kindCounts(fromDxf), counts);
    // The R14 DXF file keeps its arc-length dimension as a proxy entity, the DWG file as itself.
    for (const auto& [handle, values] : fromDxf) {
      SCOPED_TRACE(handle);
      ASSERT_TRUE(fromDwg.count(handle));
      expectSame(fromDwg.at(handle), values);
    }
  }
}

TEST_F(DimensionSamplesTest, OlderDxfDrawingsLoadTheirKinds)
{
  const std::pair<const char*, std::map<std::string, int>> drawings[] = {
      {"example_r12.dxf",
       {{"AcDbAlignedDimension", 1}, {"AcDbOrdinateDimension", 3}, {"AcDb2LineAngularDimension", 1},
        {"AcDbRotatedDimension", 4}}},
      // The last dimension has no group 70: rotated.
      {"r2.6/dim.dxf",
       {{"AcDbRadialDimension", 1}, {"AcDbDiametricDimension", 1}, {"AcDb2LineAngularDimension", 1},
        {"AcDbAlignedDimension", 1}, {"AcDbRotatedDimension", 1}}},
      {"2000/entities-2d.dxf", {{"AcDbAlignedDimension", 1}}},
      {"r9/entities.dxf", {{"AcDbAlignedDimension", 1}}},
      {"r10/entities.dxf", {{"AcDbAlignedDimension", 1}}},
      {"r11/entities-2d.dxf", {{"AcDbAlignedDimension", 1}}},
  };
  for (const auto& [name, counts] : drawings) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    const auto dimensions = dimensionsOf(drawing.get());
    EXPECT_EQ(kindCounts(dimensions), counts);
    for (const auto& [handle, values] : dimensions)
      EXPECT_TRUE(values.hasBlock) << handle;
  }
}

// Every entity of every block, erased ones left out, counted by class.
std::map<std::string, int> entityCountsOf(QvDbDatabase* drawing)
{
  std::map<std::string, int> counts;
  for (const QvDbObjectId& id : blockEntityIds(drawing))
    ++counts[QvSmartPtr<QvDbObject>(id.openObjectOrThrow(kForRead))->classOf()->className().toUtf8()];
  return counts;
}

TEST_F(DimensionSamplesTest, DimensionBlocksOfDwgFilesAreLiveAsInTheirDxfTwins)
{
  const std::pair<const char*, const char*> twins[] = {
      {"example_2000.dwg", "example_2000.dxf"}, {"example_2004.dwg", "example_2004.dxf"},
      {"example_2007.dwg", "example_2007.dxf"},
  };
  for (const auto& [dwgName, dxfName] : twins) {
    SCOPED_TRACE(dwgName);
    std::map<std::string, int> fromDwg = entityCountsOf(readSampleDrawing(dwgName).get());
    std::map<std::string, int> fromDxf = entityCountsOf(readSampleDrawing(dxfName).get());
    EXPECT_EQ(fromDwg, fromDxf);
  }
}

namespace {

// The dimension styles of a drawing by name.
std::map<std::string, QvSmartPtr<QvDbDimStyleTableRecord>> dimStylesOf(QvDbDatabase* drawing)
{
  std::map<std::string, QvSmartPtr<QvDbDimStyleTableRecord>> styles;
  const QvSmartPtr<QvDbSymbolTable> table(drawing->dimStyleTableId().openObjectOrThrow(kForRead).get());
  for (const QvDbObjectId& id : table->recordIds())
    if (QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(id.openObjectOrThrow(kForRead).get()))
      styles[style->getName().toUtf8()] = style;
  return styles;
}

// Whether the object still carries data that older releases kept for newer ones.
bool keepsOlderReleaseData(const QvDbObject* object)
{
  for (const char16_t* application :
       {u"ACAD_DSTYLE_DIMTEXT_FILL", u"ACAD_DSTYLE_DIMEXT_ENABLED", u"ACAD_DSTYLE_DIMEXT_LENGTH",
        u"ACAD_DSTYLE_DIMJOGGED_JOGANGLE_SYMBOL", u"ACAD_DSTYLE_DIMARC_LENGTH_SYMBOL", u"ACAD_DSTYLE_DIM_LINETYPE",
        u"ACAD_DSTYLE_DIM_EXT1_LINETYPE", u"ACAD_DSTYLE_DIM_EXT2_LINETYPE"})
    if (const QvSmartPtr<QvResBuf> chain = object->getXData(application); chain && chain->nextInChain())
      return true;
  if (object->extensionDictionaryId().isNullId())
    return false;
  const QvSmartPtr<QvDbObject> extension = object->extensionDictionaryId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(extension.get());
  const QvSmartPtr<QvDbObject> kept = dictionary ? dictionary->openEntry(u"ACAD_XREC_ROUNDTRIP", kForRead) : nullptr;
  if (const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::cast(kept.get()))
    for (QvSmartPtr<QvResBuf> item = xrecord->dataChain(); item; item = item->next())
      if (item->restype() == 102 && item->getString() == u"ACADR14ROUNDTRIP")
        return true;
  return false;
}

}

// Styles of 2000 files take back the linetypes and jog angle they kept in extended data,
// and the R14 style its block of newer variables; none keeps that data.
TEST_F(DimensionSamplesTest, StylesTakeBackWhatOlderReleasesKept)
{
  for (const char* name : {"2000/PolyLine2D.dxf", "2000/PolyLine2D.dwg", "example_r14.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    ASSERT_TRUE(drawing);
    const auto styles = dimStylesOf(drawing.get());
    for (const auto& [styleName, style] : styles) {
      SCOPED_TRACE(styleName);
      EXPECT_FALSE(keepsOlderReleaseData(style.get()));
    }
    if (std::string(name).starts_with("2000/")) {
      const QvSmartPtr<QvDbDimStyleTableRecord>& standard = styles.at("Standard");
      const QvDbObjectId linetype = drawing->idFromHandle(QvDbHandleValue(0x15));
      EXPECT_EQ(standard->getDimltype(), linetype);
      EXPECT_EQ(standard->getDimltex1(), linetype);
      EXPECT_EQ(standard->getDimltex2(), linetype);
      EXPECT_NEAR(standard->getDimjogang(), 0.785398, 1e-6);
    }
    else {
      // The R14 block of the ISO style holds its decimal separator, the comma.
      EXPECT_EQ(styles.at("ISO-25")->getDimdsep(), u',');
    }
  }
}

namespace {

// The group 70 value (kind and flags) of each dimension of the drawing, in block order.
std::vector<int> dimensionFlagsOf(QvDbDatabase* drawing)
{
  std::vector<int> flags;
  for (const QvDbObjectId& id : blockEntityIds(drawing))
    if (const QvSmartPtr<QvDbDimension> d = QvDbDimension::cast(id.openObjectOrThrow(kForRead).get()))
      flags.push_back(d->dimensionImpl()->dxfFlags());
  return flags;
}

}

// Bit 32 of group 70 (the block serves this dimension alone) is no flag of R12 files: the
// R12 samples and their DWG twins never set it, where the R13 and later twins of
// example_r12.dxf set it on every dimension. A record without group 70 (the last
// dimension of r2.6/dim.dxf; what the DXF form writes for flags 0) has none of the flags.
TEST_F(DimensionSamplesTest, TheFlagsOfTheFileAreReadAsItGivesThem)
{
  const std::vector<int> r12 = {1, 6, 70, 2, 6, 0, 0, 0, 0};
  std::vector<int> later;
  for (const int value : r12)
    later.push_back(value | 32);
  // The arc-length dimension that the R12 file lacks comes second; the R13 and R14 DXF
  // files keep it as a proxy entity.
  std::vector<int> laterWithArc = later;
  laterWithArc.insert(laterWithArc.begin() + 1, 32 | 8);
  const std::pair<const char*, std::vector<int>> drawings[] = {
      {"example_r12.dxf", r12},           {"example_r13.dxf", later},          {"example_r13.dwg", laterWithArc},
      {"example_2000.dxf", laterWithArc}, {"r2.6/dim.dxf", {4, 3, 130, 1, 0}}, {"r2.6/dim.dwg", {4, 3, 130, 1, 0}},
      {"r11/entities-2d.dxf", {1}},       {"r11/entities-2d.dwg", {1}},
  };
  for (const auto& [name, flags] : drawings) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dimensionFlagsOf(readSampleDrawing(name).get()), flags);
  }
}

// A dimension read from a file keeps its flags through the copy filer and the DXF forms,
// written and read back.
TEST_F(DimensionSamplesTest, TheFlagsOfTheFileSurviveEveryForm)
{
  for (const char* name : {"example_r12.dxf", "r2.6/dim.dxf", "example_2000.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    for (const QvDbObjectId& id : blockEntityIds(drawing.get())) {
      const QvSmartPtr<QvDbDimension> d = QvDbDimension::cast(id.openObjectOrThrow(kForRead).get());
      if (!d)
        continue;
      const int flags = d->dimensionImpl()->dxfFlags();
      SCOPED_TRACE(flags);
      const auto blank = [&] { return QvSmartPtr<QvDbDimension>(kQvNoCheck, d->classOf()->instantiate().get()); };
      for (const int version : {kDwgR12, kDwgR2007}) {
        QvDbDwgCopyFiler filer(drawing.get());
        filer.setDwgVersion(version, 0);
        d->writeDwg(&filer);
        filer.rewind();
        const QvSmartPtr<QvDbDimension> copy = blank();
        drawing->addObject(copy.get());
        copy->readDwg(&filer);
        EXPECT_EQ(copy->dimensionImpl()->dxfFlags(), flags) << "copy filer " << version;
      }
      for (const auto& [form, version] : {std::pair{DxfForm::text, kDwgR2007}, {DxfForm::r12, kDwgR12}}) {
        const QvSmartPtr<QvDbDimension> back = blank();
        ASSERT_EQ(readDxfTextInto(back.get(), dxfOf(d.get(), form), version), eOk);
        EXPECT_EQ(back->dimensionImpl()->dxfFlags(), flags) << "DXF " << version;
      }
    }
  }
}
