#pragma once
#include "solids/AcisSamples.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvRuntimeFixture.h"
#include "solids/brep/QvBrEntity.h"
#include "solids/brep/QvBrTraverser.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A drawable outside any database whose world drawing is given by the test.
class DrawProbe : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::function<bool(QvGiWorldDraw&)> draw = [](QvGiWorldDraw&) { return true; };

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override { return draw(*worldDraw); }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

// A vectorizer that notes the sub-entity marker set before each primitive, in the
// viewport the test gives.
class MarkerVectorizer : public QvGiBaseVectorizer
{
public:
  void setSubentMarker(std::int32_t marker) override
  {
    if (sink)
      markers.emplace_back(sink->size(), marker);
    QvGiBaseVectorizer::setSubentMarker(marker);
  }
  // The marker in force when the primitive arrived; -1 for none.
  std::int32_t markerOf(std::size_t primitive) const
  {
    std::int32_t marker = -1;
    for (const auto& [from, value] : markers)
      if (from <= primitive)
        marker = value;
    return marker;
  }
  QvGiViewport* viewportInterface() const override { return viewport; }
  RecordingGeometry* sink = nullptr;
  std::vector<std::pair<std::size_t, std::int32_t>> markers;
  QvGiViewport* viewport = nullptr;
};

// Draws through the vectorizer into a sink that records each primitive.
class RenderTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    vectorizer.outputPort().setTarget(sink);
    vectorizer.sink = &sink;
  }
  // What the drawing drew, and its answer.
  bool record(std::function<bool(QvGiWorldDraw&)> draw)
  {
    sink.clear();
    vectorizer.markers.clear();
    bool answer = false;
    probe.draw = [&](QvGiWorldDraw& worldDraw) { return answer = draw(worldDraw); };
    vectorizer.drawNested(&probe);
    return answer;
  }

  QvStaticRxObject<MarkerVectorizer> vectorizer;
  RecordingGeometry sink;
  DrawProbe probe;
};

// The model of the sample 3D solid (kind "3DSOLID") or a region of example_2000.dxf.
inline std::shared_ptr<ACIS::File> sampleModel(const std::string& kind, int which = 0)
{
  for (const AcisSample& sample : acisSamplesOf("example_2000.dxf"))
    if (sample.name.find(" " + kind + " ") != std::string::npos && which-- == 0) {
      auto model = std::make_shared<ACIS::File>();
      EXPECT_EQ(readInto(*model, sample.sat), 0) << sample.name;
      return model;
    }
  ADD_FAILURE() << "no " << kind << " in example_2000.dxf";
  return std::make_shared<ACIS::File>();
}

inline QvBrBrep brepOf(const std::shared_ptr<ACIS::File>& model)
{
  QvBrBrep brep;
  brep.set(model);
  return brep;
}

// Every element a traverser over the model's body gives, in its order.
template <class Traverser, class Handle>
std::vector<Handle> walkBrep(const std::shared_ptr<ACIS::File>& model, Handle (Traverser::*get)() const)
{
  Traverser walk;
  EXPECT_EQ(walk.setBrep(brepOf(model)), kBrOk);
  std::vector<Handle> out;
  for (; !walk.done(); walk.next())
    out.push_back((walk.*get)());
  return out;
}
