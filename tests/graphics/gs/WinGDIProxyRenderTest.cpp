#include "database/core/QvDbObjectIterator.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

// Proxy entities drawn from the graphics their files recorded, on the bitmap device.

namespace {

class ProxyRenderTest : public SampleDeviceTest
{
protected:
  // The model space of the sample around its one proxy entity, and the proxy's extents.
  Rendering aroundProxy(const char* name, QvGeExtents3d& proxyExtents)
  {
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
        modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step())
      if (const QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::cast(it->entity(kForRead).get()))
        EXPECT_EQ(proxy->geometricExtents(proxyExtents), eOk);
    const QvGePoint3d centre = proxyExtents.minPoint() + (proxyExtents.maxPoint() - proxyExtents.minPoint()) / 2;
    const QvGeVector3d size = proxyExtents.maxPoint() - proxyExtents.minPoint();
    return renderModelSpace(drawing.get(), kSize, kSize, [&](const QvGeExtents3d&) {
      const double field = 1.25 * std::max(size.x, size.y);
      return Placement{centre, field, field};
    });
  }

  static int drawnCount(const Rendering& picture)
  {
    return int(std::count(picture.drawn.begin(), picture.drawn.end(), true));
  }

  static constexpr int kSize = 240;
};

TEST_F(ProxyRenderTest, TheMultileaderProxyDrawsItsLeaderAndTextAlikeFromDxfAndDwg)
{
  for (const auto& [dxf, dwg] : {std::pair{"example_r14.dxf", "example_r14.dwg"}, {"r14/Leader.dxf", "r14/Leader.dwg"}}) {
    SCOPED_TRACE(dxf);
    QvGeExtents3d fromDxf;
    QvGeExtents3d fromDwg;
    const Rendering dxfPicture = aroundProxy(dxf, fromDxf);
    const Rendering dwgPicture = aroundProxy(dwg, fromDwg);
    EXPECT_TRUE(fromDxf.isValidExtents());
    EXPECT_GT(drawnCount(dxfPicture), 100);
    EXPECT_EQ(dxfPicture.drawn, dwgPicture.drawn);
  }
  // The leader of example_r14 runs from its arrowhead up to the text: its middle is drawn.
  QvGeExtents3d extents;
  const Rendering picture = aroundProxy("example_r14.dxf", extents);
  const QvGePoint2d middle = picture.devicePoint(QvGePoint3d((-2575.4 - 2239.5) / 2, (145.7 + 607.2) / 2, 0));
  int near = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      near += picture.at(int(middle.x) + dx, int(middle.y) + dy);
  EXPECT_GT(near, 0);
}

}
