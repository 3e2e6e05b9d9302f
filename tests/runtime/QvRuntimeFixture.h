#pragma once
#include "graphics/QvGraphicsInterfaceClasses.h"
#include "graphics/gi/QvGiModule.h"
#include "QvTestSupport.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "services/QvHostSystemServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Runs each test with the runtime started on the host's services, and stops it after.
class BareRuntimeTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(startRuntime()); }
  void TearDown() override
  {
    while (runtimeIsRunning())
      runtimeShutdown();
  }
  bool startRuntime() { return runtimeInit(m_services.get(), graphicsInterfaceClasses()); }

  QvSmartPtr<QvHostSystemServices> m_services = QvRxObjectImpl<QvHostSystemServices>::createObject();
};

// The runtime as a program runs it, with the graphics interface module held, from the
// fixture's construction on: the vectorizers a fixture holds make their stages through
// the module's classes. Made while a runtime runs (as a helper of another test), it
// uses that one.
class RuntimeTest : public BareRuntimeTest
{
protected:
  RuntimeTest() { SetUp(); }
  // Starts it again after a TearDown within a test.
  void SetUp() override
  {
    if (runtimeIsRunning())
      return;
    if (!startRuntime())
      throw std::runtime_error("the runtime did not start");
    giModuleInstance();
    m_holdsGiModule = true;
  }
  void TearDown() override
  {
    if (m_holdsGiModule && runtimeIsRunning())
      releaseGiModule();
    m_holdsGiModule = false;
    BareRuntimeTest::TearDown();
  }

private:
  bool m_holdsGiModule = false;
};

// The result code that an action throws, eOk when it throws nothing.
