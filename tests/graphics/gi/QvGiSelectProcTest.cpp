#include "graphics/gi/QvGiSelectProc.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DrawableContext : public ProbeContext
{
public:
  const QvGiPathNode* currentDrawableDesc() const override { return current; }
  const QvGiPathNode* current = nullptr;
};

class PickLog : public QvGiSelectionReactor
{
public:
  bool selected(const QvGiPathNode& drawable) override
  {
    picked.push_back(&drawable);
    return true;
  }
  std::vector<const QvGiPathNode*> picked;
};

struct SelectProcFixture
{
  explicit SelectProcFixture(std::vector<QvGePoint2d> area, std::int32_t mode)
  {
    stage->setSelection(area.data(), std::uint32_t(area.size()), mode, &log);
    stage->attachContext(&context);
    stage->inputSide().attachSource(source);
    stage->outputSide().setTarget(target);
  }
  QvGiConveyorGeometry& g() { return source.geometry(); }
  // Draws one entity through the stage and tells whether it was picked.
  template <class Draw> bool picks(const Draw& draw, QvGiLocalDrawableDesc* parent = nullptr)
  {
    QvGiLocalDrawableDesc desc;
    desc.parent = parent;
    desc.attributes = kDrawableIsAnEntity;
    context.current = &desc;
    const std::size_t before = log.picked.size();
    draw(g());
    stage->checkDrawable();
    context.current = parent;
    return log.picked.size() > before;
  }

  QvSmartPtr<QvGiSelectProc> stage = QvRxObjectImpl<QvGiSelectProc>::createObject();
  DrawableContext context;
  PickLog log;
  QvGiConveyorEntryPoint source;
  RecordingGeometry target;
};

enum class Shape
{
  Line,
  Xline,
  Ray,
  Triangle,
  Dot,
};

struct SelectCase
{
  const char* what;
  std::int32_t mode;
  Shape shape;
  std::vector<QvGePoint3d> points;
  bool picked;
};

// The area for modes 0 and 1 is the rectangle (0, 0)–(10, 10) given by two corners;
// for mode 2 the same two points are a fence along the diagonal.
const SelectCase kCases[] = {
    {"crossing line, mode 1", 1, Shape::Line, {{-5, 5, 0}, {5, 5, 0}}, true},
    {"line inside, mode 1", 1, Shape::Line, {{2, 2, 0}, {3, 3, 0}}, true},
    {"line outside, mode 1", 1, Shape::Line, {{20, 2, 0}, {30, 3, 0}}, false},
    {"line inside, mode 0", 0, Shape::Line, {{2, 2, 0}, {3, 3, 0}}, true},
    {"crossing line, mode 0", 0, Shape::Line, {{-5, 5, 0}, {5, 5, 0}}, false},
    {"line outside, mode 0", 0, Shape::Line, {{20, 2, 0}, {30, 3, 0}}, false},
    {"depth is ignored", 1, Shape::Line, {{2, 2, -50}, {3, 3, 70}}, true},
    {"fence crossed", 2, Shape::Line, {{0, 10, 0}, {10, 0, 0}}, true},
    {"line on one side of the fence", 2, Shape::Line, {{1, 5, 0}, {2, 9, 0}}, false},
    {"line within the fence's rectangle does not cross it", 2, Shape::Line, {{6, 1, 0}, {9, 2, 0}}, false},
    {"filled triangle over the rectangle, edges outside",
     1,
     Shape::Triangle,
     {{-50, -50, 0}, {50, -50, 0}, {0, 60, 0}},
     false},
    {"triangle with an edge through the rectangle", 1, Shape::Triangle, {{-5, 5, 0}, {5, 5, 0}, {0, 20, 0}}, true},
    {"point on the outline, mode 1", 1, Shape::Dot, {{0, 5, 0}}, false},
    {"point on the outline, mode 0", 0, Shape::Dot, {{0, 5, 0}}, true},
    {"point inside, mode 1", 1, Shape::Dot, {{5, 5, 0}}, true},
    {"xline through the rectangle, mode 1", 1, Shape::Xline, {{-20, 5, 0}, {-19, 5, 0}}, true},
    {"xline missing the rectangle, mode 1", 1, Shape::Xline, {{-20, 15, 0}, {-19, 15, 0}}, false},
    {"xline through the rectangle, mode 0", 0, Shape::Xline, {{-20, 5, 0}, {-19, 5, 0}}, false},
    {"xline missing the rectangle, mode 0", 0, Shape::Xline, {{-20, 15, 0}, {-19, 15, 0}}, false},
    {"ray pointing away, its line crossing, mode 1", 1, Shape::Ray, {{-20, 5, 0}, {-21, 5, 0}}, true},
    {"ray missing, mode 1", 1, Shape::Ray, {{-20, 15, 0}, {-21, 15, 0}}, false},
    {"ray, mode 0", 0, Shape::Ray, {{2, 5, 0}, {3, 5, 0}}, false},
    {"xline across the fence", 2, Shape::Xline, {{0, 10, 0}, {1, 9, 0}}, true},
    {"xline beside the fence", 2, Shape::Xline, {{0, 30, 0}, {1, 29, 0}}, false},
    {"unknown mode only crosses, never picks", 7, Shape::Line, {{-5, 5, 0}, {5, 5, 0}}, false},
};

TEST(QvGiSelectProcTest, ModesPickByCrossingInsideAndOutside)
{
  for (const SelectCase& c : kCases) {
    SCOPED_TRACE(c.what);
    SelectProcFixture f({{0, 0}, {10, 10}}, c.mode);
    const bool picked = f.picks([&](QvGiConveyorGeometry& g) {
      switch (c.shape) {
      case Shape::Line:
      case Shape::Dot:
        g.emitPolyline(std::int32_t(c.points.size()), c.points.data(), nullptr, nullptr, -1);
        break;
      case Shape::Xline:
        g.emitXline(c.points[0], c.points[1]);
        break;
      case Shape::Ray:
        g.emitRay(c.points[0], c.points[1]);
        break;
      case Shape::Triangle: {
        const std::int32_t faces[] = {3, 0, 1, 2};
        g.emitShell(3, c.points.data(), 4, faces, nullptr, nullptr, nullptr);
        break;
      }
      }
    });
    EXPECT_EQ(picked, c.picked);
    EXPECT_EQ(f.target.size(), 0u);
  }
}

TEST(QvGiSelectProcTest, TwoCornersMakeARectangleExceptForAFence)
{
  const QvGePoint2d corners[] = {{1, 2}, {5, 7}};
  QvSmartPtr<QvGiSelectProc> stage = QvRxObjectImpl<QvGiSelectProc>::createObject();
  stage->setSelection(corners, 2, 1, nullptr);
  QvGePoint2dArray points;
  std::int32_t mode = -1;
  stage->selection(points, mode);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(points.length(), 4u);
  const QvGePoint2d expected[] = {{1, 2}, {1, 7}, {5, 7}, {5, 2}};
  for (std::uint32_t i = 0; i < 4; ++i)
    EXPECT_TRUE(points[i].coincides(expected[i]));
  stage->setSelection(corners, 2, 2, nullptr);
  stage->selection(points, mode);
  EXPECT_EQ(points.length(), 2u);
  // Without a reactor nothing is reported, and without a context nothing is marked.
  const QvGePoint3d line[] = {{0, 0, 0}, {9, 9, 0}};
  stage->sinkPolyline(2, line);
  stage->checkDrawable();
}

TEST(QvGiSelectProcTest, AContainerIsPickedThroughWhatItHolds)
{
  // Mode 1: one touched part picks the part and its container, when the container is
  // an entity itself.
  {
    SelectProcFixture f({{0, 0}, {10, 10}}, 1);
    QvGiLocalDrawableDesc block;
    block.attributes = kDrawableIsAnEntity;
    f.context.current = &block;
    EXPECT_FALSE(f.picks(
        [](QvGiConveyorGeometry& g) {
          const QvGePoint3d away[] = {{20, 20, 0}, {30, 30, 0}};
          g.emitPolyline(2, away, nullptr, nullptr, -1);
        },
        &block));
    EXPECT_TRUE(f.picks(
        [](QvGiConveyorGeometry& g) {
          const QvGePoint3d through[] = {{-5, 5, 0}, {5, 5, 0}};
          g.emitPolyline(2, through, nullptr, nullptr, -1);
        },
        &block));
    EXPECT_EQ(block.status & kDrawableTouched, kDrawableTouched);
    // The container's own traits pass to its children: it is not done.
    EXPECT_EQ(block.status & kDrawableDone, 0u);
    f.stage->checkDrawable();
    ASSERT_EQ(f.log.picked.size(), 2u);
    EXPECT_EQ(f.log.picked.back(), &block);
  }
  // Mode 0: one part outside keeps the container from being picked, though the part
  // inside is.
  {
    SelectProcFixture f({{0, 0}, {10, 10}}, 0);
    QvGiLocalDrawableDesc block;
    block.attributes = kDrawableIsAnEntity | 0x4;
    f.context.current = &block;
    EXPECT_TRUE(f.picks(
        [](QvGiConveyorGeometry& g) {
          const QvGePoint3d inside[] = {{2, 2, 0}, {3, 3, 0}};
          g.emitPolyline(2, inside, nullptr, nullptr, -1);
        },
        &block));
    EXPECT_FALSE(f.picks(
        [](QvGiConveyorGeometry& g) {
          const QvGePoint3d away[] = {{20, 20, 0}, {30, 30, 0}};
          g.emitPolyline(2, away, nullptr, nullptr, -1);
        },
        &block));
    f.stage->checkDrawable();
    EXPECT_EQ(f.log.picked.size(), 1u);
  }
  // A drawable that is not an entity is never reported itself.
  {
    SelectProcFixture f({{0, 0}, {10, 10}}, 1);
    QvGiLocalDrawableDesc space;
    f.context.current = &space;
    const QvGePoint3d through[] = {{-5, 5, 0}, {5, 5, 0}};
    f.g().emitPolyline(2, through, nullptr, nullptr, -1);
    EXPECT_EQ(space.status, std::uint32_t(kDrawableTouched | kDrawableDone));
    f.stage->checkDrawable();
    EXPECT_TRUE(f.log.picked.empty());
  }
}

} // namespace
