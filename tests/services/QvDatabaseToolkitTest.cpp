#include "services/QvDatabaseToolkit.h"

#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxStaticModule.h"
#include "services/QvHostSystemServices.h"

#include <gtest/gtest.h>

namespace {

int g_starts = 0;
int g_stops = 0;

class CountingModule : public QvRxModule
{
public:
  void startModule() override { ++g_starts; }
  void stopModule() override { ++g_stops; }
};

QvRxModule* noModule(const QvString&)
{
  return nullptr;
}

int failureCode(void (*call)())
{
  try {
    call();
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return -1;
}

TEST(QvDatabaseToolkitTest, StartsCountAndTheLastStopEndsTheRuntime)
{
  QvStaticRxObject<QvHostSystemServices> services;
  g_starts = g_stops = 0;
  startDatabaseToolkit(&services, &QvRxStaticModule<CountingModule>::create);
  startDatabaseToolkit(&services, &QvRxStaticModule<CountingModule>::create);
  EXPECT_TRUE(runtimeIsRunning());
  EXPECT_EQ(databaseSystemServices(), &services);
  ASSERT_NE(databaseModuleObject(), nullptr);
  EXPECT_EQ(databaseModuleObject()->loadName(), QvString(u"StaticModules/QV_Db"));
  EXPECT_EQ(g_starts, 1);

  stopDatabaseToolkit();
  EXPECT_TRUE(runtimeIsRunning());
  EXPECT_EQ(g_stops, 0);
  stopDatabaseToolkit();
  EXPECT_FALSE(runtimeIsRunning());
  EXPECT_EQ(databaseModuleObject(), nullptr);
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(failureCode(&stopDatabaseToolkit), eNotInitializedYet);
}

TEST(QvDatabaseToolkitTest, AModuleThatCannotBeMadeLeavesTheRuntimeDown)
{
  QvStaticRxObject<QvHostSystemServices> services;
  EXPECT_THROW(startDatabaseToolkit(&services, &noModule), QvError);
  EXPECT_FALSE(runtimeIsRunning());
  EXPECT_EQ(databaseModuleObject(), nullptr);
}

}
