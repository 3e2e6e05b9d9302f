#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvFileSearch.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbRasterImage.h"
#include "entities/QvDbWipeout.h"
#include "EntityTestSupport.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "objects/images/QvDbRasterImageDefReactor.h"
#include "objects/images/QvDbRasterVariables.h"
#include "objects/images/QvDbWipeoutVariables.h"
#include "TempFolder.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <vector>

// Raster images: the IMAGEs of the sample drawings with their definition, their filing
// and their drawing rules.

namespace {

// The drawings of the shared samples that place five images of one definition.
const char* const kLeaderSamples[] = {
    "2000/Leader.dxf", "2000/Leader.dwg", "2004/Leader.dxf", "2004/Leader.dwg", "2007/Leader.dxf", "2007/Leader.dwg",
    "r14/Leader.dxf",  "r14/Leader.dwg",  "2010/Leader.dxf", "2013/Leader.dxf", "2018/Leader.dxf",
};

// The images of the drawing's model space, in drawing order.
std::vector<QvSmartPtr<QvDbRasterImage>> modelSpaceImages(QvDbDatabase* drawing)
{
  std::vector<QvSmartPtr<QvDbRasterImage>> images;
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::cast(entity.get()))
      images.push_back(image);
  }
  return images;
}

class QvDbRasterImageTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    context.bindDatabase(m_database.get());
    vectorizer.setDrawContext(&context);
    vectorizer.outputPort().setTarget(sink);
    // Drawn per viewport too, as views draw.
    vectorizer.setModeFlags(0);
  }
  void TearDown() override
  {
    vectorizer.setDrawContext(nullptr);
    context.bindDatabase(nullptr);
    EntityTest::TearDown();
  }

  // A definition of a 200 by 100 image held in memory, in the drawing.
  QvDbObjectId addDefinition()
  {
    QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
    definition->replaceImage(QvGiRasterImageDesc::createObject(200, 100, 0, 0.0, 0.0).get());
    return m_database->addObject(definition.get(), m_database->namedObjectsDictionaryId());
  }
  // A 200 by 100 image of unit pixels at the origin, in model space and closed.
  QvSmartPtr<QvDbRasterImage> addImage(std::uint8_t options)
  {
    QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::makeObject();
    image->setDefinitionId(addDefinition());
    EXPECT_TRUE(image->setPlacement(QvGePoint3d(), QvGeVector3d(200, 0, 0), QvGeVector3d(0, 100, 0)));
    image->changeDisplayOptions(options, true);
    addToModelSpace(image.get());
    image->close();
    return image;
  }
  void setFrameSetting(std::int16_t setting)
  {
    QvDbRasterVariables::fetchRasterVariables(m_database.get(), kForWrite)->setImageFrameSetting(setting);
  }
  // What the drawable's drawing sends out, by kind.
  std::string drawn(const QvGiDrawable* drawable)
  {
    sink.clear();
    vectorizer.drawNested(drawable);
    return sink.kinds();
  }

  QvStaticRxObject<QvGiContextForDbDatabase> context;
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  RecordingGeometry sink;
};

TEST_F(QvDbRasterImageTest, LeaderSamplesPlaceFiveClippedImagesOfOneDefinition)
{
  for (const char* sample : kLeaderSamples) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::vector<QvSmartPtr<QvDbRasterImage>> images = modelSpaceImages(drawing.get());
    ASSERT_EQ(images.size(), 5u);
    std::vector<std::uint32_t> clipCounts;
    for (const QvSmartPtr<QvDbRasterImage>& image : images) {
      const QvGeVector2d size = image->imageSizeFromDefinition(true);
      EXPECT_EQ(size.x, 300.0);
      EXPECT_EQ(size.y, 168.0);
      EXPECT_TRUE(image->isClipped());
      EXPECT_TRUE(image->testDisplayOptions(kImageShow | kImageClip));
      EXPECT_EQ(image->brightness(), 50);
      EXPECT_EQ(image->contrast(), 50);
      EXPECT_EQ(image->fade(), 0);
      const QvGePoint2dArray& clip = image->clipPoints();
      ASSERT_EQ(image->clipBoundaryKind(), kImageClipPolygon);
      EXPECT_EQ(clip.first().x, clip.last().x);
      EXPECT_EQ(clip.first().y, clip.last().y);
      clipCounts.push_back(clip.length());
      QvGePoint3d origin;
      QvGeVector3d u;
      QvGeVector3d v;
      image->placement(origin, u, v);
      EXPECT_NEAR(u.norm() / v.norm(), 300.0 / 168.0, 1e-9);

      const QvSmartPtr<QvDbRasterImageDef> definition(image->definitionId().openObjectOrThrow(kForRead));
      EXPECT_EQ(definition->pixelDimensions().x, 300.0);
      EXPECT_EQ(definition->pixelDimensions().y, 168.0);
      EXPECT_EQ(bareFileName(definition->sourceFileName()), QvString(u"your name.jpeg"));
      EXPECT_TRUE(QvDbRasterImageDefReactor::cast(image->reactorId().openObjectOrThrow(kForRead).get()));
      // The file is on another machine: no image, and the frame stays.
      EXPECT_FALSE(definition->acquireImage());
    }
    std::sort(clipCounts.begin(), clipCounts.end());
    EXPECT_EQ(clipCounts, (std::vector<std::uint32_t>{4, 5, 6, 6, 7}));
  }
}

TEST_F(QvDbRasterImageTest, DefinitionsTakeSizeAndPixelSizeFromTheirImage)
{
  const struct
  {
    std::uint32_t width, height;
    int unit;
    double xResolution, yResolution;
    double pixelU, pixelV;
  } cases[] = {
      {200, 100, 0, 0.0, 0.0, 0.005, 0.005},
      {100, 50, 5, 100.0, 50.0, 0.254, 0.508},
      {0, 10, 0, 0.0, 0.0, 0.0, 0.0},
      {10, 10, 2, 4.0, 8.0, 2.5, 1.25},
      {10, 10, 6, 1.0, 2.0, 304.8, 152.4},
      {10, 10, 7, 2.0, 4.0, 0.5, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
    definition->replaceImage(
        QvGiRasterImageDesc::createObject(c.width, c.height, c.unit, c.xResolution, c.yResolution).get());
    EXPECT_EQ(definition->pixelDimensions().x, c.width);
    EXPECT_EQ(definition->pixelDimensions().y, c.height);
    EXPECT_EQ(definition->resolutionUnit(), c.unit);
    EXPECT_NEAR(definition->pixelSize().x, c.pixelU, 1e-12);
    EXPECT_NEAR(definition->pixelSize().y, c.pixelV, 1e-12);
  }
  EXPECT_EQ(errorCodeOf([] { QvDbRasterImageDef::millimetresPerUnit(0); }), eInvalidInput);

  // In the drawing, the image is replaced with or without the change recorded.
  for (const bool record : {false, true}) {
    SCOPED_TRACE(record);
    const QvDbObjectId id = addDefinition();
    QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(kForRead))->objectImpl()->setModifiedFlag(false);
    QvSmartPtr<QvDbRasterImageDef> definition(id.openObjectOrThrow(kForWrite));
    definition->replaceImage(QvGiRasterImageDesc::createObject(30, 20, 0, 0.0, 0.0).get(), record);
    EXPECT_EQ(definition->pixelDimensions().x, 30);
    EXPECT_EQ(definition->isModified(), record);
  }
}

TEST_F(QvDbRasterImageTest, DefinitionsWriteTheirDxfGroupsInTheirOrder)
{
  QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
  definition->setSourceFileName(u"plan.png");
  definition->replaceImage(QvGiRasterImageDesc::createObject(200, 100, 5, 100.0, 50.0).get());
  // The group codes after the subclass marker, up to the record's end.
  std::vector<int> codes;
  bool inSubclass = false;
  std::istringstream lines(dxfOf(definition.get(), DxfForm::text));
  for (std::string code, value; std::getline(lines, code) && std::getline(lines, value);) {
    const int number = std::stoi(code);
    if (inSubclass && number == 0)
      break;
    if (inSubclass)
      codes.push_back(number);
    inSubclass = inSubclass || value.find("AcDbRasterImageDef") != std::string::npos;
  }
  EXPECT_EQ(codes, (std::vector<int>{90, 1, 10, 20, 11, 21, 280, 281}));
  const QvSmartPtr<QvDbRasterImageDef> copy = throughDxf(definition.get(), DxfForm::text);
  EXPECT_EQ(copy->pixelDimensions().x, 200);
  EXPECT_NEAR(copy->pixelSize().y, 0.508, 1e-12);
  EXPECT_EQ(copy->resolutionUnit(), 5);
  EXPECT_EQ(copy->sourceFileName(), u"plan.png");
}

TEST_F(QvDbRasterImageTest, TheImageDictionaryIsMadeOnceAndFoundInTheNamedObjects)
{
  EXPECT_EQ(errorCodeOf([] { QvDbRasterImageDef::ensureImageDictionary(nullptr); }), eNoDatabase);
  EXPECT_EQ(errorCodeOf([] { QvDbRasterImageDef::findImageDictionary(nullptr); }), eNoDatabase);
  EXPECT_TRUE(QvDbRasterImageDef::findImageDictionary(m_database.get()).isNullId());
  const QvDbObjectId made = QvDbRasterImageDef::ensureImageDictionary(m_database.get());
  ASSERT_FALSE(made.isNullId());
  EXPECT_EQ(QvDbRasterImageDef::ensureImageDictionary(m_database.get()), made);
  EXPECT_EQ(QvDbRasterImageDef::findImageDictionary(m_database.get()), made);
  const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  EXPECT_EQ(named->getAt(u"ACAD_IMAGE_DICT"), made);
}

TEST_F(QvDbRasterImageTest, FramesAndPicturesFollowTheFrameSettingAndTheDisplayOptions)
{
  const struct
  {
    std::int16_t frame;
    std::uint8_t options;
    const char* kinds;
  } cases[] = {
      {0, kImageShow | kImageShowUnaligned, "raster"},
      {1, kImageShow | kImageShowUnaligned, "raster,polyline"},
      {2, kImageShow | kImageShowUnaligned, "polyline,raster"},
      {0, 0, ""},
      {1, 0, "polyline"},
      {2, kImageShowUnaligned, "polyline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << int(c.options));
    setFrameSetting(c.frame);
    const QvSmartPtr<QvDbRasterImage> image = addImage(c.options);
    EXPECT_EQ(drawn(image.get()), c.kinds);
  }

  // Clip points go along with option 4 only, transparency with option 8.
  setFrameSetting(0);
  const QvSmartPtr<QvDbRasterImage> image = addImage(kImageShow | kImageShowUnaligned);
  for (const std::uint8_t options : {0, kImageClip | kImageTransparent}) {
    QvSmartPtr<QvDbRasterImage> open(image->selfId().openObjectOrThrow(kForWrite));
    open->changeDisplayOptions(kImageClip | kImageTransparent, options != 0);
    open->close();
    ASSERT_EQ(drawn(image.get()), "raster");
    EXPECT_EQ(sink[0].boundary.size(), options ? 2u : 0u);
    EXPECT_EQ(sink[0].transparency, options ? 1u : 0u);
    EXPECT_EQ(sink[0].brightness, 50.0);
  }
}

TEST_F(QvDbRasterImageTest, FirstCloseLinksTheImageToItsDefinitionAndClipsToTheWholeImage)
{
  const QvSmartPtr<QvDbRasterImage> image = addImage(kImageShow);
  const QvSmartPtr<QvDbRasterImageDef> definition(image->definitionId().openObjectOrThrow(kForRead));
  EXPECT_TRUE(definition->hasPersistentReactor(image->reactorId()));
  EXPECT_TRUE(QvDbRasterImageDefReactor::cast(image->reactorId().openObjectOrThrow(kForRead).get()));
  const QvGePoint2dArray& clip = image->clipPoints();
  ASSERT_EQ(clip.length(), 2u);
  EXPECT_EQ(clip[1].x, 199.5);
  EXPECT_EQ(clip[1].y, 99.5);
  // Extents are the frame's corners, whatever the clip boundary.
  QvGeExtents3d extents;
  ASSERT_EQ(image->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(200, 100, 0)));
}

TEST_F(QvDbRasterImageTest, PolygonClipsTravelClosedThroughDwgAndDxf)
{
  const QvSmartPtr<QvDbRasterImage> image = addImage(kImageShow | kImageClip);
  QvGePoint2dArray polygon;
  for (const QvGePoint2d& point : {QvGePoint2d(1, 1), QvGePoint2d(150, 2), QvGePoint2d(120, 90), QvGePoint2d(3, 80),
                                   QvGePoint2d(1, 1)})
    polygon.append(point);
  {
    QvSmartPtr<QvDbRasterImage> open(image->selfId().openObjectOrThrow(kForWrite));
    open->assignClipPoints(polygon);
  }
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbRasterImage> copy = throughDwg(image.get(), version);
    ASSERT_EQ(copy->clipPoints().length(), 5u);
    EXPECT_EQ(copy->clipPoints()[2].x, 120.0);
    EXPECT_EQ(copy->clipPoints()[4].y, 1.0);
    EXPECT_TRUE(copy->definitionId() == image->definitionId());
  }
  const QvSmartPtr<QvDbRasterImage> copy = throughDxf(image.get(), DxfForm::text);
  EXPECT_EQ(copy->clipPoints().length(), 5u);
  // All points are written, the closing one too.
  const std::string text = dxfOf(image.get(), DxfForm::text);
  const std::size_t count = text.find("\n 91");
  ASSERT_NE(count, std::string::npos);
  EXPECT_EQ(std::stoi(text.substr(text.find('\n', count + 1) + 1)), 5);

  // A count of 40000 only reserves room: the points read decide.
  const QvSmartPtr<QvDbRasterImage> read = fromDxfText<QvDbRasterImage>(
      "  0\nIMAGE\n100\nAcDbEntity\n  8\n0\n100\nAcDbRasterImage\n 13\n10.0\n 23\n10.0\n 91\n40000\n"
      " 14\n0.0\n 24\n0.0\n 14\n5.0\n 24\n0.0\n 14\n0.0\n 24\n0.0\n  0\nEOF\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_EQ(read->clipPoints().length(), 3u);
}

TEST_F(QvDbRasterImageTest, ClipCountsBeyondTheRecordFailBeforeAnythingIsReserved)
{
  QvSmartPtr<QvDbRasterImage> image = addImage(kImageShow | kImageClip);
  QvGePoint2dArray polygon;
  for (std::uint32_t i = 0; i < 100; ++i)
    polygon.append(QvGePoint2d(i * 1.37, (i % 7) * 2.9));
  polygon.append(polygon.first());
  {
    QvSmartPtr<QvDbRasterImage> open(image->selfId().openObjectOrThrow(kForWrite));
    open->assignClipPoints(polygon);
  }
  // Clip vertices are raw points of 128 bits: 150 bits left cannot hold 100 of them.
  for (const int version : kDwgBranches)
    EXPECT_EQ(readCutDwg(image.get(), version, 100 * 128 - 150), eDwgNeedsRecovery) << version;
}

TEST_F(QvDbRasterImageTest, WipeoutsFillWithTheCanvasAndFrameAsTheirVariablesSay)
{
  // Without the variables frames show; reading does not make them, writing does.
  EXPECT_FALSE(QvDbWipeoutVariables::fetchWipeoutVariables(m_database.get(), kForRead));
  EXPECT_FALSE(QvDbWipeoutVariables::fetchWipeoutVariables(nullptr, kForWrite));
  QvSmartPtr<QvDbWipeout> wipeout = QvDbWipeout::makeObject();
  ASSERT_TRUE(wipeout->setPlacement(QvGePoint3d(10, 20, 0), QvGeVector3d(4, 0, 0), QvGeVector3d(0, 2, 0)));
  wipeout->changeDisplayOptions(kImageShow | kImageClip, true);
  addToModelSpace(wipeout.get());
  wipeout->close();
  context.setCanvasColor(0x00332211);
  sink.setContext(&vectorizer);
  EXPECT_EQ(drawn(wipeout.get()), "polygon,polyline");
  // The default boundary: four corners filled, five framed.
  EXPECT_EQ(sink[0].points.size(), 4u);
  EXPECT_EQ(sink[0].traits->color, 0xC2112233u);
  EXPECT_EQ(sink[1].points.size(), 5u);
  EXPECT_TRUE(sink[1].points[2].coincides(QvGePoint3d(14, 22, 0)));
  EXPECT_NE(sink[1].traits->color, 0xC2112233u);
  for (const auto& [setting, kinds] : {std::pair{1, "polygon,polyline"}, {0, "polygon"}, {2, "polygon"}}) {
    QvDbWipeoutVariables::fetchWipeoutVariables(m_database.get(), kForWrite)->setFrameSetting(std::int16_t(setting));
    EXPECT_EQ(drawn(wipeout.get()), kinds) << setting;
  }
  // Extents see only the frame.
  QvStaticRxObject<QvGiExtCalc> extents;
  extents.setDrawContext(&context);
  extents.drawNested(wipeout.get());
  extents.setDrawContext(nullptr);
  QvGeExtents3d box;
  ASSERT_TRUE(extents.extentsOut(box));
  EXPECT_TRUE(box.minPoint().coincides(QvGePoint3d(10, 20, 0)));
  EXPECT_TRUE(box.maxPoint().coincides(QvGePoint3d(14, 22, 0)));

  // A damaged size reads as one pixel.
  const QvSmartPtr<QvDbWipeout> read = fromDxfText<QvDbWipeout>(
      "  0\nWIPEOUT\n100\nAcDbEntity\n  8\n0\n100\nAcDbWipeout\n 13\n0.0\n 23\n0.2\n  0\nEOF\n");
  EXPECT_EQ(read->imageSizeFromDefinition(true).x, 1.0);
  EXPECT_EQ(read->imageSizeFromDefinition(true).y, 1.0);
}

// Host services whose search answers the name as it is given.
class LiteralSearchHost : public QvDbHostAppServices
{
public:
  QvString locateFile(const QvString& fileName, QvDbDatabase*, int) const override { return fileName; }
};

TEST_F(QvDbRasterImageTest, DefinitionsReadOnlyRegularFiles)
{
  TempFolder folder;
  const std::string pipe = folder.file("pipe.png");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string directory = folder.file("folder.png");
  std::filesystem::create_directory(directory);
  const std::string regular = folder.file("picture.png");
  std::filesystem::copy_file(testDataFile("raster_rgb_3x2.png"), regular);
  const QvSmartPtr<LiteralSearchHost> host = QvRxObjectImpl<LiteralSearchHost>::createObject();
  QvDbHostAppServices* ownHost = m_database->hostServices();
  m_database->databaseImpl()->setHostServices(host.get());
  // A pipe without a writer would block the read for ever.
  for (const auto& [path, read] : {std::pair{pipe, false}, {directory, false}, {regular, true}}) {
    SCOPED_TRACE(path);
    QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
    m_database->addObject(definition.get(), m_database->namedObjectsDictionaryId());
    definition->setSourceFileName(QvString::fromUtf8(path));
    const QvSmartPtr<QvGiRasterImage> image = definition->acquireImage();
    EXPECT_EQ(image != nullptr, read);
    if (image) {
      EXPECT_EQ(definition->pixelDimensions().x, 3.0);
      EXPECT_EQ(definition->pixelDimensions().y, 2.0);
    }
  }
  m_database->databaseImpl()->setHostServices(ownHost);
}

TEST_F(QvDbRasterImageTest, AuditRepairsClipBoundariesReactorsAndClassVersions)
{
  // An image without its first close has no clip boundary; its reactor is no reactor.
  QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::makeObject();
  addToModelSpace(image.get());
  QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
  m_database->addObject(definition.get(), m_database->namedObjectsDictionaryId());
  definition->imageDefImpl()->classVersion = 128;
  image->imageImpl()->reactorId = definition->objectImpl()->objectId();
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair);
    QvDbAuditInfo imageAudit;
    imageAudit.setRepairsErrors(repair);
    image->imageImpl()->audit(&imageAudit);
    EXPECT_EQ(imageAudit.errorsFound(), 2);
    EXPECT_EQ(imageAudit.errorsFixed(), repair ? 2 : 0);
    QvDbAuditInfo definitionAudit;
    definitionAudit.setRepairsErrors(repair);
    definition->imageDefImpl()->audit(&definitionAudit);
    EXPECT_EQ(definitionAudit.errorsFound(), 1);
  }
  EXPECT_EQ(image->imageImpl()->clipPoints.length(), 2u);
  EXPECT_TRUE(image->imageImpl()->reactorId.isNullId());
  EXPECT_EQ(definition->imageDefImpl()->classVersion, 0);
}

} // namespace

namespace {

// The uses the drawing's list of file dependencies counts for the image file.
std::int32_t imageFileUses(QvDbDatabase* drawing, const QvString& fileName)
{
  QvSmartPtr<QvFileDependencyInfo> entry;
  return fileDependencies(drawing)->findEntry(u"Acad:Image", fileName, entry, true) == eOk ? entry->useCount : 0;
}

} // namespace

// A definition's file is counted once in the drawing's list of file dependencies while
// the definition lives: read from a file, at its first close, renamed, erased,
// unerased and handed over.
TEST_F(QvDbRasterImageTest, DefinitionsKeepTheirFileInTheDrawingsDependencies)
{
  for (const char* sample : {"2000/Leader.dwg", "2000/Leader.dxf"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::vector<QvSmartPtr<QvDbRasterImage>> images = modelSpaceImages(drawing.get());
    ASSERT_FALSE(images.empty());
    const QvString name =
        QvSmartPtr<QvDbRasterImageDef>(images[0]->definitionId().openObjectOrThrow(kForRead))->sourceFileName();
    EXPECT_EQ(imageFileUses(drawing.get(), name), 1);
    // Besides the image only the fonts of the text styles.
    EXPECT_EQ(fileDependencies(drawing.get())->featureNames(), (std::vector<QvString>{u"Acad:Image", u"Acad:Text"}));
  }

  // With an undo recorder an erased definition stays in the drawing.
  m_database->databaseImpl()->undoFilerToRecord();
  QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
  definition->setSourceFileName(u"plan.png");
  const QvDbObjectId id = m_database->addObject(definition.get(), m_database->namedObjectsDictionaryId());
  EXPECT_EQ(imageFileUses(m_database.get(), u"plan.png"), 0);
  definition->close();
  definition->close();
  EXPECT_EQ(imageFileUses(m_database.get(), u"plan.png"), 1);
  definition = QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(kForWrite));
  definition->setSourceFileName(u"site.png");
  EXPECT_EQ(imageFileUses(m_database.get(), u"plan.png"), 0);
  EXPECT_EQ(imageFileUses(m_database.get(), u"site.png"), 1);
  definition = nullptr;

  QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(kForWrite))->setErased(true);
  EXPECT_EQ(imageFileUses(m_database.get(), u"site.png"), 0);
  QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(kForWrite, true))->setErased(false);
  EXPECT_EQ(imageFileUses(m_database.get(), u"site.png"), 1);

  const QvSmartPtr<QvDbRasterImageDef> successor = QvDbRasterImageDef::makeObject();
  QvSmartPtr<QvDbRasterImageDef>(id.openObjectOrThrow(kForWrite))->handOverIdentityTo(successor.get(), false, false);
  EXPECT_EQ(imageFileUses(m_database.get(), u"site.png"), 0);
}

// A clone of an image owns a clone of its reactor, which its definition (the clone's,
// in another drawing) lists among its persistent reactors.
TEST_F(QvDbRasterImageTest, ClonedImagesLinkTheirReactorsToTheirDefinitions)
{
  const QvSmartPtr<QvDbRasterImage> image = addImage(kImageShow);
  const QvDbObjectId imageId = image->selfId();
  const QvSmartPtr<QvDbDatabase> other = m_database->hostServices()->makeDatabase(true, 0);
  for (QvDbDatabase* destination : {m_database.get(), other.get()}) {
    SCOPED_TRACE(destination == m_database.get() ? "same drawing" : "other drawing");
    QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
    mapping->setSourceDatabase(m_database.get());
    mapping->setDestinationDatabase(destination);
    QvDbDatabase::mapDatabaseRoots(*mapping);
    const QvSmartPtr<QvDbObject> source = imageId.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbObject> made =
        destination == m_database.get() ? source->deepCloneInto(*mapping) : source->wblockCloneInto(*mapping);
    mapping->translateOwners();
    QvDbXlateFiler::processIdMap(*mapping);
    const QvSmartPtr<QvDbRasterImage> clone(mapping->clonedIdOf(imageId).openObjectOrThrow(kForRead));
    ASSERT_FALSE(clone->reactorId().isNullId());
    EXPECT_NE(clone->reactorId(), image->reactorId());
    EXPECT_EQ(clone->definitionId().databaseOf(), destination);
    const QvSmartPtr<QvDbRasterImageDef> definition(clone->definitionId().openObjectOrThrow(kForRead));
    EXPECT_TRUE(definition->hasPersistentReactor(clone->reactorId()));
  }
  const QvSmartPtr<QvDbRasterImageDef> own(image->definitionId().openObjectOrThrow(kForRead));
  EXPECT_TRUE(own->hasPersistentReactor(image->reactorId()));
}

// The drawing's raster variables are made on the first request, read or write, their
// units taken from INSUNITS; later requests find the same object.
TEST_F(QvDbRasterImageTest, RasterVariablesAreMadeOnceWithTheDrawingsUnits)
{
  for (const auto& [insunits, units] : {std::pair{1, 5}, {4, 1}, {0, 0}, {21, 0}, {-1, 0}, {10, 7}, {14, 14}})
    EXPECT_EQ(QvDbRasterVariables::unitsOfInsunits(insunits), units) << insunits;
  const auto entries = [&] {
    const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
    return named->entries().length();
  };
  const std::uint32_t before = entries();
  m_database->updateINSUNITS(1);
  QvSmartPtr<QvDbRasterVariables> variables = QvDbRasterVariables::fetchRasterVariables(m_database.get(), kForRead);
  ASSERT_TRUE(variables);
  EXPECT_EQ(variables->units(), 5);
  EXPECT_EQ(variables->imageQuality(), 1);
  const QvDbObjectId id = variables->selfId();
  variables = nullptr;
  m_database->updateINSUNITS(4);
  variables = QvDbRasterVariables::fetchRasterVariables(m_database.get(), kForWrite);
  EXPECT_EQ(variables->selfId(), id);
  EXPECT_EQ(variables->units(), 5);
  variables->setUnits(2);
  variables->setImageQuality(0);
  EXPECT_EQ(variables->units(), 2);
  EXPECT_EQ(variables->imageQuality(), 0);
  variables = nullptr;
  EXPECT_EQ(entries(), before + 1);
  EXPECT_FALSE(QvDbRasterVariables::fetchRasterVariables(nullptr, kForRead));
}
