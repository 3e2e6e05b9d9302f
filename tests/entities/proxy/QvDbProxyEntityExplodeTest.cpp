#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using ProxyEntityExplodeTest = EntityTest;

TEST_F(ProxyEntityExplodeTest, AProxyExplodesIntoItsRecordedGraphicsAndAnEmptyOneIsNoted)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r14.dxf");
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  int proxies = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    if (const QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::cast(it->entity(kForRead).get())) {
      QvArray<QvRxObjectPtr> pieces;
      EXPECT_EQ(proxy->explode(pieces), eOk);
      EXPECT_GT(pieces.length(), 1u);
      ++proxies;
    }
  }
  EXPECT_EQ(proxies, 1);

  // A record with nothing after its entity part is noted to the host, and has nothing
  // to explode into.
  const QvSmartPtr<QvDbProxyEntity> empty =
      fromDxfText<QvDbProxyEntity>("0\nACAD_PROXY_ENTITY\n5\n7F\n100\nAcDbEntity\n8\n0\n");
  EXPECT_EQ(lastResult(), eOk);
  EXPECT_TRUE(std::any_of(m_warnings.begin(), m_warnings.end(), [](const std::string& warning) {
    return warning.find("Empty proxy entity AcDbProxyEntity") != std::string::npos;
  }));
  QvArray<QvRxObjectPtr> pieces;
  EXPECT_EQ(empty->explode(pieces), eCannotExplodeEntity);
}

TEST_F(ProxyEntityExplodeTest, ARepairingLoadErasesAnEmptyProxyEntity)
{
  for (const bool repairs : {false, true}) {
    SCOPED_TRACE(repairs);
    QvDbAuditInfo info;
    info.setRepairsErrors(repairs);
    const QvSmartPtr<QvDbProxyEntity> empty = QvDbProxyEntity::makeObject();
    const QvDbObjectId id = addToDrawing(empty.get());
    EXPECT_EQ(readDxfTextInto(empty.get(), "0\nACAD_PROXY_ENTITY\n5\n7F\n100\nAcDbEntity\n8\n0\n", kDwgR2007, &info),
              eOk);
    EXPECT_EQ(info.errorsFound(), 1);
    EXPECT_EQ(info.errorsFixed(), repairs ? 1 : 0);
    EXPECT_EQ(id.wasErased(), repairs);
  }
}

}
