#include "QvBenchToolkit.h"

#include "database/classes/QvAcadModule.h"
#include "services/QvDatabaseToolkit.h"

#include <benchmark/benchmark.h>

BenchDatabaseToolkit::BenchDatabaseToolkit(int* argc, char** argv)
{
  benchmark::Initialize(argc, argv);
  startDatabaseToolkit(&m_system, &createDatabaseModule);
  m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
}

BenchDatabaseToolkit::~BenchDatabaseToolkit()
{
  m_host = nullptr;
  benchmark::Shutdown();
  stopDatabaseToolkit();
}
