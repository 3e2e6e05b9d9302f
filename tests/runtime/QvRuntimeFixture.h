#pragma once
#include "graphics/QvGraphicsInterfaceClasses.h"
#include "QvTestSupport.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "services/QvHostSystemServices.h"

#include <gtest/gtest.h>

// Runs each test with the runtime started on the host's services, and stops it after.
class RuntimeTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(runtimeInit(m_services.get(), graphicsInterfaceClasses())); }
  void TearDown() override
  {
    while (runtimeIsRunning())
      runtimeShutdown();
  }

  QvSmartPtr<QvHostSystemServices> m_services = QvRxObjectImpl<QvHostSystemServices>::createObject();
};

// The result code that an action throws, eOk when it throws nothing.
