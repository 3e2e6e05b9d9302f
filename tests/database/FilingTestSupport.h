#pragma once
#include "SymbolTableTestSupport.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvResBuf.h"

#include <string>
#include <vector>

// A concrete entity of no geometry, for the tests of the entity base.
class TestEntity : public QvDbEntity
{
  QV_DECLARE_MEMBERS(TestEntity);
  QV_DECLARE_DB_FACTORY(TestEntity);

protected:
  explicit TestEntity(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// Runs each test with the database module started and the test entity registered.
class FilingTest : public SymbolTableTest
{
protected:
  void SetUp() override;
  void TearDown() override;

  // A database with the tables, layer "0" and "Walls", the linetypes "ByLayer", "ByBlock",
  // "Continuous" and "Dashed", and the applications "APP", "OTHER" and "ACAD".
  static QvSmartPtr<QvDbDatabase> makeFilingDatabase();
  // A new entity added to the database (open for write).
  static QvSmartPtr<TestEntity> addEntity(QvDbDatabase* database);
  // The result buffers of a chain as "code:value" texts, values in the form the test
  // compares them in.
  static std::vector<std::string> describe(const QvResBuf* chain);
};
