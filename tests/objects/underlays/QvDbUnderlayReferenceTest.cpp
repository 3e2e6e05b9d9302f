#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/underlays/QvDbUnderlayReference.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "objects/render/RenderTestSupport.h"
#include "UnderlayTestSupport.h"

#include <numbers>

// Underlay references: their transform taken apart and composed again, drawing through
// a loaded item with clip and frame, and their fields through every filer.

namespace {

class SwitchedPlotContext : public QvGiContextForDbDatabase
{
public:
  bool isPlotGeneration() const override { return plotting; }
  bool plotting = false;
};

// Records whether each clip boundary asks for its frame.
class ClipRecordingVectorizer : public QvGiBaseVectorizer
{
public:
  void beginClipBoundary(const QvGiClipBoundary& boundary) override
  {
    frames.push_back(boundary.drawBoundary);
    QvGiBaseVectorizer::beginClipBoundary(boundary);
  }
  std::vector<bool> frames;
};

using DrawingFixture =
    EntityDrawingTestOf<QvStaticRxObject<SwitchedPlotContext>, QvStaticRxObject<ClipRecordingVectorizer>>;

class UnderlayReferenceTest : public RenderTestOn<DrawingFixture>
{
protected:
  // A reference read from its own groups after the marker, naming a new definition of
  // the item "Sheet 1".
  template <class T> QvSmartPtr<T> referenceWith(const std::string& groups, const char* dxfName = "DWFREFERENCE")
  {
    QvSmartPtr<QvDbUnderlayDefinition> definition;
    if (std::string(dxfName) == "DWFREFERENCE")
      definition = added<QvDbDwfDefinition>();
    else
      definition = added<QvDbDgnDefinition>();
    definition->setItemName(u"Sheet 1");
    QvSmartPtr<T> reference = fromDxfText<T>(std::string("0\n") + dxfName +
                                             "\n5\n7C0\n100\nAcDbEntity\n8\n0\n100\nAcDbUnderlayReference\n" + groups);
    EXPECT_EQ(lastResult(), eOk) << groups;
    reference->setDefinitionId(definition->selfId());
    return reference;
  }
  // The frame drawn on screen and when plotting for each setting of the variable, with
  // the test loader serving the definition class.
  template <class Reference, class Definition>
  void checkFrames(const char* dxfName, void (QvDbDatabase::*update)(std::int8_t))
  {
    const struct
    {
      std::int8_t setting;
      bool onScreen;
      bool onPlot;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    const AttachedLoader attached(Definition::classDescriptor());
    QvSmartPtr<Reference> reference =
        referenceWith<Reference>("280\n15\n11\n0\n21\n0\n11\n1\n21\n0\n11\n1\n21\n1\n", dxfName);
    for (const auto& c : cases) {
      (m_database.get()->*update)(c.setting);
      for (const bool plotting : {false, true}) {
        this->context.plotting = plotting;
        this->vectorizer.frames.clear();
        this->draw(reference.get());
        EXPECT_EQ(this->vectorizer.frames, std::vector<bool>{plotting ? c.onPlot : c.onScreen})
            << dxfName << " " << int(c.setting) << " plotting " << plotting;
        EXPECT_NE(this->sink.kinds(), "") << dxfName;
      }
    }
    // Bits 2 and 3 and the two values reach the item.
    QvSmartPtr<QvDbUnderlayDefinition> definition(reference->definitionId().openObjectOrThrow(kForRead));
    const TestItem* item = static_cast<const TestItem*>(definition->loadedItemRef().get());
    EXPECT_EQ(item->handed.value281, 75);
    EXPECT_EQ(item->handed.value282, 25);
    EXPECT_EQ(item->handed.flagBit2, 1);
    EXPECT_EQ(item->handed.flagBit3, 1);
    // Without bit 0, or without points, nothing clips.
    reference->setFlags(14);
    this->vectorizer.frames.clear();
    this->draw(reference.get());
    reference->setFlags(15);
    reference->setClipBoundary(QvGePoint2dArray());
    this->draw(reference.get());
    EXPECT_TRUE(this->vectorizer.frames.empty());
    QvGePoint3dArray points;
    EXPECT_EQ(reference->snapPoints(1, 0, QvGePoint3d(), QvGePoint3d(), QvGeMatrix4x4(), points, QvGeMatrix4x4()), eOk);
    EXPECT_EQ(points.length(), 1u);
  }
  static QvGePoint3d applied(const QvGeMatrix4x4& m, const QvGePoint3d& p)
  {
    return QvGePoint3d(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                       m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                       m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
  }
};

TEST_F(UnderlayReferenceTest, TransformScalesRotatesMovesAndTilts)
{
  // Scale 2, then a quarter turn, then (1, 2, 0): (1, 0, 0) goes to (2, 0, 0), (0, 2, 0), (1, 4, 0).
  QvSmartPtr<QvDbDwfReference> flat =
      referenceWith<QvDbDwfReference>("10\n1\n20\n2\n30\n0\n41\n2\n42\n2\n43\n2\n50\n90\n");
  EXPECT_TRUE(applied(flat->transform(), QvGePoint3d(1, 0, 0)).coincides(QvGePoint3d(1, 4, 0)));
  // Normal -Z: the frame's X axis is -X (arbitrary axis of -Z), its Y axis +Y.
  QvSmartPtr<QvDbDwfReference> flipped =
      referenceWith<QvDbDwfReference>("10\n1\n20\n2\n30\n3\n210\n0\n220\n0\n230\n-1\n");
  EXPECT_TRUE(applied(flipped->transform(), QvGePoint3d(1, 0, 0)).coincides(QvGePoint3d(-2, 2, -3)));

  const struct
  {
    const char* groups;
  } cases[] = {
      {"10\n1\n20\n2\n30\n0\n41\n2\n42\n3\n43\n1\n50\n30\n"},
      {"10\n-4\n20\n5\n30\n6\n41\n0.5\n42\n0.5\n43\n2\n50\n300\n210\n0\n220\n0.6\n230\n0.8\n"},
  };
  for (const auto& c : cases) {
    QvSmartPtr<QvDbDwfReference> reference = referenceWith<QvDbDwfReference>(c.groups);
    const QvGeVector3d normal = reference->normal();
    const QvGePoint3d position = reference->position();
    const double rotation = reference->rotation();
    const QvGeVector3d scale = reference->scaleFactors();
    EXPECT_EQ(reference->transformInPlace(QvGeMatrix4x4::identityMatrix), eOk) << c.groups;
    EXPECT_TRUE(reference->normal().isEqualWithin(normal)) << c.groups;
    EXPECT_TRUE(reference->position().coincides(position)) << c.groups;
    EXPECT_NEAR(reference->rotation(), rotation, 1e-9) << c.groups;
    EXPECT_TRUE(reference->scaleFactors().isEqualWithin(scale)) << c.groups;
  }

  // A quarter turn about the origin turns the rotation and moves the position with it.
  QvSmartPtr<QvDbDwfReference> turned = referenceWith<QvDbDwfReference>("10\n1\n20\n0\n30\n0\n41\n2\n42\n2\n43\n2\n");
  EXPECT_EQ(turned->transformInPlace(
                QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::zAxisVector, QvGePoint3d())),
            eOk);
  EXPECT_NEAR(turned->rotation(), std::numbers::pi / 2, 1e-9);
  EXPECT_TRUE(turned->position().coincides(QvGePoint3d(0, 1, 0)));
  EXPECT_TRUE(turned->scaleFactors().isEqualWithin(QvGeVector3d(2, 2, 2)));

  QvGeMatrix4x4 shear;
  shear(0, 1) = 0.5;
  EXPECT_EQ(turned->transformInPlace(shear), 74);
  EXPECT_TRUE(turned->position().coincides(QvGePoint3d(0, 1, 0)));
  try {
    turned->setTransform(shear);
    ADD_FAILURE() << "a shear is taken apart";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
}

TEST_F(UnderlayReferenceTest, WithoutALoaderNothingIsDrawnOrSnapped)
{
  QvSmartPtr<QvDbDwfReference> reference = referenceWith<QvDbDwfReference>("11\n0\n21\n0\n11\n1\n21\n1\n");
  QvSmartPtr<QvDbDgnReference> unnamed = QvDbDgnReference::makeObject();
  m_database->addObject(unnamed.get());
  for (const QvDbUnderlayReference* each : {static_cast<const QvDbUnderlayReference*>(reference.get()),
                                            static_cast<const QvDbUnderlayReference*>(unnamed.get())}) {
    draw(each);
    EXPECT_EQ(sink.kinds(), "");
    EXPECT_TRUE(each->drawInWorld(&vectorizer));
    QvGePoint3dArray points;
    EXPECT_EQ(each->snapPoints(1, 0, QvGePoint3d(), QvGePoint3d(), QvGeMatrix4x4(), points, QvGeMatrix4x4()),
              eFileNotFound);
    EXPECT_TRUE(points.isEmpty());
  }
}

TEST_F(UnderlayReferenceTest, ClipFrameFollowsItsHeaderVariable)
{
  checkFrames<QvDbDwfReference, QvDbDwfDefinition>("DWFREFERENCE", &QvDbDatabase::updateDWFFRAME);
  checkFrames<QvDbDgnReference, QvDbDgnDefinition>("DGNREFERENCE", &QvDbDatabase::updateDGNFRAME);
}

TEST_F(UnderlayReferenceTest, TheDatabaseQueriesNeedADatabase)
{
  QvSmartPtr<QvDbDwfReference> loose = QvDbDwfReference::makeObject();
  const QvDbUnderlayReference* outside = loose.get();
  EXPECT_EQ(errorCodeOf([&] { outside->checkDatabase(); }), eNoDatabase);
  EXPECT_EQ(errorCodeOf([&] { outside->isFrameVisible(); }), eNoDatabase);
  EXPECT_EQ(errorCodeOf([&] { outside->isFramePlotted(); }), eNoDatabase);
  m_database->addObject(loose.get());
  EXPECT_TRUE(outside->checkDatabase());
  QvSmartPtr<QvDbDgnReference> dgn = QvDbDgnReference::makeObject();
  m_database->addObject(dgn.get());
  EXPECT_TRUE(static_cast<const QvDbUnderlayReference*>(dgn.get())->checkDatabase());
}

TEST_F(UnderlayReferenceTest, FieldsTravelThroughEveryFiler)
{
  QvSmartPtr<QvDbDgnReference> fresh = QvDbDgnReference::makeObject();
  m_database->addObject(fresh.get());
  EXPECT_EQ(ownGroups(fresh.get(), "AcDbUnderlayReference"),
            (std::vector<std::string>{"340=0", "10=0.0", "20=0.0", "30=0.0", "280=    11"}));

  QvSmartPtr<QvDbDgnReference> reference = referenceWith<QvDbDgnReference>(
      "10\n1\n20\n2\n30\n3\n41\n2\n42\n3\n43\n4\n50\n45\n210\n0\n220\n0.6\n230\n0.8\n280\n1\n281\n60\n282\n"
      "10\n11\n0\n21\n0\n11\n5\n21\n0\n11\n5\n21\n5\n",
      "DGNREFERENCE");
  const std::vector<std::string> groups = ownGroups(reference.get(), "AcDbUnderlayReference");
  for (const QvSmartPtr<QvDbDgnReference>& read :
       {throughDwg(reference.get(), kDwgR2000), throughDwg(reference.get(), kDwgR2007), throughCopy(reference.get()),
        fromDxfText<QvDbDgnReference>(dxfOf(reference.get(), DxfForm::text))}) {
    EXPECT_TRUE(sameGroups(ownGroups(read.get(), "AcDbUnderlayReference"), groups));
    // Flags of 1 come back as 1, not as a new reference's 11.
    EXPECT_EQ(read->flags(), 1);
    EXPECT_EQ(read->clipBoundary().length(), 3u);
    EXPECT_EQ(read->definitionId(), reference->definitionId());
  }

  // A clip count beyond what the record holds fails the read with a code.
  for (const std::int32_t count : {std::int32_t(0x80000000u), 0x7FFFFFFF, 4}) {
    QvDbDwgCopyFiler filer(m_database.get());
    filer.setDwgVersion(kDwgR2007, 0);
    reference->QvDbEntity::writeDwgData(&filer);
    filer.writeVector3d(QvGeVector3d::zAxisVector);
    filer.writePoint3d(QvGePoint3d());
    for (int i = 0; i < 4; ++i)
      filer.writeDouble(1.0);
    filer.writeSoftPointerId(QvDbObjectId());
    for (int i = 0; i < 3; ++i)
      filer.writeUInt8(0);
    filer.writeInt32(count);
    filer.writePoint2d(QvGePoint2d(1, 1));
    filer.rewind();
    QvSmartPtr<QvDbDgnReference> copy = added<QvDbDgnReference>();
    int result = eOk;
    try {
      result = copy->readDwgData(&filer);
    } catch (const QvError& error) {
      result = error.resultCode();
    }
    EXPECT_NE(result, eOk) << count;
  }
}

// A reference written out of its drawing takes its definition along.
TEST_F(UnderlayReferenceTest, AWrittenOutReferenceTakesItsDefinition)
{
  const QvSmartPtr<QvDbDgnDefinition> definition = QvDbDgnDefinition::makeObject();
  QvSmartPtr<QvDbDictionary>(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite))
      ->setAt(u"TEST_DEFINITIONS", definition.get());
  const QvSmartPtr<QvDbDgnReference> reference = QvDbDgnReference::makeObject();
  reference->setDefinitionId(definition->selfId());
  QvSmartPtr<QvDbBlockTableRecord>(m_database->modelSpaceRecordId().openObjectOrThrow(kForWrite))
      ->appendEntity(reference.get());
  const QvSmartPtr<QvDbDatabase> other = m_database->hostServices()->makeDatabase(true, 0);
  QvSmartPtr<QvDbIdMappingImpl> mapping = QvDbIdMappingImpl::makeThroughClass();
  mapping->setSourceDatabase(m_database.get());
  mapping->setDestinationDatabase(other.get());
  QvDbDatabase::mapDatabaseRoots(*mapping);
  reference->wblockCloneInto(*mapping);
  mapping->translateOwners();
  QvDbXlateFiler::processIdMap(*mapping);
  const QvSmartPtr<QvDbDgnReference> clone(mapping->clonedIdOf(reference->selfId()).openObjectOrThrow(kForRead));
  EXPECT_EQ(clone->definitionId().databaseOf(), other.get());
  EXPECT_EQ(clone->definitionId(), mapping->clonedIdOf(definition->selfId()));
  EXPECT_TRUE(clone->definitionId().fetchObject(kForRead));
}

} // namespace
