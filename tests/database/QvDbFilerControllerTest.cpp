#include "database/core/QvDbFilerController.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

namespace {

TEST(QvDbFilerControllerTest, HoldsOneStreamAtATime)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  QvSmartPtr<QvMemoryStream> first = QvMemoryStream::makeStream();
  QvSmartPtr<QvMemoryStream> second = QvMemoryStream::makeStream();
  controller->setStream(first.get());
  EXPECT_EQ(first->referenceCount(), 2);
  controller->setStreamWithFlag(second.get(), 7);
  EXPECT_EQ(first->referenceCount(), 1);
  EXPECT_EQ(controller->stream(), second.get());
  EXPECT_EQ(controller->streamFlag(), 7);
  controller->setStream(nullptr);
  EXPECT_EQ(controller->stream(), nullptr);
  EXPECT_EQ(second->referenceCount(), 1);
}

TEST(QvDbFilerControllerTest, ReportsItsVersionAndState)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(23, 6);
  EXPECT_EQ(controller->dwgVersion(), 23);
  int maintenance = 0;
  EXPECT_EQ(controller->dwgVersion(&maintenance), 23);
  EXPECT_EQ(maintenance, 6);
  controller->setLoaderState(3);
  EXPECT_EQ(controller->loaderState(), 3);
  EXPECT_EQ(controller->loadObjectAt(100), nullptr);
}

}
