#include "graphics/gi/QvGiSelector.h"

#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A context whose current drawable the test chooses.
class SelectorDrawableContext : public ProbeContext
{
public:
  const QvGiPathNode* currentDrawableDesc() const override { return current; }
  const QvGiPathNode* current = nullptr;
};

class ReportLog : public QvGiSelectionSink
{
public:
  void reportDrawable(const QvGiPathNode& drawable) override { reported.push_back(&drawable); }
  std::vector<const QvGiPathNode*> reported;
};

struct SelectorFixture
{
  SelectorFixture()
  {
    selector->attachContext(&context);
    selector->setSelectionSink(&log);
    selector->inputSide().attachSource(source);
    selector->outputSide().setTarget(target);
  }
  QvGiConveyorGeometry& g() { return source.geometry(); }

  QvSmartPtr<QvGiSelector> selector = QvGiSelector::createObject();
  SelectorDrawableContext context;
  ReportLog log;
  QvGiConveyorEntryPoint source;
  RecordingGeometry target;
  QvGiTextStyle style;
};

TEST(QvGiSelectorTest, TheFirstPrimitiveOfEachDrawableReportsItOnce)
{
  SelectorFixture f;
  EXPECT_EQ(f.source.target(), f.selector.get());
  QvGiLocalDrawableDesc first, second, silent;
  f.context.current = &silent;
  f.context.current = &first;
  const QvGePoint3d points[2] = {{0, 0, 0}, {1, 1, 0}};
  f.g().emitCircle({0, 0, 0}, 1, {0, 0, 1}, nullptr);
  f.g().emitPolyline(2, points, nullptr, nullptr, -1);
  f.g().emitText({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, u"x", 1, false, f.style, nullptr);
  f.context.current = &second;
  // A polyline of no points is evidence of a hit from a stage in front.
  f.g().emitPolyline(0, nullptr, nullptr, nullptr, -1);
  EXPECT_EQ(f.log.reported, (std::vector<const QvGiPathNode*>{&first, &second}));
  EXPECT_EQ(first.status & kDrawableDone, kDrawableDone);
  EXPECT_EQ(silent.status, 0u);
  EXPECT_EQ(f.target.size(), 0u);
  // A fresh descriptor of the same drawable is reported again.
  QvGiLocalDrawableDesc again;
  f.context.current = &again;
  f.g().emitRay({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(f.log.reported.size(), 3u);
}

TEST(QvGiSelectorTest, WithoutContextDrawableOrSinkNothingIsReported)
{
  SelectorFixture f;
  f.g().emitXline({0, 0, 0}, {1, 0, 0});
  QvGiLocalDrawableDesc node;
  f.context.current = &node;
  f.selector->setSelectionSink(nullptr);
  f.g().emitXline({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(node.status, 0u);
  EXPECT_TRUE(f.log.reported.empty());
}

} // namespace
