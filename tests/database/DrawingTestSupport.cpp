#include "DrawingTestSupport.h"

QvSmartPtr<QvDbDatabase> DrawingTest::newDrawing(int measurement)
{
  QvSmartPtr<QvDbDatabase> database = m_host->makeDatabase(true, measurement);
  // With an undo recorder erased objects stay in the database, as in an editing session.
  database->databaseImpl()->undoFilerToRecord();
  return database;
}
