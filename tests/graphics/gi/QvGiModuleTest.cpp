#include "graphics/gi/QvGiModule.h"

#include "graphics/gi/QvGiConveyorEmbranchment.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiFastExtCalc.h"
#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiLinetypeApplier.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gi/QvGiModelToViewProc.h"
#include "graphics/gi/QvGiOrthoClipper.h"
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiPerspPreprocessor.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiHLRemover.h"
#include "graphics/gi/QvGiRectIntersDetector.h"
#include "graphics/gi/QvGiSelectProc.h"
#include "graphics/gi/QvGiSelector.h"
#include "graphics/gi/QvGiSpatialFilter.h"
#include "graphics/gi/QvGiXform.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxClass.h"

#include <gtest/gtest.h>

namespace {

using QvGiModuleTest = BareRuntimeTest;

// The classes the running module lets callers create by name.
struct CreatableClass
{
  const char16_t* name;
  QvRxClass* (*descriptor)();
  bool conveyorNode;
};

constexpr CreatableClass kCreatableClasses[] = {
    {u"QvGiLinetypeApplier", &QvGiLinetypeApplier::classDescriptor, false},
    {u"QvGiConveyorEmbranchment", &QvGiConveyorEmbranchment::classDescriptor, true},
    {u"QvGiExtAccum", &QvGiExtAccum::classDescriptor, true},
    {u"QvGiLinetyper", &QvGiLinetyper::classDescriptor, true},
    {u"QvGiModelToViewProc", &QvGiModelToViewProc::classDescriptor, false},
    {u"QvGiOrthoClipper", &QvGiOrthoClipper::classDescriptor, true},
    {u"QvGiOrthoPrismIntersector", &QvGiOrthoPrismIntersector::classDescriptor, true},
    {u"QvGiPerspectivePreprocessor", &QvGiPerspectivePreprocessor::classDescriptor, true},
    {u"QvGiSelector", &QvGiSelector::classDescriptor, true},
    {u"QvGiSelectProc", &QvGiSelectProc::classDescriptor, true},
    {u"QvGiRectIntersDetector", &QvGiRectIntersDetector::classDescriptor, true},
    {u"QvGiHLRemover", &QvGiHLRemover::classDescriptor, true},
    {u"QvGiSpatialFilter", &QvGiSpatialFilter::classDescriptor, false},
    {u"QvGiXform", &QvGiXform::classDescriptor, true},
    {u"QvGiMetafiler", &QvGiMetafiler::classDescriptor, true},
    {u"QvGiGeometryMetafile", &QvGiGeometryMetafile::classDescriptor, false},
};

TEST_F(QvGiModuleTest, StartingRegistersTheConveyorClassesAndTheLastReleaseUnregistersThem)
{
  EXPECT_EQ(QvGiSelector::classDescriptor(), nullptr);
  QvGiModuleObject* module = giModuleInstance();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(giModuleInstance(), module);

  for (const CreatableClass& entry : kCreatableClasses) {
    SCOPED_TRACE(QvString(entry.name).toUtf8());
    QvRxObjectPtr made = QvRxClass::findByName(QvString(entry.name));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->classOf(), entry.descriptor());
    EXPECT_EQ(made->classOf()->className(), QvString(entry.name));
    // The object answers for its own class and, for a stage, for the node protocol.
    EXPECT_TRUE(QvRxObject::hasProtocol(made.get(), entry.descriptor()));
    EXPECT_EQ(QvRxObject::hasProtocol(made.get(), QvGiConveyorNode::classDescriptor()), entry.conveyorNode);
  }
  EXPECT_TRUE(QvGiGeometryMetafile::classDescriptor()->inheritsFrom(QvGiMetafile::classDescriptor()));
  // Abstract classes are registered without a way to make them.
  EXPECT_FALSE(QvRxClass::findByName(QvString(u"QvGiConveyorNode")));
  EXPECT_FALSE(QvRxClass::findByName(QvString(u"QvGiPolyline")));
  EXPECT_NE(QvGiPolyline::classDescriptor(), nullptr);

  // A registered geometry metafile can be cloned, so the metafiler keeps nested ones.
  QvSmartPtr<QvGiGeometryMetafile> nested = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> inner = QvGiMetafiler::createObject();
  inner->setMetafile(nested.get());
  inner->emitCircle({0, 0, 0}, 2, {0, 0, 1}, nullptr);
  nested->addTraits(SubEntityTraitsRecord());
  QvSmartPtr<QvGiGeometryMetafile> outer = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(outer.get());
  metafiler->emitMetafile({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, *nested, true, false);
  ASSERT_EQ(outer->recordCount(), 1u);
  RecordingGeometry sink;
  outer->play(sink, nullptr);
  ASSERT_EQ(sink.size(), 1u);
  // The record holds its own copy, with the nested metafile's records.
  const auto* kept = static_cast<const QvGiGeometryMetafile*>(sink[0].metafile);
  EXPECT_NE(kept, nested.get());
  EXPECT_EQ(kept->recordCount(), 2u);
  nested->clear();
  RecordingGeometry inside;
  kept->play(inside, nullptr);
  EXPECT_EQ(inside.kinds(), "circle");

  releaseGiModule();
  EXPECT_NE(QvGiSelector::classDescriptor(), nullptr);
  releaseGiModule();
  EXPECT_EQ(QvGiSelector::classDescriptor(), nullptr);
  EXPECT_EQ(QvGiConveyorNode::classDescriptor(), nullptr);
  for (const CreatableClass& entry : kCreatableClasses) {
    SCOPED_TRACE(QvString(entry.name).toUtf8());
    EXPECT_EQ(entry.descriptor(), nullptr);
    EXPECT_FALSE(QvRxClass::findByName(QvString(entry.name)));
  }
  EXPECT_EQ(errorCodeOf([] { releaseGiModule(); }), eNotInitializedYet);

  // Obtained again, it registers again.
  giModuleInstance();
  EXPECT_NE(QvGiSelector::classDescriptor(), nullptr);
  releaseGiModule();
}

// A vectorizer makes its processor and input transforms through the module's classes.
TEST_F(QvGiModuleTest, AVectorizerIsMadeOnlyWhileTheModuleRuns)
{
  const auto makeVectorizer = [] { QvStaticRxObject<QvGiFastExtCalc> extents; };
  EXPECT_EQ(errorCodeOf(makeVectorizer), eNotInitializedYet);
  giModuleInstance();
  EXPECT_EQ(errorCodeOf(makeVectorizer), eOk);
  releaseGiModule();
  EXPECT_EQ(errorCodeOf(makeVectorizer), eNotInitializedYet);
}

} // namespace
