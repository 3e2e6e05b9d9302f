#pragma once
#include "database/core/QvDbEntity.h"
#include "database/core/QvResBuf.h"
#include "SymbolTableTestSupport.h"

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

// An entity declared as every entity class is: its own fields in one template
// (FilingTestSupport.cpp), with a field from AC1500 on and one from AC1018 on.
class TestSegmentImpl : public QvDbEntityImpl
{
public:
  QvGePoint3d start;
  QvGePoint3d end;
  double width = 0.0;
  QvString label;
  std::int16_t sides = 4;
  QvDbObjectId styleId;
};

class TestSegment : public QvDbEntity
{
  QV_DECLARE_MEMBERS(TestSegment);
  QV_DECLARE_DB_FACTORY(TestSegment);
  QV_DECLARE_ENTITY_FIELDS_FILING()

  TestSegmentImpl* segmentImpl() const { return static_cast<TestSegmentImpl*>(objectImpl()); }

protected:
  explicit TestSegment(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// A form an object travels through: a filer of the version writes it and another reads
// it back into a copy.
struct FilingForm
{
  const char* name;
  void (*pass)(const QvDbObject* source, QvDbObject* copy, int version);
  int version;
};

// The forms: the DWG file stream, the copy filer, text and binary DXF.
void throughDwgFile(const QvDbObject* source, QvDbObject* copy, int version);
void throughCopyFiler(const QvDbObject* source, QvDbObject* copy, int version);
void throughDxfText(const QvDbObject* source, QvDbObject* copy, int version);
void throughDxfBinary(const QvDbObject* source, QvDbObject* copy, int version);

// Runs each test with the database module started and the test entities registered.
class FilingTest : public SymbolTableTest
{
protected:
  void SetUp() override;
  void TearDown() override;
  // The object of the id (closed) through the form, read back into a new object of its
  // class that joins the same database and stays open for write.
  template <class T>
  static QvSmartPtr<T> passThrough(const QvDbObjectId& id, const FilingForm& form)
  {
    QvSmartPtr<T> copy = T::makeObject();
    const QvSmartPtr<QvDbObject> source(id.openObjectOrThrow(kForRead));
    source->objectImpl()->database()->addObject(copy.get());
    form.pass(source.get(), copy.get(), form.version);
    return copy;
  }

  // A database with the tables, layer "0" and "Walls", the linetypes "ByLayer", "ByBlock",
  // "Continuous" and "Dashed", and the applications "APP", "OTHER" and "ACAD".
  static QvSmartPtr<QvDbDatabase> makeFilingDatabase();
  // A new entity added to the database (open for write).
  static QvSmartPtr<TestEntity> addEntity(QvDbDatabase* database);
  // Sets every common property of an entity of a filing database away from its default:
  // a true colour, layer "Walls", linetype "Dashed" at scale 2.5, lineweight 35, a
  // transparency, invisible, plot style type 2, no cast shadows, extended data of "APP".
  static void dressEntity(QvDbEntity* entity);
  // The result buffers of a chain as "code:value" texts, values in the form the test
  // compares them in.
  static std::vector<std::string> describe(const QvResBuf* chain);
};

// A filing test over a database of makeFilingDatabase.
class FilingDatabaseTest : public FilingTest
{
protected:
  void SetUp() override;
  void TearDown() override;

  QvSmartPtr<QvDbDatabase> database;
};
