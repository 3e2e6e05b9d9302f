#include "graphics/gi/QvGiConveyorNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the polylines it receives.
class CountingGeometry : public QvGiEmptyGeometry
{
public:
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
    ++polylines;
  }
  int polylines = 0;
};

// A stage that counts what passes and forwards it; transparent on request.
class PassStageBase : public QvGiConveyorStage
{
public:
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t marker) override
  {
    ++seen;
    destination().emitPolyline(count, points, normal, extrusion, marker);
  }
  void setTransparent(bool transparent)
  {
    m_transparent = transparent;
    updateSources();
  }
  int seen = 0;

protected:
  bool isTransparent() const override { return m_transparent; }

private:
  bool m_transparent = false;
};

void sendPolyline(QvGiConveyorEntryPoint& entry)
{
  const QvGePoint3d points[2];
  entry.geometry().emitPolyline(2, points, nullptr, nullptr, -1);
}

TEST(QvGiConveyorNodeTest, ConnectorRetargetsEverySourceInOrder)
{
  QvGiConveyorConnector connector;
  QvGiConveyorEntryPoint sources[3];
  for (auto& source : sources) {
    EXPECT_EQ(source.target(), sharedEmptyGeometry);
    connector.attachSource(source);
  }
  CountingGeometry first, second;
  connector.setTarget(first);
  connector.setTarget(second);
  for (auto& source : sources)
    EXPECT_EQ(source.target(), &second);

  QvGiConveyorEntryPoint late;
  connector.attachSource(late);
  EXPECT_EQ(late.target(), &second);
}

TEST(QvGiConveyorNodeTest, DetachKeepsOrderAndIgnoresStrangers)
{
  QvGiConveyorConnector connector;
  QvGiConveyorEntryPoint a, b, c, stranger;
  connector.attachSource(a);
  connector.attachSource(b);
  connector.attachSource(c);
  connector.detachSource(stranger);
  ASSERT_EQ(connector.sources().count(), 3u);
  connector.detachSource(b);
  ASSERT_EQ(connector.sources().count(), 2u);
  EXPECT_EQ(connector.sources().at(0), &a);
  EXPECT_EQ(connector.sources().at(1), &c);
}

TEST(QvGiConveyorNodeTest, StagesChainAndTransparentStagesStepAside)
{
  QvGiConveyorEntryPoint entry;
  QvGiConveyorConnector exit;
  QvStaticRxObject<PassStageBase> first, second;
  CountingGeometry device;
  second.inputSide().attachSource(first.outputSide());
  first.inputSide().attachSource(entry);
  exit.attachSource(second.outputSide());
  exit.setTarget(device);

  sendPolyline(entry);
  EXPECT_EQ(first.seen, 1);
  EXPECT_EQ(second.seen, 1);
  EXPECT_EQ(device.polylines, 1);

  // Transparent, the second stage hands the first its own target: flow skips
  // it.
  second.setTransparent(true);
  sendPolyline(entry);
  EXPECT_EQ(first.seen, 2);
  EXPECT_EQ(second.seen, 1);
  EXPECT_EQ(device.polylines, 2);

  // Re-targeting a transparent stage reaches through to its sources.
  CountingGeometry other;
  exit.setTarget(other);
  sendPolyline(entry);
  EXPECT_EQ(other.polylines, 1);
  EXPECT_EQ(device.polylines, 2);

  second.setTransparent(false);
  sendPolyline(entry);
  EXPECT_EQ(second.seen, 2);
  EXPECT_EQ(other.polylines, 2);
}

TEST(QvGiConveyorNodeTest, UnwiredOutputsSwallowGeometry)
{
  QvGiConveyorEntryPoint entry;
  sendPolyline(entry);
  QvStaticRxObject<PassStageBase> stage;
  stage.inputSide().attachSource(entry);
  EXPECT_EQ(stage.target(), nullptr);
  sendPolyline(entry);
  EXPECT_EQ(stage.seen, 1);
}

} // namespace
