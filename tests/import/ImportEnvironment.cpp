#include "QtApplicationEnvironment.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment("qvtest_import"));

}
