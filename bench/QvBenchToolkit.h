#pragma once
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvRxObject.h"
#include "services/QvHostSystemServices.h"

// The database toolkit of a benchmark program, started with the benchmark library's
// arguments taken and stopped at its end: objects made after it (drawings, hosts) are
// released before the toolkit stops.
class BenchDatabaseToolkit
{
public:
  BenchDatabaseToolkit(int* argc, char** argv);
  ~BenchDatabaseToolkit();
  BenchDatabaseToolkit(const BenchDatabaseToolkit&) = delete;
  BenchDatabaseToolkit& operator=(const BenchDatabaseToolkit&) = delete;

  // A host made once the toolkit runs.
  QvDbHostAppServices& host() { return *m_host; }

private:
  QvStaticRxObject<QvHostSystemServices> m_system;
  QvSmartPtr<QvDbHostAppServices> m_host;
};
